// Main of every test program: headless SDL drivers, a private user-data folder and OpenGL error
// checks, then GoogleTest.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/d3d9_test_hooks.h"
#include "tests/support/test_environment.h"

#if defined(__SANITIZE_ADDRESS__)
// The graphics stack leaks from driver modules that it unloads before the leak report, so those
// leaks cannot be told from ours; sanitizer runs check memory errors only.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

// Fails the test during which the Direct3D stand-in raised an OpenGL error (its fixture's
// set-up and tear-down included). Listeners hear of a test's end in reverse order, so this one,
// appended after the result printer, reports before the printer prints the verdict.
class OpenGLErrorListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { Report("before the test"); }
    void OnTestEnd(const ::testing::TestInfo&) override { Report("during the test"); }

private:
    static void Report(const char* when) {
        std::string call;
        unsigned error = 0;
        if (D3D9TakeOpenGLError(&call, &error))
            ADD_FAILURE() << "OpenGL error 0x" << std::hex << error << " after " << call << " (" << when << ")";
    }
};

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const auto data_home = testing_support::DataHome();
    ::testing::InitGoogleTest(&argc, argv);
    D3D9CheckOpenGLErrors(true);
    ::testing::UnitTest::GetInstance()->listeners().Append(new OpenGLErrorListener);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(data_home, ignored);
    return result;
}
