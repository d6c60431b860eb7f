// The game on the demo data set that the build makes beside it (build/assets): it starts,
// shows its first screens and logs no error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/game_driver.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"

namespace {

std::filesystem::path ErrorLog() { return testing_support::DataHome() / "Halvenor" / "Velmora" / "errors.txt"; }

std::string ReadLog() {
    return std::filesystem::exists(ErrorLog()) ? testing_support::ReadFile(ErrorLog()) : std::string();
}

}  // namespace

TEST(DemoGame, StartsOnTheDemoDataAndLogsNoError) {
    ASSERT_TRUE(std::filesystem::exists(testing_support::BinaryPath("assets/strings.xml")))
        << "the build makes the demo data set";
    const std::string before = ReadLog();
    testing_support::GameDriver game;
    ASSERT_TRUE(game.Start(testing_support::BinaryPath("")));
    game.RunFrames(40);
    EXPECT_NE(GetTopOpenWindow(), nullptr);
    game.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}
