// The crash handler in real child processes that fault on purpose: the record appended to
// "dump.log", the numbered dumps, the profile rollback, the message box and the end of the
// process; and the formatter the record is written with.
#include <SDL.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/crash_handler.h"
#include "app/game_hooks.h"
#include "foundation/settings.h"
#include "platform/win32_window.h"
#include "platform/win32_format.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// What the parent learns about one forked child. After a timeout ended is false and signal stays
// 0, the same 0 as for a normal exit, so a test has to check ended before it reads signal. The two
// output texts are filled in either case.
struct SChild {
    bool ended = false;      // ended within the timeout
    int signal = 0;          // the signal that ended it (0: it exited)
    std::string out, err;    // its standard output and error
};

// Runs body in a forked child with the desktop and application-data folders given (an empty
// path leaves the variable pointing at a folder that does not exist) and no core files.
SChild RunChild(const fs::path& work, const fs::path& desktop, const fs::path& dataHome,
                const std::function<void()>& body) {
    // Numbers the output files, so that two children run in the same work folder do not overwrite
    // each other's text. It is raised in the parent, before the fork; a change in the child would
    // be lost with the child.
    static int serial = 0;
    const fs::path out = work / ("out" + std::to_string(serial) + ".txt");
    const fs::path err = work / ("err" + std::to_string(serial) + ".txt");
    ++serial;
    // Text still buffered in the parent would be copied by the fork and could be written a second
    // time by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) _exit(120);
        // Standard output to a file is normally buffered, and a process ended by a signal does not
        // flush it. Without this line the dump writer's messages would be lost with the crash.
        setvbuf(stdout, nullptr, _IONBF, 0);
        setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        body();
        // Reached when body returns without a fault. _exit skips the exit handlers and stream
        // flushing inherited from the test runner, and keeps the child from running on into the
        // parent's tests.
        _exit(0);
    }
    SChild result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    // Polls every 10 ms rather than waiting in waitpid, because some tests are about a child that
    // could hang. The steady clock keeps the 30 seconds independent of changes to the system time.
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) {
            result.ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!result.ended) {
        // The second waitpid blocks until the killed child is reaped. The SIGKILL is not stored in
        // result.signal, so it cannot pass for the signal of the child's own fault.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

// The pointer is volatile so that the compiler has to load it at run time; it may not conclude
// that the address is null and drop or replace the write.
int* volatile g_nowhere = nullptr;
volatile bool g_stop = false;

void WriteThroughNull() { *g_nowhere = 1; }

// Uses up the stack: each frame holds at least the 512 bytes of pad, and the addition after the
// call keeps it from becoming a tail call. The volatile g_stop, which stays false, keeps the
// compiler from treating the recursion as endless.
[[gnu::noinline]] int Recurse(int depth) {
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    if (g_stop) return 0;
    return Recurse(depth + 1) + pad[0];
}

// Lower-case digits without prefix or padding, as the record prints them: 0x1a2b gives "1a2b".
std::string Hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// The parent can compare its own function addresses with those a child logged, because a forked
// child that does not exec keeps the same address layout.
template <typename Function>
std::string AddressOf(Function* function) {
    return Hex(reinterpret_cast<std::uintptr_t>(function));
}

// Returns the rest of the line behind start, or an empty string when start does not occur. On a
// last line without a newline end is npos, and the length is then so large that substr takes
// everything left.
std::string LineAfter(const std::string& text, const std::string& start, std::size_t from = 0) {
    const std::size_t at = text.find(start, from);
    if (at == std::string::npos) return "";
    const std::size_t end = text.find('\n', at);
    return text.substr(at + start.size(), end - at - start.size());
}

// The value of "Param2: <hex> (dec <dec>) " after from, checked to be the same number both ways.
std::string InstructionParameter(const std::string& log, std::size_t from) {
    // For the line "1f (dec 31) " hex is "1f"; "(dec " begins at 3 and ")" stands at 10, so dec is
    // the 10 - 3 - 5 = 2 characters "31". The decimal is read as signed and compared as unsigned,
    // so a negative one matches by its bits. A "Param2: " line has to follow from.
    const std::string line = LineAfter(log, "Param2: ", from);
    const std::string hex = line.substr(0, line.find(' '));
    const std::string dec = line.substr(line.find("(dec ") + 5, line.find(')') - line.find("(dec ") - 5);
    EXPECT_EQ(std::strtoull(hex.c_str(), nullptr, 16), static_cast<std::uint64_t>(std::strtoll(dec.c_str(), nullptr, 10)));
    EXPECT_EQ(line, hex + " (dec " + dec + ") ");
    return hex;
}

// The search moves on by one character, so overlapping matches count too: "aa" occurs twice in
// "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string Exe() { return fs::read_symlink("/proc/self/exe").string(); }

}  // namespace

// Each crash happens in a process of its own, so a dump number kept in memory would start over;
// the second dump can become number 1 only if the numbering looks beyond the process. The text
// "earlier" in the log shows that records are appended.
TEST(CrashHandlerTest, TwoCrashesAppendTwoRecordsAndNumberTheDumps) {
    TempDir work;
    const fs::path desktop = work.Path() / "Desktop";
    fs::create_directories(desktop);
    WriteFile(desktop / "dump.log", "earlier");

    const SChild first = RunChild(work.Path(), desktop, work.Path() / "data", [] {
        InstallCrashHandler();
        WriteThroughNull();
    });
    const SChild second = RunChild(work.Path(), desktop, work.Path() / "data", [] {
        InstallCrashHandler();
        std::abort();
    });
    ASSERT_TRUE(first.ended);
    ASSERT_TRUE(second.ended);
    EXPECT_EQ(first.signal, SIGSEGV);
    EXPECT_EQ(second.signal, SIGABRT);

    const std::string log = ReadFile(desktop / "dump.log");
    // A record ends with this path prefix and no newline. The dump's name continues it with
    // "_call_stack" and the number, hence the double underscore in "dump__call_stack0.dmp".
    const std::string base = (desktop / "dump_").string();
    const std::string tail = "VurnStart(): " + AddressOf(&VurnStart) + " \nVurnEvent(): " + AddressOf(&VurnEvent) +
                             " \n" + base;
    // "earlier" is 7 characters long, so the first record's newline is at index 7. Searching from
    // 8 skips that record and finds the second.
    const std::size_t secondStart = log.find("\n Type: ", 8);
    ASSERT_NE(secondStart, std::string::npos);
    // The instruction addresses are not known beforehand. They are taken from the log here, and
    // below the dumps have to name the same ones.
    const std::string faultAt = InstructionParameter(log, 0);
    const std::string abortAt = InstructionParameter(log, secondStart);
    // Param0 is the signal and Param1 its code, each in hexadecimal and decimal: SIGSEGV is b or
    // 11, and the abort's code -6 appears as fffffffffffffffa in 64 bits. The null write reports
    // the address written to, 0, while the abort repeats the instruction address.
    EXPECT_EQ(log, "earlier\n Type:  \nAdress: 0 \nParam0: b (dec 11) \nParam1: 1 (dec 1) \nParam2: " + faultAt +
                       " (dec " + std::to_string(std::strtoll(("0x" + faultAt).c_str(), nullptr, 16)) + ") \n" + tail +
                       "\n Type:  \nAdress: " + abortAt + " \nParam0: 6 (dec 6) \nParam1: fffffffffffffffa (dec -6) \n" +
                       "Param2: " + abortAt + " (dec " +
                       std::to_string(std::strtoll(("0x" + abortAt).c_str(), nullptr, 16)) + ") \n" + tail);

    // Dumps 0 and 1 beside the log, with the signal, registers, back trace, modules and stack.
    const std::string dump0 = ReadFile(desktop / "dump__call_stack0.dmp");
    const std::string dump1 = ReadFile(desktop / "dump__call_stack1.dmp");
    EXPECT_FALSE(fs::exists(desktop / "dump__call_stack2.dmp"));
    EXPECT_EQ(dump0.rfind("VELMORA CRASH DUMP 1\nprocess: ", 0), 0u);
    EXPECT_NE(dump0.find("\nexception: 0xc0000005\nsignal: 11\ncode: 1\naddress: 0x0\nregisters:\n"), std::string::npos);
    EXPECT_NE(dump0.find("\nrip 0x" + faultAt + "\n"), std::string::npos);
    // Frame 0 has to be the faulting instruction itself, not a function of the handler. The offset
    // into the executable changes with the build, so the text compared stops at "+0x".
    EXPECT_NE(dump0.find("backtrace:\n#0 0x" + faultAt + " " + Exe() + "+0x"), std::string::npos);
    EXPECT_NE(dump0.find(" " + Exe() + "\n"), std::string::npos) << "the executable is among the modules";
    EXPECT_NE(dump0.find("\nstack: 0x"), std::string::npos);
    // The closing "end" line shows that the dump was written through to its end and not cut off
    // halfway.
    EXPECT_EQ(dump0.substr(dump0.size() - 4), "end\n");
    EXPECT_NE(dump1.find("\nexception: 0x40000015\nsignal: 6\ncode: -6\naddress: 0x" + abortAt + "\n"),
              std::string::npos);

    // The dump writer's callbacks and result on standard output; no message box without a
    // window manager.
    for (const char* line : {"IncludeThreadCallback (thread: ", "ThreadCallback (thread: ", "MemoryCallback\n",
                             "CancelCallback\n", "IncludeModuleCallback (module: ", "Minidump created.\n"})
        EXPECT_NE(first.out.find(line), std::string::npos) << line;
    EXPECT_NE(first.out.find("ModuleCallback (module: " + Exe() + ") \n"), std::string::npos);
    EXPECT_EQ(first.err.find("ERROR: Please"), std::string::npos);
    EXPECT_EQ(second.err.find("ERROR: Please"), std::string::npos);
}

// In the first case both folders exist, which shows that the desktop is preferred and not merely
// the only choice. RunChild sets both variables in each case, so a missing folder is one that is
// named but was not created.
TEST(CrashHandlerTest, LogFolderIsTheDesktopElseTheApplicationDataFolder) {
    struct SCase {
        const char* name;
        bool desktopExists;
        bool dataExists;
    } cases[] = {{"desktop", true, true}, {"no desktop", false, true}, {"neither", false, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const fs::path desktop = work.Path() / "Desktop", data = work.Path() / "data";
        if (c.desktopExists) fs::create_directories(desktop);
        if (c.dataExists) fs::create_directories(data);
        const SChild child = RunChild(work.Path(), desktop, data, [] {
            InstallCrashHandler();
            WriteThroughNull();
        });
        ASSERT_TRUE(child.ended);
        EXPECT_EQ(child.signal, SIGSEGV);
        const fs::path folder = c.desktopExists ? desktop : data;
        // dataExists is false only in the case where neither folder exists, so this branch covers
        // both cases that have a place for the log.
        if (c.dataExists) {
            const std::string log = ReadFile(folder / "dump.log");
            // The last " \n" ends the record's VurnEvent line; two characters further on begins
            // the dump path prefix, which runs to the end of the log.
            EXPECT_EQ(log.substr(log.rfind(" \n") + 2), (folder / "dump_").string());
            EXPECT_TRUE(fs::exists(folder / "dump__call_stack0.dmp"));
            EXPECT_FALSE(fs::exists(data / "Halvenor")) << "the log lies in the folder itself";
        } else {
            // The whole output is compared, so when the log cannot be created none of the dump
            // writer's messages may appear either. The child still ends by SIGSEGV.
            EXPECT_EQ(child.out, "CreateFile failed. Error: 2 \n");
        }
        if (c.desktopExists) {
            EXPECT_FALSE(fs::exists(data / "dump.log"));
        }
    }
}

// With a window manager the filter rolls the profiles back to their ".bac" copies (only when a
// game was started and both copies exist) and shows one message box with the support contact.
TEST(CrashHandlerTest, RollsProfilesBackOnlyAfterAGameStartedAndWithBothCopies) {
    struct SCase {
        const char* name;
        bool gameStarted;
        bool userBac;
        bool defaultBac;
        bool copied;
    } cases[] = {
        {"game started, both copies", true, true, true, true},
        {"main menu only", false, true, true, false},
        {"no player copy", true, false, true, false},
        {"no default copy", true, true, false, false},
    };
    // The first case meets all three conditions, and each later one takes away a single condition,
    // so a failing case points at the check concerned.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const fs::path desktop = work.Path() / "Desktop", data = work.Path() / "data";
        const fs::path folder = data / "Halvenor" / "Velmora";
        fs::create_directories(desktop);
        const SChild child = RunChild(work.Path(), desktop, data, [&] {
            InstallCrashHandler();
            CreateSettings();
            // A first tick while "default" is the player: the names must follow the change.
            UpdateCrashHandler();
            // The default player's profile is number 0 and Ann's, added next, is number 1, which
            // gives the file names used below.
            TSettings* settings = GetSettings();
            settings->AddUser("Ann");
            settings->SelectUser("Ann");
            settings->SetString(kSupportContactKey, "help@velmora.test");
            if (c.gameStarted) settings->SetGameStarted();
            fs::create_directories(folder);
            WriteFile(folder / "0.bak", "old default");
            WriteFile(folder / "1.bak", "old Ann");
            if (c.defaultBac) WriteFile(folder / "0.bac", "default before");
            if (c.userBac) WriteFile(folder / "1.bac", "Ann before");
            CreateWindowManager();
            // The only tick after Ann was selected and before the fault. Without it the handler
            // would have seen just the default player.
            UpdateCrashHandler();
            WriteThroughNull();
        });
        ASSERT_TRUE(child.ended);
        EXPECT_EQ(child.signal, SIGSEGV);
        // The rollback is all or nothing: with one ".bac" missing, the profile whose copy does
        // exist keeps its old text as well.
        EXPECT_EQ(ReadFile(folder / "0.bak"), c.copied ? "default before" : "old default");
        EXPECT_EQ(ReadFile(folder / "1.bak"), c.copied ? "Ann before" : "old Ann");
        EXPECT_FALSE(fs::exists(folder / "0.bak.tmp"));
        EXPECT_FALSE(fs::exists(folder / "1.bak.tmp"));
        EXPECT_EQ(Count(child.err, "ERROR: "), 1u);
        EXPECT_NE(child.err.find(
                      "ERROR: Please send dump.log, dump_call_stack to help@velmora.test, and then try to restart\n"),
                  std::string::npos);
        EXPECT_TRUE(fs::exists(desktop / "dump.log"));
    }
}

// The child creates a window manager but no settings, and makes no tick, so the message has to
// manage with the built-in contact.
TEST(CrashHandlerTest, MessageNamesTheDefaultContactWhileTheSettingIsAbsent) {
    TempDir work;
    fs::create_directories(work.Path() / "Desktop");
    const SChild child = RunChild(work.Path(), work.Path() / "Desktop", work.Path() / "data", [] {
        InstallCrashHandler();
        CreateWindowManager();
        std::abort();
    });
    ASSERT_TRUE(child.ended);
    EXPECT_EQ(Count(child.err, "ERROR: "), 1u);
    EXPECT_NE(child.err.find(std::string("ERROR: Please send dump.log, dump_call_stack to ") + kDefaultSupportContact +
                             ", and then try to restart\n"),
              std::string::npos);
}

// A stack overflow on a thread with its own alternate stack still reaches the filter, on that
// thread.
TEST(CrashHandlerTest, StackOverflowOnAWorkerThreadReachesTheFilter) {
    TempDir work;
    const fs::path desktop = work.Path() / "Desktop";
    fs::create_directories(desktop);
    const SChild child = RunChild(work.Path(), desktop, work.Path() / "data", [] {
        InstallCrashHandler();
        std::thread worker([] {
            ULONG size = 64 * 1024;
            // The reserve applies to the calling thread, so the worker asks for it itself, before
            // it recurses. Once its normal stack is used up, a signal handler has no room to run
            // there.
            SetThreadStackGuarantee(&size);
            Recurse(0);
        });
        worker.join();
    });
    ASSERT_TRUE(child.ended);
    EXPECT_EQ(child.signal, SIGSEGV);
    EXPECT_NE(ReadFile(desktop / "dump.log").find("Param0: b (dec 11) \n"), std::string::npos);
    const std::string dump = ReadFile(desktop / "dump__call_stack0.dmp");
    // On Linux the main thread's id equals the process id, so different values show that the dump
    // describes the worker.
    EXPECT_NE(LineAfter(dump, "process: "), LineAfter(dump, "thread: "));
    EXPECT_NE(dump.find("\nend\n"), std::string::npos);
}

// A fault inside the filter itself ends the process at once instead of entering it again.
TEST(CrashHandlerTest, AFaultInsideTheFilterEndsTheProcess) {
    // The filters are lambdas converted to plain function pointers and cannot capture the path, so
    // it has static storage. It is set before each fork and the child inherits it.
    static fs::path marker;
    struct SCase {
        const char* name;
        LPTOP_LEVEL_EXCEPTION_FILTER filter;
        int signal;
    } cases[] = {
        {"null write", [](EXCEPTION_POINTERS*) -> LONG {
             // Append mode makes each entry into the filter add one "x", so a second entry would
             // show as "xx". The file is closed before the second fault, since the dying process
             // would not flush it.
             std::FILE* file = std::fopen(marker.c_str(), "a");
             std::fputc('x', file);
             std::fclose(file);
             WriteThroughNull();
             return EXCEPTION_EXECUTE_HANDLER;
         }, SIGSEGV},
        {"abort", [](EXCEPTION_POINTERS*) -> LONG {
             std::FILE* file = std::fopen(marker.c_str(), "a");
             std::fputc('x', file);
             std::fclose(file);
             std::abort();
         }, SIGABRT},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir work;
        marker = work.Path() / "entered";
        const SChild child = RunChild(work.Path(), work.Path(), work.Path(), [&] {
            SetUnhandledExceptionFilter(c.filter);
            WriteThroughNull();
        });
        ASSERT_TRUE(child.ended);
        // The signal expected is that of the second fault: in the abort case the process ends by
        // SIGABRT although a null write started it.
        EXPECT_EQ(child.signal, c.signal);
        EXPECT_EQ(ReadFile(marker), "x") << "the filter ran once";
    }
}

namespace {

// Set only inside a child, so the parent's copy stays false and each case starts with the flag
// clear.
std::atomic<bool> g_lockHeld{false};

// Called with the lock held: tells the faulting thread, then never returns.
[[noreturn]] void HoldForever() {
    g_lockHeld = true;
    for (;;) pause();
}

int BlockingWatch(void*, SDL_Event*) { HoldForever(); }

ssize_t BlockingWrite(void*, const char*, std::size_t) { HoldForever(); }

// The main thread takes the lock and keeps it; a worker faults meanwhile.
void FaultOnAWorkerWhileHolding(void (*hold)()) {
    // Order matters: the handler and the window manager are set up while the locks are free, and
    // the worker is started before hold, which is not expected to return. For the same reason the
    // worker is detached, as nobody could join it.
    InstallCrashHandler();
    CreateWindowManager();
    std::thread([] {
        while (!g_lockHeld) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The flag is raised just before the main thread goes to sleep; the extra time lets it
        // settle into its wait with the lock held.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        WriteThroughNull();
    }).detach();
    hold();
}

}  // namespace

// The filter takes none of the locks that the window layer, SDL and the C library take: a fault
// while another thread holds one still writes the records, shows the message and ends the
// process.
TEST(CrashHandlerTest, AFaultWhileTheMainThreadHoldsALockStillEndsTheProcessWithItsRecords) {
    struct SCase {
        const char* name;
        void (*hold)();
    } cases[] = {
        {"the window layer's state lock", [] { HoldWindowStateLockForTesting([] { HoldForever(); }); }},
        {"SDL's event-watch lock", [] {
             // SDL calls the watch from within SDL_PushEvent, on this thread, so the push stops
             // inside BlockingWatch.
             SDL_InitSubSystem(SDL_INIT_EVENTS);
             SDL_AddEventWatch(BlockingWatch, nullptr);
             SDL_Event event = {};
             event.type = SDL_USEREVENT;
             SDL_PushEvent(&event);
         }},
        // malloc_stats writes to stderr while it holds the allocator's main arena lock and the
        // stream's lock.
        {"the C library's allocator and stdio locks", [] {
             std::FILE* blocking =
                 fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, BlockingWrite, nullptr, nullptr});
             // Unbuffered: the buffer would be allocated under the arena lock.
             setvbuf(blocking, nullptr, _IONBF, 0);
             // From here on stderr names the blocking stream. The message that the test looks for
             // in the child's error file therefore has to get there without going through this
             // stream.
             stderr = blocking;
             malloc_stats();
         }},
    };
    for (const SCase& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        // Under AddressSanitizer the allocator is the sanitizer's own: its malloc_stats takes
        // no lock of the C library and returns, so that case has no lock to hold.
        if (&c == &cases[2]) continue;
#endif
        SCOPED_TRACE(c.name);
        TempDir work;
        const fs::path desktop = work.Path() / "Desktop";
        fs::create_directories(desktop);
        const SChild child = RunChild(work.Path(), desktop, work.Path() / "data",
                                      [&] { FaultOnAWorkerWhileHolding(c.hold); });
        // A filter that waited for the held lock would never finish; RunChild would kill the child
        // after 30 seconds and leave ended false.
        ASSERT_TRUE(child.ended) << "the process hung";
        EXPECT_EQ(child.signal, SIGSEGV);
        EXPECT_NE(ReadFile(desktop / "dump.log").find("Param0: b (dec 11) \n"), std::string::npos);
        EXPECT_NE(ReadFile(desktop / "dump__call_stack0.dmp").find("\nend\n"), std::string::npos);
        EXPECT_EQ(Count(child.err, "ERROR: Please send dump.log"), 1u) << child.err;
    }
}

TEST(CrashHandlerTest, FormatterWritesTheRecordFormats) {
    const char16_t wide[] = u"/m\u00fcde/\U0001F600.so";
    struct SCase {
        std::string expected;
        std::string actual;
    };
    // Each buffer is larger than the longest result, 1023 characters and the terminator, so the
    // cut seen in the last case is made by the formatter.
    char b[6][1100];
    wsprintfA(b[0], "Param%d: %I64x (dec %I64d) ", 2, std::uint64_t{0xfffffffffffffffa}, std::int64_t{-6});
    wsprintfA(b[1], "IncludeModuleCallback (module: %08I64x) ", std::uint64_t{0x1a2b});
    // Covers conversions in one line: UTF-16 text written as UTF-8 including a surrogate pair, a
    // null string, and widths. The width of %05d counts the sign, so -42 becomes "-0042", and %-4s
    // pads "ab" on the right.
    wsprintfA(b[2], "(module: %S) %s|%5d|%-4s|%05d|%X|%u%%", wide, nullptr, 42, "ab", -42, 0xBEEFu, 7u);
    wsprintfA(b[3], "%s_call_stack%d.dmp", "/d/dump_", 10);
    wsprintfA(b[4], "\n Type: %s \n", "");
    const std::string longText(2000, 'a');
    const int length = wsprintfA(b[5], "%s", longText.c_str());
    // In the third expected text the literal is split after \xBC because "de" are hexadecimal
    // digits too and would be read as part of the escape.
    const SCase cases[] = {
        {"Param2: fffffffffffffffa (dec -6) ", b[0]},
        {"IncludeModuleCallback (module: 00001a2b) ", b[1]},
        {"(module: /m\xC3\xBC" "de/\xF0\x9F\x98\x80.so) (null)|   42|ab  |-0042|BEEF|7%", b[2]},
        {"/d/dump__call_stack10.dmp", b[3]},
        {"\n Type:  \n", b[4]},
        {std::string(1023, 'a'), b[5]},
    };
    for (const SCase& c : cases) EXPECT_EQ(c.actual, c.expected);
    // The returned length is that of the shortened text without its terminator, not the 2000
    // characters asked for.
    EXPECT_EQ(length, 1023);
}
