/*
 * Supplies Windows process, synchronisation, folder and message-box calls on top of Linux. Many
 * failures leave a code in a per-thread last error, which the caller reads after the call. Paths
 * coming in go through ToNativePath, and paths going out get backslashes. Named events are bound
 * sockets that show whether a name is already taken, and critical sections are mutexes built in
 * the caller's storage. MessageBoxA starts this same program as a child process, whose initialiser
 * RunMessageBoxProcess recognises the special arguments, shows the box and exits before main.
 */
#include "platform/win32_system.h"
#include "platform/win32_thread.h"

#include <SDL.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "platform/win32_files.h"

// ---- Last error -----------------------------------------------------------------------------

namespace {
// One value per thread, so a failure in one thread does not overwrite the code another is about to
// read.
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

// ---- Named events ----------------------------------------------------------------------------

namespace {

// A handle of a named event: the listening socket that owns the name, or -1 when another
// handle (in this or another process) owns it.
struct EventObject {
    std::string name;
    int socket = -1;
};

// The abstract socket address of a name: per user, so that one user cannot block another.
sockaddr_un EventAddress(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string key = "velmora-event:" + std::to_string(getuid()) + ":" + name;
    // One byte is set aside for the leading zero. A longer key is cut, so two names count as
    // different only if they differ within what fits, prefix and user number included.
    const std::size_t room = sizeof(address.sun_path) - 1;
    const std::size_t used = key.size() < room ? key.size() : room;
    // The first byte of sun_path stays 0, which marks an abstract address on Linux. Such a name
    // has no file and vanishes when its socket is closed, so a crashed process leaves nothing
    // behind that blocks the next start.
    std::memcpy(address.sun_path + 1, key.data(), used);
    // The exact length matters: in an abstract address trailing zeros would count as part of the
    // name.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + used);
    return address;
}

}  // namespace

// Serves to find out whether a name is in use; the reset mode and the initial state are ignored.
// When the name is taken, the result is still a valid handle, so the caller must look at
// GetLastError, not at the handle, and must close it in both cases.
HANDLE CreateEventA(void* security, BOOL, BOOL, LPCSTR name) {
    if (security != nullptr || name == nullptr || *name == '\0') {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* event = new (std::nothrow) EventObject{name, -1};
    if (event == nullptr) return nullptr;
    // SOCK_CLOEXEC keeps a program started from this one, such as the message-box process, from
    // inheriting the socket and holding the name after this process has let it go.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        delete event;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    socklen_t length = 0;
    const sockaddr_un address = EventAddress(event->name, length);
    // The kernel lets only one socket hold an address, so testing the name and claiming it are a
    // single step, and of two processes starting together just one wins.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        event->socket = fd;
        // Clears an older code, which could otherwise be read as ERROR_ALREADY_EXISTS.
        SetLastError(ERROR_SUCCESS);
    } else {
        close(fd);
        SetLastError(ERROR_ALREADY_EXISTS);
    }
    return event;
}

HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    const std::string narrow = name == nullptr ? std::string() : WideToUtf8(name);
    // A null name is passed on as null, so CreateEventA refuses it. The converted text need only
    // last for the call, since EventObject keeps its own string.
    return CreateEventA(security, manualReset, initialState, name == nullptr ? nullptr : narrow.c_str());
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Thread handles are tried first; what is not claimed there is taken to be an EventObject
    // without further checks. A handle from FindFirstFileA must therefore go to FindClose, not
    // here.
    if (CloseThreadHandle(handle)) return TRUE;
    auto* event = static_cast<EventObject*>(handle);
    // Closing the socket frees the name. A handle that found the name taken holds -1 and leaves
    // the owner's socket alone.
    if (event->socket >= 0) close(event->socket);
    delete event;
    return TRUE;
}

// ---- Critical sections -----------------------------------------------------------------------

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::storage));
// The mutex is built directly inside storage, so it must fit there and must not need stricter
// alignment than 16 bytes.
static_assert(alignof(std::recursive_mutex) <= 16);

namespace {
// Valid only between InitializeCriticalSection and DeleteCriticalSection, while a mutex lives in
// storage. launder gives a usable pointer to an object built by placement new in raw bytes.
std::recursive_mutex& MutexOf(CRITICAL_SECTION* section) {
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->storage));
}
}  // namespace

// Must run once before the section is used. The mutex is recursive because a Windows critical
// section lets its owner enter again.
void InitializeCriticalSection(CRITICAL_SECTION* section) { new (section->storage) std::recursive_mutex(); }

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    using Mutex = std::recursive_mutex;
    // Ends the mutex without freeing memory, as the storage belongs to the caller. No thread may
    // hold the section at this point.
    MutexOf(section).~Mutex();
}

void EnterCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).lock(); }

// Only the thread that entered may leave, once for each enter.
void LeaveCriticalSection(CRITICAL_SECTION* section) { MutexOf(section).unlock(); }

// A success counts as an enter and needs its own leave.
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) { return MutexOf(section).try_lock() ? TRUE : FALSE; }

// Returns the new value, not the old one: a counter at 0 gives 1.
LONG InterlockedIncrement(volatile LONG* value) { return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST); }

// Also returns the new value, so with a reference count just one thread sees 0 and knows it was
// the last.
LONG InterlockedDecrement(volatile LONG* value) { return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST); }

// ---- Process and module ------------------------------------------------------------------

namespace {
// Only its address matters; it gives the program's module a handle that is not null and stays the
// same.
int moduleMarker;
}

HMODULE GetModuleHandleA(LPCSTR name) {
    // Only the program itself, asked for by a null name, has a handle; any named module is
    // reported as absent.
    if (name != nullptr) return nullptr;
    return reinterpret_cast<HMODULE>(&moduleMarker);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    if ((module != nullptr && module != GetModuleHandleA(nullptr)) || buffer == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::error_code error;
    // The link leads to the running program's file. When it cannot be read, the result is an empty
    // string and a length of 0.
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) path.clear();
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    // Leaves room for the terminator: a path of 30 characters with size 16 stores 15 and returns
    // 15.
    const std::size_t count = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(buffer, path.data(), count);
    buffer[count] = '\0';
    return static_cast<DWORD>(count);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (path == nullptr) return FALSE;
    const std::string native = ToNativePath(path);
    // The working folder belongs to the whole process, so this changes what relative paths mean in
    // every thread.
    if (chdir(native.empty() ? "/" : native.c_str()) != 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    std::error_code error;
    std::string path = std::filesystem::current_path(error).string();
    if (error) return 0;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    // The result has two meanings. For a path of 10 characters, size 10 is too small: the buffer
    // stays untouched and 11, the room needed with the terminator, is returned. With size 11 the
    // path is copied and 10 is returned.
    if (buffer == nullptr || size <= path.size()) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// ---- Known folders ---------------------------------------------------------------------------

namespace {

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME is treated like a missing one; otherwise the folders built from it would land
    // directly under the root.
    return home != nullptr && *home != '\0' ? home : "/tmp";
}

std::string EnvironmentFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = std::getenv(variable);
    // The XDG rules ignore relative paths.
    if (value != nullptr && value[0] == '/') return value;
    // With HOME=/home/me and the variable unset, ".local/share" becomes "/home/me/.local/share".
    return HomeFolder() + "/" + fallbackUnderHome;
}

}  // namespace

// path must have room for MAX_PATH units. Each failure after the null check leaves an empty string
// there.
HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
    if (path == nullptr) return E_INVALIDARG;
    std::string native;
    // The create flag is masked out so that it does not hide which folder is asked for.
    switch (folder & ~CSIDL_FLAG_CREATE) {
        case CSIDL_APPDATA: native = EnvironmentFolder("XDG_DATA_HOME", ".local/share"); break;
        case CSIDL_DESKTOPDIRECTORY: native = EnvironmentFolder("XDG_DESKTOP_DIR", "Desktop"); break;
        default: path[0] = 0; return E_INVALIDARG;
    }
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if ((folder & CSIDL_FLAG_CREATE) != 0) {
        // Created with every missing parent (a fresh account may have no ~/.local yet).
        std::error_code error;
        std::filesystem::create_directories(native, error);
        // Asks for the outcome instead of using the result of create_directories, which is also
        // false when the folder was there already.
        if (!std::filesystem::is_directory(native, error)) {
            path[0] = 0;
            return E_FAIL;
        }
    }
    std::u16string wide = Utf8ToWide(native);
    for (char16_t& c : wide) {
        if (c == u'/') c = u'\\';
    }
    // Counted in UTF-16 units after the conversion. A length equal to MAX_PATH is refused too, as
    // the terminator needs a place.
    if (wide.size() >= MAX_PATH) {
        path[0] = 0;
        return E_FAIL;
    }
    std::memcpy(path, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
    return S_OK;
}

// ---- Time, sleeping and the machine ------------------------------------------------------

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void GetSystemInfo(SYSTEM_INFO* info) {
    if (info == nullptr) return;
    *info = SYSTEM_INFO{};
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = 0;
    // Counts the processors this process may run on, which can be fewer than the machine has. If
    // the call fails, hardware_concurrency is asked; that may answer 0, hence the final minimum of
    // 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) count = CPU_COUNT(&set);
    if (count <= 0) count = static_cast<int>(std::thread::hardware_concurrency());
    info->dwNumberOfProcessors = static_cast<DWORD>(count > 0 ? count : 1);
    const long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = static_cast<DWORD>(page > 0 ? page : 4096);
    info->dwAllocationGranularity = 65536;
    info->wProcessorArchitecture = 9;  // x64
}

// ---- Message box --------------------------------------------------------------------------

namespace {

// The first argument of the message-box process; the caption, the text and the type follow.
constexpr const char* kMessageBoxArgument = "--velmora-message-box";
// Any exit status other than 0 tells MessageBoxA that the text was not shown, so it writes the
// text itself.
constexpr int kExecFailed = 127;

// The two named SDL drivers have no screen on which a user could see a box. Otherwise a set
// variable is only a hint; whether the box appeared is decided by SDL's own result.
bool HasRealDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        return false;
    }
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Writes with system calls only.
void WriteAll(int descriptor, const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t put = write(descriptor, text, left);
        // On failure the rest is dropped, as there is nowhere left to report it.
        if (put <= 0) return;
        text += put;
        left -= static_cast<std::size_t>(put);
    }
}

// Sixteen characters are enough: a 32-bit unsigned has at most 10 digits plus the terminator. It
// works on the stack so that MessageBoxA needs no heap before it forks.
void WriteUnsigned(unsigned value, char (&text)[16]) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    text[count] = 0;
}

// The message-box process: shows the box (or, without a display, writes the line to standard
// error) and ends. It runs before main and before the program's own static objects, from the
// program's initialisers, which the C library calls with the arguments of main.
[[gnu::constructor(101)]] void RunMessageBoxProcess(int argc, char** argv, char**) {
    // The five arguments are the program name, the marker, the caption, the text and the type, in
    // the order MessageBoxA builds them. Any other start returns here and goes on to main as
    // usual.
    if (argc != 5 || argv == nullptr || std::strcmp(argv[1], kMessageBoxArgument) != 0) return;
    const char* title = argv[2];
    const char* body = argv[3];
    const unsigned type = static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10));
    bool shown = false;
    if (HasRealDisplay()) {
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        // Only the icon bits of type are used; buttons and other flags are ignored, and an
        // unlisted icon is shown as information.
        if ((type & 0xF0u) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
        else if ((type & 0xF0u) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
        shown = SDL_ShowSimpleMessageBox(flags, title, body, nullptr) == 0;
    }
    if (!shown) {
        std::fprintf(stderr, "%s: %s\n", title, body);
        // Needed because _exit does not flush stdio buffers.
        std::fflush(stderr);
    }
    // Leaves without running main, exit handlers or destructors. The status is 0 even when the
    // text went to standard error, so the parent does not print it a second time.
    _exit(0);
}

}  // namespace

// Blocks until the child has ended and returns IDOK whichever buttons were asked for. Until the
// fork it uses only the stack and the caller's strings, so it does not depend on a working heap.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    // The calls below change errno; restoring it at the end hides that from the code that was
    // running.
    const int savedErrno = errno;
    const char* title = caption != nullptr ? caption : "Error";
    const char* body = text != nullptr ? text : "";
    char typeText[16];
    WriteUnsigned(type, typeText);
    char* const arguments[] = {const_cast<char*>("velmora"), const_cast<char*>(kMessageBoxArgument),
                               const_cast<char*>(title), const_cast<char*>(body), typeText, nullptr};
    // _Fork, unlike fork, takes no lock of the C library and runs no fork handlers; the child
    // only replaces itself.
    const pid_t child = _Fork();
    if (child == 0) {
        // Runs the same program file again whatever name it was started by. The environment goes
        // along, so the child sees the same display settings.
        execve("/proc/self/exe", arguments, environ);
        // Reached only when execve fails; without it the child would go on as a second copy of the
        // program.
        _exit(kExecFailed);
    }
    bool shown = false;
    if (child > 0) {
        int status = 0;
        pid_t waited;
        // A signal can interrupt the wait while the box is still open, so it starts again.
        while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        }
        // ECHILD: children are reaped by the system here (SIGCHLD ignored), so the box ran.
        shown = waited < 0 ? errno == ECHILD : WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Covers a failed fork, a failed execve and a child that was killed or ended with another
    // status.
    if (!shown) {
        WriteAll(2, title);
        WriteAll(2, ": ");
        WriteAll(2, body);
        WriteAll(2, "\n");
    }
    errno = savedErrno;
    return IDOK;
}
