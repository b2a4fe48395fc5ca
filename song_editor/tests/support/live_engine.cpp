#include "song_editor/tests/support/live_engine.h"

#include <cstdlib>
#include <string>

#include "client/engine_binding.h"
#include "platform/core/short_string.h"
#include "platform/modules/module.h"
#include "tests/support/test_session.h"

namespace vn::song_editor::test {

using namespace vn::client;

std::string EngineFolder() { return vn::test::binDir() + "/"; }

bool StartLiveEngine() {
    static const bool ready = [] {
        setenv("VEXLOR_MIDI", "loopback:1,1", 1);
        setenv("VEXLOR_TIMER", "manual", 1);
        if (!LoadEngine(EngineFolder())) return false;
        // Held for the whole process: the forms unload the engine when they end, and the
        // engine's threads must not lose their code under them.
        platform::loadModule((EngineFolder() + "VNSEQ001.DLL").c_str());
        return vnMidiInited() || vnInitMidi() == 50;
    }();
    if (ready && !vnMidiInited()) {
        // A test that unloaded the engine (the form's destroy does) binds it again.
        LoadEngine(EngineFolder());
    }
    return ready && vnMidiInited();
}

void ResetSong(int tracks) {
    // The engine keeps its last track.
    while (vnTrkCount() > 1) vnDeleteTrk(0);
    while (vnTrkCount() < tracks) vnNewTrk();
    for (int t = 0; t < tracks; ++t) {
        const platform::ShortString name("Track " + std::to_string(t));
        vnSetTrkName(static_cast<uint16_t>(t), &name);
    }
    vnSongSetRange(0, 0, static_cast<int16_t>(tracks - 1), 1999, 255);
    vnSetSongStart(0);
    vnSetSongEnd(1999);
    vnSetSongPos(0);
}

void FillSong(int tracks, const std::function<int16_t(int, int)>& value) {
    for (int t = 0; t < tracks; ++t)
        for (int p = 0; p < 2000; ++p)
            vnSetSongCell(static_cast<int16_t>(t), static_cast<int16_t>(p), value(t, p));
}

std::vector<int16_t> Column(int track) {
    std::vector<int16_t> out(2000);
    for (int p = 0; p < 2000; ++p)
        out[static_cast<size_t>(p)] =
            vnGetSongCell(static_cast<int16_t>(track), static_cast<int16_t>(p));
    return out;
}

}  // namespace vn::song_editor::test
