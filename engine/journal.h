#pragma once
// The undo journal of the engine lock. Before an export first changes a block of the shared
// state it saves that block as it was; the outermost release of the lock forgets the saved
// blocks (the commit). A process that dies in between leaves them behind, and the next locker
// writes them back before anyone reads the state, so every other process sees the state as it
// was before the export or as it is after it, never between.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/state.h"

namespace vn::engine {

// Small blocks: what an export saves is little more than what it changes (a step saves four
// blocks of 256 bytes, not three pages).
constexpr std::size_t kJournalBlockSize = 256;
constexpr std::size_t kStateBlocks = (sizeof(State) + kJournalBlockSize - 1) / kJournalBlockSize;
static_assert(kStatePageSize % kJournalBlockSize == 0);

// The host channel, which other processes write without the lock, is never saved. It ends the
// playback state, whose size its alignment rounds up to whole pages.
constexpr std::size_t kHostChannelOffset =
    offsetof(State, playback) + offsetof(PlaybackState, host);
constexpr std::size_t kHostChannelEnd = offsetof(State, playback) + sizeof(PlaybackState);
static_assert(kHostChannelOffset % kStatePageSize == 0 && kHostChannelEnd % kStatePageSize == 0 &&
                  kHostChannelEnd - kHostChannelOffset - sizeof(HostChannel) < kStatePageSize,
              "the host channel shares no page with the state the lock guards");
constexpr bool isLockFreeBlock(std::size_t block) {
    return block >= kHostChannelOffset / kJournalBlockSize &&
           block < kHostChannelEnd / kJournalBlockSize;
}

// Lives in the engine segment beside the state. An entry counts only once its block is saved
// whole, so a process killed while saving leaves nothing half-saved behind.
struct Journal {
    std::atomic<uint32_t> count;
    uint32_t blocks[kStateBlocks];
    alignas(kStatePageSize) uint8_t saved[kStateBlocks][kJournalBlockSize];
};

// Saves the blocks of state that [p, p + n) touches, each once until the next commit.
void journalKeep(Journal& journal, State& state, const void* p, std::size_t n);
// Forgets the saved blocks: the changes stand.
void journalCommit(Journal& journal);
// Writes the saved blocks back, then forgets them: the state is as at the last commit.
void journalRollBack(Journal& journal, State& state);

}  // namespace vn::engine
