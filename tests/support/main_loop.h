// What the headless game tests drive the game with: a 1280 x 768 display mode, the main
// window, the main loop's frames on a test clock, and mouse input put on SDL's queue for the
// main window, so it takes the platform's whole input path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32_window.h"

namespace testing_support {

// A 32-bit display mode of this size.
DEVMODEA DisplayMode(DWORD width, DWORD height);

// 32-bit display modes for the game's 1280 x 768 window: that one mode, which the desktop has
// too (a desktop on which the framed window does not fit, so the game starts full screen), or
// with largerDesktop a 1920 x 1080 desktop offering both sizes, with room for the window.
// ClearDisplayModesForTesting undoes it.
void UseGameDisplayMode(bool largerDesktop = false);

// Starts the engine and opens its main window, windowed; false when the window could not open.
bool OpenGameWindow();
// Stops the engine (its profile is written) and destroys the main window.
void CloseGameWindow();

// Dispatches every queued message; answers whether a quit message was among them (it is not
// dispatched).
bool DispatchMessages();
// Takes every queued message off the queue without dispatching it; answers whether a quit
// message was among them.
bool QuitWasPosted();
// Frames of the main loop: the queued messages, the test clock forward by stepMs, the tick.
void RunMainLoopFrames(std::uint32_t& now, int count, std::uint32_t stepMs = 100);

// The device's render target as A8R8G8B8 values, row by row (what the last frame drew, since
// a frame presents the one before it draws); empty without a device.
std::vector<std::uint32_t> ReadBackBuffer();

// A point of the game's 1280 x 768 picture in the main window's own coordinates (the window may
// be larger than the game).
void GameToWindow(int x, int y, int& windowX, int& windowY);

// Mouse events at the main window's coordinates, delivered when the messages are next read.
void PushMouseMotion(int x, int y, bool buttonHeld = false);
void PushMouseButton(int x, int y, bool down);
// A key's press or release (SDL scan code and key code), and typed UTF-8 text.
void PushKey(int scancode, int keycode, bool down);
void PushTextInput(const std::string& utf8);
// The window's close button.
void PushWindowClose();

}  // namespace testing_support
