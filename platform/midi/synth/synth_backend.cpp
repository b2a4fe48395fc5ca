// The built-in software synthesizer: one output device that plays through FluidSynth, to the
// machine's sound output when it has one, otherwise (or with VEXLOR_SYNTH_WAV=FILE) into a WAV
// file rendered in real time.
#include "platform/midi/synth/synth_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/midi/backend.h"

#if VN_HAVE_FLUIDSYNTH
#include <fluidsynth.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <system_error>

#include "platform/midi/synth/midi_stream.h"
#include "platform/midi/synth/realtime_renderer.h"
#include "platform/midi/synth/wav_file.h"
#endif

namespace vn::platform::midi {
namespace synth {
namespace {

// Searched in this order by findSoundFont, but only while VEXLOR_SOUNDFONT is unset or empty.
const char* const kSoundFontPaths[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/soundfonts/TimGM6mb.sf2",
};

// A variable that is unset and one that is set to nothing both come back as an empty string, so
// callers test only for empty.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Checks the first 12 bytes only: "RIFF", four size bytes that are ignored, then the form type
// "sfbk". A file that cannot be opened or is shorter than that fails the read and gives false. A
// damaged font can still pass here and is then refused by fluid_synth_sfload in SynthOutput::open.
bool isSoundFont(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, sizeof head)) return false;
    return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "sfbk", 4) == 0;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string findSoundFont() {
    const std::string chosen = environment("VEXLOR_SOUNDFONT");
    // A chosen file that fails the check does not fall back to the list below. The empty result
    // makes makeSynthBackend return no backend.
    if (!chosen.empty()) return isSoundFont(chosen) ? chosen : "";
    for (const char* path : kSoundFontPaths)
        if (isSoundFont(path)) return path;
    return "";
}

std::string environmentWavPath() { return environment("VEXLOR_SYNTH_WAV"); }

std::string defaultWavPath() {
    std::string folder = environment("XDG_RUNTIME_DIR");
    if (!isDirectory(folder)) folder = "/tmp";
    // The process id keeps synthesizers in different processes from writing to the same default
    // file.
    return folder + "/vexlornuk-synth-" + std::to_string(::getpid()) + ".wav";
}

}  // namespace synth

#if VN_HAVE_FLUIDSYNTH
namespace {

constexpr unsigned kSampleRate = 44100;
constexpr unsigned kAudioChannels = 2;
constexpr std::size_t kBlockFrames = 256;  // 5.8 ms: how late a message can sound in the file
constexpr double kGain = 0.4;
constexpr int kMidiChannels = 16;
constexpr int kSustainPedal = 64;
constexpr int kSostenutoPedal = 66;
// Tried in this order by startSound; the first one that starts is kept.
const char* const kAudioDrivers[] = {"pulseaudio", "alsa"};

// One synthesizer per process: a second one would render to the same file.
std::atomic<bool> gOutputOpen{false};

void note(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", synth::kSynthName, text.c_str());
}

void ignoreLog(int, const char*, void*) {}

// A machine without sound should print nothing but the line that names the file.
void silenceFluidLog() {
    // The log functions belong to the whole process, while a synthesizer may be opened many times,
    // so they are set just once.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = 0; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, ignoreLog, nullptr);
    });
}

bool driverCanRun(const char* driver) {
    // ALSA without a sound card only fails, after a long search of its configuration.
    return std::strcmp(driver, "alsa") != 0 || ::access("/dev/snd", F_OK) == 0;
}

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct DriverDeleter {
    void operator()(fluid_audio_driver_t* d) const { delete_fluid_audio_driver(d); }
};

// The message holds the status in its lowest byte and the data bytes above it. For example
// 0x00643C90 gives status 0x90, data1 0x3C and data2 0x64: note on, channel 0, key 60, velocity
// 100.
void playShort(fluid_synth_t* synth, uint32_t message) {
    const int status = message & 0xFF;
    const int data1 = (message >> 8) & 0xFF;
    const int data2 = (message >> 16) & 0xFF;
    const int channel = status & 0x0F;
    // FluidSynth refuses data bytes of 128 or more itself.
    switch (status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth, channel, data1);
            break;
        case 0x90:
            // MIDI lets a note-on with velocity 0 stand for a note-off.
            if (data2 == 0)
                fluid_synth_noteoff(synth, channel, data1);
            else
                fluid_synth_noteon(synth, channel, data1, data2);
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth, channel, data1, data2);
            break;
        case 0xB0:
            fluid_synth_cc(synth, channel, data1, data2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth, channel, data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth, channel, data1);
            break;
        case 0xE0:
            // The bend is a 14-bit number with its low seven bits in data1. Data bytes 0x00 and
            // 0x40 give 64 << 7 = 8192, the centre position. The masks keep a stray top bit from
            // spilling into the other half.
            fluid_synth_pitch_bend(synth, channel, (data1 & 0x7F) | ((data2 & 0x7F) << 7));
            break;
        default:
            break;  // system messages (clock, start, stop, ...) make no sound
    }
}

class SynthOutput final : public OutputPort {
  public:
    static std::unique_ptr<OutputPort> open(const std::string& soundFont, unsigned* error);

    // Results from FluidSynth are not passed on, so a message it refuses still returns kNoError.
    unsigned sendShort(uint32_t message) override {
        playShort(synth_.get(), message);
        return kNoError;
    }

    unsigned sendLong(const uint8_t* data, std::size_t length) override {
        // Tested before the pointer, so an empty send succeeds even with null data.
        if (length == 0) return kNoError;
        if (data == nullptr) return kErrInvalidParam;
        fluid_synth_t* synth = synth_.get();
        synth::splitStream(
            data, length, [synth](uint32_t message) { playShort(synth, message); },
            [synth](const uint8_t* body, std::size_t size) {
                // FluidSynth takes the length as an int, so a larger body is dropped instead of
                // being cut by the cast.
                if (size > 0 && size <= INT_MAX)
                    fluid_synth_sysex(synth, reinterpret_cast<const char*>(body),
                                      static_cast<int>(size), nullptr, nullptr, nullptr, 0);
            });
        return kNoError;
    }

    unsigned reset() override {
        // Held pedals would keep released notes sounding.
        for (int channel = 0; channel < kMidiChannels; ++channel) {
            fluid_synth_cc(synth_.get(), channel, kSustainPedal, 0);
            fluid_synth_cc(synth_.get(), channel, kSostenutoPedal, 0);
        }
        // Channel -1 means all channels. The notes enter their release phase and fade out rather
        // than being cut off, which works only because the pedals were lifted first.
        fluid_synth_all_notes_off(synth_.get(), -1);
        return kNoError;
    }

  private:
    // Frees the process-wide slot when a port dies, including one abandoned half-built by an early
    // return in open. An OpenSlot may therefore exist only after gOutputOpen has been won.
    struct OpenSlot {
        ~OpenSlot() { gOutputOpen = false; }
    };

    bool startSound();
    bool startRendering();

    // Destroyed bottom-up: the sound stops before the synthesizer goes, the slot frees last.
    OpenSlot slot_;
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;
    // After a successful open exactly one of driver_ and renderer_ is set; it is what pulls audio
    // out of synth_.
    std::unique_ptr<fluid_audio_driver_t, DriverDeleter> driver_;
    std::unique_ptr<synth::RealtimeRenderer> renderer_;
};

std::unique_ptr<OutputPort> SynthOutput::open(const std::string& soundFont, unsigned* error) {
    // The exchange tests and takes the slot in one step, so two threads cannot both get through.
    // The port is made only afterwards: destroying one in the refused case would free the slot of
    // the port already open.
    if (gOutputOpen.exchange(true)) {
        *error = kErrAllocated;
        return nullptr;
    }
    auto port = std::make_unique<SynthOutput>();
    silenceFluidLog();
    port->settings_.reset(new_fluid_settings());
    if (!port->settings_) {
        *error = kErrNoMemory;
        return nullptr;
    }
    fluid_settings_t* settings = port->settings_.get();
    // Sends come from the timer thread and user-interface threads at once.
    fluid_settings_setint(settings, "synth.threadsafe-api", 1);
    // Must equal the rate given to the WAV header and the renderer in startRendering, or the file
    // would play at the wrong speed and pitch.
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(settings, "synth.gain", kGain);
    // Keeps FluidSynth from trying to pin the sample data in physical memory.
    fluid_settings_setint(settings, "synth.lock-memory", 0);
    port->synth_.reset(new_fluid_synth(settings));
    if (!port->synth_) {
        *error = kErrNoMemory;
        return nullptr;
    }
    // The last argument makes the channels pick their presets again, now from the loaded font.
    if (fluid_synth_sfload(port->synth_.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
        note("cannot load the sound font " + soundFont);
        *error = kErrNoDriver;
        return nullptr;
    }
    // Rendering is tried only when startSound gives false, which happens when a WAV path is set or
    // no driver starts.
    if (!port->startSound() && !port->startRendering()) {
        *error = kErrNoDriver;
        return nullptr;
    }
    *error = kNoError;
    return port;
}

bool SynthOutput::startSound() {
    if (!synth::environmentWavPath().empty()) return false;
    for (const char* driver : kAudioDrivers) {
        if (!driverCanRun(driver)) continue;
        // The driver name is read from the settings when the driver is created, so it has to be
        // set before each attempt. A failed attempt leaves driver_ null and the loop goes on.
        fluid_settings_setstr(settings_.get(), "audio.driver", driver);
        driver_.reset(new_fluid_audio_driver(settings_.get(), synth_.get()));
        if (driver_) return true;
    }
    return false;
}

bool SynthOutput::startRendering() {
    std::string path = synth::environmentWavPath();
    const bool chosen = !path.empty();
    if (!chosen) path = synth::defaultWavPath();
    auto writer = std::make_unique<synth::WavWriter>();
    std::string why;
    // The default name is predictable and may lie in a folder that others can write to.
    if (!writer->open(path, kSampleRate, kAudioChannels, !chosen, &why)) {
        note("cannot write " + path + ": " + why);
        return false;
    }
    // The render thread uses this bare pointer. It stays valid because renderer_ is declared after
    // synth_, so its destructor joins the thread before the synthesizer is deleted.
    fluid_synth_t* synth = synth_.get();
    // The renderer starts its thread in its constructor, and std::thread throws std::system_error
    // when none can be made. The file already exists by then and stays behind with a header and no
    // samples.
    try {
        renderer_ = std::make_unique<synth::RealtimeRenderer>(
            std::move(writer), kSampleRate, kAudioChannels, kBlockFrames,
            [synth](int16_t* samples, std::size_t frames) {
                // Both channels go into the one buffer: left from offset 0, right from offset 1,
                // each in steps of 2. Frame 3 thus lands in samples[6] and samples[7].
                fluid_synth_write_s16(synth, static_cast<int>(frames), samples, 0, 2, samples, 1,
                                      2);
            },
            [path](const std::string& failure) {
                // Runs on the render thread, so it captures its own copy of the path.
                note("rendering to " + path + " stopped: " + failure);
            });
    } catch (const std::system_error& e) {
        note(std::string("cannot start rendering: ") + e.what());
        return false;
    }
    note("rendering to " + path);
    return true;
}

class SynthBackend final : public Backend {
  public:
    explicit SynthBackend(std::string soundFont) : soundFont_(std::move(soundFont)) {}

    std::vector<std::string> outputNames() override { return {synth::kSynthName}; }
    std::vector<std::string> inputNames() override { return {}; }

    std::unique_ptr<OutputPort> openOutput(unsigned index, unsigned* error) override {
        unsigned ignored = kNoError;
        if (error == nullptr) error = &ignored;
        if (index != 0) {
            *error = kErrBadDevice;
            return nullptr;
        }
        return SynthOutput::open(soundFont_, error);
    }

    std::unique_ptr<InputPort> openInput(unsigned, InputSink, void*, unsigned* error) override {
        if (error != nullptr) *error = kErrBadDevice;
        return nullptr;
    }

    bool processOwned() const override { return true; }

  private:
    std::string soundFont_;
};

}  // namespace
#endif

// Gives null when built without FluidSynth or when no sound font is found. The font is loaded only
// when an output is opened, so a backend can exist whose openOutput fails.
std::unique_ptr<Backend> makeSynthBackend() {
#if VN_HAVE_FLUIDSYNTH
    std::string soundFont = synth::findSoundFont();
    if (!soundFont.empty()) return std::make_unique<SynthBackend>(std::move(soundFont));
#endif
    return nullptr;
}

}  // namespace vn::platform::midi
