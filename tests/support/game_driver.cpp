/*
 * Runs the game inside the test process on a clock that moves only when RunFrames steps it. Start
 * redirects the current folder, process clock and display modes, and Stop puts them back after
 * shutting the game down. Input methods queue an SDL event and pump the messages at once; a quit
 * message seen there sets quit_, which ends further frames.
 */
#include "tests/support/game_driver.h"

#include <SDL.h>

#include "app/application.h"
#include "app/engine.h"
#include "app/game_hooks.h"
#include "app/shell.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "platform/crt.h"
#include "platform/d3d9_test_hooks.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "tests/support/main_loop.h"

namespace testing_support {

namespace {

constexpr int kGameWidth = 1280;

}  // namespace

GameDriver::~GameDriver() { Stop(); }

bool GameDriver::Start(const std::filesystem::path& gameFolder, const std::string& commandLine) {
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(gameFolder);
    ClearNativePathCache();
    // The clock reads this object's now_, so Stop must remove it before the driver is gone.
    SetProcessClockForTesting([this] { return now_; });

    testing_support::UseGameDisplayMode(true);

    EngineStart("");
    GetApplication()->SetParam("cmd", commandLine);
    GameStartup();
    GetSettings()->SetInt("fullscreen", 0, "default");
    // Set before the window is made, so Stop still cleans up when that fails.
    running_ = true;
    quit_ = false;
    return GetApplication()->CreateMainWindow();
}

void GameDriver::Stop() {
    // Makes a second call harmless, such as the destructor's after an explicit Stop.
    if (!running_) return;
    running_ = false;
    ShutdownGame();
    EngineDestroyWindow(GetApplication());
    ClearDisplayModesForTesting();
    SetProcessClockForTesting({});
    std::filesystem::current_path(previousFolder_);
    ClearNativePathCache();
}

void GameDriver::Pump() {
    if (DispatchMessages()) quit_ = true;
}

void GameDriver::RunFrames(int count, std::uint32_t stepMs) {
    for (int i = 0; i < count && running_ && !quit_; ++i) {
        Pump();
        if (quit_) break;
        // The clock moves after the messages and before the tick, so input is handled at the old
        // time and the frame sees the new one.
        now_ += stepMs;
        RunFrame();
    }
}

void GameDriver::MoveMouse(int x, int y) {
    int windowX = 0, windowY = 0;
    GameToWindow(x, y, windowX, windowY);
    PushMouseMotion(windowX, windowY);
    Pump();
}

void GameDriver::Click(int x, int y) {
    MoveMouse(x, y);
    int windowX = 0, windowY = 0;
    GameToWindow(x, y, windowX, windowY);
    // Each half runs one frame of the default 50 ms, so a click moves the clock by 100 ms.
    for (bool down : {true, false}) {
        PushMouseButton(windowX, windowY, down);
        Pump();
        // A press and its release land in different frames, as a player's click does.
        RunFrames(1);
    }
}

void GameDriver::PressKey(int scancode, int keycode) {
    for (bool down : {true, false}) {
        PushKey(scancode, keycode, down);
        Pump();
    }
}

void GameDriver::TypeText(const std::string& utf8) {
    PushTextInput(utf8);
    Pump();
}

void GameDriver::CloseWindow() {
    PushWindowClose();
    Pump();
}

std::vector<std::uint32_t> GameDriver::ReadFrame() { return ReadBackBuffer(); }

std::uint32_t GameDriver::PixelAt(int x, int y) {
    const std::vector<std::uint32_t> pixels = ReadFrame();
    // Rows follow each other without gaps: (10, 2) is at 2 * 1280 + 10 = 2570. Keep x below 1280,
    // or the index falls into the next row.
    const std::size_t index = static_cast<std::size_t>(y) * kGameWidth + x;
    return index < pixels.size() ? pixels[index] : 0;
}

}  // namespace testing_support
