#pragma once
// The undo journal of the engine lock. Before an export first changes a page of the shared
// state it saves that page as it was; the outermost release of the lock forgets the saved
// pages (the commit). A process that dies in between leaves them behind, and the next locker
// writes them back before anyone reads the state, so every other process sees the state as it
// was before the export or as it is after it, never between.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/state.h"

namespace vn::engine {

constexpr std::size_t kJournalPageSize = kStatePageSize;
constexpr std::size_t kStatePages = (sizeof(State) + kJournalPageSize - 1) / kJournalPageSize;

// The pages of the host channel, which other processes write without the lock: never saved.
// It ends the playback state, whose size its alignment rounds up to whole pages.
constexpr std::size_t kHostChannelOffset =
    offsetof(State, playback) + offsetof(PlaybackState, host);
constexpr std::size_t kHostChannelEnd = offsetof(State, playback) + sizeof(PlaybackState);
static_assert(kHostChannelOffset % kJournalPageSize == 0 &&
                  kHostChannelEnd % kJournalPageSize == 0 &&
                  kHostChannelEnd - kHostChannelOffset - sizeof(HostChannel) < kJournalPageSize,
              "the host channel shares no page with the state the lock guards");
constexpr std::size_t kHostChannelFirstPage = kHostChannelOffset / kJournalPageSize;
constexpr std::size_t kHostChannelEndPage = kHostChannelEnd / kJournalPageSize;
constexpr bool isLockFreePage(std::size_t page) {
    return page >= kHostChannelFirstPage && page < kHostChannelEndPage;
}

// Lives in the engine segment beside the state. An entry counts only once its page is saved
// whole, so a process killed while saving leaves nothing half-saved behind.
struct Journal {
    std::atomic<uint32_t> count;
    uint32_t pages[kStatePages];
    alignas(kJournalPageSize) uint8_t saved[kStatePages][kJournalPageSize];
};

// Saves the pages of state that [p, p + n) touches, each once until the next commit.
void journalKeep(Journal& journal, State& state, const void* p, std::size_t n);
// Forgets the saved pages: the changes stand.
void journalCommit(Journal& journal);
// Writes the saved pages back, then forgets them: the state is as at the last commit.
void journalRollBack(Journal& journal, State& state);

}  // namespace vn::engine
