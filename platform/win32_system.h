// Win32 system services over POSIX and the C++ library: kernel objects, critical sections,
// interlocked counters, module path and working folder, known folders, sleeping, the processor
// count and the message box.
//
// Paths given to these functions use "\" or "/" as separators; they are turned into "/" for
// the file system (see platform/win32_files.h for the file functions).
#pragma once

#include "platform/win32_types.h"

// ---- Last error -----------------------------------------------------------------------------

// Per-thread last-error value, as on Windows. Only the functions below that document it set it.
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Kernel objects ---------------------------------------------------------------------------

// Named events exist only for the single-instance check. A named event is a lock that other
// processes of the same user can detect (an abstract Unix socket named after the event): the
// first CreateEvent of a name owns it; a later one, in this or another process, gets a valid
// handle and GetLastError() == ERROR_ALREADY_EXISTS while the owner keeps its handle open.
// Signalling and waiting are not provided (nothing in the engine waits on an event).
// Unnamed events and security attributes are not supported; `security` must be null.
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name);

// Closes a handle made by CreateEvent (the owner's close frees the name for the next process)
// or by _beginthreadex (platform/win32_thread.h).
BOOL CloseHandle(HANDLE handle);

// ---- Critical sections -----------------------------------------------------------------------

// Recursive lock. The record is opaque storage for a std::recursive_mutex; the engine only
// passes it to the functions below. Spin counts and debug information are not provided.
struct CRITICAL_SECTION {
    alignas(16) unsigned char storage[64];
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);

// Sequentially consistent atomic increment and decrement; each returns the new value.
LONG InterlockedIncrement(volatile LONG* value);
LONG InterlockedDecrement(volatile LONG* value);

// ---- Process and module ------------------------------------------------------------------

// The executable's instance handle (an opaque non-null value). `name` must be null.
HMODULE GetModuleHandleA(LPCSTR name);

// Writes the executable's full path with "\" separators (as Windows reports it), truncated to
// `size` - 1 characters; returns the number of characters written. `module` must be null or
// the value of GetModuleHandleA(nullptr).
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Changes the working folder; "\" separators are accepted.
BOOL SetCurrentDirectoryA(LPCSTR path);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);

// ---- Known folders ---------------------------------------------------------------------------

#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_APPDATA 0x001a
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

// CSIDL_APPDATA gives $XDG_DATA_HOME (default ~/.local/share); CSIDL_DESKTOPDIRECTORY gives
// $XDG_DESKTOP_DIR (default ~/Desktop). The path is written in UTF-16 with "\" separators and
// no trailing separator, at most MAX_PATH units including the terminator. The folder is not
// created unless CSIDL_FLAG_CREATE is given; then it is created with all its missing parents,
// and E_FAIL comes back when it cannot be. Other folder ids give E_INVALIDARG.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);

// ---- Time, sleeping and the machine ------------------------------------------------------

void Sleep(DWORD milliseconds);

struct SYSTEM_INFO {
    WORD wProcessorArchitecture = 0;
    WORD wReserved = 0;
    DWORD dwPageSize = 0;
    LPVOID lpMinimumApplicationAddress = nullptr;
    LPVOID lpMaximumApplicationAddress = nullptr;
    DWORD_PTR dwActiveProcessorMask = 0;
    DWORD dwNumberOfProcessors = 0;
    DWORD dwProcessorType = 0;
    DWORD dwAllocationGranularity = 0;
    WORD wProcessorLevel = 0;
    WORD wProcessorRevision = 0;
};

// Fills the processor count (the processors this process may run on) and the page size.
void GetSystemInfo(SYSTEM_INFO* info);

// ---- Message box --------------------------------------------------------------------------

#define MB_OK 0x00000000u
#define MB_ICONERROR 0x00000010u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
#define IDOK 1

// Shows a modal SDL message box with one OK button (UTF-8 text) and returns IDOK once it is
// closed. Without a display (the headless drivers, CI) nothing is shown: "caption: text" goes
// to standard error. MB_SETFOREGROUND and MB_TOPMOST are accepted; SDL decides how its box is
// stacked, and the owner is not used.
//
// The box is shown by a process of its own, the program's executable started again, which
// holds none of the caller's locks, windows or descriptors (they are all close-on-exec): the
// single-instance lock in particular is never kept alive by a box whose game was killed, and
// the box does not depend on the state of the calling process. The caller waits for that
// process to end. The call itself is async-signal-safe (no allocation, no lock, no stdio), so a
// fault handler may make it. When the process cannot be started, the line goes to standard
// error instead. Every program that links this layer answers the box's arguments this way
// before its main runs.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
