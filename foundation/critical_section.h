// TCriticalSection: the program's only lock type, a recursive lock with an entry counter.
#pragma once

#include "platform/win32_system.h"

class TCriticalSection {
public:
    TCriticalSection();
    ~TCriticalSection();
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;

    // Raises the entry count, then enters (waits while another thread owns the lock).
    void Enter();
    // Leaves, then lowers the entry count.
    void Leave();
    // True while some thread is inside the lock or waiting for it (a recursive entry counts
    // again). Only a hint: it can change right after it answers.
    bool IsBusy() const;

private:
    CRITICAL_SECTION section_;
    volatile LONG entryCount_ = 0;
};

// Enters a lock for the lifetime of the guard.
class TLockGuard {
public:
    explicit TLockGuard(TCriticalSection& lock) : lock_(lock) { lock_.Enter(); }
    ~TLockGuard() { lock_.Leave(); }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

private:
    TCriticalSection& lock_;
};
