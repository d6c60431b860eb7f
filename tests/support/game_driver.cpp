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

namespace testing_support {

namespace {

constexpr int kGameWidth = 1280;
constexpr int kGameHeight = 768;

SDL_Window* GameWindow() { return SdlWindowFromHwnd(GetMainWindow()); }

// Game coordinates into the window's own (the window may be larger than the game).
void ToWindow(int x, int y, int& windowX, int& windowY) {
    int width = kGameWidth, height = kGameHeight;
    if (SDL_Window* window = GameWindow()) SDL_GetWindowSize(window, &width, &height);
    windowX = x * width / kGameWidth;
    windowY = y * height / kGameHeight;
}

}  // namespace

GameDriver::~GameDriver() { Stop(); }

bool GameDriver::Start(const std::filesystem::path& gameFolder, const std::string& commandLine) {
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(gameFolder);
    ClearNativePathCache();
    SetProcessClockForTesting([this] { return now_; });

    DEVMODEA desktop;
    desktop.dmBitsPerPel = 32;
    desktop.dmPelsWidth = 1920;
    desktop.dmPelsHeight = 1080;
    DEVMODEA mode = desktop;
    mode.dmPelsWidth = kGameWidth;
    mode.dmPelsHeight = kGameHeight;
    SetDisplayModesForTesting(desktop, {mode, desktop});

    EngineStart("");
    GetApplication()->SetParam("cmd", commandLine);
    GameStartup();
    GetSettings()->SetInt("fullscreen", 0, "default");
    running_ = true;
    quit_ = false;
    return GetApplication()->CreateMainWindow();
}

void GameDriver::Stop() {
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
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit_ = true;
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void GameDriver::RunFrames(int count, std::uint32_t stepMs) {
    for (int i = 0; i < count && running_ && !quit_; ++i) {
        Pump();
        if (quit_) break;
        now_ += stepMs;
        RunFrame();
    }
}

void GameDriver::MoveMouse(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(GameWindow());
    ToWindow(x, y, event.motion.x, event.motion.y);
    SDL_PushEvent(&event);
    Pump();
}

void GameDriver::Click(int x, int y) {
    MoveMouse(x, y);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(GameWindow());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ToWindow(x, y, event.button.x, event.button.y);
        SDL_PushEvent(&event);
        Pump();
        // A press and its release land in different frames, as a player's click does.
        RunFrames(1);
    }
}

void GameDriver::PressKey(int scancode, int keycode) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(GameWindow());
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        event.key.keysym.sym = keycode;
        SDL_PushEvent(&event);
        Pump();
    }
}

void GameDriver::TypeText(const std::string& utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(GameWindow());
    SDL_strlcpy(event.text.text, utf8.c_str(), sizeof event.text.text);
    SDL_PushEvent(&event);
    Pump();
}

void GameDriver::CloseWindow() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(GameWindow());
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
    Pump();
}

std::vector<std::uint32_t> GameDriver::ReadFrame() {
    std::vector<DWORD> pixels;
    IDirect3DSurface9* surface = nullptr;
    if (GetDevice() != nullptr && GetDevice()->GetRenderTarget(0, &surface) == D3D_OK) {
        D3D9ReadSurfacePixels(surface, &pixels);
        surface->Release();
    }
    return std::vector<std::uint32_t>(pixels.begin(), pixels.end());
}

std::uint32_t GameDriver::PixelAt(int x, int y) {
    const std::vector<std::uint32_t> pixels = ReadFrame();
    const std::size_t index = static_cast<std::size_t>(y) * kGameWidth + x;
    return index < pixels.size() ? pixels[index] : 0;
}

}  // namespace testing_support
