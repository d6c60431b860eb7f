// The game as a real process: a second copy leaves at once, the first shuts down in order.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
