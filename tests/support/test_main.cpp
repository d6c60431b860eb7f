// Main of every test program: headless SDL drivers and a private user-data folder, then GoogleTest.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/test_environment.h"

#if defined(__SANITIZE_ADDRESS__)
// The graphics stack leaks from driver modules that it unloads before the leak report, so those
// leaks cannot be told from ours; sanitizer runs check memory errors only.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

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
