// MiniDumpWriteDump: our own crash dump writer in place of the system's debugging library.
//
// The dump is a text file of our own making, not the system's binary minidump:
//   "VELMORA CRASH DUMP 1", then "process: <id>", "thread: <id>";
//   with exception information: "exception: <code hex>", "signal: <number>", "code: <si_code>",
//   "address: 0x<fault address>", then "registers:" and one "<name> 0x<value>" line per general
//   register;
//   "backtrace:" and one line per frame of the thread that writes the dump, from the faulting
//   instruction outward: "#<n> 0x<address> <module path>+0x<file offset>";
//   "modules:" and one line per mapped file with executable code:
//   "0x<first address>-0x<end address> <path>";
//   "stack: 0x<address> <count>" and the bytes from the faulting thread's stack pointer upward
//   (at most 1024, never past the stack's mapping), 16 per line as "<address>: <hex bytes>";
//   "memory: 0x<address> <count>" and its bytes for each range the callback adds;
//   last "end".
// It is written with system calls only (no allocation, no stdio), so it may be written from
// inside a fault handler; one call at a time in the process. The threads of the dump are the
// calling thread alone (the others' registers cannot be read from inside the process); the
// loaded modules come from the process's memory map. The callback is called as the system's
// writer calls it: cancel, include-thread, include-module per module, thread, module per module,
// then memory until it answers false or an empty range; an include callback that answers false
// leaves its thread or module out. Dump types other than MiniDumpNormal write the same content;
// user streams are not supported (must be null).
#pragma once

#include <cstdint>

#include "platform/win32_exceptions.h"
#include "platform/win32_types.h"

enum MINIDUMP_TYPE { MiniDumpNormal = 0x00000000 };

enum MINIDUMP_CALLBACK_TYPE {
    ModuleCallback = 0,
    ThreadCallback = 1,
    ThreadExCallback = 2,
    IncludeThreadCallback = 3,
    IncludeModuleCallback = 4,
    MemoryCallback = 5,
    CancelCallback = 6,
};

struct MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId = 0;
    EXCEPTION_POINTERS* ExceptionPointers = nullptr;
    BOOL ClientPointers = FALSE;
};
using PMINIDUMP_EXCEPTION_INFORMATION = MINIDUMP_EXCEPTION_INFORMATION*;

struct MINIDUMP_USER_STREAM_INFORMATION;
using PMINIDUMP_USER_STREAM_INFORMATION = MINIDUMP_USER_STREAM_INFORMATION*;

struct MINIDUMP_THREAD_CALLBACK {
    ULONG ThreadId;
    HANDLE ThreadHandle;
    CONTEXT Context;
    ULONG SizeOfContext;
    std::uint64_t StackBase;
    std::uint64_t StackEnd;
};

struct MINIDUMP_INCLUDE_THREAD_CALLBACK {
    ULONG ThreadId;
};

struct MINIDUMP_MODULE_CALLBACK {
    const WCHAR* FullPath;
    std::uint64_t BaseOfImage;
    ULONG SizeOfImage;
};

struct MINIDUMP_INCLUDE_MODULE_CALLBACK {
    std::uint64_t BaseOfImage;
};

struct MINIDUMP_CALLBACK_INPUT {
    ULONG ProcessId;
    HANDLE ProcessHandle;
    ULONG CallbackType;
    union {
        MINIDUMP_THREAD_CALLBACK Thread;
        MINIDUMP_THREAD_CALLBACK ThreadEx;
        MINIDUMP_MODULE_CALLBACK Module;
        MINIDUMP_INCLUDE_THREAD_CALLBACK IncludeThread;
        MINIDUMP_INCLUDE_MODULE_CALLBACK IncludeModule;
    };
};
using PMINIDUMP_CALLBACK_INPUT = MINIDUMP_CALLBACK_INPUT*;

struct MINIDUMP_CALLBACK_OUTPUT {
    union {
        ULONG ModuleWriteFlags;
        ULONG ThreadWriteFlags;
        struct {
            std::uint64_t MemoryBase;
            ULONG MemorySize;
        };
        struct {
            BOOL CheckCancel;
            BOOL Cancel;
        };
    };
};
using PMINIDUMP_CALLBACK_OUTPUT = MINIDUMP_CALLBACK_OUTPUT*;

using MINIDUMP_CALLBACK_ROUTINE = BOOL (*)(void* parameter, const PMINIDUMP_CALLBACK_INPUT input,
                                           PMINIDUMP_CALLBACK_OUTPUT output);

struct MINIDUMP_CALLBACK_INFORMATION {
    MINIDUMP_CALLBACK_ROUTINE CallbackRoutine = nullptr;
    void* CallbackParam = nullptr;
};
using PMINIDUMP_CALLBACK_INFORMATION = MINIDUMP_CALLBACK_INFORMATION*;

#define ERROR_CANCELLED 1223u
#define ERROR_WRITE_FAULT 29u

// Writes the dump of the current process (process must be GetCurrentProcess(), processId its
// id) into the open file (a handle from _get_osfhandle). With exception information the
// faulting thread's signal, registers and stack are written; without it only the back trace of
// the call. FALSE when the arguments are wrong, the callback cancels (ERROR_CANCELLED) or a write
// fails (ERROR_WRITE_FAULT), with the reason in GetLastError().
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE dumpType,
                       PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION userStreamParam,
                       PMINIDUMP_CALLBACK_INFORMATION callbackParam);
