#include "platform/messages/messages.h"

#include <gtest/gtest.h>
#include <linux/futex.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/message_store.h"
#include "platform/shared_state/shared_segment.h"
#include "platform/tests/support/peer_process.h"
#include "tests/support/test_session.h"

namespace vn::platform {
namespace {

using test::PeerProcess;

// Waits (up to a minute) until another thread waits for the mutex this thread holds: the lock
// word of a robust mutex then carries the waiters bit beside the holder's thread id.
bool waitUntilContended(SharedMutex& mutex) {
    const auto* word = reinterpret_cast<const std::atomic<uint32_t>*>(&mutex);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (word->load() & FUTEX_WAITERS) return true;
        std::this_thread::yield();
    }
    return false;
}

// Takes messages until `count` of `message` have come (or nothing comes for a minute).
std::vector<Message> takeMessages(uint16_t message, std::size_t count) {
    std::vector<Message> taken;
    Message m{};
    while (taken.size() < count && MessageQueue::wait(m, 60000))
        if (m.message == message) taken.push_back(m);
    return taken;
}

TEST(Messages, RegisteredNameHasTheSameNumberInAnotherProcess) {
    uint16_t here = registerMessage("vnm_CrossProcessName");
    uint16_t other = registerMessage("vnm_OtherName");
    PeerProcess peer({"register", "VNM_CROSSPROCESSNAME", "vnm_othername", "vnm_PeerOnlyName"});
    EXPECT_EQ(peer.readLine(), std::to_string(here));
    EXPECT_EQ(peer.readLine(), std::to_string(other));
    uint16_t peerOnly = static_cast<uint16_t>(std::stoi(peer.readLine()));
    EXPECT_EQ(peer.wait(), 0);
    EXPECT_GE(here, 0xC000);
    EXPECT_NE(here, other);
    EXPECT_EQ(registerMessage("Vnm_PeerOnlyName"), peerOnly);
}

TEST(Messages, EmptyOrOverlongNameIsRefused) {
    EXPECT_EQ(registerMessage(""), 0);
    EXPECT_EQ(registerMessage(std::string(256, 'x')), 0);
    EXPECT_GE(registerMessage(std::string(255, 'x')), 0xC000);
}

TEST(Messages, PostsFromAnotherProcessArriveInOrder) {
    WindowHandle window = createWindow();
    ASSERT_NE(window, 0);
    uint16_t message = registerMessage("vnm_TestOrder");
    PeerProcess peer({"post", std::to_string(window), std::to_string(message), "1000"});
    std::vector<Message> taken = takeMessages(message, 1000);
    ASSERT_EQ(taken.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(taken[i].lParam, i);
        EXPECT_EQ(taken[i].wParam, i);
        EXPECT_EQ(taken[i].window, window);
    }
    EXPECT_EQ(peer.readLine(), "posted 1000");
    destroyWindow(window);
}

TEST(Messages, HundredThousandMessagesToAnotherProcessArriveInOrder) {
    uint16_t message = registerMessage("vnm_TestBurst");
    PeerProcess receiver({"receive", std::to_string(message), "100000"});
    auto window = static_cast<WindowHandle>(std::stoi(receiver.readLine()));
    ASSERT_TRUE(isWindow(window));
    long posted = 0;
    for (int i = 0; i < 100000; ++i)
        posted += postMessage(window, message, static_cast<uint16_t>(i & 0xFFFF), i);
    EXPECT_EQ(posted, 100000);
    EXPECT_EQ(receiver.readLine(), "received 100000 inorder");
    EXPECT_EQ(receiver.wait(), 0);
}

TEST(Messages, WindowOfAProcessThatExitedIsGone) {
    PeerProcess peer({"window"});
    auto window = static_cast<WindowHandle>(std::stoi(peer.readLine()));
    ASSERT_NE(window, 0);
    EXPECT_TRUE(isWindow(window));
    EXPECT_TRUE(postMessage(window, 0xC100, 1, 2));
    peer.closeInput();
    EXPECT_EQ(peer.wait(), 0);
    EXPECT_FALSE(isWindow(window));
    EXPECT_FALSE(postMessage(window, 0xC100, 1, 2));
}

TEST(Messages, PostToAKilledProcessIsDroppedSilently) {
    PeerProcess peer({"window"});
    auto window = static_cast<WindowHandle>(std::stoi(peer.readLine()));
    ASSERT_NE(window, 0);
    peer.killHard();
    peer.wait();
    EXPECT_FALSE(isWindow(window));
    EXPECT_FALSE(postMessage(window, 0xC100, 1, 2));
}

TEST(Messages, QueueOfAKilledProcessIsReusedWithoutItsLeftovers) {
    uint16_t message = registerMessage("vnm_TestLeftover");
    createWindow();  // this process holds its queue before the peers take theirs
    {
        PeerProcess dead({"window"});
        auto window = static_cast<WindowHandle>(std::stoi(dead.readLine()));
        for (int i = 100; i < 110; ++i) postMessage(window, message, 0, i);
        dead.killHard();
        dead.wait();
    }
    PeerProcess next({"receive", std::to_string(message), "3"});
    auto window = static_cast<WindowHandle>(std::stoi(next.readLine()));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(postMessage(window, message, static_cast<uint16_t>(i), i));
    EXPECT_EQ(next.readLine(), "received 3 inorder");
}

TEST(Messages, InvalidAndDestroyedHandlesAreDropped) {
    EXPECT_FALSE(postMessage(0, 0xC000, 0, 0));
    WindowHandle window = createWindow();
    ASSERT_NE(window, 0);
    destroyWindow(window);
    EXPECT_FALSE(isWindow(window));
    EXPECT_FALSE(postMessage(window, 0xC000, 0, 0));
    WindowHandle next = createWindow();
    EXPECT_NE(next, window);  // a released handle is not handed out again at once
    destroyWindow(next);
}

TEST(Messages, EachPostingThreadKeepsItsOrder) {
    WindowHandle window = createWindow();
    uint16_t message = registerMessage("vnm_TestThreads");
    constexpr int kThreads = 4, kEach = 5000;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([=] {
            for (int i = 0; i < kEach; ++i)
                postMessage(window, message, static_cast<uint16_t>(t), i);
        });
    std::vector<Message> taken = takeMessages(message, kThreads * kEach);
    for (auto& p : posters) p.join();
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kThreads * kEach));
    std::vector<int32_t> next(kThreads, 0);
    for (const Message& m : taken) EXPECT_EQ(m.lParam, next[m.wParam]++);
    destroyWindow(window);
}

TEST(Messages, WakeDescriptorIsReadableWhileMessagesWait) {
    WindowHandle window = createWindow();
    Message m{};
    while (MessageQueue::peek(m)) {
    }
    pollfd p{MessageQueue::wakeFd(), POLLIN, 0};
    ASSERT_GE(p.fd, 0);
    EXPECT_EQ(poll(&p, 1, 0), 0);
    ASSERT_TRUE(postMessage(window, 0xC123, 7, -5));
    EXPECT_EQ(poll(&p, 1, 60000), 1);
    ASSERT_TRUE(MessageQueue::peek(m));
    EXPECT_EQ(m.message, 0xC123);
    EXPECT_EQ(m.wParam, 7);
    EXPECT_EQ(m.lParam, -5);
    EXPECT_FALSE(MessageQueue::peek(m));
    EXPECT_EQ(poll(&p, 1, 0), 0);
    EXPECT_FALSE(MessageQueue::wait(m, 0));
    destroyWindow(window);
}

TEST(Messages, FullQueueDropsAndCountsWithoutBlockingThePoster) {
    WindowHandle window = createWindow();
    Message m{};
    while (MessageQueue::peek(m)) {
    }
    const uint64_t before = MessageQueue::overflowCount();
    long refused = 0;
    for (int i = 0; i < 140000; ++i) refused += !postMessage(window, 0xC200, 0, i);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(MessageQueue::overflowCount() - before, static_cast<uint64_t>(refused));
    long taken = 0;
    int32_t expect = 0;
    while (MessageQueue::peek(m)) {
        EXPECT_EQ(m.lParam, expect++);
        ++taken;
    }
    EXPECT_EQ(taken + refused, 140000);
    destroyWindow(window);
}

TEST(Messages, PostingGoesOnWhileAnotherThreadWaitsForTheSessionTables) {
    vn::test::newSession();  // this process holds no queue in it yet
    uint16_t message = registerMessage("vnm_TestNoWait");
    PeerProcess receiver({"receive", std::to_string(message), "1"});
    auto window = static_cast<WindowHandle>(std::stoi(receiver.readLine()));
    ASSERT_TRUE(isWindow(window));
    auto mapping = SharedSegment::open("messages", sizeof(messages::Store));
    ASSERT_NE(mapping, nullptr);
    auto& store = *static_cast<messages::Store*>(mapping->data());
    // As another process busy in the session's tables: this process's first window, which
    // claims its queue, waits for them.
    store.mutex.lock();
    std::thread claimer([] { createWindow(); });
    ASSERT_TRUE(waitUntilContended(store.mutex)) << "the claimer never waited for the tables";
    std::promise<bool> posted;
    std::future<bool> done = posted.get_future();
    std::thread poster([&] { posted.set_value(postMessage(window, message, 0, 0)); });
    // Only a poster that waits never comes back while the tables are held.
    const bool doneWhileHeld = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    store.mutex.unlock();
    poster.join();
    claimer.join();
    EXPECT_TRUE(doneWhileHeld);
    EXPECT_TRUE(done.get());
    EXPECT_EQ(receiver.readLine(), "received 1 inorder");
}

TEST(Messages, PostIntoARingLeftInconsistentIsDroppedNotSpunOn) {
    WindowHandle window = createWindow();
    ASSERT_NE(window, 0);
    Message m{};
    while (MessageQueue::peek(m)) {
    }
    auto mapping = SharedSegment::open("messages", sizeof(messages::Store));
    ASSERT_NE(mapping, nullptr);
    auto& store = *static_cast<messages::Store*>(mapping->data());
    messages::MessageRing& queue =
        store.queues[messages::windowSlot(store.windows[window].load())].ring;
    // The cell at the tail reads as written while the tail has not moved, as in a ring left by
    // a process of another build under the same name.
    const uint32_t tail = queue.tail.load();
    std::atomic<uint32_t>& seq = queue.cells[tail & messages::MessageRing::kMask].seq;
    const uint32_t saved = seq.load();
    seq.store(tail + 1 - (tail & messages::MessageRing::kMask));
    const uint64_t before = MessageQueue::overflowCount();
    EXPECT_FALSE(postMessage(window, 0xC201, 0, 1));
    EXPECT_EQ(MessageQueue::overflowCount() - before, 1u);
    seq.store(saved);
    EXPECT_TRUE(postMessage(window, 0xC201, 0, 2));
    ASSERT_TRUE(MessageQueue::peek(m));
    EXPECT_EQ(m.lParam, 2);
    destroyWindow(window);
}

TEST(Messages, HookSeesTheMessageAndItsAnswerIsReturned) {
    std::vector<uint16_t> seen;
    setMessageHook([&](const Message& m) {
        seen.push_back(m.message);
        return m.message == 0xC001;
    });
    EXPECT_FALSE(runMessageHook(Message{1, 0xC000, 0, 0}));
    EXPECT_TRUE(runMessageHook(Message{1, 0xC001, 0, 0}));
    setMessageHook(nullptr);
    EXPECT_FALSE(runMessageHook(Message{1, 0xC002, 0, 0}));
    EXPECT_EQ(seen, (std::vector<uint16_t>{0xC000, 0xC001}));
}

}  // namespace
}  // namespace vn::platform
