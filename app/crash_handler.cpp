/*
 * Prepares text for a fatal fault ahead of time and uses it when the fault comes.
 * InstallCrashHandler fills g_paths and both rollback slots before it registers CrashFilter;
 * UpdateCrashHandler later refills the idle slot and publishes its index. CrashFilter then works
 * from these fixed arrays: log record, minidump, profile rollback, message box. The Write
 * functions format into stack buffers and send the bytes straight to a descriptor.
 */
#include "app/crash_handler.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/game_hooks.h"
#include "foundation/settings.h"
#include "platform/crt_lowio.h"
#include "platform/win32_files.h"
#include "platform/win32_format.h"
#include "platform/win32_system.h"
#include "ui/window_manager.h"

const char* const kSupportContactKey = "support_contact";
const char* const kDefaultSupportContact = "support@halvenor.example";

namespace {

// Counts the terminating zero, so the longest text CopyText accepts has 1023 characters.
constexpr std::size_t kPathSize = 1024;

// Index 0: the desktop folder, 1: the application-data folder. Written once at install.
struct SLogPaths {
    char logFile[2][kPathSize] = {};
    // A prefix, not a folder: WriteMinidump appends to it, so "dump_" becomes
    // "dump__call_stack0.dmp".
    char dumpBase[2][kPathSize] = {};
};

// What the filter needs of the settings store, in native form.
struct SRollback {
    bool gameStarted = false;
    // True when all six names below were filled; RollBackProfiles does nothing otherwise.
    bool hasProfiles = false;
    char userBac[kPathSize] = {};
    char userBak[kPathSize] = {};
    char userTemporary[kPathSize] = {};
    char defaultBac[kPathSize] = {};
    char defaultBak[kPathSize] = {};
    char defaultTemporary[kPathSize] = {};
    char message[kPathSize] = {};
};

SLogPaths g_paths;
// Two copies, so that a fault on another thread never reads one that is being rewritten; the
// main thread fills the one not in use and then publishes it.
SRollback g_rollback[2];
// Index of the slot the filter reads. The slot is filled before the store, so a thread that loads
// the new index also sees the finished contents.
std::atomic<int> g_rollbackInUse{0};
// The inputs of the last refill, joined; UpdateCrashHandler compares against it to skip unchanged
// ticks.
std::string g_rollbackKey;
bool g_memoryCallbackSeen = false;

// A text that does not fit gives an empty target and false instead of a shortened path, which
// could name a different file. The target must hold kPathSize bytes.
bool CopyText(char* target, const std::string& text) {
    if (text.size() >= kPathSize) {
        target[0] = 0;
        return false;
    }
    text.copy(target, text.size());
    // std::string::copy adds no terminator.
    target[text.size()] = 0;
    return true;
}

std::string FolderPath(int folderId) {
    char16_t folder[MAX_PATH] = {};
    if (!SUCCEEDED(SHGetFolderPathW(nullptr, folderId, nullptr, SHGFP_TYPE_CURRENT, folder)) || folder[0] == 0)
        return "";
    return WideToUtf8(folder);
}

void FillMessage(SRollback& slot, const std::string& contact) {
    CopyText(slot.message, "Please send dump.log, dump_call_stack to " + contact + ", and then try to restart");
}

// The ".bac", ".bak" and temporary names of a ".set" file; false when there is none.
bool FillBackupNames(const std::u16string& setPath, char* bac, char* bak, char* temporary) {
    // Cuts the three letters and keeps the dot: "1.set" becomes "1." and then "1.bac", "1.bak" and
    // "1.bak.tmp". The temporary lies in the same folder as the ".bak", so the later rename stays
    // within one file system.
    if (setPath.size() < 3) return false;
    const std::string native = ToNativePath(WideToUtf8(setPath.substr(0, setPath.size() - 3)));
    return CopyText(bac, native + "bac") && CopyText(bak, native + "bak") && CopyText(temporary, native + "bak.tmp");
}

// ---- Output with system calls only -----------------------------------------------------------

void WriteText(int descriptor, const char* text, int length) {
    while (length > 0) {
        // A write may take fewer bytes than asked, so the rest is offered again; zero or an error
        // gives up instead of looping forever.
        const int put = _write(descriptor, text, static_cast<unsigned>(length));
        if (put <= 0) return;
        text += put;
        length -= put;
    }
}

// The arguments must match the format exactly, since nothing converts them: %I64x needs a 64-bit
// value.
void WriteFormat(int descriptor, const char* format, ...) {
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    const int length = wvsprintfA(line, format, arguments);
    va_end(arguments);
    WriteText(descriptor, line, length);
}

// Widens to 64 bits for %I64x, also where pointers are 32 bits wide.
std::uint64_t AddressValue(const void* address) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
}

// A template because a function pointer does not convert to const void* implicitly.
template <typename Function>
std::uint64_t FunctionAddress(Function* function) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(function));
}

void WriteParameters(int log, const char* format, const EXCEPTION_RECORD& record) {
    // The count comes from the record and is capped at the size of its array, so a damaged record
    // cannot cause a read past the end.
    const DWORD count = record.NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS ? record.NumberParameters
                                                                               : EXCEPTION_MAXIMUM_PARAMETERS;
    for (DWORD i = 0; i < count; ++i) {
        const std::uint64_t value = record.ExceptionInformation[i];
        // The same bits are shown unsigned in hex and signed in decimal: ffffffffffffffff is
        // followed by "dec -1".
        WriteFormat(log, format, static_cast<int>(i), value, static_cast<std::int64_t>(value));
    }
}

// With null pointers the record still gets written, with address 0 and no parameters. A nested
// exception is followed one link deep.
void WriteCrashRecord(int log, const EXCEPTION_POINTERS* pointers, const char* dumpBase) {
    WriteFormat(log, "\n Type: %s \n", "");
    const EXCEPTION_RECORD* record = pointers != nullptr ? pointers->ExceptionRecord : nullptr;
    WriteFormat(log, "Adress: %I64x \n", record != nullptr ? AddressValue(record->ExceptionAddress) : 0);
    if (record != nullptr) {
        WriteParameters(log, "Param%d: %I64x (dec %I64d) \n", *record);
        if (const EXCEPTION_RECORD* nested = record->ExceptionRecord) {
            WriteFormat(log, "Adress2: %I64x \n", AddressValue(nested->ExceptionAddress));
            WriteParameters(log, "2Param%d: %I64x (dec %I64d) \n", *nested);
        }
    }
    // Reference points for the fault address: with VurnStart at 401200, a fault at 401250 lies 50
    // hex bytes after its start.
    WriteFormat(log, "VurnStart(): %I64x \n", FunctionAddress(&VurnStart));
    WriteFormat(log, "VurnEvent(): %I64x \n", FunctionAddress(&VurnEvent));
    // Passed through %s so that a percent sign in the path is not taken as a conversion.
    WriteFormat(log, "%s", dumpBase);
}

// Tests by opening for reading, so a file that exists but cannot be read counts as missing.
bool FileExists(const char* path) {
    const int descriptor = _open(path, _O_RDONLY | _O_BINARY);
    if (descriptor < 0) return false;
    _close(descriptor);
    return true;
}

// Copies from over to through a temporary file renamed into place, so that a second fault or a
// power loss never leaves a half-copied profile that the next start would restore.
bool CopyOver(const char* from, const char* to, const char* temporary) {
    const int source = _open(from, _O_RDONLY | _O_BINARY);
    if (source < 0) return false;
    const int target = _open(temporary, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY);
    if (target < 0) {
        _close(source);
        return false;
    }
    bool copied = true;
    char chunk[4096];
    // A read of 0 is the end of the file: 10000 bytes arrive as at most 4096 at a time, then 0.
    for (int got; copied && (got = _read(source, chunk, sizeof chunk)) != 0;) {
        if (got < 0) {
            copied = false;
            break;
        }
        for (int done = 0; done < got;) {
            const int put = _write(target, chunk + done, static_cast<unsigned>(got - done));
            if (put <= 0) {
                copied = false;
                break;
            }
            done += put;
        }
    }
    // The data is flushed before the rename, so the final name cannot come to stand for unwritten
    // contents. Flush and close are the left operands of && and therefore run even after a failed
    // copy.
    copied = _commit(target) == 0 && copied;
    copied = _close(target) == 0 && copied;
    _close(source);
    // POSIX rename replaces the old ".bak" in one step.
    copied = copied && std::rename(temporary, to) == 0;
    // On failure the old target is still untouched, and just the partial temporary is removed.
    if (!copied) _unlink(temporary);
    return copied;
}

void RollBackProfiles(const SRollback& names) {
    // Both sources are checked before either copy starts: if one is missing, neither ".bak" is
    // replaced.
    if (!names.hasProfiles || !FileExists(names.userBac) || !FileExists(names.defaultBac)) return;
    CopyOver(names.userBac, names.userBak, names.userTemporary);
    CopyOver(names.defaultBac, names.defaultBak, names.defaultTemporary);
}

}  // namespace

void InstallCrashHandler() {
    // The order fixes the indexes in g_paths, and with them which folder CrashFilter tries first.
    const int folders[2] = {CSIDL_DESKTOPDIRECTORY, CSIDL_APPDATA};
    for (int i = 0; i < 2; ++i) {
        const std::string folder = FolderPath(folders[i]);
        if (folder.empty()) continue;
        CopyText(g_paths.logFile[i], ToNativePath(folder + "\\dump.log"));
        CopyText(g_paths.dumpBase[i], ToNativePath(folder + "\\dump_"));
    }
    // A fault before the first update finds a usable message in the slot in use, and gameStarted
    // false keeps it from touching profiles.
    for (SRollback& slot : g_rollback) FillMessage(slot, kDefaultSupportContact);
    // A built key contains line breaks and so is never empty; clearing forces the next update to
    // refill.
    g_rollbackKey.clear();

    // Stack kept back for the filter, which needs room for its line and copy buffers after a stack
    // overflow.
    ULONG stack = 256 * 1024;
    SetThreadStackGuarantee(&stack);
    // Registered last, when the paths and messages it reads are ready.
    SetUnhandledExceptionFilter(CrashFilter);
}

void UpdateCrashHandler() {
    TSettings* settings = GetSettings();
    std::string user, number, contact = kDefaultSupportContact;
    if (settings != nullptr) {
        user = settings->GetCurrentUser();
        // Used in the key alone: a changed path setting refreshes the names even when the player
        // stays the same.
        number = settings->GetString(user + "_path", "");
        contact = settings->GetString(kSupportContactKey, kDefaultSupportContact);
    }
    const bool gameStarted = settings != nullptr && settings->IsGameStarted();
    // The line breaks keep fields apart: user "a" with "12" and user "a1" with "2" would otherwise
    // give the same key.
    std::string key = user + '\n' + number + '\n' + contact + (gameStarted ? "\n1" : "\n0");
    if (key == g_rollbackKey) return;
    g_rollbackKey = std::move(key);

    SRollback& slot = g_rollback[1 - g_rollbackInUse.load()];
    // Clears the former player's names, so none survive if filling stops early.
    slot = SRollback{};
    FillMessage(slot, contact);
    slot.gameStarted = gameStarted;
    if (settings != nullptr) {
        slot.hasProfiles =
            FillBackupNames(settings->GetProfilePath(user), slot.userBac, slot.userBak, slot.userTemporary) &&
            FillBackupNames(settings->GetProfilePath("default"), slot.defaultBac, slot.defaultBak,
                            slot.defaultTemporary);
    }
    // Must stay the last step. Load and store are separate operations, which suits a single
    // updating thread.
    g_rollbackInUse.store(1 - g_rollbackInUse.load());
}

LONG CrashFilter(EXCEPTION_POINTERS* pointers) {
    int folder = 0;
    // Appends, so records of earlier crashes are kept.
    int log = _open(g_paths.logFile[0], _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY);
    if (log < 0) {
        folder = 1;
        log = _open(g_paths.logFile[1], _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY);
    }
    if (log >= 0) {
        WriteCrashRecord(log, pointers, g_paths.dumpBase[folder]);
        _close(log);
    }
    // Tried even when neither log could be opened.
    WriteMinidump(pointers, g_paths.dumpBase[folder]);

    if (GetWindowManager() != nullptr) {
        // The index is read once, so the rollback and the message come from the same slot.
        const SRollback& names = g_rollback[g_rollbackInUse.load()];
        if (names.gameStarted) RollBackProfiles(names);
        // The game's window is left as it is: moving it takes the window layer's lock and SDL's,
        // which the interrupted thread may hold. The box comes from a process of its own.
        MessageBoxA(nullptr, names.message, "ERROR", MB_OK | MB_TOPMOST | MB_SETFOREGROUND);
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

void WriteMinidump(EXCEPTION_POINTERS* pointers, const char* base) {
    constexpr int kMostDumps = 100000;
    char name[1024];
    int number = 0;
    // With numbers 0 and 1 taken, 2 is used. The cap ends the search, and EEXIST is then reported.
    for (; number < kMostDumps; ++number) {
        wsprintfA(name, "%s_call_stack%d.dmp", base, number);
        if (!FileExists(name)) break;
    }
    const int file = number < kMostDumps ? _open(name, _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY) : -1;
    if (file < 0) {
        WriteFormat(1, "CreateFile failed. Error: %u \n", static_cast<unsigned>(number < kMostDumps ? errno : EEXIST));
        return;
    }
    MINIDUMP_EXCEPTION_INFORMATION exception;
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = pointers;
    // The exception pointers are addresses in this process, which writes its own dump.
    exception.ClientPointers = FALSE;
    MINIDUMP_CALLBACK_INFORMATION callback;
    callback.CallbackRoutine = MinidumpCallback;
    callback.CallbackParam = nullptr;
    // The handle still belongs to the descriptor, so _close below releases both.
    const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(),
                                           reinterpret_cast<HANDLE>(_get_osfhandle(file)), MiniDumpNormal,
                                           pointers != nullptr ? &exception : nullptr, nullptr, &callback);
    if (written) WriteFormat(1, "Minidump created.\n");
    else WriteFormat(1, "MiniDumpWriteDump failed. Error: %u \n", static_cast<unsigned>(GetLastError()));
    _close(file);
}

BOOL MinidumpCallback(void*, const PMINIDUMP_CALLBACK_INPUT input, PMINIDUMP_CALLBACK_OUTPUT output) {
    if (input == nullptr || output == nullptr) return FALSE;
    switch (input->CallbackType) {
        case ModuleCallback:
            // %S, because FullPath is a wide string in a narrow format.
            WriteFormat(1, "ModuleCallback (module: %S) \n", input->Module.FullPath);
            return TRUE;
        case ThreadCallback:
            WriteFormat(1, "ThreadCallback (thread: %x) \n", input->Thread.ThreadId);
            return TRUE;
        case ThreadExCallback:
            WriteFormat(1, "ThreadExCallback (thread: %x) \n", input->ThreadEx.ThreadId);
            return TRUE;
        case IncludeThreadCallback:
            WriteFormat(1, "IncludeThreadCallback (thread: %x) \n", input->IncludeThread.ThreadId);
            return TRUE;
        case IncludeModuleCallback:
            WriteFormat(1, "IncludeModuleCallback (module: %08I64x) \n", input->IncludeModule.BaseOfImage);
            return TRUE;
        case MemoryCallback:
            WriteFormat(1, "MemoryCallback\n");
            g_memoryCallbackSeen = true;
            // FALSE adds no memory range to the dump.
            return FALSE;
        case CancelCallback:
            WriteFormat(1, "CancelCallback\n");
            output->Cancel = FALSE;
            // Asks for further cancel callbacks until a memory callback has been seen; Cancel
            // stays FALSE, so the dump goes on.
            output->CheckCancel = g_memoryCallbackSeen ? FALSE : TRUE;
            return TRUE;
        default:
            return FALSE;
    }
}
