// The built-in synthesizer output device, rendering to a WAV file as on a machine without sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/midi/backend.h"
#include "platform/midi/synth/midi_stream.h"
#include "platform/midi/synth/synth_backend.h"
#include "platform/midi/synth/wav_file.h"
#include "platform/tests/support/test_env.h"
#include "platform/tests/support/wav_reader.h"

namespace vn::platform::midi {
namespace {

using namespace std::chrono_literals;
using test::readWav;
using test::rmsOf;
using test::WavContents;
using vn::platform::test::ScopedEnv;
using vn::platform::test::shortMessage;
using vn::platform::test::TempFolder;

constexpr unsigned kRate = 44100;
constexpr std::size_t kSamplesPerSecond = kRate * 2;  // stereo
// 12 bytes of RIFF header, 24 of fmt chunk and 8 of data chunk header.
constexpr std::size_t kHeaderBytes = 44;

// Level of the last count samples; 0 while the file is still shorter than that.
double tailRms(const WavContents& wav, std::size_t count) {
    if (wav.samples.size() < count) return 0.0;
    return rmsOf(wav.samples.data() + wav.samples.size() - count, count);
}

// Polls the growing file; the bound is only there so that a broken renderer fails the test.
bool waitForWav(const std::string& path, const std::function<bool(const WavContents&)>& ready) {
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (ready(readWav(path))) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// The header must agree with the file to the byte. With 100 stereo frames there are 400 bytes of
// data, so the file has 444 bytes and the RIFF size, which leaves out its own first 8, is 436. A
// failed ASSERT ends only this helper, not the calling test.
void expectCompleteHeader(const WavContents& wav) {
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.sampleRate, kRate);
    EXPECT_EQ(wav.channels, 2u);
    EXPECT_EQ(wav.bitsPerSample, 16u);
    EXPECT_EQ(uint64_t{wav.riffSize} + 8, wav.fileSize);
    EXPECT_EQ(uint64_t{wav.dataSize} + kHeaderBytes, wav.fileSize);
}

// ---- the byte stream of long messages ----

struct StreamCase {
    // Bytes of one long message and what must come out of them: packed channel messages, and sysex
    // bodies without their 0xF0 and 0xF7.
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> shorts;
    std::vector<std::vector<uint8_t>> sysex;
};

TEST(SynthStream, LongMessagesSplitIntoChannelMessagesAndSysex) {
    // Some rules the rows fix: real-time bytes such as 0xF8 vanish without disturbing the message
    // around them, so B0 F8 07 FA 64 is still controller 7 with value 100. A sysex cut off by
    // another status byte, or by the end, is not delivered. After 0xF2 the running status is gone,
    // so the trailing 64, 1 yields nothing.
    const std::vector<StreamCase> cases = {
        {"note on", {0x90, 60, 100}, {shortMessage(0x90, 60, 100)}, {}},
        {"running status",
         {0x91, 60, 100, 64, 0},
         {shortMessage(0x91, 60, 100), shortMessage(0x91, 64, 0)},
         {}},
        {"one data byte", {0xC9, 5, 6}, {shortMessage(0xC9, 5), shortMessage(0xC9, 6)}, {}},
        {"general midi on", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {}, {{0x7E, 0x7F, 0x09, 0x01}}},
        {"sysex then note", {0xF0, 0x7E, 0xF7, 0x80, 60, 0}, {shortMessage(0x80, 60, 0)}, {{0x7E}}},
        {"real time inside",
         {0xB0, 0xF8, 7, 0xFA, 100, 0xF0, 1, 0xFC, 2, 0xF7},
         {shortMessage(0xB0, 7, 100)},
         {{1, 2}}},
        {"stray data", {60, 100, 0xE0, 0, 64}, {shortMessage(0xE0, 0, 64)}, {}},
        {"unterminated sysex", {0xF0, 1, 2, 0x90, 60, 1, 0xF0, 3}, {shortMessage(0x90, 60, 1)}, {}},
        {"system common ends running status",
         {0x90, 60, 1, 0xF2, 1, 2, 64, 1},
         {shortMessage(0x90, 60, 1)},
         {}},
        {"message cut short", {0x90, 60}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> shorts;
        std::vector<std::vector<uint8_t>> sysex;
        // The two callbacks fill separate lists, so the order is checked within each kind but not
        // between a note and a sysex.
        synth::splitStream(
            c.bytes.data(), c.bytes.size(), [&](uint32_t m) { shorts.push_back(m); },
            [&](const uint8_t* body, std::size_t n) { sysex.emplace_back(body, body + n); });
        EXPECT_EQ(shorts, c.shorts) << c.name;
        EXPECT_EQ(sysex, c.sysex) << c.name;
    }
}

// ---- the WAV file ----

TEST(SynthWav, HeaderMatchesTheFileAfterEveryBlock) {
    TempFolder folder{"vn-synth"};
    const std::string path = folder.file("grow.wav");
    synth::WavWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path, kRate, 2, false, &error)) << error;
    // Even before the first block the header is complete and describes a file of 44 bytes.
    expectCompleteHeader(readWav(path));
    std::vector<int16_t> block(2 * 100);
    // 200 values from -3000 to 4363, so both signs pass through the file.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int16_t>(i * 37 - 3000);
    for (int n = 1; n <= 3; ++n) {
        // The length is given in frames, not samples: 100 frames are the 200 values of the block.
        ASSERT_TRUE(writer.append(block.data(), 100));
        // Read while the writer is still open, so each append must have brought both header sizes
        // up to date. After the third block there are 600 samples in 1244 bytes.
        const WavContents wav = readWav(path);
        expectCompleteHeader(wav);
        EXPECT_EQ(wav.samples.size(), block.size() * n);
        EXPECT_EQ(wav.samples.back(), block.back());
    }
    writer.close();
    expectCompleteHeader(readWav(path));
}

TEST(SynthWav, OwnFileOnlyRefusesASymbolicLink) {
    TempFolder folder{"vn-synth"};
    const std::string target = folder.file("target.txt");
    std::ofstream(target) << "keep";
    const std::string link = folder.file("link.wav");
    std::filesystem::create_symlink(target, link);
    synth::WavWriter writer;
    std::string error;
    // The fourth argument is true here, unlike in the test above, and makes open refuse the link.
    EXPECT_FALSE(writer.open(link, kRate, 2, true, &error));
    EXPECT_FALSE(error.empty());
    // Still the 4 bytes of "keep": the refusal came before anything behind the link was truncated.
    EXPECT_EQ(std::filesystem::file_size(target), 4u);
}

// ---- finding the files ----

TEST(SynthFiles, SoundFontOverrideDecidesWhetherTheDeviceExists) {
    TempFolder folder{"vn-synth"};
    const std::string notAFont = folder.file("not.sf2");
    // Starts with RIFF as a sound font does, but its form type is WAVE, so looking at the first
    // four bytes alone would not be enough to reject it.
    std::ofstream(notAFont) << "RIFF0000WAVEfmt ";
    // The override is unset only inside the lambda, to learn which font the machine itself offers.
    // On a machine without one the result is empty, and the positive case is left out.
    const std::string installed = [] {
        ScopedEnv none("VEXLOR_SOUNDFONT", std::nullopt);
        return synth::findSoundFont();
    }();
    struct Case {
        std::string font;
        bool exists;
    };
    std::vector<Case> cases = {{folder.file("missing.sf2"), false}, {notAFont, false}};
    if (!installed.empty()) cases.push_back({installed, true});
    for (const auto& c : cases) {
        ScopedEnv font("VEXLOR_SOUNDFONT", c.font);
        EXPECT_EQ(makeSynthBackend() != nullptr, c.exists) << c.font;
    }
}

TEST(SynthFiles, DefaultWavPathIsPerProcessInTheRuntimeFolder) {
    TempFolder folder{"vn-synth"};
    const std::string name = "/vexlornuk-synth-" + std::to_string(::getpid()) + ".wav";
    struct Case {
        std::optional<std::string> runtime;
        std::string expected;
    };
    // A runtime folder that is unset, empty or absent falls back to /tmp; only an existing one is
    // used.
    const std::vector<Case> cases = {
        {folder.path(), folder.path() + name},
        {std::nullopt, "/tmp" + name},
        {"", "/tmp" + name},
        {folder.file("absent"), "/tmp" + name},
    };
    for (const auto& c : cases) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(synth::defaultWavPath(), c.expected) << c.runtime.value_or("(unset)");
    }
}

// ---- the device ----

class SynthDevice : public testing::Test {
  protected:
    void SetUp() override {
        // Created here and not in a member initializer, so that a missing library or font skips
        // the test instead of failing it.
        backend_ = makeSynthBackend();
        if (!backend_) GTEST_SKIP() << "no FluidSynth or no General MIDI sound font";
    }

    std::unique_ptr<OutputPort> open() {
        // Starts as an error, so the check below passes only if openOutput really writes kNoError.
        unsigned error = kErrNotReady;
        auto port = backend_->openOutput(0, &error);
        EXPECT_EQ(error, kNoError);
        return port;
    }

    TempFolder folder_{"vn-synth"};
    const std::string wav_ = folder_.file("synth.wav");
    ScopedEnv wavEnv_{"VEXLOR_SYNTH_WAV", wav_};
    // Declared last and so destroyed first, while the scratch folder and the WAV setting still
    // exist.
    std::unique_ptr<Backend> backend_;
};

TEST_F(SynthDevice, IsOneOutputNamedVexlorNukSynth) {
    EXPECT_EQ(backend_->outputNames(), std::vector<std::string>{"vexlorNUK Synth"});
    EXPECT_TRUE(backend_->inputNames().empty());
    // Starts as kNoError, so the refusal has to set the code itself.
    unsigned error = kNoError;
    EXPECT_EQ(backend_->openOutput(1, &error), nullptr);
    EXPECT_EQ(error, kErrBadDevice);
    EXPECT_FALSE(std::filesystem::exists(wav_)) << "nothing starts before the device is opened";
}

TEST_F(SynthDevice, OneSynthesizerPerProcessAtATime) {
    auto first = open();
    ASSERT_NE(first, nullptr);
    unsigned error = kNoError;
    EXPECT_EQ(backend_->openOutput(0, &error), nullptr);
    EXPECT_EQ(error, kErrAllocated);
    // Destroying the port gives up the synthesizer; without this the open below would be refused
    // with kErrAllocated as well.
    first.reset();
    EXPECT_NE(open(), nullptr);
}

TEST_F(SynthDevice, PlayedNotesRenderToAValidWavThatIsNotSilent) {
    testing::internal::CaptureStderr();
    auto port = open();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(said, "vexlorNUK Synth: rendering to " + wav_ + "\n");

    // The General MIDI System On message, sent whole with its 0xF0 and 0xF7.
    const uint8_t generalMidiOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    EXPECT_EQ(port->sendLong(generalMidiOn, sizeof generalMidiOn), kNoError);
    // Start, clock and stop are single bytes; the port must accept them although they make no
    // sound.
    for (uint8_t realtime : {0xFA, 0xF8, 0xFC}) EXPECT_EQ(port->sendShort(realtime), kNoError);
    EXPECT_EQ(port->sendShort(shortMessage(0xC0, 0)), kNoError);
    // Pitch bend to the centre: 0x40 in the high 7 bits is 64 * 128 = 8192.
    EXPECT_EQ(port->sendShort(shortMessage(0xE0, 0, 0x40)), kNoError);
    for (uint8_t key : {60, 64, 67, 72}) {
        EXPECT_EQ(port->sendShort(shortMessage(0x90, key, 100)), kNoError);
        EXPECT_EQ(port->sendShort(shortMessage(0x99, 36, 110)), kNoError);  // drums
        std::this_thread::sleep_for(200ms);
        // A note-on with velocity 0 is a note-off.
        EXPECT_EQ(port->sendShort(shortMessage(0x90, key, 0)), kNoError);
    }
    std::this_thread::sleep_for(150ms);
    const WavContents growing = readWav(wav_);
    ASSERT_TRUE(growing.valid);
    // At most, not equal: the renderer is still writing, and the file may already hold samples
    // that the header does not count yet.
    EXPECT_LE(uint64_t{growing.riffSize} + 8, growing.fileSize);
    // Destroys the port, which ends the rendering; only after that must the header match exactly.
    port.reset();

    const WavContents wav = readWav(wav_);
    expectCompleteHeader(wav);
    ASSERT_FALSE(wav.samples.empty());
    // About 98 steps of the 32768 of full scale, averaged over the whole file with its pauses.
    EXPECT_GT(rmsOf(wav.samples.data(), wav.samples.size()), 0.003);
}

TEST_F(SynthDevice, ResetEndsSoundingNotes) {
    testing::internal::CaptureStderr();
    auto port = open();
    testing::internal::GetCapturedStderr();
    ASSERT_NE(port, nullptr);
    constexpr std::size_t kWindow = kSamplesPerSecond / 5;
    port->sendShort(shortMessage(0xC0, 19));       // church organ: it sounds until released
    port->sendShort(shortMessage(0xB0, 64, 127));  // sustain pedal down, which reset lifts
    for (uint8_t key : {60, 64, 67}) port->sendShort(shortMessage(0x90, key, 110));
    double loud = 0.0;
    // Waits for the sound to reach the file instead of sleeping a fixed time, and keeps the level
    // in loud for the comparison at the end.
    ASSERT_TRUE(waitForWav(wav_, [&](const WavContents& wav) {
        loud = tailRms(wav, kWindow);
        return loud > 0.01;
    }));

    // Resets the device through the port, which stays open and goes on rendering; port.reset()
    // further down destroys the port instead.
    EXPECT_EQ(port->reset(), kNoError);
    const std::size_t atReset = readWav(wav_).samples.size();
    // Rendering has to go on for 0.8 s, 70560 samples, so that the window measured below is in the
    // file before the port is closed.
    ASSERT_TRUE(waitForWav(wav_, [&](const WavContents& wav) {
        return wav.samples.size() >= atReset + kSamplesPerSecond * 4 / 5;
    }));
    port.reset();

    // 0.6 to 0.8 s after the reset: the release and the reverb have died away.
    const WavContents wav = readWav(wav_);
    const std::size_t from = atReset + kSamplesPerSecond * 3 / 5;
    ASSERT_GE(wav.samples.size(), from + kWindow);
    // Compared with the level measured before the reset, so the bound holds for quiet and loud
    // sound fonts alike.
    EXPECT_LT(rmsOf(wav.samples.data() + from, kWindow), loud / 20);
}

}  // namespace
}  // namespace vn::platform::midi
