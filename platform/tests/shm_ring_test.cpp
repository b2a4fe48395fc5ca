// The one ring of every shared queue: order across laps, a full ring, zeroed memory, a ring left
// inconsistent, a reset, and a poster that dies or stops between claim and post, in another
// process of a shared mapping.
#include "platform/core/shm_ring.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vn::platform {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kCapacity = 8;
using Ring = ShmRing<uint64_t, kCapacity>;

// A ring in a shared anonymous mapping, zeroed as a new segment is.
class SharedRing {
  public:
    SharedRing() {
        void* p =
            mmap(nullptr, sizeof(Ring), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ring_ = p == MAP_FAILED ? nullptr : static_cast<Ring*>(p);
    }
    ~SharedRing() {
        if (ring_) munmap(ring_, sizeof(Ring));
    }
    SharedRing(const SharedRing&) = delete;
    SharedRing& operator=(const SharedRing&) = delete;
    Ring& operator*() const { return *ring_; }
    Ring* operator->() const { return ring_; }
    explicit operator bool() const { return ring_ != nullptr; }

  private:
    Ring* ring_;
};

std::vector<uint64_t> drain(Ring& ring) {
    std::vector<uint64_t> out;
    uint64_t v = 0;
    while (ring.pop(v)) out.push_back(v);
    return out;
}

TEST(ShmRing, ZeroedMemoryIsAnEmptyRingThatKeepsOrderLapAfterLap) {
    SharedRing ring;
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->empty());
    uint64_t v = 0;
    EXPECT_FALSE(ring->pop(v));
    uint64_t next = 0;
    for (int lap = 0; lap < 5; ++lap) {
        std::vector<uint64_t> expected;
        for (uint32_t i = 0; i < kCapacity - lap % 3; ++i) {
            ASSERT_TRUE(ring->push(next));
            expected.push_back(next++);
        }
        EXPECT_EQ(drain(*ring), expected) << "lap " << lap;
        EXPECT_TRUE(ring->empty());
    }
}

TEST(ShmRing, FullRingDropsCountsAndFlagsTheOverflowOnce) {
    SharedRing ring;
    for (uint64_t i = 0; i < kCapacity; ++i) ASSERT_TRUE(ring->push(i));
    EXPECT_FALSE(ring->takeOverflowed());
    EXPECT_FALSE(ring->push(100));
    EXPECT_FALSE(ring->push(101));
    EXPECT_EQ(ring->overflow.load(), 2u);
    EXPECT_TRUE(ring->takeOverflowed());
    EXPECT_FALSE(ring->takeOverflowed());
    uint64_t v = 0;
    ASSERT_TRUE(ring->pop(v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(ring->push(kCapacity));  // room again, and nothing kept was lost
    std::vector<uint64_t> expected;
    for (uint64_t i = 1; i <= kCapacity; ++i) expected.push_back(i);
    EXPECT_EQ(drain(*ring), expected);
}

TEST(ShmRing, RingLeftInconsistentDropsThePostInsteadOfSpinning) {
    SharedRing ring;
    ASSERT_TRUE(ring->push(1));
    uint64_t v = 0;
    ASSERT_TRUE(ring->pop(v));
    // The cell at the tail reads as posted while the tail has not moved, as in a ring left by
    // a process of another build under the same name.
    const uint32_t tail = ring->tail.load();
    std::atomic<uint32_t>& seq = ring->cells[tail & Ring::kMask].seq;
    const uint32_t saved = seq.load();
    seq.store(tail + 1 - (tail & Ring::kMask));
    EXPECT_FALSE(ring->push(2));
    EXPECT_EQ(ring->overflow.load(), 1u);
    seq.store(saved);
    EXPECT_TRUE(ring->push(3));
    EXPECT_EQ(drain(*ring), (std::vector<uint64_t>{3}));
}

TEST(ShmRing, ResetDropsWhatAFormerReaderLeftAndGoesOn) {
    SharedRing ring;
    for (uint64_t i = 0; i < 5; ++i) ring->push(i);
    ring->tail.fetch_add(1);  // and a cell claimed by a poster that never came back
    ring->reset();
    EXPECT_TRUE(ring->empty());
    uint64_t v = 0;
    EXPECT_FALSE(ring->pop(v));
    for (uint64_t i = 0; i < 3 * kCapacity; ++i) {
        ASSERT_TRUE(ring->push(i));
        ASSERT_TRUE(ring->pop(v));
        ASSERT_EQ(v, i);
    }
}

struct PosterCase {
    const char* name;
    bool stopInsteadOfKill;  // the poster stops inside its post and is continued afterwards
    uint64_t abandoned;      // the skipped cell, and the late post into it
};

void PrintTo(const PosterCase& c, std::ostream* os) { *os << c.name; }

class KilledPoster : public testing::TestWithParam<PosterCase> {};

// The poster claims a cell in another process and stops half-way (killed, or stopped); two
// posts come after it. The reader waits for the stalled cell only up to its limit, skips it
// and reads the two; a late post into the skipped cell is dropped.
TEST_P(KilledPoster, ReaderSkipsTheStalledCellAndReadsWhatCameAfter) {
    const PosterCase& c = GetParam();
    SharedRing ring;
    ASSERT_TRUE(ring);
    int midPost[2];
    ASSERT_EQ(pipe(midPost), 0);
    const pid_t poster = fork();
    ASSERT_GE(poster, 0);
    if (poster == 0) {
        const bool posted = ring->pushWith([&](uint64_t& cell) {
            cell = 1;
            const char byte = 1;
            if (write(midPost[1], &byte, 1) != 1) _exit(3);
            if (c.stopInsteadOfKill)
                raise(SIGSTOP);
            else
                for (;;) pause();
        });
        _exit(posted ? 0 : 1);
    }
    char byte = 0;
    ASSERT_EQ(read(midPost[0], &byte, 1), 1);  // the poster is inside its post
    close(midPost[0]);
    close(midPost[1]);
    if (!c.stopInsteadOfKill) {
        kill(poster, SIGKILL);
        waitpid(poster, nullptr, 0);
    }
    ASSERT_TRUE(ring->push(2));
    ASSERT_TRUE(ring->push(3));

    RingStallWatch watch(20ms);
    std::vector<uint64_t> read;
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    uint64_t v = 0;
    while (read.size() < 2 && std::chrono::steady_clock::now() < giveUp) {
        if (ring->pop(v))
            read.push_back(v);
        else if (!watch.skipIfStalled(*ring))
            ring->waitForPost(5);
    }
    EXPECT_EQ(read, (std::vector<uint64_t>{2, 3}));

    if (c.stopInsteadOfKill) {
        int status = 0;
        waitpid(poster, &status, WUNTRACED);  // it stopped
        kill(poster, SIGCONT);
        ASSERT_EQ(waitpid(poster, &status, 0), poster);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "the late post was taken";
    }
    EXPECT_EQ(ring->abandoned.load(), c.abandoned);
    EXPECT_FALSE(ring->pop(v));
    for (uint64_t i = 10; i < 10 + 2 * kCapacity; ++i) {
        ASSERT_TRUE(ring->push(i));
        ASSERT_TRUE(ring->pop(v));
        ASSERT_EQ(v, i);
    }
}

INSTANTIATE_TEST_SUITE_P(Posters, KilledPoster,
                         testing::Values(PosterCase{"Killed", false, 1},
                                         PosterCase{"StoppedThenContinued", true, 2}),
                         [](const testing::TestParamInfo<PosterCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ShmRing, WaitingReaderIsWokenByAPostFromAnotherProcess) {
    SharedRing ring;
    const pid_t poster = fork();
    ASSERT_GE(poster, 0);
    if (poster == 0) {
        // Posts once the reader sleeps, so that only the wake-up can end its wait early.
        while (!ring->readerWaiting.load()) sched_yield();
        ring->push(7);
        ring->wakeReader();
        _exit(0);
    }
    uint64_t v = 0;
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!ring->pop(v) && std::chrono::steady_clock::now() < giveUp) ring->waitForPost(60000);
    EXPECT_EQ(v, 7u);
    waitpid(poster, nullptr, 0);
}

}  // namespace
}  // namespace vn::platform
