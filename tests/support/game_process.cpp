/*
 * Starts the game as a child process with its own environment, then polls for its exit or for a
 * file it should create. Both waits sleep between looks and give up at a deadline on the steady
 * clock, so changes to the system time don't affect them.
 */
#include "tests/support/game_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace testing_support {

using Clock = std::chrono::steady_clock;

pid_t StartGameProcess(const std::filesystem::path& program, const std::filesystem::path& dataHome,
                       const std::filesystem::path& errors) {
    const std::string game = program.string();
    const pid_t child = fork();
    if (child == 0) {
        // The child leaves through _exit, so it neither runs the test process's exit handlers nor
        // flushes its copied buffers. Code 126 means the error file could not be opened, 127 that
        // the program could not be run.
        if (!errors.empty() && std::freopen(errors.c_str(), "w", stderr) == nullptr) _exit(126);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // In sanitizer builds the graphics stack's own leaks would change the exit code.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

int WaitForExit(pid_t child, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        int status = 0;
        // WNOHANG returns 0 while the child runs, which leads to another round. A match also reaps
        // the child, so its status can be collected only once.
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace testing_support
