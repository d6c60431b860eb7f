/*
 * Writes a text dump of the running process to an open descriptor, keeping its own data in static
 * tables and fixed buffers. MiniDumpWriteDump first fills the module and code-range tables from
 * /proc/self/maps, then asks the callback what to include, and sends each section through one
 * SDumpWriter. The back trace and the module list both read those tables, and looking up an extra
 * memory range rebuilds them, so the extra ranges must come last. Write errors are remembered by
 * the writer and reported at the final Flush, while a cancel request is acted on at three points.
 */
#include "platform/dbghelp.h"

#include <execinfo.h>

#include <cstring>

#include "platform/crt_lowio.h"
#include "platform/win32_system.h"

namespace {

// ---- Output without allocation -------------------------------------------------------------

class SDumpWriter {
public:
    // The descriptor stays the caller's and is not closed here. There is no destructor to empty
    // the buffer, so the last text reaches the file only through an explicit Flush.
    explicit SDumpWriter(int descriptor) : descriptor_(descriptor) {}

    void Text(const char* text) {
        while (*text != 0) Byte(*text++);
    }
    // Digits come out lowest first and are then sent in reverse: 0x1F is stored as 'f', '1' and
    // written as "1f". There are no leading zeros, and the do loop makes 0 come out as "0".
    // Sixteen digits hold any 64-bit value.
    void Hex(std::uint64_t value) {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (count > 0) Byte(digits[--count]);
    }
    void Address(std::uint64_t value) {
        Text("0x");
        Hex(value);
    }
    void Decimal(std::int64_t value) {
        // The sign is removed in unsigned arithmetic, because negating the smallest 64-bit integer
        // as a signed value would overflow.
        std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        if (value < 0) Byte('-');
        char digits[20];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0) Byte(digits[--count]);
    }
    // Unlike Hex this keeps the leading zero, so that 0x0A gives "0a" and the columns of a byte
    // dump stay aligned.
    void HexByte(unsigned char value) {
        Byte("0123456789abcdef"[value >> 4]);
        Byte("0123456789abcdef"[value & 0xF]);
    }
    // Makes room before storing, so the index stays inside the buffer even when the previous byte
    // filled it.
    void Byte(char c) {
        if (length_ == sizeof buffer_) Flush();
        buffer_[length_++] = c;
    }
    // Repeats _write until the buffer is out, since one call may take only part of it. The result
    // covers the writer's whole life, not just this call: once a write has failed, later flushes
    // also answer false.
    bool Flush() {
        for (std::size_t done = 0; done < length_;) {
            const int put = _write(descriptor_, buffer_ + done, static_cast<unsigned>(length_ - done));
            if (put <= 0) {
                failed_ = true;
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        // The buffer is emptied after a failure too; otherwise Byte would find it still full and
        // store past its end.
        length_ = 0;
        return !failed_;
    }

private:
    int descriptor_;
    char buffer_[4096];
    std::size_t length_ = 0;
    // Set by a failed write and not cleared again, so callers may ignore errors until the last
    // Flush.
    bool failed_ = false;
};

// ---- The process's memory map ----------------------------------------------------------------

constexpr std::size_t kPathSize = 256;
// Mappings beyond these two limits are left out of the tables; the dump goes on without them.
constexpr std::size_t kMaxModules = 512;
constexpr std::size_t kMaxCode = 1024;

// One mapped file. base and end span its neighbouring mappings, which may include parts that are
// not code; executable is set once one of them is, and only such modules are offered to the
// callback and listed.
struct SModule {
    std::uint64_t base;
    std::uint64_t end;
    bool executable;
    bool included;
    char path[kPathSize];
};

// One executable mapping, end exclusive. offset is the place in the file where start is mapped,
// and module is an index into g_modules.
struct SCodeRange {
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t offset;
    std::size_t module;
};

// Static: a dump is written from a fault handler, whose stack may be small; one call at a time.
SModule g_modules[kMaxModules];
std::size_t g_moduleCount = 0;
SCodeRange g_code[kMaxCode];
std::size_t g_codeCount = 0;
// Holds a single converted path, overwritten by the next WidePath call.
WCHAR g_widePath[kPathSize];

// Moves p past the lower-case hex digits it reads and leaves it on the first other character.
// Answers false when there was no digit at all, which is how a malformed map line is noticed.
bool ParseHex(const char*& p, std::uint64_t& value) {
    value = 0;
    const char* start = p;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') value = value * 16 + static_cast<std::uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<std::uint64_t>(c - 'a' + 10);
        else break;
    }
    return p != start;
}

void SkipField(const char*& p) {
    while (*p != 0 && *p != ' ') ++p;
    while (*p == ' ') ++p;
}

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
void TakeMapLine(const char* line, std::uint64_t stackPointer, std::uint64_t& stackEnd) {
    const char* p = line;
    std::uint64_t start = 0, end = 0, offset = 0;
    // The tests run from left to right and each moves p on, so their order is the layout of the
    // line: start, '-', end, blank. After them p stands on the permissions, such as "r-xp".
    if (!ParseHex(p, start) || *p++ != '-' || !ParseHex(p, end) || *p++ != ' ') return;
    const bool readable = p[0] == 'r';
    const bool executable = p[2] == 'x';
    SkipField(p);
    if (!ParseHex(p, offset)) return;
    SkipField(p);  // offset's end
    SkipField(p);  // device
    SkipField(p);  // inode
    // Has to come before the path test below, because a stack mapping is named "[stack]" or has no
    // name and would be dropped there.
    if (readable && stackPointer >= start && stackPointer < end) stackEnd = end;
    if (*p != '/') return;

    std::size_t index = g_moduleCount;
    // A file's segments usually follow one another in the map, so comparing with the last module
    // is enough to join them: /lib/a.so at 1000-2000 and again at 2000-5000 becomes one module
    // 1000-5000. The comparison stops at the length that can be stored, so a path cut short still
    // matches itself.
    if (g_moduleCount > 0 && std::strncmp(g_modules[g_moduleCount - 1].path, p, kPathSize - 1) == 0) {
        index = g_moduleCount - 1;
        if (end > g_modules[index].end) g_modules[index].end = end;
    } else if (g_moduleCount < kMaxModules) {
        SModule& module = g_modules[g_moduleCount++];
        module.base = start;
        module.end = end;
        module.executable = false;
        module.included = true;
        std::size_t i = 0;
        for (; i + 1 < kPathSize && p[i] != 0; ++i) module.path[i] = p[i];
        module.path[i] = 0;
    } else {
        return;
    }
    if (executable) {
        g_modules[index].executable = true;
        // Each executable mapping is kept apart from its module, because the file offset of an
        // address depends on the mapping it lies in.
        if (g_codeCount < kMaxCode) g_code[g_codeCount++] = SCodeRange{start, end, offset, index};
    }
}

// Reads the memory map into the module tables; stackEnd becomes the end of the readable
// mapping that holds the stack pointer (0 when none does).
void ReadMemoryMap(std::uint64_t stackPointer, std::uint64_t& stackEnd) {
    g_moduleCount = 0;
    g_codeCount = 0;
    stackEnd = 0;
    const int maps = _open("/proc/self/maps", _O_RDONLY);
    // Without the map the tables stay empty and stackEnd stays 0, so the dump has no module names
    // and no stack bytes.
    if (maps < 0) return;
    char chunk[2048];
    char line[512];
    std::size_t length = 0;
    // A line may be split between two reads, so line and length live on across chunks, and a line
    // is handed on only at its newline. One longer than 511 characters loses its tail, not its
    // addresses, which come first.
    for (int got; (got = _read(maps, chunk, sizeof chunk)) > 0;) {
        for (int i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                line[length] = 0;
                TakeMapLine(line, stackPointer, stackEnd);
                length = 0;
            } else if (length + 1 < sizeof line) {
                line[length++] = chunk[i];
            }
        }
    }
    _close(maps);
}

// The result points into g_code and holds only until the next ReadMemoryMap.
const SCodeRange* CodeRangeOf(std::uint64_t address) {
    for (std::size_t i = 0; i < g_codeCount; ++i)
        if (address >= g_code[i].start && address < g_code[i].end) return &g_code[i];
    return nullptr;
}

// UTF-8 path to UTF-16 (bytes that do not decode become U+FFFD).
const WCHAR* WidePath(const char* path) {
    std::size_t out = 0;
    // Each turn may store two units and the terminator needs one more, hence the limit of out + 2;
    // a longer path is cut off.
    for (std::size_t i = 0; path[i] != 0 && out + 2 < kPathSize;) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        std::uint32_t code = 0xFFFD;
        std::size_t extra = 0;
        // The first byte gives its own bits and the number of bytes to follow. E2 82 AC starts
        // with 2 and two more, then grows to 0x82 and 0x20AC.
        if (c < 0x80) code = c;
        else if ((c & 0xE0) == 0xC0) code = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0) code = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0) code = c & 0x07, extra = 3;
        ++i;
        for (std::size_t k = 0; k < extra; ++k, ++i) {
            const unsigned char next = static_cast<unsigned char>(path[i]);
            // The byte that breaks the sequence is not consumed: it is decoded afresh in the next
            // turn, or ends the loop if it is the terminator.
            if ((next & 0xC0) != 0x80) {
                code = 0xFFFD;
                break;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Code points above FFFF need a surrogate pair: 1F600 less 10000 is F600, which gives D83D
        // and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            g_widePath[out++] = static_cast<WCHAR>(0xD800 + (code >> 10));
            g_widePath[out++] = static_cast<WCHAR>(0xDC00 + (code & 0x3FF));
        } else {
            g_widePath[out++] = static_cast<WCHAR>(code);
        }
    }
    g_widePath[out] = 0;
    return g_widePath;
}

void WriteRegisters(SDumpWriter& out, const CONTEXT& context) {
    const struct {
        const char* name;
        std::uint64_t value;
    } registers[] = {
        {"rax", context.Rax}, {"rbx", context.Rbx}, {"rcx", context.Rcx}, {"rdx", context.Rdx},
        {"rsi", context.Rsi}, {"rdi", context.Rdi}, {"rbp", context.Rbp}, {"rsp", context.Rsp},
        {"r8", context.R8},   {"r9", context.R9},   {"r10", context.R10}, {"r11", context.R11},
        {"r12", context.R12}, {"r13", context.R13}, {"r14", context.R14}, {"r15", context.R15},
        {"rip", context.Rip}, {"eflags", context.EFlags},
    };
    out.Text("registers:\n");
    for (const auto& entry : registers) {
        out.Text(entry.name);
        out.Byte(' ');
        out.Address(entry.value);
        out.Byte('\n');
    }
}

void WriteBackTrace(SDumpWriter& out, std::uint64_t faultingInstruction) {
    // At most 64 frames are taken, and the frames of the writer and the handler count towards
    // them.
    void* frames[64];
    const int count = backtrace(frames, 64);
    // The first frames are this writer and the fault handler; the trace starts at the faulting
    // instruction when it is among the frames.
    int first = 0;
    // When the address is 0 or not among the frames, first stays 0 and the trace is written whole,
    // with the writer's own frames.
    for (int i = 0; i < count && faultingInstruction != 0; ++i) {
        if (reinterpret_cast<std::uintptr_t>(frames[i]) == faultingInstruction) {
            first = i;
            break;
        }
    }
    out.Text("backtrace:\n");
    for (int i = first; i < count; ++i) {
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(frames[i]));
        out.Byte('#');
        out.Decimal(i - first);
        out.Byte(' ');
        out.Address(address);
        if (const SCodeRange* range = CodeRangeOf(address)) {
            out.Byte(' ');
            out.Text(g_modules[range->module].path);
            out.Text("+");
            // Turns the run-time address into a place in the file, which does not change with the
            // load address: with a mapping at 0x7000 of file offset 0x2000, address 0x7abc becomes
            // 0x2abc.
            out.Address(address - range->start + range->offset);
        }
        out.Byte('\n');
    }
}

// Raw stack bytes include the guard zones a memory checker puts between locals: reading them
// here is deliberate.
__attribute__((no_sanitize("address"))) void WriteBytes(SDumpWriter& out, const char* title, std::uint64_t address,
                                                        std::uint64_t count) {
    // The range must be readable throughout, as the bytes are read directly; callers clip it
    // first. A count of 20 gives a row of 16 bytes and one of 4, the second labelled address + 16.
    out.Text(title);
    out.Byte(' ');
    out.Address(address);
    out.Byte(' ');
    out.Decimal(static_cast<std::int64_t>(count));
    out.Byte('\n');
    const auto* bytes = reinterpret_cast<const unsigned char*>(static_cast<std::uintptr_t>(address));
    for (std::uint64_t i = 0; i < count; i += 16) {
        out.Address(address + i);
        out.Byte(':');
        for (std::uint64_t k = i; k < i + 16 && k < count; ++k) {
            out.Byte(' ');
            out.HexByte(bytes[k]);
        }
        out.Byte('\n');
    }
}

// The readable end of the mapping that holds address (0 when none does). Reads the memory map
// again, so the module tables are stale afterwards.
std::uint64_t ReadableEnd(std::uint64_t address) {
    std::uint64_t end = 0;
    ReadMemoryMap(address, end);
    return end;
}

// Wraps the caller's callback, which may be missing, and remembers whether it still wants to be
// asked about cancelling.
struct SCallback {
    PMINIDUMP_CALLBACK_INFORMATION info;
    bool checkCancel = true;

    // Answers the callback's result; a missing callback includes everything and adds nothing.
    bool Call(ULONG type, MINIDUMP_CALLBACK_INPUT& input, MINIDUMP_CALLBACK_OUTPUT& output) {
        if (info == nullptr || info->CallbackRoutine == nullptr) return type != MemoryCallback;
        input.ProcessId = GetCurrentProcessId();
        input.ProcessHandle = GetCurrentProcess();
        input.CallbackType = type;
        return info->CallbackRoutine(info->CallbackParam, &input, &output) != FALSE;
    }
    // True when the callback asks to cancel.
    bool Cancelled() {
        if (!checkCancel || info == nullptr || info->CallbackRoutine == nullptr) return false;
        MINIDUMP_CALLBACK_INPUT input{};
        MINIDUMP_CALLBACK_OUTPUT output{};
        if (!Call(CancelCallback, input, output)) return false;
        // A callback that clears CheckCancel is not asked again, though its Cancel answer from
        // this call still counts.
        checkCancel = output.CheckCancel != FALSE;
        return output.Cancel != FALSE;
    }
};

}  // namespace

BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION userStreamParam,
                       PMINIDUMP_CALLBACK_INFORMATION callbackParam) {
    const auto descriptor = reinterpret_cast<std::intptr_t>(file);
    // The handle carries a file descriptor number, so a negative one is refused.
    if (process != GetCurrentProcess() || processId != GetCurrentProcessId() || descriptor < 0 ||
        userStreamParam != nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const EXCEPTION_POINTERS* pointers = exceptionParam != nullptr ? exceptionParam->ExceptionPointers : nullptr;
    // Record and context are looked up separately, as either may be missing; the sections below
    // test just the one they need.
    const EXCEPTION_RECORD* record = pointers != nullptr ? pointers->ExceptionRecord : nullptr;
    const CONTEXT* context = pointers != nullptr ? pointers->ContextRecord : nullptr;
    const DWORD threadId = exceptionParam != nullptr ? exceptionParam->ThreadId : GetCurrentThreadId();

    std::uint64_t stackEnd = 0;
    // Must run before the callback is asked about modules and before the trace is written, since
    // both use its tables.
    ReadMemoryMap(context != nullptr ? context->Rsp : 0, stackEnd);

    SCallback callback{callbackParam};
    if (callback.Cancelled()) {
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }
    MINIDUMP_CALLBACK_INPUT input{};
    MINIDUMP_CALLBACK_OUTPUT output{};
    input.IncludeThread.ThreadId = threadId;
    const bool threadIncluded = callback.Call(IncludeThreadCallback, input, output);
    for (std::size_t i = 0; i < g_moduleCount; ++i) {
        // The answers are stored in the table and used later for the module list. The back trace
        // does not consult them, so a frame in an excluded module is still named.
        if (!g_modules[i].executable) continue;
        input = {};
        output = {};
        input.IncludeModule.BaseOfImage = g_modules[i].base;
        g_modules[i].included = callback.Call(IncludeModuleCallback, input, output);
    }

    SDumpWriter out(static_cast<int>(descriptor));
    out.Text("VELMORA CRASH DUMP 1\nprocess: ");
    out.Decimal(processId);
    out.Text("\nthread: ");
    out.Decimal(threadId);
    out.Byte('\n');
    if (record != nullptr) {
        out.Text("exception: ");
        out.Address(record->ExceptionCode);
        out.Text("\nsignal: ");
        // The first two parameters of the record are written as signal and code; a missing one is
        // written as 0, so the lines are there in either case.
        out.Decimal(record->NumberParameters > 0 ? static_cast<std::int64_t>(record->ExceptionInformation[0]) : 0);
        out.Text("\ncode: ");
        out.Decimal(record->NumberParameters > 1 ? static_cast<std::int64_t>(record->ExceptionInformation[1]) : 0);
        out.Text("\naddress: ");
        out.Address(reinterpret_cast<std::uintptr_t>(record->ExceptionAddress));
        out.Byte('\n');
    }

    if (threadIncluded) {
        input = {};
        output = {};
        input.Thread.ThreadId = threadId;
        if (context != nullptr) {
            input.Thread.Context = *context;
            input.Thread.StackBase = context->Rsp;
            input.Thread.StackEnd = stackEnd;
        }
        input.Thread.SizeOfContext = sizeof(CONTEXT);
        // The answer is ignored here, as it is for ModuleCallback below: inclusion was settled
        // earlier, and this call only shows the callback the thread.
        callback.Call(ThreadCallback, input, output);
        if (context != nullptr) WriteRegisters(out, *context);
        WriteBackTrace(out, context != nullptr ? context->Rip : 0);
    }
    // Returns without a Flush, so text still in the buffer is dropped and the file holds only what
    // was flushed before.
    if (callback.Cancelled()) {
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }

    out.Text("modules:\n");
    for (std::size_t i = 0; i < g_moduleCount; ++i) {
        const SModule& module = g_modules[i];
        if (!module.executable || !module.included) continue;
        input = {};
        output = {};
        input.Module.FullPath = WidePath(module.path);
        input.Module.BaseOfImage = module.base;
        input.Module.SizeOfImage = static_cast<ULONG>(module.end - module.base);
        callback.Call(ModuleCallback, input, output);
        out.Address(module.base);
        out.Byte('-');
        out.Address(module.end);
        out.Byte(' ');
        out.Text(module.path);
        out.Byte('\n');
    }

    if (threadIncluded && context != nullptr && stackEnd > context->Rsp) {
        // With the stack pointer at 0x1000 and the mapping's end at 0x1200, 512 bytes are written;
        // with more than 1024 left the count stops there.
        const std::uint64_t count = stackEnd - context->Rsp < 1024 ? stackEnd - context->Rsp : 1024;
        WriteBytes(out, "stack:", context->Rsp, count);
    }

    // Extra ranges from the callback, each bounded by the readable mapping that holds it.
    for (int round = 0; round < 64; ++round) {
        input = {};
        output = {};
        if (!callback.Call(MemoryCallback, input, output) || output.MemorySize == 0) break;
        // g_modules and g_code are refilled by this call, so nothing after it may rely on the
        // included answers.
        const std::uint64_t end = ReadableEnd(output.MemoryBase);
        if (end > output.MemoryBase) {
            const std::uint64_t available = end - output.MemoryBase;
            // A range that runs out of its mapping is shortened: 0x2000 bytes from 0x5000 in a
            // mapping ending at 0x6000 become 0x1000. One that starts in no readable mapping is
            // skipped, and the next is asked for.
            WriteBytes(out, "memory:", output.MemoryBase, output.MemorySize < available ? output.MemorySize : available);
        }
    }
    if (callback.Cancelled()) {
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }

    out.Text("end\n");
    // Sends the rest of the buffer and is the one place where a failed write, early or late, turns
    // into the function's result.
    if (!out.Flush()) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
