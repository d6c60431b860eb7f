/*
 * Turns fatal POSIX signals into Win32-style exception reports for one process-wide filter.
 * SetUnhandledExceptionFilter stores the filter and installs the handlers once; on a signal,
 * OnFatalSignal claims the handling slot, builds the record and context on its own stack and calls
 * the filter. Unless the filter asks to continue, EndBySignal then ends the process. Handler and
 * ordinary code share only atomics, so the handler takes no lock of its own.
 * SetThreadStackGuarantee works per thread and has to be called on each thread that needs it.
 */
#include "platform/win32_exceptions.h"

#include <execinfo.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr unsigned kWatchdogSeconds = 300;
constexpr std::size_t kMinimumAltStack = 256 * 1024;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<bool> g_installed{false};
// The thread that is running the filter; 0 while none is.
std::atomic<pid_t> g_handlingThread{0};

pid_t ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Ends the process by the signal with its default action; _exit when that does not end it.
[[noreturn]] void EndBySignal(int signal) {
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    _exit(128 + signal);
}

// The signal's code matters only for SIGFPE, where it tells integer division from the rest.
DWORD ExceptionCodeOf(int signal, int code) {
    switch (signal) {
        case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
        case SIGBUS: return EXCEPTION_IN_PAGE_ERROR;
        case SIGILL: return EXCEPTION_ILLEGAL_INSTRUCTION;
        case SIGFPE: return code == FPE_INTDIV ? EXCEPTION_INT_DIVIDE_BY_ZERO : EXCEPTION_FLT_INVALID_OPERATION;
        default: return STATUS_FATAL_APP_EXIT;
    }
}

void FillContext(CONTEXT& context, const void* machine) {
#if defined(__x86_64__)
    const auto* registers = static_cast<const ucontext_t*>(machine)->uc_mcontext.gregs;
    context.Rax = static_cast<std::uint64_t>(registers[REG_RAX]);
    context.Rbx = static_cast<std::uint64_t>(registers[REG_RBX]);
    context.Rcx = static_cast<std::uint64_t>(registers[REG_RCX]);
    context.Rdx = static_cast<std::uint64_t>(registers[REG_RDX]);
    context.Rsi = static_cast<std::uint64_t>(registers[REG_RSI]);
    context.Rdi = static_cast<std::uint64_t>(registers[REG_RDI]);
    context.Rbp = static_cast<std::uint64_t>(registers[REG_RBP]);
    context.Rsp = static_cast<std::uint64_t>(registers[REG_RSP]);
    context.R8 = static_cast<std::uint64_t>(registers[REG_R8]);
    context.R9 = static_cast<std::uint64_t>(registers[REG_R9]);
    context.R10 = static_cast<std::uint64_t>(registers[REG_R10]);
    context.R11 = static_cast<std::uint64_t>(registers[REG_R11]);
    context.R12 = static_cast<std::uint64_t>(registers[REG_R12]);
    context.R13 = static_cast<std::uint64_t>(registers[REG_R13]);
    context.R14 = static_cast<std::uint64_t>(registers[REG_R14]);
    context.R15 = static_cast<std::uint64_t>(registers[REG_R15]);
    context.Rip = static_cast<std::uint64_t>(registers[REG_RIP]);
    context.EFlags = static_cast<std::uint64_t>(registers[REG_EFL]);
#else
    (void)context;
    (void)machine;
#endif
}

void OnFatalSignal(int signal, siginfo_t* info, void* machine) {
    const int savedErrno = errno;
    const pid_t self = ThreadId();
    // A failed exchange writes the current owner into idle, which the body compares with this
    // thread; idle must return to 0 before the next try, or the exchange would expect the wrong
    // value.
    for (pid_t idle = 0; !g_handlingThread.compare_exchange_strong(idle, self); idle = 0) {
        // A fault inside the filter ends the process at once; a fault on another thread waits
        // while the running filter ends the process.
        if (idle == self) EndBySignal(signal);
        const timespec pauseTime{0, 10 * 1000 * 1000};
        nanosleep(&pauseTime, nullptr);
    }
    // SIGALRM's default action ends the process, which bounds the time the filter may take.
    alarm(kWatchdogSeconds);

    CONTEXT context;
    FillContext(context, machine);
    EXCEPTION_RECORD record;
    record.ExceptionCode = ExceptionCodeOf(signal, info->si_code);
    // Only the system's own reports (si_code > 0) carry a fault address.
    record.ExceptionAddress =
        info->si_code > 0 ? info->si_addr : reinterpret_cast<void*>(static_cast<std::uintptr_t>(context.Rip));
    record.NumberParameters = 3;
    record.ExceptionInformation[0] = static_cast<std::uintptr_t>(signal);
    record.ExceptionInformation[1] = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(info->si_code));
    record.ExceptionInformation[2] = static_cast<std::uintptr_t>(context.Rip);
    EXCEPTION_POINTERS pointers{&record, &context};

    const LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    // A null filter is possible here because the handlers stay installed after the filter is
    // removed.
    const LONG answer = filter != nullptr ? filter(&pointers) : EXCEPTION_CONTINUE_SEARCH;
    if (answer == EXCEPTION_CONTINUE_EXECUTION) {
        // Returning resumes the interrupted code, so the alarm is cancelled and errno restored
        // first. The slot is released last, which lets a waiting thread go on to report its own
        // fault.
        alarm(0);
        errno = savedErrno;
        g_handlingThread.store(0);
        return;
    }
    EndBySignal(signal);
}

void InstallHandlers() {
    struct sigaction action = {};
    action.sa_sigaction = OnFatalSignal;
    // SA_ONSTACK has an effect only on threads that have set an alternate stack; others run the
    // handler on their normal stack.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // The empty mask leaves the other fatal signals deliverable while the filter runs, so a
    // different fault there reaches the same-thread check in OnFatalSignal.
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}

// The alternate stack of one thread, freed when the thread ends.
struct SAltStack {
    // Start of the whole mapping, which is the guard page and not the usable stack.
    void* mapping = nullptr;
    std::size_t size = 0;  // usable bytes, above the guard page

    ~SAltStack() {
        if (mapping == nullptr) return;
        stack_t off = {};
        off.ss_flags = SS_DISABLE;
        // Switched off before unmapping, so the kernel never holds a stack address that is gone.
        sigaltstack(&off, nullptr);
        munmap(mapping, size + static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    }
};

thread_local SAltStack t_altStack;

}  // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
    // Stored before the handlers are installed, so the first signal already finds the filter.
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = g_filter.exchange(filter);
    // The exchange lets just one caller install, even when threads race.
    if (filter != nullptr && !g_installed.exchange(true)) {
        // The first back trace loads the unwinder (which allocates); doing it now keeps the
        // back trace of a crash free of allocation.
        void* frames[4];
        backtrace(frames, 4);
        InstallHandlers();
    }
    return previous;
}

BOOL SetThreadStackGuarantee(ULONG* size) {
    if (size == nullptr) return FALSE;
    const ULONG previous = static_cast<ULONG>(t_altStack.size);
    // A stack that is already large enough is kept; it never shrinks.
    if (*size == 0 || (t_altStack.mapping != nullptr && *size <= t_altStack.size)) {
        *size = previous;
        return TRUE;
    }
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t wanted = *size < kMinimumAltStack ? kMinimumAltStack : *size;
    // Rounds up to whole pages: with 4096-byte pages, 300000 becomes 303104. The mapping adds one
    // page for the guard.
    wanted = (wanted + page - 1) / page * page;
    void* mapping = mmap(nullptr, wanted + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return FALSE;
    // The lowest page stays inaccessible: a handler that overruns its stack faults instead of
    // writing over whatever lies below.
    mprotect(mapping, page, PROT_NONE);
    stack_t stack = {};
    // ss_sp is the low end of the stack, just above the guard page; the stack grows down towards
    // it.
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = wanted;
    // The new stack is registered before the old one is unmapped, so the thread is never left with
    // a freed stack. On failure the old one stays in use.
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(mapping, wanted + page);
        return FALSE;
    }
    if (t_altStack.mapping != nullptr) munmap(t_altStack.mapping, t_altStack.size + page);
    t_altStack.mapping = mapping;
    t_altStack.size = wanted;
    *size = previous;
    return TRUE;
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// The same kernel thread id that the handler uses to recognise its own thread.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(ThreadId()); }
