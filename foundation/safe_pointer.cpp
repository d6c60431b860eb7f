#include "foundation/safe_pointer.h"

#include <atomic>

namespace {

// The last-fetched record is a seqlock: the sequence is odd while a writer changes the pair, and
// a reader retries until it has read both halves under one even sequence. So a Get on another
// thread (the audio callback fetching its sound) can never leave a target paired with another
// pointer's auxiliary word. Writers claim the record with one compare-and-swap; they hold it
// for two stores, so the wait is a few instructions at most.
std::atomic<std::uint64_t> g_sequence{0};
std::atomic<const void*> g_lastTarget{nullptr};
std::atomic<uintptr_t> g_lastAuxiliary{0};

// Makes the sequence odd; returns its even value from before.
std::uint64_t BeginWrite() {
    std::uint64_t sequence = g_sequence.load(std::memory_order_relaxed);
    for (;;) {
        if ((sequence & 1u) == 0 &&
            g_sequence.compare_exchange_weak(sequence, sequence + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed))
            return sequence;
        sequence = g_sequence.load(std::memory_order_relaxed);
    }
}

void EndWrite(std::uint64_t sequence) { g_sequence.store(sequence + 2, std::memory_order_release); }

}  // namespace

SSafePointerFetch GetLastFetchedPointer() {
    SSafePointerFetch fetch;
    for (;;) {
        const std::uint64_t before = g_sequence.load(std::memory_order_acquire);
        if ((before & 1u) != 0) continue;
        fetch.target = g_lastTarget.load(std::memory_order_relaxed);
        fetch.auxiliary = g_lastAuxiliary.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (g_sequence.load(std::memory_order_relaxed) == before) return fetch;
    }
}

void StoreLastFetchedPointer(const void* target, uintptr_t auxiliary) {
    const std::uint64_t sequence = BeginWrite();
    g_lastTarget.store(target, std::memory_order_relaxed);
    g_lastAuxiliary.store(auxiliary, std::memory_order_relaxed);
    EndWrite(sequence);
}

void ForgetLastFetchedPointer(const void* target) {
    const std::uint64_t sequence = BeginWrite();
    if (g_lastTarget.load(std::memory_order_relaxed) == target) {
        g_lastTarget.store(nullptr, std::memory_order_relaxed);
        g_lastAuxiliary.store(0, std::memory_order_relaxed);
    }
    EndWrite(sequence);
}
