// The built-in synthesizer plays in the process that opened it; the other processes of the
// session reach it through the forwarding ring and never start a synthesizer of their own.
#include "platform/midi/synth/synth_forward.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/backend.h"
#include "platform/midi/midi_devices.h"
#include "platform/midi/synth/synth_backend.h"
#include "platform/shared_state/session.h"
#include "platform/tests/support/peer_process.h"
#include "platform/tests/support/test_env.h"
#include "platform/tests/support/wav_reader.h"
#include "tests/support/test_session.h"

// POSIX leaves this declaration to the program; ownerEnvironment copies the list for the peer.
extern char** environ;

namespace vn::platform::midi {
namespace {

using namespace std::chrono_literals;
using synth::ForwardEntry;
using synth::ForwardRing;
using synth::kForwardCapacity;
using synth::kForwardLongMax;
using vn::platform::test::ScopedEnv;
using vn::platform::test::shortMessage;
using vn::platform::test::TempFolder;

constexpr const char* kPeerPrefix = "peer: ";   // what the owner peer says begins so
constexpr unsigned kSynthDevice = 0;            // the synthesizer comes first
// 17640 values, which are 8820 frames of two channels.
constexpr std::size_t kWindow = 44100 * 2 / 5;  // 0.2 s of stereo samples

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Level of the last 0.2 s. A file shorter than that counts as silent, so a poll for sound simply
// goes on.
double tailRms(const test::WavContents& wav) {
    if (wav.samples.size() < kWindow) return 0.0;
    return test::rmsOf(wav.samples.data() + wav.samples.size() - kWindow, kWindow);
}

// Polls the growing file; the bound is only there so that a broken path fails the test.
bool waitForWav(const std::string& path,
                const std::function<bool(const test::WavContents&)>& ready) {
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < giveUp) {
        // Each round reads the whole file again, so the predicate sees one consistent snapshot of
        // header and samples.
        if (ready(test::readWav(path))) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Opens without O_CREAT, so that asking does not itself create the object. A failure to open,
// whatever its cause, counts as no ring.
bool ringExists() {
    const std::string name = sharedObjectName("synthfwd");
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

// ---- the ring ----

std::unique_ptr<ForwardRing> emptyRing() { return std::make_unique<ForwardRing>(); }

// One entry to send and to expect back. The message is compared for Short entries only; the data
// is compared for each kind and is empty for Short and Reset.
struct Post {
    ForwardEntry::Kind kind;
    uint32_t message;
    std::vector<uint8_t> data;
};

bool push(ForwardRing& ring, const Post& p) {
    return ring.push(p.kind, p.message, p.data.data(), p.data.size());
}

TEST(SynthForwardRing, EntriesArriveInOrderWithTheirBytes) {
    std::vector<uint8_t> longest(kForwardLongMax);
    // Steps of 7 repeat only after 256 bytes, so a payload shifted by a few bytes would not
    // compare equal.
    for (std::size_t i = 0; i < longest.size(); ++i) longest[i] = static_cast<uint8_t>(i * 7);
    const std::vector<Post> posts = {
        {ForwardEntry::Short, shortMessage(0x90, 60, 100), {}},
        {ForwardEntry::Long, 0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {ForwardEntry::Long, 0, {0xC5}},
        {ForwardEntry::Reset, 0, {}},
        {ForwardEntry::Long, 0, longest},
        {ForwardEntry::Short, shortMessage(0xF8, 0), {}},
    };
    auto ring = emptyRing();
    auto entry = std::make_unique<ForwardEntry>();
    // Several rounds, so that positions wrap around the cells.
    for (uint32_t round = 0; round < 3 * kForwardCapacity / posts.size() + 1; ++round) {
        // All six posts wait in the ring together before the first is taken out, which tests order
        // as well as content. The number of rounds puts more than three times the capacity through
        // the ring.
        for (const Post& p : posts) ASSERT_TRUE(push(*ring, p));
        for (const Post& p : posts) {
            ASSERT_TRUE(ring->ring.pop(*entry)) << round;
            EXPECT_EQ(entry->kind, p.kind);
            if (p.kind == ForwardEntry::Short) {
                EXPECT_EQ(entry->message, p.message);
            }
            // The same entry object is reused, so bytes of a longer, earlier message may still lie
            // behind the current one. The length has to match before the data is compared, and a
            // mismatch ends the test before the bytes are read.
            ASSERT_EQ(entry->length, p.data.size());
            EXPECT_EQ(std::vector<uint8_t>(entry->data, entry->data + entry->length), p.data);
        }
        EXPECT_FALSE(ring->ring.pop(*entry));
        EXPECT_TRUE(ring->ring.empty());
    }
    EXPECT_EQ(ring->ring.overflow.load(), 0u);
}

TEST(SynthForwardRing, WhatDoesNotFitIsDroppedAndCounted) {
    auto ring = emptyRing();
    // One byte more than an entry can hold. Such a message is refused before it takes a cell and
    // has its own counter, apart from the overflow of a full ring.
    const std::vector<uint8_t> tooLong(kForwardLongMax + 1, 0x40);
    EXPECT_FALSE(ring->push(ForwardEntry::Long, 0, tooLong.data(), tooLong.size()));
    EXPECT_EQ(ring->tooLong.load(), 1u);
    EXPECT_TRUE(ring->ring.empty());

    for (uint32_t i = 0; i < kForwardCapacity; ++i)
        ASSERT_TRUE(ring->push(ForwardEntry::Short, i, nullptr, 0)) << i;
    // A full ring turns away the newest entry and does not overwrite the oldest: the loop below
    // still finds 0 up to the capacity less one, without 9999. The overflow count of exactly 1
    // also shows that the message that was too long did not add to it.
    EXPECT_FALSE(ring->push(ForwardEntry::Short, 9999, nullptr, 0));
    EXPECT_EQ(ring->ring.overflow.load(), 1u);
    auto entry = std::make_unique<ForwardEntry>();
    for (uint32_t i = 0; i < kForwardCapacity; ++i) {
        ASSERT_TRUE(ring->ring.pop(*entry));
        EXPECT_EQ(entry->message, i);
    }
}

// A new owner plays nothing that was meant for the one before it. (A poster that stops half-way
// is the ring's own case: platform/tests/shm_ring_test.cpp.)
TEST(SynthForwardRing, NewOwnerDropsWhatTheFormerOneLeftUnplayed) {
    auto ring = emptyRing();
    auto entry = std::make_unique<ForwardEntry>();
    for (uint32_t i = 0; i < 5; ++i) ring->push(ForwardEntry::Short, i, nullptr, 0);
    ring->ring.reset();
    EXPECT_TRUE(ring->ring.empty());
    EXPECT_FALSE(ring->ring.pop(*entry));
    // The ring must still work after the reset: the first entry out is the 7 just posted, not one
    // of the five dropped.
    ASSERT_TRUE(ring->push(ForwardEntry::Short, 7, nullptr, 0));
    ASSERT_TRUE(ring->ring.pop(*entry));
    EXPECT_EQ(entry->message, 7u);
}

// ---- across processes ----

// The owner: the test peer program, which opens the synthesizer with its own WAV file, says so,
// keeps it until its standard input ends, closes it and says so.
std::vector<std::string> ownerEnvironment(const std::string& wav) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // Prefix test: rfind with position 0 looks only at the start. The fixture has pointed
        // VEXLOR_SYNTH_WAV of this process at the client's file; were that entry copied too, the
        // peer could find it before the one appended below and render to the wrong file.
        if (entry.rfind("VEXLOR_SYNTH_WAV=", 0) != 0 && entry.rfind("VEXLOR_MIDI=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("VEXLOR_SYNTH_WAV=" + wav);
    env.push_back("VEXLOR_SESSION=" + sessionName());
    return env;
}

class OwnerProcess : public vn::platform::test::PeerProcess {
  public:
    // Delegates so that the environment list exists before the base class starts the peer with a
    // pointer to it. The temporary lives until the private constructor has returned.
    OwnerProcess(const std::string& wav, const std::string& errors)
        : OwnerProcess(ownerEnvironment(wav), errors) {}

    // The next thing the peer said; empty when it ended.
    std::string nextSaying() {
        char buffer[512];
        // Blocks until the peer writes a line or its output ends. Lines without the prefix are
        // passed over, and the prefix and the newline are cut off, so "peer: opened 0" comes back
        // as "opened 0".
        while (output() && std::fgets(buffer, sizeof buffer, output())) {
            std::string line(buffer);
            if (line.rfind(kPeerPrefix, 0) != 0) continue;
            line.erase(0, std::strlen(kPeerPrefix));
            if (!line.empty() && line.back() == '\n') line.pop_back();
            return line;
        }
        return {};
    }

  private:
    OwnerProcess(const std::vector<std::string>& env, const std::string& errors)
        : PeerProcess(vn::test::binDir() + "/vn_platform_peer", {"synth-owner"}, &env, errors) {}
};

// This process plays the part of a client program: it renders nowhere of its own.
class SynthForward : public testing::Test {
  protected:
    void SetUp() override {
        // The fixture's members are built before SetUp runs, so the scan already sees the changed
        // environment. A fresh session keeps owners and counts of an earlier test out of this one.
        vn::test::newSession();
        rescanDevices();
        // Also skips when the synthesizer is not output 0, since the tests and the peer address it
        // by that number.
        if (!makeSynthBackend() || outputName(kSynthDevice) != synth::kSynthName)
            GTEST_SKIP() << "no FluidSynth or no General MIDI sound font";
    }
    void TearDown() override { rescanDevices(); }

    // Neither a WAV file nor a line of this process tells of a synthesizer of its own.
    void expectNoOwnSynth(const std::string& said) {
        // This is the text a synthesizer prints on stderr when it opens, as the owner's error file
        // shows in the first test below.
        EXPECT_EQ(said.find("rendering to"), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(clientWav_));
        // The default file name is looked for as well, in case a synthesizer started without
        // regard to VEXLOR_SYNTH_WAV. XDG_RUNTIME_DIR points at this folder, so it would turn up
        // here.
        EXPECT_FALSE(std::filesystem::exists(
            folder_.file("vexlornuk-synth-" + std::to_string(::getpid()) + ".wav")));
    }

    // Must stay the first member: the paths and the environment values below are made from it.
    // Destruction runs the other way, so the environment is restored before the folder goes.
    TempFolder folder_{"vn-synthfwd"};
    const std::string ownerWav_ = folder_.file("owner.wav");
    const std::string ownerErrors_ = folder_.file("owner.err");
    const std::string clientWav_ = folder_.file("client.wav");
    ScopedEnv midi_{"VEXLOR_MIDI", std::nullopt};
    ScopedEnv wav_{"VEXLOR_SYNTH_WAV", clientWav_};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.path()};
};

TEST_F(SynthForward, SendsOfAnotherProcessPlayInTheOwner) {
    OwnerProcess owner(ownerWav_, ownerErrors_);
    // Waits for the peer to report the open; before that there may be no owner, and the sends
    // below would be dropped.
    ASSERT_EQ(owner.nextSaying(), "opened 0");
    EXPECT_EQ(synth::forwardOwner(), owner.pid());

    testing::internal::CaptureStderr();
    // Opening it here as well reaches the owner's synthesizer rather than making another.
    EXPECT_EQ(openOutput(kSynthDevice), kNoError);
    EXPECT_EQ(sendShort(kSynthDevice, shortMessage(0xC0, 19)), kNoError);  // church organ
    // One status byte serves three key and velocity pairs (running status), so a single long
    // message starts the keys 60, 64 and 67.
    const uint8_t chord[] = {0x90, 60, 110, 64, 110, 67, 110};
    EXPECT_EQ(sendLong(kSynthDevice, chord, sizeof chord), kNoError);
    double loud = 0.0;
    const bool sounded = waitForWav(ownerWav_, [&](const test::WavContents& wav) {
        // Keeps the level of the last poll, which later serves as the measure for silence.
        loud = tailRms(wav);
        return loud > 0.01;
    });

    EXPECT_EQ(resetOutput(kSynthDevice), kNoError);
    // Taken after the reset call has returned; later positions are counted from this length.
    const std::size_t atReset = test::readWav(ownerWav_).samples.size();
    EXPECT_TRUE(waitForWav(ownerWav_, [&](const test::WavContents& wav) {
        // 70560 more samples, 0.8 s of stereo, which is just where the window measured below ends
        // (52920 + 17640).
        return wav.samples.size() >= atReset + 44100 * 2 * 4 / 5;
    }));
    EXPECT_EQ(closeOutput(kSynthDevice), kNoError);
    EXPECT_EQ(synth::forwardOwner(), owner.pid()) << "closing here leaves the owner's device";
    expectNoOwnSynth(testing::internal::GetCapturedStderr());
    // Checked only now, because a failed ASSERT leaves the test at once; by this point the device
    // is closed and the stderr capture has ended.
    ASSERT_TRUE(sounded) << "the owner's file stayed silent";

    // 0.6 to 0.8 s after the forwarded reset the organ has stopped.
    const test::WavContents wav = test::readWav(ownerWav_);
    const std::size_t from = atReset + 44100 * 2 * 3 / 5;
    ASSERT_GE(wav.samples.size(), from + kWindow);
    // A twentieth of the sounding level, about 26 dB down. A relative bound does not depend on how
    // loud the installed sound font is.
    EXPECT_LT(test::rmsOf(wav.samples.data() + from, kWindow), loud / 20);

    // End of input is the peer's signal to leave its read loop, close the device and exit with 0.
    owner.closeInput();
    EXPECT_EQ(owner.nextSaying(), "closed 0");
    const int status = owner.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The whole text is compared, so a second synthesizer or a stray warning in the owner would
    // fail here.
    EXPECT_EQ(readText(ownerErrors_), "vexlorNUK Synth: rendering to " + ownerWav_ + "\n");
    EXPECT_EQ(synth::forwardOwner(), 0);
    EXPECT_EQ(synth::forwardCounts().overflow, 0u);
}

// Sends to an unopened device report success, as they do with an owner, and must leave no trace:
// no synthesizer, no file and no ring.
TEST_F(SynthForward, WithoutAnOwnerSendsAreDroppedAndNothingStarts) {
    testing::internal::CaptureStderr();
    const uint8_t chord[] = {0x90, 60, 110, 64, 110};
    EXPECT_EQ(sendShort(kSynthDevice, shortMessage(0x90, 60, 100)), kNoError);
    EXPECT_EQ(sendLong(kSynthDevice, chord, sizeof chord), kNoError);
    EXPECT_EQ(resetOutput(kSynthDevice), kNoError);
    EXPECT_EQ(closeOutput(kSynthDevice), kNoError);
    expectNoOwnSynth(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(ringExists());
    EXPECT_EQ(synth::forwardOwner(), 0);
}

TEST_F(SynthForward, ADeadOwnerIsNoOwner) {
    {
        OwnerProcess owner(ownerWav_, ownerErrors_);
        ASSERT_EQ(owner.nextSaying(), "opened 0");
        // The peer gets no chance to close the device, so its claim has to be recognised as dead
        // by others.
        owner.killHard();
        // A killed child keeps its process id until it is waited for, so the wait comes before the
        // questions about the owner.
        owner.wait();
    }
    testing::internal::CaptureStderr();
    for (uint8_t key : {60, 64, 67})
        EXPECT_EQ(sendShort(kSynthDevice, shortMessage(0x90, key, 100)), kNoError);
    expectNoOwnSynth(testing::internal::GetCapturedStderr());
    EXPECT_EQ(synth::forwardOwner(), 0);
    // One for each key sent above: messages without a living owner are counted, not queued for the
    // next one.
    EXPECT_EQ(synth::forwardCounts().unowned, 3u);

    // The next process that opens the device owns it.
    testing::internal::CaptureStderr();
    // With the former owner dead, the same call that reached another process in the first test now
    // starts a synthesizer here, rendering to the client's file.
    EXPECT_EQ(openOutput(kSynthDevice), kNoError);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "vexlorNUK Synth: rendering to " + clientWav_ + "\n");
    EXPECT_EQ(synth::forwardOwner(), ::getpid());
    EXPECT_EQ(closeOutput(kSynthDevice), kNoError);
    EXPECT_EQ(synth::forwardOwner(), 0);
}

}  // namespace
}  // namespace vn::platform::midi
