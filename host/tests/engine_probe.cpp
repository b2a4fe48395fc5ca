// A client program for the system tests: it attaches to the engine as the editors do (engine
// binding from its own folder, vnMidiInited, vnSetNotifyWnd, message hook), prints every
// message it receives and runs commands read from standard input, one per line:
//   cell T P          prints "cell T P VALUE"
//   setcell T P V     vnSetSongCell
//   setstep T P S F   vnSetStep
//   custom NAME       vnSndCustomMsg of the registered message NAME, wParam 0, lParam 0
//   id NAME           prints "id NAME NUMBER"
//   tracks            prints "tracks COUNT"
//   playing           prints "playing FLAG"
//   newtrack          vnNewTrk, prints "newtrack RESULT"
//   deletetrack T     vnDeleteTrk, prints "done deletetrack RESULT"
//   movetrack A B     vnMoveTrk, prints "done movetrack RESULT"
//   trackname T NAME  vnSetTrkName with the rest of the line, prints "done trackname RESULT"
//   name T            prints "name T NAME"
//   songpos / songstart / songend / pattern / track
//                     prints "songpos VALUE" (and so on): song position, start, end, the
//                     current pattern and the current track
//   setsongpos V / setsongstart V / setsongend V / setpattern V / settrack V
//                     the matching setter, prints "done setsongpos" (and so on)
//   get FIELD T S     prints "FIELD T S VALUE" for step S of track T in the current pattern;
//                     FIELD is note, attack, release, duration, word1, word2, byte1 .. byte4
//   set FIELD T S V   the matching setter, prints "done set"
//   type T / settype T V       vnGetTrkType / vnSetTrkType ("type T VALUE", "done settype R")
//   usemsb T / setusemsb T V   vnGetUseMSB / vnSetUseMSB ("usemsb T VALUE", "done setusemsb")
//   songgrid T FROM N prints "songgrid T FROM V1 V2 ... VN": N song cells of track T
//   inited            prints "inited FLAG"
//   start, stop       vnStartPlay, vnStopPlay; print "done start", "done stop"
//   tempo P MS        vnSetTempo
//   hammer            calls heavy exports without end (to be killed)
//   makesong F N X    a song of N tracks named X0, X1, ..., every cell set, saved to file F
//   savetemplate F    vnSaveTemplate
//   transport SEED    starts, stops and tempo changes without end, chosen at random from SEED
//                     (to be killed)
//   edit SEED DIR     structural edits without end, chosen at random from SEED, with the songs
//                     DIR/a.vnk and DIR/b.vnk and the template DIR/t.tpl (to be killed)
//   check             prints "check ok" or "check broken WHAT": whether the song is whole
//   quit              unloads the engine and ends
// Exit codes: 0 after quit or vnm_SHUTDOWN, 3 when the engine does not load, 4 when the
// engine is not initialised.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

#include "client/engine_binding.h"
#include "platform/messages/messages.h"

namespace {

using namespace vn::client;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::string messageName(uint16_t number) {
    for (std::size_t i = 0; i < messageCount(); ++i)
        if (messageIdAt(i) == number) return messageNameAt(i);
    return "?";
}

uint16_t messageNumber(const std::string& name) {
    for (std::size_t i = 0; i < messageCount(); ++i)
        if (name == messageNameAt(i)) return messageIdAt(i);
    return 0;
}

bool gShutdown = false;

bool onMessage(const vn::platform::Message& m) {
    say("message " + messageName(m.message) + " " + std::to_string(m.message) + " " +
        std::to_string(m.wParam) + " " + std::to_string(m.lParam));
    if (m.message == vnm_SHUTDOWN) gShutdown = true;
    return false;  // never handled: the message goes on to its window
}

// The step fields by name: getter and setter on (track, step) of the current pattern.
struct StepField {
    const char* name;
    int (*get)(int track, int step);
    void (*set)(int track, int step, int value);
};
#define VN_FIELD(text, getter, setter)                                    \
    StepField {                                                           \
        text, [](int t, int s) -> int { return getter(u16(t), u16(s)); }, \
            [](int t, int s, int v) { setter(u16(t), u16(s), u16(v)); }   \
    }
uint16_t u16(int v) { return static_cast<uint16_t>(v); }
const StepField kStepFields[] = {
    VN_FIELD("note", vnGetNote, vnSetNote),
    VN_FIELD("attack", vnGetAttack, vnSetAttack),
    VN_FIELD("release", vnGetRelease, vnSetRelease),
    VN_FIELD("duration", vnGetDuration, vnSetDuration),
    VN_FIELD("word1", vnGetDataWord1, vnSetDataWord1),
    VN_FIELD("word2", vnGetDataWord2, vnSetDataWord2),
    VN_FIELD("byte1", vnGetDataByte1, vnSetDataByte1),
    VN_FIELD("byte2", vnGetDataByte2, vnSetDataByte2),
    VN_FIELD("byte3", vnGetDataByte3, vnSetDataByte3),
    VN_FIELD("byte4", vnGetDataByte4, vnSetDataByte4),
};
#undef VN_FIELD

const StepField* stepField(const std::string& name) {
    for (const StepField& f : kStepFields)
        if (name == f.name) return &f;
    return nullptr;
}

// Song-wide values read and written without arguments.
struct SongValue {
    const char* name;
    int (*get)();
    void (*set)(int value);
};
const SongValue kSongValues[] = {
    {"songpos", [] { return int{vnGetSongPos()}; },
     [](int v) { vnSetSongPos(static_cast<int16_t>(v)); }},
    {"songstart", [] { return int{vnGetSongStart()}; },
     [](int v) { vnSetSongStart(static_cast<int16_t>(v)); }},
    {"songend", [] { return int{vnGetSongEnd()}; },
     [](int v) { vnSetSongEnd(static_cast<int16_t>(v)); }},
    {"pattern", [] { return int{vnGetCurrentPattern()}; },
     [](int v) { vnSetCurrentPattern(static_cast<uint8_t>(v)); }},
    {"track", [] { return int{vnGetCurrentTrack()}; },
     [](int v) { vnSetCurrentTrack(static_cast<uint8_t>(v)); }},
};

// Runs the commands about tracks, song values and steps; false when cmd is none of them.
bool runDataCommand(const std::string& cmd, std::istringstream& in) {
    int a = 0, b = 0, c = 0;
    std::string word;
    for (const SongValue& v : kSongValues) {
        if (cmd == v.name) {
            say(std::string(v.name) + " " + std::to_string(v.get()));
            return true;
        }
        if (cmd == std::string("set") + v.name && in >> a) {
            v.set(a);
            say(std::string("done ") + cmd);
            return true;
        }
    }
    if (cmd == "newtrack") {
        say("newtrack " + std::to_string(vnNewTrk()));
    } else if (cmd == "deletetrack" && in >> a) {
        say("done deletetrack " + std::to_string(vnDeleteTrk(u16(a))));
    } else if (cmd == "movetrack" && in >> a >> b) {
        say("done movetrack " + std::to_string(vnMoveTrk(u16(a), u16(b))));
    } else if (cmd == "trackname" && in >> a) {
        std::string name;
        std::getline(in >> std::ws, name);
        const vn::platform::ShortString text(name);
        say("done trackname " + std::to_string(vnSetTrkName(u16(a), &text)));
    } else if (cmd == "name" && in >> a) {
        vn::platform::ShortString name;
        vnGetTrkName(u16(a), &name);
        say("name " + std::to_string(a) + " " + std::string(name.view()));
    } else if (cmd == "get" && in >> word >> a >> b && stepField(word)) {
        say(word + " " + std::to_string(a) + " " + std::to_string(b) + " " +
            std::to_string(stepField(word)->get(a, b)));
    } else if (cmd == "set" && in >> word >> a >> b >> c && stepField(word)) {
        stepField(word)->set(a, b, c);
        say("done set");
    } else if (cmd == "type" && in >> a) {
        say("type " + std::to_string(a) + " " + std::to_string(vnGetTrkType(u16(a))));
    } else if (cmd == "settype" && in >> a >> b) {
        say("done settype " + std::to_string(vnSetTrkType(u16(a), static_cast<uint8_t>(b))));
    } else if (cmd == "usemsb" && in >> a) {
        say("usemsb " + std::to_string(a) + " " + std::to_string(vnGetUseMSB(u16(a))));
    } else if (cmd == "setusemsb" && in >> a >> b) {
        vnSetUseMSB(u16(a), u16(b));
        say("done setusemsb");
    } else if (cmd == "songgrid" && in >> a >> b >> c) {
        std::string line = "songgrid " + std::to_string(a) + " " + std::to_string(b);
        for (int i = 0; i < c; ++i)
            line += " " + std::to_string(
                              vnGetSongCell(static_cast<int16_t>(a), static_cast<int16_t>(b + i)));
        say(line);
    } else {
        return false;
    }
    return true;
}

void hammer() {
    say("hammering");
    for (uint16_t i = 0;; ++i) {
        vnCopyStuff(0, 0, 0, 255, 0, 0, 1, 1, 1, 1);
        vnSetSongCell(0, static_cast<int16_t>(i % 2000), static_cast<int16_t>(i % 256));
        vnGetSongCell(0, static_cast<int16_t>(i % 2000));
    }
}

vn::platform::ShortString pathOf(const std::string& path) {
    return vn::platform::ShortString(path);
}

void makeSong(const std::string& file, int tracks, const std::string& prefix) {
    vnResetSong();
    for (int t = 1; t < tracks; ++t) vnNewTrk();
    for (int t = 0; t < tracks; ++t) {
        const auto name = pathOf(prefix + std::to_string(t));
        vnSetTrkName(static_cast<uint16_t>(t), &name);
    }
    for (int16_t p = 0; p < 2000; ++p) vnSetSongCol(p, static_cast<int16_t>(p % 200));
    const auto path = pathOf(file);
    vnSaveFile(&path);
}

void edit(unsigned seed, const std::string& dir) {
    say("editing");
    std::mt19937 pick(seed);
    const auto a = pathOf(dir + "/a.vnk"), b = pathOf(dir + "/b.vnk"), t = pathOf(dir + "/t.tpl");
    auto anyTrack = [&] { return static_cast<uint16_t>(pick() % std::max(1, +vnTrkCount())); };
    for (;;) {
        switch (pick() % 10) {
            case 0:
                vnLoadFile(&a);
                break;
            case 1:
                vnLoadFile(&b);
                break;
            case 2:
                vnLoadTemplate(&t, 0);
                break;
            case 3:
                vnLoadTemplate(&t, 1);
                break;
            case 4:
                vnResetSong();
                break;
            case 5:
                vnDeleteTrk(anyTrack());
                break;
            case 6:
                vnMoveTrk(anyTrack(), anyTrack());
                break;
            case 7:
                vnDuplicateTrk(anyTrack());
                break;
            case 8:
                vnInsertSongCol(static_cast<int16_t>(pick() % 2000), 50, 3);
                break;
            default:
                vnDeleteSongCol(static_cast<int16_t>(pick() % 2000), 50);
                break;
        }
    }
}

void transport(unsigned seed) {
    say("transporting");
    std::mt19937 pick(seed);
    for (;;) {
        switch (pick() % 3) {
            case 0:
                vnStartPlay();
                break;
            case 1:
                vnStopPlay();
                break;
            default:
                vnSetTempo(0, static_cast<uint16_t>(24 + pick() % 100));
                break;
        }
    }
}

// What must hold whatever was killed where: every track has its column and a whole name.
std::string brokenPart() {
    const int tracks = vnTrkCount();
    if (tracks < 1) return "no track";
    if (vnGetCurrentTrack() >= tracks) return "current track past the last";
    if (vnPhraseCount() < 1) return "no phrase";
    for (int t = 0; t < tracks; ++t) {
        const auto track = static_cast<uint16_t>(t);
        if (vnGetSongCell(static_cast<int16_t>(t), 1999) < 0)
            return "track " + std::to_string(t) + " without its column";
        vn::platform::ShortString name;
        vnGetTrkName(track, &name);
        const std::string text = name.str();
        if (text.empty() || text.size() > 32) return "track " + std::to_string(t) + " unnamed";
        for (char c : text)
            if (c < ' ' || c > '~') return "track " + std::to_string(t) + " with a torn name";
    }
    return "";
}

// Runs one command line; false when the program should end.
bool runCommand(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    int a = 0, b = 0, c = 0, d = 0;
    std::string name, prefix;
    if (cmd == "cell" && in >> a >> b) {
        say("cell " + std::to_string(a) + " " + std::to_string(b) + " " +
            std::to_string(vnGetSongCell(static_cast<int16_t>(a), static_cast<int16_t>(b))));
    } else if (cmd == "setcell" && in >> a >> b >> c) {
        vnSetSongCell(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c));
        say("done setcell");
    } else if (cmd == "setstep" && in >> a >> b >> c >> d) {
        vnSetStep(static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c),
                  static_cast<uint8_t>(d));
        say("done setstep");
    } else if (cmd == "custom" && in >> name) {
        vnSndCustomMsg(messageNumber(name), 0, 0);
        say("done custom");
    } else if (cmd == "id" && in >> name) {
        say("id " + name + " " + std::to_string(messageNumber(name)));
    } else if (cmd == "tracks") {
        say("tracks " + std::to_string(vnTrkCount()));
    } else if (cmd == "playing") {
        say("playing " + std::to_string(vnIsTheNukPlaying()));
    } else if (cmd == "inited") {
        say("inited " + std::to_string(vnMidiInited()));
    } else if (cmd == "start") {
        vnStartPlay();
        say("done start");
    } else if (cmd == "stop") {
        vnStopPlay();
        say("done stop");
    } else if (cmd == "tempo" && in >> a >> b) {
        vnSetTempo(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
        say("done tempo");
    } else if (cmd == "hammer") {
        hammer();
    } else if (cmd == "makesong" && in >> name >> a >> prefix) {
        makeSong(name, a, prefix);
        say("done makesong");
    } else if (cmd == "savetemplate" && in >> name) {
        const auto path = pathOf(name);
        vnSaveTemplate(&path);
        say("done savetemplate");
    } else if (cmd == "transport" && in >> a) {
        transport(static_cast<unsigned>(a));
    } else if (cmd == "edit" && in >> a >> name) {
        edit(static_cast<unsigned>(a), name);
    } else if (cmd == "check") {
        const std::string broken = brokenPart();
        say(broken.empty() ? "check ok" : "check broken " + broken);
    } else if (cmd == "quit") {
        return false;
    } else if (!runDataCommand(cmd, in)) {
        say("unknown " + line);
    }
    return true;
}

void drainQueue() {
    vn::platform::Message m;
    while (vn::platform::MessageQueue::peek(m)) vn::platform::runMessageHook(m);
}

}  // namespace

int main() {
    if (!LoadEngine(programFolder())) {
        say("load false");
        return 3;
    }
    if (!vnMidiInited()) {
        say("inited false");
        UnloadEngine();
        return 4;
    }
    const vn::platform::WindowHandle window = vn::platform::createWindow();
    vnSetNotifyWnd(window);
    vn::platform::setMessageHook(onMessage);
    std::size_t bound = 0;
    for (std::size_t i = 0; i < entryCount(); ++i) bound += entryAt(i).bound() ? 1 : 0;
    say("ready " + std::to_string(window) + " " + std::to_string(bound) + "/" +
        std::to_string(entryCount()));

    std::string pending;
    bool running = true;
    while (running && !gShutdown) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0},
                         {vn::platform::MessageQueue::wakeFd(), POLLIN, 0}};
        if (poll(fds, 2, 200) < 0) continue;
        drainQueue();
        if (gShutdown) break;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t eol; running && (eol = pending.find('\n')) != std::string::npos;) {
                running = runCommand(pending.substr(0, eol));
                pending.erase(0, eol + 1);
            }
        }
    }
    if (gShutdown) say("shutdown");
    UnloadEngine();
    return 0;
}
