#include "engine/journal.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>

namespace vn::engine {
namespace {

// Which pages the current export has saved. Only the holder of the engine lock reads or
// writes it, so the lock guards it; it is of this process only, as the export is.
std::bitset<kStatePages>& savedHere() {
    static std::bitset<kStatePages>& saved =
        *std::make_unique<std::bitset<kStatePages>>().release();
    return saved;
}

uint8_t* pageOf(State& state, std::size_t page) {
    return reinterpret_cast<uint8_t*>(&state) + page * kJournalPageSize;
}

// The last page of the state may be partial: what follows it is not the state's.
std::size_t pageLength(std::size_t page) {
    return std::min(kJournalPageSize, sizeof(State) - page * kJournalPageSize);
}

void forget(Journal& journal) {
    std::bitset<kStatePages>& saved = savedHere();
    const uint32_t count = journal.count.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) saved.reset(journal.pages[i]);
    journal.count.store(0, std::memory_order_release);
    // A commit is a single store; the export's own writes must not move past it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace

void journalKeep(Journal& journal, State& state, const void* p, std::size_t n) {
    if (n == 0) return;
    const auto offset = static_cast<std::size_t>(static_cast<const uint8_t*>(p) -
                                                 reinterpret_cast<const uint8_t*>(&state));
    if (offset >= sizeof(State)) return;
    const std::size_t first = offset / kJournalPageSize;
    const std::size_t last = std::min(offset + n - 1, sizeof(State) - 1) / kJournalPageSize;
    std::bitset<kStatePages>& saved = savedHere();
    for (std::size_t page = first; page <= last; ++page) {
        if (saved.test(page) || isLockFreePage(page)) continue;
        const uint32_t entry = journal.count.load(std::memory_order_relaxed);
        std::memcpy(journal.saved[entry], pageOf(state, page), pageLength(page));
        journal.pages[entry] = static_cast<uint32_t>(page);
        journal.count.store(entry + 1, std::memory_order_release);
        // The caller's first write to the page comes after the entry is counted.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        saved.set(page);
    }
}

void journalCommit(Journal& journal) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    forget(journal);
}

void journalRollBack(Journal& journal, State& state) {
    const uint32_t count = std::min<uint32_t>(journal.count.load(std::memory_order_acquire),
                                              static_cast<uint32_t>(kStatePages));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t page = journal.pages[i];
        if (page < kStatePages)
            std::memcpy(pageOf(state, page), journal.saved[i], pageLength(page));
    }
    // Only now: a locker that dies while writing back leaves the whole journal to the next.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    forget(journal);
}

}  // namespace vn::engine
