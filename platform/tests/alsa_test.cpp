// The ALSA sequencer backend: joining system exclusive that arrives in pieces, over a table of
// byte streams; and a round trip through a port of the test's own where a sequencer exists.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/alsa/sysex_assembler.h"
#include "platform/midi/backend.h"

namespace vn::platform::midi {
namespace {

using Bytes = std::vector<uint8_t>;

struct SysexCase {
    // The name ends up as the last part of the test's name, so it has to be unique in the table
    // and hold only letters, digits and underscores, or GoogleTest refuses the suite.
    const char* name;
    std::vector<Bytes> pieces;    // as the sequencer hands them over
    std::vector<Bytes> messages;  // what is delivered
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of a dump of the struct.
void PrintTo(const SysexCase& c, std::ostream* os) { *os << c.name; }

class Sysex : public testing::TestWithParam<SysexCase> {};

TEST_P(Sysex, PiecesBecomeWholeMessages) {
    const SysexCase& c = GetParam();
    // The limit of eight counts the opening F0 and the closing F7. LongestThatFits fills it
    // exactly with 4 + 4 bytes, while OverlongIsDroppedWhole has 5 + 4 = 9 after its second piece
    // and is lost.
    SysexAssembler assembler(8);
    std::vector<Bytes> delivered;
    for (const Bytes& piece : c.pieces) {
        // An empty span means that no message was completed by this piece. A whole one is copied
        // out before the next add, so the check doesn't depend on how long the span stays valid.
        const std::span<const uint8_t> whole = assembler.add(piece);
        if (!whole.empty()) delivered.emplace_back(whole.begin(), whole.end());
    }
    EXPECT_EQ(delivered, c.messages);
}

// The streams also fix how the assembler recovers. In WithoutItsStart the bytes 1, 2, F7 have no
// F0 before them and give nothing, yet the next message comes through. After an overlong message
// the tail 9, F7 is swallowed too, and F0, 5, F7 is the first thing delivered.
INSTANTIATE_TEST_SUITE_P(
    Streams, Sysex,
    testing::Values(
        SysexCase{"OnePiece", {{0xF0, 1, 2, 0xF7}}, {{0xF0, 1, 2, 0xF7}}},
        SysexCase{"ThreePieces", {{0xF0, 1}, {2, 3}, {4, 0xF7}}, {{0xF0, 1, 2, 3, 4, 0xF7}}},
        SysexCase{"EndAlone", {{0xF0, 1}, {0xF7}}, {{0xF0, 1, 0xF7}}},
        SysexCase{
            "TwoInARow", {{0xF0, 1, 0xF7}, {0xF0, 2, 0xF7}}, {{0xF0, 1, 0xF7}, {0xF0, 2, 0xF7}}},
        SysexCase{"WithoutItsStart", {{1, 2, 0xF7}, {0xF0, 3, 0xF7}}, {{0xF0, 3, 0xF7}}},
        SysexCase{"NewStartDropsTheUnfinished", {{0xF0, 1}, {0xF0, 2, 0xF7}}, {{0xF0, 2, 0xF7}}},
        SysexCase{"OverlongIsDroppedWhole",
                  {{0xF0, 1, 2, 3, 4}, {5, 6, 7, 8}, {9, 0xF7}, {0xF0, 5, 0xF7}},
                  {{0xF0, 5, 0xF7}}},
        SysexCase{"EmptyPiecesChangeNothing", {{}, {0xF0, 1}, {}, {0xF7}}, {{0xF0, 1, 0xF7}}},
        SysexCase{"LongestThatFits",
                  {{0xF0, 1, 2, 3}, {4, 5, 6, 0xF7}},
                  {{0xF0, 1, 2, 3, 4, 5, 6, 0xF7}}}),
    [](const testing::TestParamInfo<SysexCase>& info) { return std::string(info.param.name); });

// ---- round trip through a sequencer port of the test's own ----

constexpr const char* kLoopPortName = "vexlorNUK test loop";

// A sequencer client whose one port sends on to its subscribers whatever it receives.
class LoopPort {
  public:
    LoopPort() {
        // Non-blocking mode makes snd_seq_event_input fail once nothing is left to read, which
        // brings echo() back to its poll; a blocking read would keep it from seeing the stop pipe.
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
            seq_ = nullptr;
            return;
        }
        snd_seq_set_client_name(seq_, "vexlorNUK test");
        // The read pair of capabilities lets others subscribe to what the port sends and the write
        // pair lets them send to it, so the one port can be found among the inputs and among the
        // outputs.
        port_ = snd_seq_create_simple_port(
            seq_, kLoopPortName,
            SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE |
                SND_SEQ_PORT_CAP_SUBS_WRITE,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        // The thread starts last, so a running thread means that every step before it worked. With
        // no port the pipe isn't made and both descriptors stay -1.
        if (port_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) return;
        thread_ = std::thread([this] { echo(); });
    }
    // The thread uses the sequencer and the pipe, so it is stopped and joined before either is
    // closed.
    ~LoopPort() {
        if (thread_.joinable()) {
            const char byte = 1;
            ssize_t n = write(stop_[1], &byte, 1);
            (void)n;
            thread_.join();
        }
        // Descriptors are still -1 where the constructor gave up before making the pipe.
        for (int fd : stop_)
            if (fd >= 0) close(fd);
        if (seq_) snd_seq_close(seq_);
    }
    bool ready() const { return thread_.joinable(); }

  private:
    void echo() {
        const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
        // Slot 0 is the stop pipe and the sequencer's descriptors follow it, hence the + 1 here
        // and in the call below.
        std::vector<pollfd> fds(static_cast<std::size_t>(count) + 1);
        fds[0] = {stop_[0], POLLIN, 0};
        snd_seq_poll_descriptors(seq_, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
        for (;;) {
            // An interrupted poll isn't an error: the loop goes on and polls again.
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            if (fds[0].revents) return;
            snd_seq_event_t* ev = nullptr;
            while (snd_seq_event_input(seq_, &ev) >= 0 && ev) {
                // The event still carries its sender's address. Making this port the source and
                // its subscribers the destination passes it on, and direct delivery keeps it out
                // of any sequencer queue.
                snd_seq_ev_set_source(ev, port_);
                snd_seq_ev_set_subs(ev);
                snd_seq_ev_set_direct(ev);
                snd_seq_event_output_direct(seq_, ev);
            }
        }
    }

    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
    // Read end first, write end second; one byte written by the destructor ends echo().
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

struct Arrived {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32_t> shorts;
    std::vector<Bytes> longs;
};

// The context is the Arrived given to openInput. Long data is copied under the lock, so it no
// longer depends on the event after the callback returns.
void collect(void* context, const InputEvent& event) {
    auto* arrived = static_cast<Arrived*>(context);
    std::lock_guard<std::mutex> guard(arrived->mutex);
    if (event.kind == InputEvent::Short)
        arrived->shorts.push_back(event.shortMessage);
    else
        arrived->longs.emplace_back(event.data, event.data + event.length);
    arrived->changed.notify_all();
}

// The position in the list serves as the device number for opening; -1 has to be caught before the
// cast to unsigned.
int indexOf(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

TEST(AlsaSequencer, RoundTripThroughAPortOfItsOwn) {
    if (access("/dev/snd/seq", F_OK) != 0)
        GTEST_SKIP() << "this machine has no ALSA sequencer (/dev/snd/seq): the round trip needs "
                        "one (the snd-seq kernel module)";
    LoopPort loop;
    ASSERT_TRUE(loop.ready()) << "the sequencer refused the test's port";
    auto alsa = makeAlsaBackend();
    const int out = indexOf(alsa->outputNames(), kLoopPortName);
    const int in = indexOf(alsa->inputNames(), kLoopPortName);
    ASSERT_GE(out, 0);
    ASSERT_GE(in, 0);
    // Declared before the input that writes into it, so it is destroyed after that input.
    Arrived arrived;
    unsigned error = kNoError;
    auto input = alsa->openInput(static_cast<unsigned>(in), collect, &arrived, &error);
    ASSERT_NE(input, nullptr) << error;
    input->start();
    auto output = alsa->openOutput(static_cast<unsigned>(out), &error);
    ASSERT_NE(output, nullptr) << error;
    // The status byte is the lowest: 0x643C90 is 90 3C 64, note 60 on with velocity 100, and
    // 0x003C80 is the note-off for it.
    const uint32_t batch[] = {0x643C90, 0x003C80};
    EXPECT_EQ(output->sendShorts(batch, 2), kNoError);
    Bytes sysex(3000, 0x22);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    EXPECT_EQ(output->sendLong(sysex.data(), sysex.size()), kNoError);
    std::unique_lock<std::mutex> lock(arrived.mutex);
    // The condition is also tested before the first wait, so early arrivals aren't missed. Running
    // out of time isn't checked here; the comparisons below then show what is lacking, with the
    // lock still held.
    arrived.changed.wait_for(lock, std::chrono::minutes(1),
                             [&] { return arrived.shorts.size() >= 2 && !arrived.longs.empty(); });
    EXPECT_EQ(arrived.shorts, (std::vector<uint32_t>{0x643C90, 0x003C80}));
    EXPECT_EQ(arrived.longs, std::vector<Bytes>{sysex});
}

}  // namespace
}  // namespace vn::platform::midi
