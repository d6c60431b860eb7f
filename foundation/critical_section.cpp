/*
 * Pairs a Win32 critical section with an interlocked counter, so that IsBusy answers without
 * taking the lock.
 */
#include "foundation/critical_section.h"

TCriticalSection::TCriticalSection() { InitializeCriticalSection(&section_); }

TCriticalSection::~TCriticalSection() { DeleteCriticalSection(&section_); }

void TCriticalSection::Enter() {
    // Counted before the wait, so a blocked thread already shows as busy.
    InterlockedIncrement(&entryCount_);
    EnterCriticalSection(&section_);
}

void TCriticalSection::Leave() {
    LeaveCriticalSection(&section_);
    InterlockedDecrement(&entryCount_);
}

bool TCriticalSection::IsBusy() const {
    return __atomic_load_n(&entryCount_, __ATOMIC_SEQ_CST) != 0;
}
