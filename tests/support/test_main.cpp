// Main of every test program: headless SDL drivers and a private user-data folder, then GoogleTest.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/test_environment.h"

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto data_home = testing_support::DataHome();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(data_home, ignored);
    return result;
}
