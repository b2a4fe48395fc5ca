/*
 * Edits a table of 16-bit pattern values, one column per track and one row per song position,
 * together with the song's start, end and current positions and the recording flag. Exports hold
 * the engine lock for their whole run and hand the State to helpers that check ranges. Rectangles
 * are clipped once, after which the loops index columns without further tests. State is saved with
 * keep before it changes, and any notice follows the change; block copy, insert, delete and
 * vnSongSetRange send none.
 */
#include "engine/song_grid.h"

#include <algorithm>
#include <vector>

#include "engine/access.h"

namespace vn::engine {
namespace {

constexpr int kLastPosition = kSongPositions - 1;

bool validPosition(int p) { return p >= 0 && p <= kLastPosition; }

// Columns can be fewer than tracks after some loads: every access goes through columnAt.
int16_t* cell(State& s, int track, int position) {
    SongColumn* c = columnAt(s, track);
    return c && validPosition(position) ? &c->cells[position] : nullptr;
}

// A rectangle of the grid, in 32 bits and clipped to the grid before any loop runs.
struct Rect {
    int t1, p1, t2, p2;
    bool empty() const { return t2 < t1 || p2 < p1; }
};

Rect clipped(const State& s, int t1, int p1, int t2, int p2) {
    // Without lists the last column is -1 while t1 is at least 0, so the result is empty and no
    // column is looked up. With 8 columns, tracks -2 to 9 become 0 to 7.
    const int lastColumn = s.listsExist ? s.columnCount - 1 : -1;
    return Rect{std::max(t1, 0), std::max(p1, 0), std::min(t2, lastColumn),
                std::min(p2, kLastPosition)};
}

// Needs a non-empty rectangle made by clipped: the columnAt result is used without a null test.
// Both ends are inclusive, so positions 4 to 7 are 4 cells.
void fillRange(State& s, const Rect& r, int16_t pattern) {
    for (int t = r.t1; t <= r.t2; ++t) {
        int16_t* cells = columnAt(s, t)->cells;
        keep(cells + r.p1, sizeof(int16_t) * static_cast<std::size_t>(r.p2 - r.p1 + 1));
        std::fill(cells + r.p1, cells + r.p2 + 1, pattern);
    }
}

// The source is read whole first: a block copied onto itself keeps the user's data.
void rangeCopy(State& s, int t1, int p1, int t2, int p2, int dt, int dp) {
    if (p2 < p1 || t2 < t1) return;
    const Rect src = clipped(s, t1, p1, t2, p2);
    if (src.empty()) return;
    const int width = src.p2 - src.p1 + 1;
    std::vector<int16_t> saved;
    saved.reserve(static_cast<std::size_t>(width) * (src.t2 - src.t1 + 1));
    for (int t = src.t1; t <= src.t2; ++t) {
        const int16_t* cells = columnAt(s, t)->cells;
        saved.insert(saved.end(), cells + src.p1, cells + src.p2 + 1);
    }
    for (int t = src.t1; t <= src.t2; ++t) {
        // Offsets count from the unclipped t1 and p1, so cutting the source's edge does not shift
        // the rest: with t1 = -1 and dt = 5, track 0 still lands on track 6.
        SongColumn* dest = columnAt(s, t - t1 + dt);
        // Destination columns and positions outside the grid are dropped one by one; the rest of
        // the block is still written.
        if (!dest) continue;
        keep(*dest);
        const int16_t* row = saved.data() + static_cast<std::size_t>(t - src.t1) * width;
        for (int p = src.p1; p <= src.p2; ++p) {
            const int q = p - p1 + dp;
            if (validPosition(q)) dest->cells[q] = row[p - src.p1];
        }
    }
}

// The same result as inserting one position `count` times, in one move per column.
int insertPositions(State& s, int position, int count, int16_t pattern) {
    if (count <= 0 || !validPosition(position) || !s.listsExist) return 0;
    // The count is cut to the positions left: 5 at position 1998 becomes 2, so nothing moves and
    // cells 1998 and 1999 are filled.
    const int n = std::min(count, kSongPositions - position);
    for (int t = 0; t < s.columnCount; ++t) {
        keep(*columnAt(s, t));
        int16_t* cells = columnAt(s, t)->cells;
        // The ranges overlap and the cells go up, so the copy runs from the end; a forward copy
        // would overwrite cells not yet read. The last n cells fall off.
        std::move_backward(cells + position, cells + kSongPositions - n, cells + kSongPositions);
        std::fill(cells + position, cells + position + n, pattern);
    }
    return n;
}

// Deleting one position copies every later cell one down and keeps the last cell, so after
// n deletions cell i holds the former cell min(i + n, 1999).
int deletePositions(State& s, int position, int count) {
    if (count <= 0 || !validPosition(position) || !s.listsExist) return 0;
    // Deleting 5 at position 1997 gives n = 2: cell 1999 moves to 1997, then 1998 and 1999 are
    // filled with the old last value.
    const int n = std::min(count, kLastPosition - position);
    for (int t = 0; t < s.columnCount; ++t) {
        keep(*columnAt(s, t));
        int16_t* cells = columnAt(s, t)->cells;
        const int16_t last = cells[kLastPosition];
        std::move(cells + position + n, cells + kSongPositions, cells + position);
        std::fill(cells + kSongPositions - n, cells + kSongPositions, last);
    }
    return n;
}

void postSongLength(State& s) {
    notify(s, vnm_SETSONGLEN, static_cast<uint16_t>(s.songStart), s.songEnd);
}

void setSongStart(State& s, int position) {
    if (!validPosition(position)) return;
    keep(s.songStart);
    // The end is raised first, so its notice does not show a start past the end. With a span of 10
    // to 20, a new start of 30 posts 10 to 30, then 30 to 30.
    if (position > s.songEnd) setSongEnd(s, position);
    s.songStart = static_cast<int16_t>(position);
    postSongLength(s);
}

}  // namespace

void setSongCell(State& s, int track, int position, int16_t pattern) {
    int16_t* c = cell(s, track, position);
    if (!c) return;
    keep(*c);
    *c = pattern;
    notify(s, vnm_SETSONGCELL, static_cast<uint16_t>(track), position);
}

void setSongCells(State& s, int firstTrack, int lastTrack, int firstPosition, int lastPosition,
                  int16_t pattern) {
    const Rect r = clipped(s, firstTrack, firstPosition, lastTrack, lastPosition);
    if (r.empty()) return;
    fillRange(s, r, pattern);
    notifyBlock(s, vnm_SETSONGCELL, static_cast<uint16_t>(r.t1), static_cast<uint16_t>(r.t2), r.p1,
                r.p2);
}

// The position need not lie between the song's start and end; only the grid limits it.
void setSongPos(State& s, int position) {
    if (!validPosition(position)) return;
    keep(s.songPosition);
    s.songPosition = static_cast<int16_t>(position);
    notify(s, vnm_SETSONGPOS, static_cast<uint16_t>(position), 0);
}

void setSongEnd(State& s, int position) {
    if (!validPosition(position)) return;
    keep(s.songEnd);
    // An end before the start is pulled up to it: with the start at 10, asking for 4 stores 10.
    s.songEnd = static_cast<int16_t>(std::max<int>(position, s.songStart));
    postSongLength(s);
}

}  // namespace vn::engine

using namespace vn::engine;

extern "C" int16_t vnGetSongCell(int16_t track, int16_t position) {
    Locked lock;
    State* s = ready(lock);
    const int16_t* c = s ? cell(*s, track, position) : nullptr;
    // -1 stands for no such cell, but a cell that holds -1 reads the same.
    return c ? *c : -1;
}

extern "C" void vnSetSongCell(int16_t track, int16_t position, int16_t pattern) {
    Locked lock;
    if (State* s = ready(lock)) setSongCell(*s, track, position, pattern);
}

extern "C" void vnSetSongCol(int16_t position, int16_t pattern) {
    Locked lock;
    State* s = ready(lock);
    if (s && validPosition(position))
        setSongCells(*s, 0, s->columnCount - 1, position, position, pattern);
}

extern "C" void vnSetSongGrid(int16_t track1, int16_t position1, int16_t track2, int16_t position2,
                              int16_t pattern) {
    Locked lock;
    State* s = ready(lock);
    if (!s) return;
    if (track2 < track1) std::swap(track1, track2);
    if (position2 < position1) std::swap(position1, position2);
    // The higher track must exist or the whole call writes nothing, whereas vnSongSetRange clips:
    // with 8 columns, tracks 2 to 9 change nothing here but fill 2 to 7 there.
    if (columnAt(*s, track2)) setSongCells(*s, track1, track2, position1, position2, pattern);
}

// The corners are not put in order here: reversed corners write nothing.
extern "C" void vnSongSetRange(int16_t track1, int16_t position1, int16_t track2, int16_t position2,
                               int16_t pattern) {
    Locked lock;
    State* s = ready(lock);
    if (!s || track2 < track1 || position2 < position1) return;
    const Rect r = clipped(*s, track1, position1, track2, position2);
    if (!r.empty()) fillRange(*s, r, pattern);
}

extern "C" void vnSongRangeCopy(int16_t track1, int16_t position1, int16_t track2,
                                int16_t position2, int16_t dstTrack, int16_t dstPosition) {
    Locked lock;
    if (State* s = ready(lock))
        rangeCopy(*s, track1, position1, track2, position2, dstTrack, dstPosition);
}

extern "C" int16_t vnInsertSongCol(int16_t position, int16_t count, int16_t pattern) {
    Locked lock;
    State* s = ready(lock);
    return static_cast<int16_t>(s ? insertPositions(*s, position, count, pattern) : 0);
}

extern "C" int16_t vnDeleteSongCol(int16_t position, int16_t count) {
    Locked lock;
    State* s = ready(lock);
    return static_cast<int16_t>(s ? deletePositions(*s, position, count) : 0);
}

extern "C" void vnSetSongPos(int16_t position) {
    Locked lock;
    if (State* s = ready(lock)) setSongPos(*s, position);
}

extern "C" int16_t vnGetSongPos() {
    Locked lock;
    // The scalar getters test the lock itself rather than ready, and give 0 when that test fails.
    return lock ? lock->songPosition : 0;
}

extern "C" void vnSetSongEnd(int16_t position) {
    Locked lock;
    if (State* s = ready(lock)) setSongEnd(*s, position);
}

extern "C" int16_t vnGetSongEnd() {
    Locked lock;
    return lock ? lock->songEnd : 0;
}

extern "C" void vnSetSongStart(int16_t position) {
    Locked lock;
    if (State* s = ready(lock)) setSongStart(*s, position);
}

extern "C" int16_t vnGetSongStart() {
    Locked lock;
    return lock ? lock->songStart : 0;
}

extern "C" uint8_t vnRecording() {
    Locked lock;
    return lock ? lock->recording : 0;
}

extern "C" void vnSetRecording(uint8_t flag) {
    Locked lock;
    State* s = ready(lock);
    if (!s) return;
    keep(s->recording);
    // The byte is stored and posted as given, not reduced to 0 or 1.
    s->recording = flag;
    notify(*s, vnm_SETRECORDING, flag, 0);
}
