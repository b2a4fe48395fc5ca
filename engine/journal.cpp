#include "engine/journal.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <memory>

#include "platform/core/immortal.h"

namespace vn::engine {
namespace {

// Which blocks the current export has saved. Only the holder of the engine lock reads or
// writes it, so the lock guards it; it is of this process only, as the export is.
std::bitset<kStateBlocks>& savedHere() {
    static platform::Immortal<std::bitset<kStateBlocks>> saved;
    return *saved;
}

uint8_t* blockOf(State& state, std::size_t block) {
    return reinterpret_cast<uint8_t*>(&state) + block * kJournalBlockSize;
}

// The last block of the state may be partial: what follows it is not the state's.
std::size_t blockLength(std::size_t block) {
    return std::min(kJournalBlockSize, sizeof(State) - block * kJournalBlockSize);
}

void forget(Journal& journal) {
    std::bitset<kStateBlocks>& saved = savedHere();
    const uint32_t count = journal.count.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) saved.reset(journal.blocks[i]);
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
    const std::size_t first = offset / kJournalBlockSize;
    const std::size_t last = std::min(offset + n - 1, sizeof(State) - 1) / kJournalBlockSize;
    std::bitset<kStateBlocks>& saved = savedHere();
    const auto unsaved = [&](std::size_t block) {
        return !saved.test(block) && !isLockFreeBlock(block);
    };
    for (std::size_t block = first; block <= last;) {
        if (!unsaved(block)) {
            ++block;
            continue;
        }
        // A run of blocks not saved yet is saved with one copy, into entries that follow each
        // other, and counted once it is whole.
        std::size_t end = block + 1;
        while (end <= last && unsaved(end)) ++end;
        const uint32_t entry = journal.count.load(std::memory_order_relaxed);
        const std::size_t bytes =
            std::min(end * kJournalBlockSize, sizeof(State)) - block * kJournalBlockSize;
        std::memcpy(journal.saved[entry], blockOf(state, block), bytes);
        for (std::size_t b = block; b < end; ++b) {
            journal.blocks[entry + (b - block)] = static_cast<uint32_t>(b);
            saved.set(b);
        }
        journal.count.store(entry + static_cast<uint32_t>(end - block), std::memory_order_release);
        // The caller's first write to the blocks comes after they are counted.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        block = end;
    }
}

void journalCommit(Journal& journal) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    forget(journal);
}

void journalRollBack(Journal& journal, State& state) {
    const uint32_t count = std::min<uint32_t>(journal.count.load(std::memory_order_acquire),
                                              static_cast<uint32_t>(kStateBlocks));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t block = journal.blocks[i];
        if (block < kStateBlocks)
            std::memcpy(blockOf(state, block), journal.saved[i], blockLength(block));
    }
    // Only now: a locker that dies while writing back leaves the whole journal to the next.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    forget(journal);
}

}  // namespace vn::engine
