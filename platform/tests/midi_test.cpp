/*
 * Drives the MIDI device layer mostly through its loopback devices, which record what is sent and
 * take fed input in place of hardware. Settings go into the environment first, then
 * rescanDevices() is called, and only then are devices counted or opened. Output is checked in two
 * places, the record in memory and a log file. Input events reach onInput, which stores them in
 * gReceived under a mutex for the test to wait on or read. The tests at the end cover error texts,
 * the ALSA backend, the system's devices and the syntax of the setting without the fixture.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/midi/backend.h"
#include "platform/midi/loopback/loopback.h"
#include "platform/midi/midi_devices.h"

namespace vn::platform::midi {
namespace {

namespace fs = std::filesystem;

// The mutex guards all three vectors, since events can arrive on another thread than the test's.
// An event of either kind adds one entry to from, while shorts and longs split the events by kind,
// each in order of arrival.
struct Received {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<unsigned, uintptr_t>> from;
    std::vector<uint32_t> shorts;
    std::vector<std::vector<uint8_t>> longs;
};
// Global because the callback is a plain function and the tests use its instance value only as a
// marker to check. SetUp empties it for each Loopback test.
Received gReceived;

void onInput(unsigned device, uintptr_t instance, const InputEvent& event) {
    std::lock_guard<std::mutex> guard(gReceived.mutex);
    gReceived.from.emplace_back(device, instance);
    if (event.kind == InputEvent::Short)
        gReceived.shorts.push_back(event.shortMessage);
    else
        gReceived.longs.emplace_back(event.data, event.data + event.length);
    // Sent for short and long events alike, so a waiting test looks at its condition again after
    // each one.
    gReceived.changed.notify_all();
}

// Loopback devices with a log file in a folder of their own.
class Loopback : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vn-midi-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Two inputs and three outputs: input numbers 0 to 1 and output numbers 0 to 2 are valid,
        // which the range checks in the tests rely on.
        setenv("VEXLOR_MIDI", "loopback:2,3", 1);
        setenv("VEXLOR_MIDI_LOG", (dir_ / "midi.log").c_str(), 1);
        unsetenv("VEXLOR_MIDI_IN");
        rescanDevices();
        // Empties the record so that the counts in a test cover its own messages only.
        loopback::clearSent();
        std::lock_guard<std::mutex> guard(gReceived.mutex);
        gReceived.from.clear();
        gReceived.shorts.clear();
        gReceived.longs.clear();
    }
    // Drops the variables that name files in dir_ and rescans before the folder goes, so that no
    // later test inherits those paths. VEXLOR_MIDI stays set; a test that wants the system's
    // devices unsets it itself.
    void TearDown() override {
        unsetenv("VEXLOR_MIDI_LOG");
        unsetenv("VEXLOR_MIDI_IN");
        rescanDevices();
        fs::remove_all(dir_);
    }
    // Reads the log from its start on each call; a missing file gives an empty list. Tests call
    // this right after a send, so a message has to be in the file by the time the send returns.
    std::vector<std::string> logLines() const {
        std::ifstream in(dir_ / "midi.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    fs::path dir_;
};

TEST_F(Loopback, DevicesAreCountedAndNamed) {
    EXPECT_EQ(inputCount(), 2u);
    EXPECT_EQ(outputCount(), 3u);
    EXPECT_EQ(inputName(0), "Loopback In 1");
    EXPECT_EQ(inputName(1), "Loopback In 2");
    EXPECT_EQ(outputName(2), "Loopback Out 3");
    // One past the last output gives an empty name.
    EXPECT_EQ(outputName(3), "");
}

TEST_F(Loopback, OutputIsRecordedAndLoggedOneLinePerMessage) {
    ASSERT_EQ(openOutput(1), kNoError);
    // A short message is packed with its status in the lowest byte and the data bytes above it:
    // 0x90 + 256 * 60 + 65536 * 100 is 0x643C90, logged as 90 3c 64.
    EXPECT_EQ(sendShort(1, 0x90 + 256 * 60 + 65536 * 100), kNoError);
    // The status decides how many bytes count: c9 takes one data byte and f8 none, so the unused
    // upper bytes must not show up in the log.
    EXPECT_EQ(sendShort(1, 0xC9 + 256 * 5), kNoError);
    EXPECT_EQ(sendShort(1, 0xF8), kNoError);
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    EXPECT_EQ(sendLong(1, sysex, sizeof sysex), kNoError);

    const std::vector<std::string> expected = {"90 3c 64", "c9 05", "f8", "f0 7e 7f 09 01 f7"};
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), expected.size());
    uint64_t previous = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // "<microseconds> out <device> <hex bytes>"
        std::istringstream in(lines[i]);
        uint64_t micros = 0;
        std::string out;
        unsigned device = 99;
        ASSERT_TRUE(in >> micros >> out >> device) << lines[i];
        EXPECT_EQ(out, "out");
        EXPECT_EQ(device, 1u);
        // Building the whole line again from the parsed time catches what stream extraction skips
        // over, such as doubled spaces, leading zeros or text at the end.
        EXPECT_EQ(lines[i], std::to_string(micros) + " out 1 " + expected[i]);
        // Equal times are fine, as two messages can fall into the same microsecond.
        EXPECT_GE(micros, previous);
        previous = micros;
    }
    std::vector<loopback::SentMessage> sent = loopback::sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].device, 1u);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x90, 60, 100}));
    EXPECT_EQ(sent[3].bytes, std::vector<uint8_t>(sysex, sysex + sizeof sysex));
}

TEST_F(Loopback, BatchKeepsItsOrderAcrossDevicesInRecordAndLog) {
    // Each entry is a device and a packed message, with the devices interleaved so that grouping
    // by device would show. 0x003C90 must come out as 90 3c 00: a last data byte of zero is still
    // part of the message.
    const std::vector<DeviceMessage> batch = {
        {0, 0x643C90}, {1, 0xF8}, {0, 0x003C90}, {2, 0x05C9}, {1, 0x0740B0}, {0, 0x003C80},
    };
    EXPECT_EQ(sendShorts(batch.data(), batch.size()), kNoError);
    const std::vector<std::string> bytes = {"90 3c 64", "f8",       "90 3c 00",
                                            "c9 05",    "b0 40 07", "80 3c 00"};
    const std::vector<std::string> lines = logLines();
    const std::vector<loopback::SentMessage> sent = loopback::sent();
    ASSERT_EQ(lines.size(), batch.size());
    ASSERT_EQ(sent.size(), batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(sent[i].device, batch[i].device) << i;
        const std::string tail = " out " + std::to_string(batch[i].device) + " " + bytes[i];
        // The log line is built from the time in the record, so both must use one and the same
        // time for a message.
        EXPECT_EQ(lines[i], std::to_string(sent[i].micros) + tail);
    }
}

// A long playback keeps the record's memory: the oldest messages make room; the log has all.
TEST_F(Loopback, RecordKeepsTheLastMessagesOnlyAndTheLogKeepsAll) {
    constexpr std::size_t kExtra = 1000;
    const std::size_t total = loopback::kSentCapacity + kExtra;
    // Spreads i over two data bytes of 7 bits each, which keeps both below 128. For i = 1000 the
    // parts are 104 and 7, giving 0x076890. Messages repeat only after 16384 steps.
    const auto message = [](std::size_t i) {
        return static_cast<uint32_t>(0x90 | (i % 128) << 8 | (i / 128 % 128) << 16);
    };
    std::vector<DeviceMessage> batch;
    for (std::size_t i = 0; i < total; ++i) {
        batch.push_back({0, message(i)});
        // Sends in batches of 512; the second condition sends the shorter rest at the end.
        if (batch.size() == 512 || i + 1 == total) {
            ASSERT_EQ(sendShorts(batch.data(), batch.size()), kNoError);
            batch.clear();
        }
    }
    const std::vector<loopback::SentMessage> sent = loopback::sent();
    ASSERT_EQ(sent.size(), loopback::kSentCapacity);
    EXPECT_EQ(loopback::sentOverwritten(), kExtra);
    const auto bytesOf = [](uint32_t m) {
        return std::vector<uint8_t>{static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8),
                                    static_cast<uint8_t>(m >> 16)};
    };
    // Messages 0 to 999 made room, so the oldest one kept is number 1000, which is kExtra.
    EXPECT_EQ(sent.front().bytes, bytesOf(message(kExtra)));
    EXPECT_EQ(sent.back().bytes, bytesOf(message(total - 1)));
    EXPECT_EQ(logLines().size(), total);
    // Clearing also sets the count of overwritten messages back to zero.
    loopback::clearSent();
    EXPECT_TRUE(loopback::sent().empty());
    EXPECT_EQ(loopback::sentOverwritten(), 0u);
}

TEST_F(Loopback, SendOpensTheDeviceForThisProcessFirst) {
    // No openOutput() comes first: the send opens the device itself, and closing it afterwards
    // succeeds as after an explicit open.
    EXPECT_EQ(sendShort(2, 0x80 + 256 * 60), kNoError);
    ASSERT_EQ(loopback::sent().size(), 1u);
    EXPECT_EQ(closeOutput(2), kNoError);
    EXPECT_EQ(closeOutput(0), kNoError);  // never used here: nothing to close
}

TEST_F(Loopback, DeviceOutOfRangeIsRefused) {
    EXPECT_EQ(sendShort(3, 0x90), kErrBadDevice);
    EXPECT_EQ(openOutput(3), kErrBadDevice);
    const uint8_t byte = 0xF8;
    EXPECT_EQ(sendLong(7, &byte, 1), kErrBadDevice);
    EXPECT_EQ(openInput(2, onInput, 0), kErrBadDevice);
    // Input 0 exists but was not opened, so the error is about the handle and not about the device
    // number.
    EXPECT_EQ(startInput(0), kErrInvalidHandle);
    EXPECT_TRUE(loopback::sent().empty());
}

TEST_F(Loopback, FedInputReachesTheCallbackInOrderWithItsInstance) {
    ASSERT_EQ(openInput(1, onInput, 77), kNoError);
    // A second open is refused even with the same callback and instance, and the first one goes on
    // working.
    EXPECT_EQ(openInput(1, onInput, 77), kErrAllocated);
    loopback::feedInput(1, {0x90, 60, 100});  // not started yet: not delivered
    // Lets the early message be dealt with while the input is still stopped. Without this it could
    // still be pending when startInput() runs, and the test would not tell the two cases apart.
    loopback::drainInput();
    ASSERT_EQ(startInput(1), kNoError);
    loopback::feedInput(1, {0x90, 60, 100});
    loopback::feedInput(1, {0xB3, 7, 100});
    loopback::feedInput(1, {0xF0, 0x01, 0x02, 0xF7});
    loopback::feedInput(0, {0xF8});  // not open
    // Has to come before closeInput(), or the close could overtake messages that were fed but not
    // yet delivered.
    loopback::drainInput();
    EXPECT_EQ(closeInput(1), kNoError);
    std::lock_guard<std::mutex> guard(gReceived.mutex);
    EXPECT_EQ(gReceived.shorts, (std::vector<uint32_t>{0x643C90, 0x6407B3}));
    ASSERT_EQ(gReceived.longs.size(), 1u);
    EXPECT_EQ(gReceived.longs[0], (std::vector<uint8_t>{0xF0, 0x01, 0x02, 0xF7}));
    // Covers short and long events, so a message let through from the unopened input 0 would show
    // here as device 0.
    for (auto [device, instance] : gReceived.from) {
        EXPECT_EQ(device, 1u);
        EXPECT_EQ(instance, 77u);
    }
}

TEST_F(Loopback, LinesWrittenToTheInputFifoReachTheCallback) {
    const fs::path fifo = dir_ / "midi.in";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    setenv("VEXLOR_MIDI_IN", fifo.c_str(), 1);
    // The FIFO has to exist and be named in the environment before this call.
    rescanDevices();
    ASSERT_EQ(openInput(0, onInput, 5), kNoError);
    ASSERT_EQ(startInput(0), kNoError);
    {
        // Opening a FIFO for writing blocks until someone has it open for reading, so the input
        // must be listening by now. The end of the block closes the stream, which flushes the
        // lines.
        std::ofstream out(fifo);
        // A line is an input number followed by hex bytes in either case. The one that is not hex
        // is passed over without harm to the next: 90 3C 7f arrives as 0x7F3C90.
        out << "0 b3 07 64\n"
            << "0 zz\n"
            << "0 90 3C 7f\n";
    }
    std::unique_lock<std::mutex> lock(gReceived.mutex);
    // The condition is tested before the first wait, so lines that came in earlier are not missed.
    // Two minutes is the limit, not a delay.
    gReceived.changed.wait_for(lock, std::chrono::minutes(2),
                               [] { return gReceived.shorts.size() >= 2; });
    EXPECT_EQ(gReceived.shorts, (std::vector<uint32_t>{0x6407B3, 0x7F3C90}));
    // onInput takes the same mutex, so holding it here could deadlock with a close that waits for
    // a running callback.
    lock.unlock();
    EXPECT_EQ(closeInput(0), kNoError);
}

TEST_F(Loopback, LinesAppendedToAnInputFileReachTheCallback) {
    const fs::path file = dir_ / "midi-in.txt";
    // Creates the file empty, so that it exists at the rescan and the lines come in as later
    // additions.
    std::ofstream(file).close();
    setenv("VEXLOR_MIDI_IN", file.c_str(), 1);
    rescanDevices();
    ASSERT_EQ(openInput(1, onInput, 9), kNoError);
    ASSERT_EQ(startInput(1), kNoError);
    // An overlong line is skipped whole, also when it arrives in pieces.
    std::ofstream(file, std::ios::app) << "1 90" << std::string(3u << 20, ' ') << "3c 64\n"
                                       << "1 c0 05\n1 f0 43 f7\n";
    std::unique_lock<std::mutex> lock(gReceived.mutex);
    // Waits for the long message because it is written last: once it is there, the lines before it
    // have been handled.
    gReceived.changed.wait_for(lock, std::chrono::minutes(2),
                               [] { return !gReceived.longs.empty(); });
    // Only c0 05 may appear. Neither the start of the 3 MiB line nor its tail, 3c 64, was taken
    // for a message.
    EXPECT_EQ(gReceived.shorts, (std::vector<uint32_t>{0x05C0}));
    EXPECT_EQ(gReceived.longs, (std::vector<std::vector<uint8_t>>{{0xF0, 0x43, 0xF7}}));
    lock.unlock();
    EXPECT_EQ(closeInput(1), kNoError);
}

TEST(MidiErrors, UnknownNumberIsOutOfRange) {
    EXPECT_EQ(errorText(9999), "Specified error number is out of range");
    EXPECT_EQ(errorText(64), "Specified error number is out of range");
    for (unsigned known :
         {kErrBadDevice, kErrAllocated, kErrInvalidHandle, kErrNoDriver, kErrNoMemory,
          kErrNotSupported, kErrInvalidParam, kErrStillPlaying, kErrNotReady}) {
        EXPECT_FALSE(errorText(known).empty());
        EXPECT_NE(errorText(known), "Specified error number is out of range") << known;
    }
}

TEST(AlsaSequencer, MissingSequencerGivesNoDevicesSilently) {
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has a sequencer";
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto alsa = makeAlsaBackend();
    // Both captures end before the first check, so that a failing check prints to the real output.
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(alsa->outputNames().empty());
    EXPECT_TRUE(alsa->inputNames().empty());
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "");
    unsigned error = kNoError;
    EXPECT_EQ(alsa->openOutput(0, &error), nullptr);
    EXPECT_EQ(error, kErrBadDevice);
}

TEST(SystemDevices, WithoutLoopbackTheSystemBackendsAreUsed) {
    unsetenv("VEXLOR_MIDI");
    rescanDevices();
    if (access("/dev/snd/seq", F_OK) != 0) {
        // Only the built-in synthesizer can be here, and only as output.
        EXPECT_LE(outputCount(), 1u);
        EXPECT_EQ(inputCount(), 0u);
    }
    // The count is itself the first number out of range, whichever devices the machine has.
    EXPECT_EQ(sendShort(outputCount(), 0x90), kErrBadDevice);
}

TEST(MidiSetting, OnlyTheValidFormIsTakenAndAMalformedOneGivesNoDeviceAtAll) {
    struct Case {
        const char* setting;
        bool valid;
        unsigned inputs, outputs;  // loopback devices when valid
    };
    // Both limits are inclusive: 64 and 256 pass, 65 and 257 do not. A leading zero is accepted,
    // while signs, spaces, a trailing comma and upper case are not.
    const Case cases[] = {
        {"loopback:1,1", true, 1, 1},       {"loopback:0,0", true, 0, 0},
        {"loopback:64,256", true, 64, 256}, {"loopback:01,2", true, 1, 2},
        {"loopback:", false, 0, 0},         {"loopback:1", false, 0, 0},
        {"loopback:-1,1", false, 0, 0},     {"loopback:99999,1", false, 0, 0},
        {"loopback:65,1", false, 0, 0},     {"loopback:1,257", false, 0, 0},
        {"loopback: 1,1", false, 0, 0},     {"loopback:1,1,", false, 0, 0},
        {"loopback:+1,1", false, 0, 0},     {"loopback:1,1 ", false, 0, 0},
        {"LOOPBACK:1,1", false, 0, 0},      {"garbage", false, 0, 0},
    };
    for (const Case& c : cases) {
        setenv("VEXLOR_MIDI", c.setting, 1);
        const std::optional<std::string> problem = midiSettingProblem();
        EXPECT_EQ(!problem, c.valid) << c.setting;
        testing::internal::CaptureStderr();
        rescanDevices();
        // The counts are read while stderr is still captured, so a message is caught whether the
        // scan happens in rescanDevices() or at the first count.
        const unsigned outputs = outputCount();
        const unsigned inputs = inputCount();
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(outputs, c.outputs) << c.setting;
        EXPECT_EQ(inputs, c.inputs) << c.setting;
        if (c.valid) continue;
        const std::string expected = std::string("VEXLOR_MIDI=") + c.setting +
                                     " is not valid: use loopback:IN,OUT (IN 0 to 64, OUT 0 to "
                                     "256) for loopback devices, or leave it unset for the "
                                     "system's devices";
        EXPECT_EQ(problem.value_or(""), expected);
        // Searches instead of comparing, so the message may have other text around it on stderr.
        EXPECT_NE(errors.find(expected), std::string::npos) << errors;
    }
    unsetenv("VEXLOR_MIDI");
    EXPECT_FALSE(midiSettingProblem());
    setenv("VEXLOR_MIDI", "", 1);
    EXPECT_FALSE(midiSettingProblem());
    unsetenv("VEXLOR_MIDI");
    rescanDevices();
}

}  // namespace
}  // namespace vn::platform::midi
