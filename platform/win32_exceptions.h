// Unhandled-exception filtering over POSIX fatal signals.
//
// SetUnhandledExceptionFilter installs one handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT in the whole process. A fatal signal on any thread becomes an exception record and a
// register context and is handed to the filter on the thread that faulted; whatever the filter
// answers except EXCEPTION_CONTINUE_EXECUTION, the process then ends by the same signal with its
// default action. Not reproduced: vectored and frame-based handlers, nested exception records
// (ExceptionRecord is always null), the debugger's first chance, and exceptions raised by
// RaiseException. The handler runs on the thread's alternate signal stack when the thread has one
// (SetThreadStackGuarantee), so that a stack overflow still reaches the filter.
//
// Signal safety: the filter is called from inside the signal handler. A second fatal signal on
// the thread that is running the filter ends the process at once (no second filter call, no
// loop); a fatal signal on another thread meanwhile waits for the process to end. Five minutes
// after the filter started the process ends whatever the filter is doing, so that a filter stuck
// on a lock the faulting code held cannot keep the process alive.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define STATUS_FATAL_APP_EXIT 0x40000015u

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

#define EXCEPTION_MAXIMUM_PARAMETERS 15

// ExceptionCode: EXCEPTION_ACCESS_VIOLATION for SIGSEGV, EXCEPTION_IN_PAGE_ERROR for SIGBUS,
// EXCEPTION_ILLEGAL_INSTRUCTION for SIGILL, EXCEPTION_INT_DIVIDE_BY_ZERO for an integer division
// (other SIGFPE: EXCEPTION_FLT_INVALID_OPERATION), STATUS_FATAL_APP_EXIT for SIGABRT.
// ExceptionAddress: the fault address the system reports (the memory address of a SIGSEGV or
// SIGBUS, the instruction of a SIGILL or SIGFPE); for a signal sent by a process (abort, kill),
// which has none, the address of the interrupted instruction.
// Parameters (three): 0 the signal number, 1 the signal's code (si_code: SEGV_MAPERR,
// SI_TKILL, ...), 2 the address of the interrupted instruction.
struct EXCEPTION_RECORD {
    DWORD ExceptionCode = 0;
    DWORD ExceptionFlags = 0;
    EXCEPTION_RECORD* ExceptionRecord = nullptr;
    void* ExceptionAddress = nullptr;
    DWORD NumberParameters = 0;
    std::uintptr_t ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS] = {};
};

// The general registers of the interrupted thread (x86-64 names; zero on other processors).
// Floating-point, vector and debug registers are not kept.
struct CONTEXT {
    std::uint64_t Rax = 0, Rbx = 0, Rcx = 0, Rdx = 0, Rsi = 0, Rdi = 0, Rbp = 0, Rsp = 0;
    std::uint64_t R8 = 0, R9 = 0, R10 = 0, R11 = 0, R12 = 0, R13 = 0, R14 = 0, R15 = 0;
    std::uint64_t Rip = 0;
    std::uint64_t EFlags = 0;
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord = nullptr;
    CONTEXT* ContextRecord = nullptr;
};

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS* pointers);

// Sets the filter and answers the previous one (null the first time). The first non-null filter
// installs the signal handlers; a null filter leaves them installed and lets the signals take
// their default action.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// Gives the calling thread an alternate signal stack of at least *size bytes (at least 256 KiB
// in any case, below a guard page), on which fatal signals of that thread are handled, so that a
// stack overflow still reaches the filter. Every thread that should survive its own stack
// overflow calls it once when it starts (the main thread, the film decoder's thread, the audio
// thread); the stack is freed when the thread ends. *size answers the previous size (0 when the
// thread had none); *size 0 only asks. FALSE when the stack cannot be made.
BOOL SetThreadStackGuarantee(ULONG* size);

// The process and thread of the caller: a pseudo handle that stands for the current process,
// the process id and the system's thread id.
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
