// A test in a temporary game folder, and the clean-up of a started game that runs on every
// way out of a test, a failed assertion included.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"

namespace testing_support {

// Made when the engine is started: its destructor stops the engine and destroys the main
// window.
class GameStopGuard {
public:
    GameStopGuard() = default;
    ~GameStopGuard() { CloseGameWindow(); }
    GameStopGuard(const GameStopGuard&) = delete;
    GameStopGuard& operator=(const GameStopGuard&) = delete;
};

// For as long as it lives, dir_ (a fresh temporary folder) is the current folder, the native
// path cache cleared on the way in and out. A base of the fixtures that stand on another
// fixture and so cannot be a GameFolderTest.
class InGameFolder {
protected:
    InGameFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.Path());
        ClearNativePathCache();
    }
    ~InGameFolder() {
        std::filesystem::current_path(previous_);
        ClearNativePathCache();
    }
    InGameFolder(const InGameFolder&) = delete;
    InGameFolder& operator=(const InGameFolder&) = delete;

    // A file of the game folder, its folders made.
    void Write(const std::string& relative, const std::string& bytes) {
        WriteFile(dir_.Path() / relative, bytes);
        ClearNativePathCache();
    }

    TempDir dir_;

private:
    std::filesystem::path previous_;
};

// A test in its own game folder. StartGame starts the engine on the game's display mode;
// TearDown stops a game still running and drops the test display modes.
class GameFolderTest : public ::testing::Test, public InGameFolder {
protected:
    void TearDown() override {
        game_.reset();
        ClearDisplayModesForTesting();
    }

    // The game's 1280 x 768 mode (largerDesktop: on a desktop with room for the window), the
    // engine started and its main window open, windowed; false when the window did not open.
    bool StartGame(bool largerDesktop = false) {
        UseGameDisplayMode(largerDesktop);
        game_.emplace();
        return OpenGameWindow();
    }

    std::optional<GameStopGuard> game_;
};

}  // namespace testing_support
