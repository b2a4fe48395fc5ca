/*
 * Keeps a list of commands that turn incoming device messages into engine actions on steps, mutes,
 * patterns, tracks and playback. A message is compared with the list from the front, and the first
 * entry with the same device, status and first data byte decides the outcome, so the order of the
 * list matters. The exports that edit the list work on the shared state under the engine lock and
 * notify after the change. A map file holds a short header and then the records exactly as they
 * lie in memory.
 */
#include "engine/command_map.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/access.h"
#include "engine/file_io.h"
#include "engine/mutes.h"
#include "engine/playback.h"
#include "engine/steps.h"
#include "engine/transport.h"
#include "platform/core/io_error.h"

namespace vn::engine {
namespace {

constexpr std::string_view kMapMagic = "VMAP";
// Four bytes of magic and a 16-bit count; the records start at offset 6.
constexpr std::size_t kMapHeaderSize = 6;

// Null for a null state, a negative index or one at or past the count, so callers can pass the
// result of ready(lock) without testing it first.
CommandRecord* commandAt(State* s, int index) {
    if (!s || index < 0 || index >= s->commands.count) return nullptr;
    return &s->commands.items[index];
}

// Writes these seven fields and nothing else; a new record has to be cleared before the call.
void storeFields(CommandRecord& c, uint8_t action, uint8_t param, uint8_t extra, uint8_t device,
                 uint8_t status, uint8_t data1, uint8_t trigger) {
    c.device = device;
    c.status = status;
    c.data1 = data1;
    c.trigger = trigger;
    c.action = action;
    c.param = param;
    c.extra = extra;
}

// Where a pattern change of the map goes: the current pattern while stopped or in range play,
// the queue in queued-pattern and queued-phrase play, nowhere in song play.
void changePattern(State& s, uint16_t value) {
    // The cast wraps the steps to the next and previous pattern at the ends: 255 + 1 = 256 becomes
    // 0, and 0 - 1 arrives as 65535 and becomes 255.
    const auto pattern = static_cast<uint8_t>(value);
    if (!s.playing || s.playMode == kRangePlay)
        setCurrentPattern(s, pattern);
    else if (s.playMode == kQueuedPatternPlay || s.playMode == kQueuedPhrasePlay)
        setQueuedPattern(s, pattern);
}

// Steps count from 1 and flags from 0, hence step - 1, which is read only after validStep has
// passed. With no such track or step, set is false and the request goes on to setStepFlag with 1.
void toggleStep(State& s, uint8_t step) {
    const TrackRecord* t = trackAt(s, s.currentTrack);
    const bool set = t && validStep(step) && t->StepFlags[s.currentPattern][step - 1] != 0;
    setStepFlag(s, s.currentTrack, s.currentPattern, step, set ? 0 : 1);
}

// A track that does not exist counts as unmuted, so setMute is then asked to mute it.
void toggleMute(State& s, uint8_t track) {
    const TrackRecord* t = trackAt(s, track);
    setMute(s, track, t && t->Mute ? 0 : 1);
}

void act(State& s, const CommandRecord& c) {
    switch (c.action) {
        case kToggleStep:
            toggleStep(s, c.param);
            break;
        case kToggleMute:
            toggleMute(s, c.param);
            break;
        case kMuteSet:
            // With muteQ on during playback the set is only noted in muteQSet; otherwise its mutes
            // are loaded at once.
            if (s.playing && s.muteQ) {
                keep(s.muteQSet);
                s.muteQSet = c.param;
            } else {
                loadMutes(s, c.param);
            }
            break;
        case kNextPattern:
            changePattern(s, static_cast<uint16_t>(s.currentPattern + 1));
            break;
        case kPreviousPattern:
            changePattern(s, static_cast<uint16_t>(s.currentPattern - 1));
            break;
        case kPatternParam:
            changePattern(s, c.param);
            break;
        case kTrackParam:
            setCurrentTrack(s, c.param);
            break;
        case kNextTrack:
            setCurrentTrack(s, static_cast<uint8_t>(s.currentTrack + 1));
            break;
        case kPreviousTrack:
            setCurrentTrack(s, static_cast<uint8_t>(s.currentTrack - 1));
            break;
        case kStartStop:
            if (s.playing)
                stopPlay(s);
            else
                startPlay(s);
            break;
        default:
            break;
    }
}

// Needs at least kMapHeaderSize bytes, which vnLoadMap checks first, because the count is read
// before any size test here.
std::vector<CommandRecord> parseMap(const Bytes& bytes, const std::string& path) {
    // Low byte first: bytes 0x2C 0x01 give 44 + 256 = 300 commands.
    const std::size_t count = bytes[4] | (bytes[5] << 8);
    if (bytes.size() < kMapHeaderSize + count * sizeof(CommandRecord))
        throw platform::IoError::format(path, "the map file is shorter than its count of commands");
    // The size test above uses the full count of the file, but records past kMaxCommands are
    // dropped, so the result fits the fixed list.
    std::vector<CommandRecord> commands(std::min<std::size_t>(count, kMaxCommands));
    if (!commands.empty())
        std::memcpy(commands.data(), bytes.data() + kMapHeaderSize,
                    commands.size() * sizeof(CommandRecord));
    return commands;
}

}  // namespace

void handleCommand(State& s, uint8_t device, uint8_t status, uint8_t data1, uint8_t data2) {
    for (int i = 0; i < s.commands.count; ++i) {
        // A copy, so act works on an unchanged command whatever happens to the list meanwhile.
        const CommandRecord c = s.commands.items[i];
        if (c.device != device || c.status != status || c.data1 != data1) continue;
        // The search ends at the first match even if the trigger differs. With triggers 127 and
        // then 0 for the same device, status and data1, a data2 of 0 stops at the first entry and
        // nothing happens.
        if (c.trigger == data2) act(s, c);
        return;
    }
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" void vnNewCmd(uint8_t action, uint8_t param, uint8_t extra, uint8_t device,
                         uint8_t status, uint8_t data1, uint8_t trigger) {
    Locked lock;
    State* s = ready(lock);
    if (!s || s->commands.full()) return;
    // Called before the slot and the count change, so it still sees the old content.
    keepFrom(s->commands, s->commands.count, s->commands.count + 1);
    CommandRecord& c = s->commands.items[s->commands.count];
    c = CommandRecord{};
    storeFields(c, action, param, extra, device, status, data1, trigger);
    ++s->commands.count;
    notify(*s, vnm_NEWCMD, 0, 0);
}

extern "C" int16_t vnCmdCount() {
    Locked lock;
    State* s = ready(lock);
    return s ? static_cast<int16_t>(s->commands.count) : 0;
}

// Leaves result untouched when the index is out of range.
extern "C" void vnGetCmd(int16_t index, CommandRecord* result) {
    Locked lock;
    if (const CommandRecord* c = commandAt(ready(lock), index); c && result) *result = *c;
}

extern "C" void vnDeleteCmd(int16_t index) {
    Locked lock;
    State* s = ready(lock);
    CommandRecord* c = commandAt(s, index);
    if (!c) return;
    keepFrom(s->commands, index, s->commands.count);
    // Closes the gap: with 5 commands and index 1, items 2 to 4 move to 1 to 3 and the count
    // becomes 4. Indexes above the deleted one therefore drop by one.
    std::copy(c + 1, s->commands.items + s->commands.count, c);
    --s->commands.count;
    notify(*s, vnm_DELETECMD, 0, 0);
}

// The command keeps its place in the list, and so its priority when messages are matched.
extern "C" void vnChangeCmd(int16_t index, uint8_t action, uint8_t param, uint8_t extra,
                            uint8_t device, uint8_t status, uint8_t data1, uint8_t trigger) {
    Locked lock;
    State* s = ready(lock);
    CommandRecord* c = commandAt(s, index);
    if (!c) return;
    keep(*c);
    storeFields(*c, action, param, extra, device, status, data1, trigger);
    notify(*s, vnm_CHANGECMD, 0, 0);
}

extern "C" void HANDLECMD(uint8_t device, uint8_t status, uint8_t data1, uint8_t data2) {
    Locked lock;
    if (State* s = ready(lock)) handleCommand(*s, device, status, data1, data2);
}

extern "C" void vnSetUseMap(uint8_t flag) {
    Locked lock;
    if (!lock) return;
    keep(lock->useMap);
    lock->useMap = flag;
}

extern "C" uint8_t vnGetUseMap() {
    Locked lock;
    return lock ? lock->useMap : 0;
}

// The commands are copied under the lock and written outside it, so a slow disk never holds up
// playback.
extern "C" uint8_t vnSaveMap(const ShortString* path) {
    const std::string file = filePath(vn::platform::viewOf(path));
    Bytes bytes(kMapMagic.begin(), kMapMagic.end());
    {
        Locked lock;
        State* s = ready(lock);
        // An empty list returns before anything is written, so a file already at that path stays
        // as it is.
        if (!s || s->commands.count == 0) return 0;
        const auto count = static_cast<uint16_t>(s->commands.count);
        bytes.push_back(static_cast<uint8_t>(count));
        bytes.push_back(static_cast<uint8_t>(count >> 8));
        // The records are written as raw memory, so a change to the layout of CommandRecord also
        // changes the file format.
        const auto* records = reinterpret_cast<const uint8_t*>(s->commands.items);
        bytes.insert(bytes.end(), records, records + count * sizeof(CommandRecord));
    }
    saveWholeFile(file, bytes);
    return 1;
}

// The whole file is read and checked before the list is replaced, so a bad file leaves the old
// commands and map name as they were.
extern "C" uint8_t vnLoadMap(const ShortString* path) {
    const std::string_view name = vn::platform::viewOf(path);
    const std::string file = filePath(name);
    const std::optional<Bytes> bytes = readFileIfExists(file);
    if (!bytes) return 0;
    // This test must come before the magic is compared, and the header test before parseMap. A
    // missing file or a foreign magic returns 0, while a file cut short throws.
    if (bytes->size() < 4) throw vn::platform::IoError::format(file, "the map file is truncated");
    if (!hasMagic(*bytes, kMapMagic)) return 0;
    if (bytes->size() < kMapHeaderSize)
        throw vn::platform::IoError::format(file, "the map file is truncated");
    const std::vector<CommandRecord> commands = parseMap(*bytes, file);

    Locked lock;
    State* s = ready(lock);
    if (!s) return 0;
    keepFrom(s->commands, 0, static_cast<int>(commands.size()));
    keep(s->mapNameLen);
    keep(s->mapName);
    std::copy(commands.begin(), commands.end(), s->commands.items);
    s->commands.count = static_cast<int32_t>(commands.size());
    notify(*s, vnm_CHANGECMD, 0, 0);
    // Stores the name as the caller gave it, not the resolved path, cut to the size of mapName.
    s->mapNameLen = static_cast<uint8_t>(std::min<std::size_t>(name.size(), sizeof(s->mapName)));
    std::memcpy(s->mapName, name.data(), s->mapNameLen);
    return 1;
}

// The name is read by its stored length, as mapName gets no terminator, and is handed over while
// the lock is still held.
extern "C" void vnGetMapName(ShortString* result) {
    Locked lock;
    vn::platform::assignTo(result, lock ? std::string_view(lock->mapName, lock->mapNameLen) : "");
}
