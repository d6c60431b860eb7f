// The game as a real process for the tests that need one: started headless on a user-data
// folder of its own, and waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>

namespace testing_support {

// Starts the game program at path with XDG_DATA_HOME at dataHome and the headless drivers,
// its standard error into the file errors when one is given; the child's pid, or -1 when it
// could not be started.
pid_t StartGameProcess(const std::filesystem::path& program, const std::filesystem::path& dataHome,
                       const std::filesystem::path& errors = {});

// Waits for the process to end: its exit code (128 when a signal ended it), or -1 when it is
// still running after the timeout.
int WaitForExit(pid_t child, std::chrono::milliseconds timeout);

// Waits for the file to exist; false when it does not within the timeout.
bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout);

}  // namespace testing_support
