/*
 * Connects tests to the game's main loop. The Push functions place SDL events on the queue, and
 * nothing reacts until DispatchMessages, alone or through RunMainLoopFrames, reads them. Each
 * frame then draws into the render target that ReadBackBuffer copies. Callers own the clock value
 * and pass it in by reference.
 */
#include "tests/support/main_loop.h"

#include <SDL.h>

#include "app/application.h"
#include "app/engine.h"
#include "app/shell.h"
#include "foundation/settings.h"
#include "foundation/renderer.h"
#include "platform/d3d9_test_hooks.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_window.h"

namespace testing_support {

namespace {

// Looked up for each event, so events go to the window that is open now, even after an earlier one
// was closed.
Uint32 MainWindowId() { return SDL_GetWindowID(SdlWindowFromHwnd(GetMainWindow())); }

}  // namespace

DEVMODEA DisplayMode(DWORD width, DWORD height) {
    DEVMODEA mode{};
    mode.dmBitsPerPel = 32;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    return mode;
}

void UseGameDisplayMode(bool largerDesktop) {
    const DEVMODEA mode = DisplayMode(1280, 768);
    if (!largerDesktop) {
        // The desktop mode is also the sole mode on offer.
        SetDisplayModesForTesting(mode, {mode});
        return;
    }
    const DEVMODEA desktop = DisplayMode(1920, 1080);
    SetDisplayModesForTesting(desktop, {mode, desktop});
}

bool OpenGameWindow() {
    EngineStart("");
    GetSettings()->SetInt("fullscreen", 0, "default");
    return GetApplication()->CreateMainWindow();
}

void CloseGameWindow() {
    EngineStop();
    EngineDestroyWindow(GetApplication());
}

bool DispatchMessages() {
    bool quit = false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
            // The loop carries on after a quit message, so messages queued behind it are still
            // dispatched and none are left for the next call.
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return quit;
}

bool QuitWasPosted() {
    bool quit = false;
    MSG message;
    // Discards input along with everything else, so events a test still needs must be dispatched
    // before this call.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message == WM_QUIT) quit = true;
    return quit;
}

void RunMainLoopFrames(std::uint32_t& now, int count, std::uint32_t stepMs) {
    for (int i = 0; i < count; ++i) {
        DispatchMessages();
        // Stepped before the tick, so the first frame already sees stepMs of elapsed time.
        now += stepMs;
        RunFrame();
    }
}

std::vector<std::uint32_t> ReadBackBuffer() {
    std::vector<DWORD> pixels;
    IDirect3DSurface9* surface = nullptr;
    if (GetDevice() != nullptr && GetDevice()->GetRenderTarget(0, &surface) == D3D_OK) {
        D3D9ReadSurfacePixels(surface, &pixels);
        // GetRenderTarget added a reference to the surface, which is given back here once the
        // pixels are copied.
        surface->Release();
    }
    return std::vector<std::uint32_t>(pixels.begin(), pixels.end());
}

void GameToWindow(int x, int y, int& windowX, int& windowY) {
    // Without a window these sizes stay, and the point comes back unchanged.
    int width = 1280, height = 768;
    if (SDL_Window* window = SdlWindowFromHwnd(GetMainWindow())) SDL_GetWindowSize(window, &width, &height);
    // Multiplied before dividing to keep the precision of whole numbers: in a window 1920 wide, x
    // = 640 gives 640 * 1920 / 1280 = 960, while 640 / 1280 first would give 0.
    windowX = x * width / 1280;
    windowY = y * height / 768;
}

void PushMouseMotion(int x, int y, bool buttonHeld) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = MainWindowId();
    // A motion event carries the held buttons as a mask, which is how a drag differs from a plain
    // move.
    event.motion.state = buttonHeld ? SDL_BUTTON_LMASK : 0;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

void PushMouseButton(int x, int y, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = MainWindowId();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

void PushKey(int scancode, int keycode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = MainWindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = keycode;
    SDL_PushEvent(&event);
}

void PushTextInput(const std::string& utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = MainWindowId();
    // The event holds its text in a fixed array, so longer text is cut to fit and still ends in a
    // zero byte. Send long text in several calls.
    SDL_strlcpy(event.text.text, utf8.c_str(), sizeof event.text.text);
    SDL_PushEvent(&event);
}

void PushWindowClose() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = MainWindowId();
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
}

}  // namespace testing_support
