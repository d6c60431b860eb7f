// Threads of the C run time (_beginthreadex) with the Win32 wait on a thread handle.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Starts a thread running start(argument) and returns its handle (0 when the thread cannot be
// made). Security attributes, stack size and creation flags are not supported: they must be
// null and 0. The thread's id is written to threadId when it is given. The handle stays valid
// until CloseHandle, which (as on Windows) does not stop a thread that still runs.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* argument,
                              unsigned initFlag, unsigned* threadId);

// Waits until the thread of the handle has ended (WAIT_OBJECT_0) or the milliseconds have passed
// (WAIT_TIMEOUT; INFINITE waits for ever). Only thread handles are waitable: any other handle
// gives WAIT_FAILED. A thread that has ended is joined by the first wait that sees it.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// CloseHandle's part for thread handles: true when handle was a thread handle, now released.
bool CloseThreadHandle(HANDLE handle);

// Tests: how many threads started by _beginthreadex are still in their start function. A thread
// leaves the count before a wait on its handle can see it ended.
int RunningThreadCountForTesting();
