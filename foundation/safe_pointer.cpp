#include "foundation/safe_pointer.h"

#include <atomic>

namespace {

// Relaxed atomics: the record stays unlocked and process-wide, but a Get on another thread (the
// audio callback fetching its sound) is no data race.
std::atomic<const void*> g_lastTarget{nullptr};
std::atomic<uintptr_t> g_lastAuxiliary{0};

}  // namespace

SSafePointerFetch GetLastFetchedPointer() {
    SSafePointerFetch fetch;
    fetch.target = g_lastTarget.load(std::memory_order_relaxed);
    fetch.auxiliary = g_lastAuxiliary.load(std::memory_order_relaxed);
    return fetch;
}

void StoreLastFetchedPointer(const void* target, uintptr_t auxiliary) {
    g_lastAuxiliary.store(auxiliary, std::memory_order_relaxed);
    g_lastTarget.store(target, std::memory_order_relaxed);
}
