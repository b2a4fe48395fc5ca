/*
 * Posts messages within this process and to and from peer processes, and checks their order, their
 * wake-ups and what happens when a queue is full or its reader is gone. A process gets its queue
 * with its first window, and windows and queues are kept in tables shared by the session. Peers
 * take a command and answer in lines, so reading a window handle from one also means that its
 * queue is ready. Tests in this process share one queue, so those that count messages or wake-ups
 * empty it first. A few map the shared tables themselves to hold their lock or to put a queue into
 * a rare state.
 */
#include "platform/messages/messages.h"

#include <gtest/gtest.h>
#include <linux/futex.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/messages/message_store.h"
#include "platform/shared_state/session.h"
#include "platform/shared_state/shared_segment.h"
#include "platform/tests/support/peer_process.h"
#include "platform/tests/support/test_env.h"
#include "tests/support/test_session.h"

namespace vn::platform {
namespace {

using test::PeerProcess;

// Waits (up to a minute) until another thread waits for the mutex this thread holds: the lock
// word of a robust mutex then carries the waiters bit beside the holder's thread id.
bool waitUntilContended(SharedMutex& mutex) {
    // Reads the mutex's memory directly, which relies on the lock word being its first four bytes.
    // It is only read, through an atomic, because other threads change it meanwhile.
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
    // Other messages are taken and thrown away. The minute applies to each wait, not to the whole,
    // and a timeout gives a shorter list, so callers check the size.
    std::vector<Message> taken;
    Message m{};
    while (taken.size() < count && MessageQueue::wait(m, 60000))
        if (m.message == message) taken.push_back(m);
    return taken;
}

TEST(Messages, RegisteredNameHasTheSameNumberInAnotherProcess) {
    uint16_t here = registerMessage("vnm_CrossProcessName");
    uint16_t other = registerMessage("vnm_OtherName");
    // The peer spells both names in different case and has to get the same numbers, so case
    // doesn't count.
    PeerProcess peer({"register", "VNM_CROSSPROCESSNAME", "vnm_othername", "vnm_PeerOnlyName"});
    EXPECT_EQ(peer.readLine(), std::to_string(here));
    EXPECT_EQ(peer.readLine(), std::to_string(other));
    uint16_t peerOnly = static_cast<uint16_t>(std::stoi(peer.readLine()));
    EXPECT_EQ(peer.wait(), 0);
    EXPECT_GE(here, 0xC000);
    EXPECT_NE(here, other);
    // The name was first registered by a process that has since ended, and its number still holds.
    EXPECT_EQ(registerMessage("Vnm_PeerOnlyName"), peerOnly);
}

TEST(Messages, EmptyOrOverlongNameIsRefused) {
    // 0 is the refusal. The longest name accepted has 255 characters; one more is refused.
    EXPECT_EQ(registerMessage(""), 0);
    EXPECT_EQ(registerMessage(std::string(256, 'x')), 0);
    EXPECT_GE(registerMessage(std::string(255, 'x')), 0xC000);
}

TEST(Messages, PostsFromAnotherProcessArriveInOrder) {
    WindowHandle window = createWindow();
    ASSERT_NE(window, 0);
    uint16_t message = registerMessage("vnm_TestOrder");
    // The window has to exist before the peer starts, since its handle is passed on the command
    // line.
    PeerProcess peer({"post", std::to_string(window), std::to_string(message), "1000"});
    // Messages are taken while the peer may still be posting; its closing line is read only
    // afterwards.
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
    // The receiver first prints its window's handle, and its result once it has taken all its
    // messages.
    auto window = static_cast<WindowHandle>(std::stoi(receiver.readLine()));
    ASSERT_TRUE(isWindow(window));
    long posted = 0;
    // wParam has 16 bits and wraps, so message 65536 carries 0 there; lParam carries the whole
    // number.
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
    // The message is never read, and its waiting in the queue must not keep the window alive.
    EXPECT_TRUE(postMessage(window, 0xC100, 1, 2));
    // The end of its input is the peer's signal to finish in the normal way.
    peer.closeInput();
    EXPECT_EQ(peer.wait(), 0);
    EXPECT_FALSE(isWindow(window));
    EXPECT_FALSE(postMessage(window, 0xC100, 1, 2));
}

TEST(Messages, PostToAKilledProcessIsDroppedSilently) {
    PeerProcess peer({"window"});
    auto window = static_cast<WindowHandle>(std::stoi(peer.readLine()));
    ASSERT_NE(window, 0);
    // A killed process can't give back its window or queue, so the others have to notice that it
    // is gone.
    peer.killHard();
    // Reaps the peer; until then the dead process would still hold its number.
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
        // The leftovers carry 100 to 109, whereas the next receiver expects 0, 1, 2, so a single
        // one surviving in the reused queue would spoil its "inorder".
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
    // 0 is what createWindow returns when it fails, and it is never a window.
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
            // wParam names the posting thread and lParam counts within it, so the reader can
            // follow each thread's sequence on its own.
            for (int i = 0; i < kEach; ++i)
                postMessage(window, message, static_cast<uint16_t>(t), i);
        });
    std::vector<Message> taken = takeMessages(message, kThreads * kEach);
    // Joined only after the messages were taken, so posting and reading overlap.
    for (auto& p : posters) p.join();
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kThreads * kEach));
    std::vector<int32_t> next(kThreads, 0);
    // Threads may interleave freely. If thread 2 has sent 0 and 1 so far, its next message has to
    // carry 2, whatever came from the others in between.
    for (const Message& m : taken) EXPECT_EQ(m.lParam, next[m.wParam]++);
    destroyWindow(window);
}

TEST(Messages, WakeDescriptorIsReadableWhileMessagesWait) {
    WindowHandle window = createWindow();
    Message m{};
    // Messages left by an earlier test would make the descriptor readable before anything is
    // posted here.
    while (MessageQueue::peek(m)) {
    }
    pollfd p{MessageQueue::wakeFd(), POLLIN, 0};
    ASSERT_GE(p.fd, 0);
    EXPECT_EQ(poll(&p, 1, 0), 0);
    // The negative lParam shows that the sign survives the way through the queue.
    ASSERT_TRUE(postMessage(window, 0xC123, 7, -5));
    EXPECT_EQ(poll(&p, 1, 60000), 1);
    ASSERT_TRUE(MessageQueue::peek(m));
    EXPECT_EQ(m.message, 0xC123);
    EXPECT_EQ(m.wParam, 7);
    EXPECT_EQ(m.lParam, -5);
    EXPECT_FALSE(MessageQueue::peek(m));
    // Once peek has found the queue empty the descriptor is quiet again; otherwise a poll loop
    // would spin with nothing to read.
    EXPECT_EQ(poll(&p, 1, 0), 0);
    EXPECT_FALSE(MessageQueue::wait(m, 0));
    destroyWindow(window);
}

TEST(Messages, FullQueueDropsAndCountsWithoutBlockingThePoster) {
    WindowHandle window = createWindow();
    Message m{};
    while (MessageQueue::peek(m)) {
    }
    // The count runs on for the whole process, so only its growth is compared.
    const uint64_t before = MessageQueue::overflowCount();
    long refused = 0;
    // Nobody reads during the loop, so the queue has to fill up; each post that finds no room
    // returns false at once.
    for (int i = 0; i < 140000; ++i) refused += !postMessage(window, 0xC200, 0, i);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(MessageQueue::overflowCount() - before, static_cast<uint64_t>(refused));
    long taken = 0;
    int32_t expect = 0;
    while (MessageQueue::peek(m)) {
        // The messages kept are numbered from 0 without a gap: a full queue refuses the newest and
        // never overwrites those already waiting.
        EXPECT_EQ(m.lParam, expect++);
        ++taken;
    }
    EXPECT_EQ(taken + refused, 140000);
    destroyWindow(window);
}

TEST(Messages, FullQueueOwesEachOfItsWindowsOneRefreshOnceItsReaderHasCaughtUp) {
    const WindowHandle first = createWindow();
    const WindowHandle second = createWindow();
    Message m{};
    while (MessageQueue::peek(m)) {
    }
    constexpr uint16_t kRefresh = 0xC2FF;
    long accepted = 0;
    PostResult last = PostResult::Posted;
    for (int i = 0; i < 140000; ++i) {
        // The last argument names the message the window is owed if this one finds no room. Even
        // numbers go to the first window and odd ones to the second, so both meet the full queue.
        last = postMessage(i % 2 ? second : first, 0xC202, 0, i, kRefresh);
        accepted += last == PostResult::Posted;
    }
    EXPECT_EQ(last, PostResult::Full);
    std::vector<Message> taken;
    while (MessageQueue::peek(m)) taken.push_back(m);
    // Thousands of posts may be refused, yet each window gets just one refresh in their place,
    // hence + 2.
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(accepted) + 2);
    // The refreshes come after everything that was accepted, so a reader doesn't refresh and then
    // handle older messages.
    for (long i = 0; i < accepted; ++i) ASSERT_EQ(taken[i].lParam, i);
    const Message a = taken[accepted], b = taken[accepted + 1];
    EXPECT_EQ(a.message, kRefresh);
    EXPECT_EQ(b.message, kRefresh);
    // A refresh carries no parameters of the posts that were lost.
    EXPECT_EQ(a.wParam + b.wParam + a.lParam + b.lParam, 0);
    // Compared as a set because the order of the two refreshes isn't fixed.
    EXPECT_EQ(std::set<WindowHandle>({a.window, b.window}),
              std::set<WindowHandle>({first, second}));
    // Owed once: the next burst that fits brings none.
    EXPECT_EQ(postMessage(first, 0xC202, 0, 1, kRefresh), PostResult::Posted);
    ASSERT_TRUE(MessageQueue::peek(m));
    EXPECT_EQ(m.message, 0xC202);
    EXPECT_FALSE(MessageQueue::peek(m));
    destroyWindow(first);
    destroyWindow(second);
}

namespace {

// The wake-ups waiting on this process's queue, taken.
int takeWakeUps() {
    // Each wake-up is a datagram of its own, so every successful recv counts one. MSG_DONTWAIT
    // ends the loop when none is left instead of waiting for the next.
    int n = 0;
    char byte;
    while (recv(MessageQueue::wakeFd(), &byte, 1, MSG_DONTWAIT) > 0) ++n;
    return n;
}

}  // namespace

// One wake-up per wait of the reader, not one per message.
TEST(Messages, OnlyTheFirstMessageAfterTheReaderFoundItsQueueEmptyWakesIt) {
    const WindowHandle window = createWindow();
    Message m{};
    // Emptying the queue isn't enough: it is the peek that finds nothing which makes the next post
    // send a wake-up.
    while (MessageQueue::peek(m)) {
    }
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(postMessage(window, 0xC203, 0, i));
    EXPECT_EQ(takeWakeUps(), 1);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(MessageQueue::peek(m));
    // This failed peek matters for the next step. Fifty messages were taken, but only now has the
    // reader seen its queue empty, so the post below wakes it again.
    EXPECT_FALSE(MessageQueue::peek(m));
    ASSERT_TRUE(postMessage(window, 0xC203, 0, 50));
    EXPECT_EQ(takeWakeUps(), 1);
    destroyWindow(window);
}

// A burst (what one export posts) wakes each reader once, when it is flushed.
TEST(Messages, RunOfPostsWakesItsReaderOnceWhenFlushed) {
    const WindowHandle window = createWindow();
    Message m{};
    while (MessageQueue::peek(m)) {
    }
    {
        PostRun run;
        for (int i = 0; i < 100; ++i) ASSERT_EQ(run.post(window, 0xC205, 0, i), PostResult::Posted);
        // The posts are accepted, but their reader isn't told of them before the flush.
        EXPECT_EQ(takeWakeUps(), 0);
        run.flush();
        EXPECT_EQ(takeWakeUps(), 1);
    }
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(MessageQueue::peek(m));
        EXPECT_EQ(m.lParam, i);
    }
    EXPECT_FALSE(MessageQueue::peek(m));
    destroyWindow(window);
}

// Whether a reader lives is not asked at every post: a killed one is found when it would be
// woken, or, killed with unread messages, once its queue is full.
TEST(Messages, ReaderKilledWithUnreadMessagesIsFoundGoneByTheTimeItsQueueIsFull) {
    PeerProcess peer({"window"});
    auto window = static_cast<WindowHandle>(std::stoi(peer.readLine()));
    // With this message unread the reader needs no further wake-up, so the posts after its death
    // don't notice that it is gone.
    ASSERT_TRUE(postMessage(window, 0xC204, 0, 0));
    peer.killHard();
    peer.wait();
    // Counts the message posted above. With a capacity of 4, three more posts could be accepted; a
    // fifth would make the count 5 and fail the check.
    long posts = 1;
    while (postMessage(window, 0xC204, 0, 1, 0) == PostResult::Posted)
        ASSERT_LE(++posts, static_cast<long>(messages::kQueueCapacity)) << "never found gone";
    // The loop stops at the first result other than Posted, whichever it is; from then on the
    // answer has to be Gone.
    EXPECT_EQ(postMessage(window, 0xC204, 0, 2, 0), PostResult::Gone);
    EXPECT_FALSE(isWindow(window));
}

TEST(Messages, PostingGoesOnWhileAnotherThreadWaitsForTheSessionTables) {
    // In a new session this process has no queue, so the claimer's createWindow has to claim one
    // and needs the tables' lock for it.
    vn::test::newSession();  // this process holds no queue in it yet
    uint16_t message = registerMessage("vnm_TestNoWait");
    PeerProcess receiver({"receive", std::to_string(message), "1"});
    auto window = static_cast<WindowHandle>(std::stoi(receiver.readLine()));
    ASSERT_TRUE(isWindow(window));
    // Maps the same tables that posting and claiming use, so locking their mutex here holds up the
    // real code.
    auto mapping = SharedSegment::open("messages", sizeof(messages::Store));
    ASSERT_NE(mapping, nullptr);
    auto& store = *static_cast<messages::Store*>(mapping->data());
    // As another process busy in the session's tables: this process's first window, which
    // claims its queue, waits for them.
    store.mutex.lock();
    std::thread claimer([] { createWindow(); });
    // The poster starts only once the claimer is known to wait, or the test could pass without the
    // contention it is about.
    ASSERT_TRUE(waitUntilContended(store.mutex)) << "the claimer never waited for the tables";
    // Joining a thread has no time limit; a future can be waited for with one, so a blocked poster
    // makes a failure and not a hang.
    std::promise<bool> posted;
    std::future<bool> done = posted.get_future();
    std::thread poster([&] { posted.set_value(postMessage(window, message, 0, 0)); });
    // Only a poster that waits never comes back while the tables are held.
    const bool doneWhileHeld = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Has to come before the joins: the claimer can't finish while the lock is held, nor could a
    // poster that waits for it.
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
    // The window's entry in the tables tells which queue it belongs to, and this is that queue's
    // ring.
    messages::MessageRing& queue =
        store.queues[messages::windowSlot(store.windows[window].load())].ring;
    // The cell at the tail reads as written while the tail has not moved, as in a ring left by
    // a process of another build under the same name.
    const uint32_t tail = queue.tail.load();
    // The tail only counts up; masking it gives the index of its cell.
    std::atomic<uint32_t>& seq = queue.cells[tail & messages::MessageRing::kMask].seq;
    const uint32_t saved = seq.load();
    // A cell's number is stored without its index. If the mask were 7 and the tail 13, the index
    // would be 5 and the value 13 + 1 - 5 = 9, which says "written" for a cell the tail hasn't
    // passed.
    seq.store(tail + 1 - (tail & messages::MessageRing::kMask));
    const uint64_t before = MessageQueue::overflowCount();
    // A poster that waited for the tail to move would wait for ever, as nobody is going to move
    // it. The post is refused and counted like one that finds the queue full.
    EXPECT_FALSE(postMessage(window, 0xC201, 0, 1));
    EXPECT_EQ(MessageQueue::overflowCount() - before, 1u);
    // With the number back the ring works again, and the message read next is 2: the refused post
    // left nothing behind.
    seq.store(saved);
    EXPECT_TRUE(postMessage(window, 0xC201, 0, 2));
    ASSERT_TRUE(MessageQueue::peek(m));
    EXPECT_EQ(m.lParam, 2);
    destroyWindow(window);
}

// The folder is what comes before the last slash of any shared object's path, so the name "x" is
// only a means to get at it.
std::string sessionFolder() {
    const std::string any = sharedObjectName("x");
    return any.substr(0, any.rfind('/'));
}

std::vector<std::string> entriesOf(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 can match only at the start, so this tests for the prefix.
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    return names;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Messages, WakeUpSocketsAreFilesInThePrivateSessionFolder) {
    ASSERT_NE(createWindow(), 0);
    const std::vector<std::string> sockets = entriesOf(sessionFolder(), "wake.");
    ASSERT_EQ(sockets.size(), 1u);
    struct stat st {};
    ASSERT_EQ(lstat((sessionFolder() + "/" + sockets[0]).c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ASSERT_EQ(stat(sessionFolder().c_str(), &st), 0);
    // No permission for the group or for others, so only the owner reaches the sockets inside.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, geteuid());
    // No name in the abstract namespace, which any user could bind or send to.
    const std::string abstractName =
        "@vexlor." + std::to_string(geteuid()) + "." + vn::test::session() + ".";
    // The kernel lists sockets here and writes names of the abstract namespace with a leading @.
    EXPECT_EQ(fileText("/proc/net/unix").find(abstractName), std::string::npos);
}

TEST(Messages, AQueueWithLeftoverSocketNamesStillWakesItsNewOwner) {
    ASSERT_NE(createWindow(), 0);  // this process takes its queue first
    auto mapping = SharedSegment::open("messages", sizeof(messages::Store));
    ASSERT_NE(mapping, nullptr);
    auto& store = *static_cast<messages::Store*>(mapping->data());
    // Looks for the first queue without an owner, the one the next process is expected to take.
    int slot = 0;
    while (store.queues[slot].owner.load() != 0) ++slot;
    // The names the next owner of that queue would bind, left behind as a killed process's
    // socket and as something that cannot be removed.
    const uint32_t generation = store.queues[slot].generation;
    // A wake-up socket is named after its queue's slot and generation, and each new owner raises
    // the generation. For slot 1 at generation 4 the next names are wake.1.5 and wake.1.6.
    const std::string stale = sessionFolder() + "/wake." + std::to_string(slot) + ".";
    const int leftover = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string first = stale + std::to_string(generation + 1);
    std::memcpy(addr.sun_path, first.c_str(), first.size());
    ASSERT_EQ(bind(leftover, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Closing a bound socket leaves its file in the folder, just as a killed process does, and
    // bind fails on a name that exists.
    close(leftover);
    // A folder can't be removed by unlink, so the second name stays taken and the new owner has to
    // get past it as well.
    ASSERT_EQ(mkdir((stale + std::to_string(generation + 2)).c_str(), 0700), 0);

    uint16_t message = registerMessage("vnm_TestLeftoverName");
    PeerProcess next({"receive", std::to_string(message), "3"});
    auto window = static_cast<WindowHandle>(std::stoi(next.readLine()));
    ASSERT_NE(window, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(postMessage(window, message, static_cast<uint16_t>(i), i));
    // The receiver can get all three only if it found a name to bind and posters send their
    // wake-ups to that name.
    EXPECT_EQ(next.readLine(), "received 3 inorder");
    rmdir((stale + std::to_string(generation + 2)).c_str());
}

TEST(Messages, TwoHundredFiftySixProcessesHoldWindowsAndTheNextIsToldWhy) {
    ASSERT_NE(createWindow(), 0);
    std::vector<std::unique_ptr<PeerProcess>> holders;
    std::vector<WindowHandle> windows;
    // Starts at 1 because this process already holds a queue: with 256 slots, 255 peers fill the
    // rest.
    for (int i = 1; i < messages::kQueueSlots; ++i)
        holders.push_back(std::make_unique<PeerProcess>(std::vector<std::string>{"window"}));
    // All peers are started before the first answer is read, so they start up side by side.
    for (auto& h : holders) {
        windows.push_back(static_cast<WindowHandle>(std::stoi(h->readLine())));
        ASSERT_NE(windows.back(), 0) << "process " << windows.size() + 1;
    }
    test::TempFolder scratch;
    const std::string errors = scratch.file("errors");
    // Standard error goes to a file, because the reason for the refusal is written there while the
    // handle, 0, comes as the peer's answer.
    PeerProcess refused(vn::test::binDir() + "/vn_platform_peer", {"window"}, nullptr, errors);
    EXPECT_EQ(refused.readLine(), "0");
    refused.closeInput();
    EXPECT_EQ(refused.wait(), 0);
    EXPECT_NE(fileText(errors).find("session " + vn::test::session() +
                                    " has no free message queue: 256 processes hold one"),
              std::string::npos)
        << fileText(errors);
    // The refused process has taken nothing from the others: every window still accepts messages.
    for (WindowHandle w : windows) EXPECT_TRUE(postMessage(w, 0xC100, 1, 2));
    // All inputs are closed before the first wait, so the peers end together and not one after
    // another.
    for (auto& h : holders) h->closeInput();
    for (auto& h : holders) EXPECT_EQ(h->wait(), 0);
}

TEST(Messages, AFullFolderRefusesAQueueInsteadOfKillingWithSIGBUS) {
    test::SmallFileSystem small("5m");  // the tables and one queue
    if (!small.ok()) GTEST_SKIP() << small.whyNot();
    // Set before the new session starts, so that the session's files are made in the small file
    // system.
    test::ScopedEnv xdg("XDG_RUNTIME_DIR", small.path());
    vn::test::newSession();
    const WindowHandle window = createWindow();
    ASSERT_NE(window, 0);
    test::TempFolder scratch;
    const std::string errors = scratch.file("errors");
    PeerProcess second(vn::test::binDir() + "/vn_platform_peer", {"window"}, nullptr, errors);
    EXPECT_EQ(second.readLine(), "0");
    second.closeInput();
    const int status = second.wait();
    // Writing to a mapped page for which the file system has no room raises SIGBUS. A normal exit
    // shows that the lack of space was found before the queue was used.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_NE(fileText(errors).find(std::strerror(ENOSPC)), std::string::npos) << fileText(errors);
    Message m{};
    while (MessageQueue::peek(m)) {
    }
    // The queue that did fit goes on working after the refusal.
    ASSERT_TRUE(postMessage(window, 0xC300, 1, 2));
    ASSERT_TRUE(MessageQueue::peek(m));
    EXPECT_EQ(m.message, 0xC300);
    // Done while the variable still points to the small file system, where this session's files
    // are.
    removeSessionObjects(vn::test::session());
}

TEST(Messages, HookSeesTheMessageAndItsAnswerIsReturned) {
    std::vector<uint16_t> seen;
    // The hook refers to a local vector, so it has to be removed before the test ends.
    setMessageHook([&](const Message& m) {
        seen.push_back(m.message);
        return m.message == 0xC001;
    });
    EXPECT_FALSE(runMessageHook(Message{1, 0xC000, 0, 0}));
    EXPECT_TRUE(runMessageHook(Message{1, 0xC001, 0, 0}));
    setMessageHook(nullptr);
    // Without a hook the answer is false, and the list below shows that this message was seen by
    // nobody.
    EXPECT_FALSE(runMessageHook(Message{1, 0xC002, 0, 0}));
    EXPECT_EQ(seen, (std::vector<uint16_t>{0xC000, 0xC001}));
}

}  // namespace
}  // namespace vn::platform
