// The game as a real process: a second copy leaves at once, the first shuts down in order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/game_process.h"
#include "tests/support/test_environment.h"

namespace {

using testing_support::WaitForExit;
using testing_support::WaitForFile;
using Clock = std::chrono::steady_clock;

pid_t StartGame(const std::filesystem::path& dataHome) {
    return testing_support::StartGameProcess(testing_support::BinaryPath("velmora"), dataHome);
}

bool IsEmptyFolder(const std::filesystem::path& path) {
    return std::filesystem::is_empty(path);
}

std::string CommandLineOf(const std::filesystem::path& process) {
    std::ifstream file(process / "cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int ParentOf(const std::filesystem::path& process) {
    std::ifstream file(process / "stat");
    std::string pid, name, state;
    int parent = 0;
    file >> pid >> name >> state >> parent;
    return parent;
}

// The message-box process that the game parent started, or 0.
pid_t FindMessageBoxOf(pid_t parent) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (CommandLineOf(entry.path()).find(std::string("--velmora-message-box") + '\0') == std::string::npos) continue;
        if (ParentOf(entry.path()) == parent) return static_cast<pid_t>(std::stoi(name));
    }
    return 0;
}

bool IsAlive(pid_t process) { return std::filesystem::exists("/proc/" + std::to_string(process)); }

}  // namespace

TEST(SingleInstance, ASecondCopyExitsAtOnceAndTheFirstShutsDownOnSigterm) {
    // The single-instance lock is an abstract socket, one per network namespace: a namespace of
    // this test's own keeps a game the developer is running out of the way. Without one the test
    // runs in the shared namespace.
    if (unshare(CLONE_NEWNET) != 0) (void)unshare(CLONE_NEWUSER | CLONE_NEWNET);
    testing_support::TempDir firstData;
    testing_support::TempDir secondData;
    const pid_t first = StartGame(firstData.Path());
    ASSERT_GT(first, 0);
    // The first copy is running once its error log exists.
    ASSERT_TRUE(WaitForFile(firstData.Path() / "Halvenor" / "Velmora" / "errors.txt", std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto started = Clock::now();
    testing_support::TempDir secondOutput;
    const std::filesystem::path secondErrors = secondOutput.Path() / "stderr.txt";
    const pid_t second =
        testing_support::StartGameProcess(testing_support::BinaryPath("velmora"), secondData.Path(), secondErrors);
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitForExit(second, std::chrono::seconds(5)), 0);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(1));
    EXPECT_TRUE(IsEmptyFolder(secondData.Path()));
    // It says why it ends, in one line.
    EXPECT_EQ(testing_support::ReadFile(secondErrors),
              "The game is already running: this copy ends, and the running one is brought to the front.\n");

    // The first copy is still running, and ends in order on SIGTERM.
    EXPECT_EQ(WaitForExit(first, std::chrono::milliseconds(100)), -1);
    kill(first, SIGTERM);
    const int code = WaitForExit(first, std::chrono::seconds(10));
    if (code == -1) kill(first, SIGKILL);
    EXPECT_EQ(code, 0);
}

// The crash message of a game that the player then kills stays on screen in a process of its
// own; that process keeps nothing of the game, so the next start runs.
TEST(SingleInstance, AMessageBoxLeftByAKilledGameDoesNotKeepTheNextStartOut) {
    if (unshare(CLONE_NEWNET) != 0) (void)unshare(CLONE_NEWUSER | CLONE_NEWNET);
    testing_support::TempDir firstData;
    testing_support::TempDir secondData;
    // The first game's error log is a pipe that the test fills: the box's own line to standard
    // error then waits, as a box waits for its OK.
    const std::filesystem::path folder = firstData.Path() / "Halvenor" / "Velmora";
    std::filesystem::create_directories(folder);
    const std::filesystem::path log = folder / "errors.txt";
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    const pid_t first = StartGame(firstData.Path());
    ASSERT_GT(first, 0);
    // Running, with its window manager, once its standard error is the pipe.
    const auto started = Clock::now();
    const std::string logPath = std::filesystem::canonical(log).string();
    auto logOpen = [&] {
        std::error_code ignored;
        const auto fd = "/proc/" + std::to_string(first) + "/fd/2";
        return std::filesystem::exists(fd, ignored) && std::filesystem::read_symlink(fd, ignored).string() == logPath;
    };
    while (!logOpen() && Clock::now() - started < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(logOpen());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int filler = open(log.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    close(filler);

    kill(first, SIGSEGV);
    pid_t box = 0;
    for (const auto asked = Clock::now(); box == 0 && Clock::now() - asked < std::chrono::seconds(10);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        box = FindMessageBoxOf(first);
    }
    ASSERT_NE(box, 0) << "the crash shows its message from a process of its own";
    // The player kills the frozen game; its message stays.
    kill(first, SIGKILL);
    EXPECT_EQ(WaitForExit(first, std::chrono::seconds(10)), 128);
    ASSERT_TRUE(IsAlive(box));

    const pid_t second = StartGame(secondData.Path());
    ASSERT_GT(second, 0);
    EXPECT_TRUE(WaitForFile(secondData.Path() / "Halvenor" / "Velmora" / "errors.txt", std::chrono::seconds(20)));
    EXPECT_EQ(WaitForExit(second, std::chrono::seconds(1)), -1) << "the second start runs";
    EXPECT_TRUE(IsAlive(box));
    kill(second, SIGTERM);
    if (WaitForExit(second, std::chrono::seconds(10)) == -1) kill(second, SIGKILL);

    // Reading the pipe lets the message through; the box process ends.
    const int reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
    char chunk[4096];
    for (const auto drained = Clock::now(); IsAlive(box) && Clock::now() - drained < std::chrono::seconds(5);) {
        while (read(reader, chunk, sizeof chunk) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (reader >= 0) close(reader);
    if (IsAlive(box)) kill(box, SIGKILL);
}
