// make_demo_song PATH: writes the demo song, built through the engine's own exports in a
// private session with loopback devices, so that a running host is not disturbed.
// Seven tracks over a 16-position song: kick, snare and hi-hat on the drum channel, a bass
// line and three chord voices, in A minor (Am F C G), sixteen steps a bar.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "engine/api/files.h"
#include "engine/api/lifecycle.h"
#include "engine/api/pattern_table.h"
#include "engine/api/song_grid.h"
#include "engine/api/steps.h"
#include "engine/api/track_settings.h"
#include "engine/api/tracks.h"
#include "engine/api/transport.h"
#include "platform/core/short_string.h"
#include "tools/tool_run.h"

namespace {

using vn::platform::ShortString;

constexpr int kPositions = 16;
constexpr int kStepsPerBar = 16;
constexpr uint16_t kStepMs = 125;  // sixteenth notes at 120 beats per minute
constexpr int16_t kSilent = 255;   // a pattern that no track fills
constexpr uint8_t kDrumChannel = 10;

struct Note {
    // Counts from 1, so a bar runs from 1 to 16 and its beats fall on 1, 5, 9 and 13.
    int step;
    uint8_t note;
    uint8_t velocity;
    uint8_t duration;  // in steps
};

struct DemoTrack {
    const char* name;
    uint8_t channel;
    uint8_t program;
    uint8_t volume;
    // The index becomes the engine's pattern number in writeTrack, so cellAt has to return an
    // index present here or kSilent.
    std::vector<std::vector<Note>> patterns;  // pattern p = patterns[p]
    int16_t (*cellAt)(int position);
};

// The chord of each bar: Am, F, C, G.
constexpr int kChordCount = 4;
constexpr uint8_t kBassRoots[kChordCount] = {45, 41, 48, 43};
// Rows follow the order of kBassRoots and each column is one voice. C is laid out as G, C, E (55,
// 60, 64), so no voice moves more than four semitones: the low one goes 57, 53, 55, 55.
constexpr uint8_t kChordNotes[kChordCount][3] = {
    {57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};

// Besides the root the line uses its octave and, on step 15, its fifth: 45, 57 and 52 for the A
// bar.
std::vector<Note> bassBar(uint8_t root) {
    const uint8_t up = static_cast<uint8_t>(root + 12);
    return {{1, root, 110, 2},
            {4, root, 90, 1},
            {7, up, 100, 1},
            {9, root, 110, 2},
            {11, root, 85, 1},
            {13, up, 100, 2},
            {15, static_cast<uint8_t>(root + 7), 90, 1}};
}

// Each note opens a half bar and lasts 7 steps, which leaves steps 8 and 16 free before the next
// one.
std::vector<Note> chordBar(uint8_t note) { return {{1, note, 80, 7}, {9, note, 70, 7}}; }

std::vector<DemoTrack> demoTracks() {
    std::vector<DemoTrack> tracks;
    tracks.push_back({"Kick",
                      kDrumChannel,
                      0,
                      120,
                      {{{1, 36, 120, 1}, {5, 36, 110, 1}, {9, 36, 120, 1}, {13, 36, 110, 1}}},
                      [](int p) -> int16_t { return p < 2 ? kSilent : 0; }});
    // The second pattern is a fill: p % 8 == 7 picks it at positions 7 and 15, the last bar of
    // each half.
    tracks.push_back(
        {"Snare",
         kDrumChannel,
         0,
         110,
         {{{5, 38, 110, 1}, {13, 38, 115, 1}},
          {{5, 38, 110, 1}, {13, 38, 100, 1}, {14, 38, 80, 1}, {15, 38, 95, 1}, {16, 38, 120, 1}}},
         [](int p) -> int16_t { return p < 2 ? kSilent : (p % 8 == 7 ? 1 : 0); }});
    std::vector<Note> hats;
    // Runs over steps 1, 3, 5 up to 15; those on a beat (1, 5, 9, 13) get velocity 90, the others
    // 60.
    for (int s = 1; s <= kStepsPerBar; s += 2)
        hats.push_back({s, 42, static_cast<uint8_t>(s % 4 == 1 ? 90 : 60), 1});
    tracks.push_back({"Hi-hat", kDrumChannel, 0, 90, {hats}, [](int) -> int16_t { return 0; }});

    std::vector<std::vector<Note>> bass;
    // Added in chord order so that p % kChordCount matches the chord tracks: the bass enters at
    // position 2 with pattern 2, on C.
    for (uint8_t root : kBassRoots) bass.push_back(bassBar(root));
    tracks.push_back({"Bass", 1, 33, 115, bass,
                      [](int p) -> int16_t { return p < 2 ? kSilent : p % kChordCount; }});
    // writeTrack sets one note per track and step, so a three-note chord is spread over three
    // tracks, on channels 2, 3 and 4.
    for (int voice = 0; voice < 3; ++voice) {
        std::vector<std::vector<Note>> chords;
        for (const auto& chord : kChordNotes) chords.push_back(chordBar(chord[voice]));
        tracks.push_back({voice == 0   ? "Chords low"
                          : voice == 1 ? "Chords mid"
                                       : "Chords high",
                          static_cast<uint8_t>(2 + voice), 4, 95, chords,
                          [](int p) -> int16_t { return p % kChordCount; }});
    }
    return tracks;
}

void writeTrack(uint16_t track, const DemoTrack& demo) {
    const ShortString name(demo.name);
    vnSetTrkName(track, &name);
    vnSetChannel(track, demo.channel);
    vnSetVoice(track, demo.program);
    vnSetVol(track, demo.volume);
    for (std::size_t p = 0; p < demo.patterns.size(); ++p) {
        // The note, attack, release and duration calls below take no pattern number, so the
        // pattern has to be selected before them; only vnSetStep names its own.
        vnSetCurrentPattern(static_cast<uint8_t>(p));
        for (const Note& n : demo.patterns[p]) {
            const auto step = static_cast<uint16_t>(n.step);
            vnSetNote(track, step, n.note);
            vnSetAttack(track, step, n.velocity);
            vnSetRelease(track, step, 64);
            vnSetDuration(track, step, n.duration);
            vnSetStep(track, static_cast<uint16_t>(p), step, 1);
        }
    }
    for (int pos = 0; pos < kPositions; ++pos)
        vnSetSongCell(static_cast<int16_t>(track), static_cast<int16_t>(pos), demo.cellAt(pos));
}

bool buildAndSave(const std::string& path) {
    const std::vector<DemoTrack> tracks = demoTracks();
    vnSetTempo(0, kStepMs);
    for (uint16_t p = 0; p < kChordCount; ++p) vnSetPatLen(p, kStepsPerBar);
    // The loop index doubles as the track number, which relies on a session that starts without
    // tracks and on new ones being appended.
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (!vnNewTrk()) return false;
        writeTrack(static_cast<uint16_t>(t), tracks[t]);
    }
    // writeTrack leaves the last pattern it wrote selected, so the selection returns to the first
    // pattern and track before the save.
    vnSetCurrentPattern(0);
    vnSetCurrentTrack(0);
    const ShortString file(path);
    return vnSaveFile(&file) != 0;
}

constexpr char kUsage[] =
    "usage: make_demo_song PATH\n"
    "Writes the demo song to PATH: seven tracks (drums, a bass line and three chord voices in\n"
    "A minor) over 16 song positions, for vexlor to load and play.\n";

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto path = vn::tools::OnePath(argc, argv, "make_demo_song", kUsage, status);
    if (!path) return status;
    if (path->size() > 255) {
        std::fprintf(stderr, "make_demo_song: %s: path too long\n", path->c_str());
        return 1;
    }
    // Has to come before vnInitMidi, because the constructor sets the environment that names the
    // session and the loopback devices. The destructor removes the session's objects on return,
    // after vnCloseMidi.
    const vn::tools::PrivateSession session("demo-song");
    if (vnInitMidi() < 0) {
        std::fprintf(stderr, "make_demo_song: no MIDI output device\n");
        return 1;
    }
    // Exceptions end here as status 1, so that vnCloseMidi still runs.
    try {
        if (!buildAndSave(*path)) {
            std::fprintf(stderr, "make_demo_song: the engine refused the song\n");
            status = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo_song: %s\n", e.what());
        status = 1;
    }
    vnCloseMidi();
    if (status == 0) std::printf("%s\n", path->c_str());
    return status;
}
