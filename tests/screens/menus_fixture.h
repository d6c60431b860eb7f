// The front-end dialogs in a started game: a fresh working folder with the dialog folders of
// tests/data/screens/menus (pictures painted at test time), the widget and fader animators, the
// credits and a string table; the engine with its main window on a 1920 x 1080 desktop, windowed;
// the settings free to save with the current player "Ann@1", no window open; a clock the test advances; and input
// sent as SDL events through the message queue, the window procedure and the input filter.
#pragma once

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/engine.h"
#include "app/shell.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "platform/crt.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

class MenusTest : public testing_support::GameFolderTest {
public:
    // The 600 x 400 dialogs are centred: their local (0, 0) is this screen point.
    static constexpr int kLeft = 340, kTop = 184;
    static TPoint Screen(int localX, int localY) { return TPoint(kLeft + localX, kTop + localY); }

protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        WriteAssets();
        SetProcessClockForTesting([this] { return now_; });
        StartEngine();
    }
    void TearDown() override {
        StopEngine();
        SetProcessClockForTesting({});
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        GameFolderTest::TearDown();
    }

    void StartEngine() {
        testing_support::UseGameDisplayMode(true);
        EngineStart("");
        TSettings* settings = GetSettings();
        // What the end of the logo sequence does.
        settings->Unlock();
        if (settings->FindProfile("Ann@1") == nullptr) settings->AddUser("Ann@1");
        settings->SelectUser("Ann@1");
        settings->SetInt("fullscreen", 0, "default");
        ASSERT_TRUE(GetApplication()->CreateMainWindow());
        Pump();
        running_ = true;
        // The start-up screens go: each test opens what it needs.
        const std::vector<TWindow*> first = GetWindowManager()->OpenWindows();
        for (TWindow* window : first) CloseTopWindow(window);
        Frames(1);
    }
    // The engine's own shutdown: the windows go and the settings are saved.
    void StopEngine() {
        if (!running_) return;
        running_ = false;
        EngineStop();
        EngineDestroyWindow(GetApplication());
        ClearDisplayModesForTesting();
    }

    void Copy(const std::string& fixture, const std::string& relative) {
        Write(relative, testing_support::ReadFile(testing_support::TestDataPath("screens/menus/" + fixture)));
    }
    // Opaque blocks of the given colours side by side, each width wide.
    static std::string Blocks(const std::vector<std::uint32_t>& colors, int width, int height) {
        std::vector<unsigned char> rgba;
        for (int y = 0; y < height; ++y)
            for (std::uint32_t color : colors)
                for (int x = 0; x < width; ++x)
                    rgba.insert(rgba.end(), {static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                                             static_cast<unsigned char>(color), 255});
        std::vector<unsigned char> png;
        lodepng::encode(png, rgba, static_cast<unsigned>(width * static_cast<int>(colors.size())),
                        static_cast<unsigned>(height));
        return std::string(png.begin(), png.end());
    }

    void WriteAssets() {
        for (const char* dialog : {"confirm", "info", "mode", "menu_quest", "options", "credits"}) {
            const std::string folder = std::string("assets/dialogs/") + dialog + "/";
            Copy("batch.xml", folder + "batch.xml");
            Copy(std::string(dialog) + "_layers.xml", folder + "layers.xml");
            Write(folder + "back.png", Blocks({0xFF202020u}, 600, 400));
            Write(folder + "sheet.png", Blocks({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u}, 80, 40));
        }
        Copy("buttons_batch.xml", "assets/buttons/batch.xml");
        Copy("buttons_layers.xml", "assets/buttons/layers.xml");
        Write("assets/buttons/widgets.png", Blocks({0xFFFFFFFFu}, 240, 20));
        for (const char* file : {"window_menu.xml", "fade_menu.xml", "slider.xml", "checkbox.xml", "credits_text.xml"})
            Copy(file, std::string("assets/effects/") + file);
        Copy("credits.txt", "assets/credits.txt");
        Copy("strings.xml", "assets/strings.xml");
    }

    // One pass of the game's message loop over what is waiting; true when a quit came.
    bool Pump() {
        const bool quit = testing_support::DispatchMessages();
        quitSeen_ = quitSeen_ || quit;
        return quit;
    }
    // Ticks of the game's frame, a tenth of a second apart, each after the waiting messages.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Pump();
            now_ += 100;
            RunFrame();
        }
    }

    SDL_Window* Sdl() const { return SdlWindowFromHwnd(GetMainWindow()); }
    // Logical points become SDL window points: a full-screen window covers the desktop while its
    // client area keeps the mode's size.
    void PushMouse(Uint32 type, const TPoint& logical) {
        int sdlWidth = 0, sdlHeight = 0;
        SDL_GetWindowSize(Sdl(), &sdlWidth, &sdlHeight);
        RECT client{};
        GetClientRect(GetMainWindow(), &client);
        const TRect viewport = GetViewportRect();
        const TVec2 scale = GetScreenScale();
        const int clientX = viewport.left + static_cast<int>(static_cast<float>(logical.x) * scale.x);
        const int clientY = viewport.top + static_cast<int>(static_cast<float>(logical.y) * scale.y);
        const TPoint point(clientX * sdlWidth / (client.right - client.left),
                           clientY * sdlHeight / (client.bottom - client.top));
        if (type == SDL_MOUSEMOTION) {
            testing_support::PushMouseMotion(point.x, point.y, leftDown_);
        } else {
            leftDown_ = type == SDL_MOUSEBUTTONDOWN;
            testing_support::PushMouseButton(point.x, point.y, leftDown_);
        }
        Pump();
    }
    void MoveTo(const TPoint& point) { PushMouse(SDL_MOUSEMOTION, point); }
    void Press(const TPoint& point) { PushMouse(SDL_MOUSEBUTTONDOWN, point); }
    void Release(const TPoint& point) { PushMouse(SDL_MOUSEBUTTONUP, point); }
    // A click as a player makes it: onto the point, press, release.
    void Click(const TPoint& point) {
        MoveTo(point);
        Press(point);
        Release(point);
    }
    void PushKey(SDL_Scancode scancode, SDL_Keycode sym) {
        testing_support::PushKey(scancode, sym, true);
        testing_support::PushKey(scancode, sym, false);
        Pump();
    }
    void PushEscape() { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }
    void PushEnter() { PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN); }
    void PushWindowClose() {
        testing_support::PushWindowClose();
        Pump();
    }

    // A new dialog fader of "window_menu.xml" without owner, as the menus open them.
    static TDialogFader* NewFader() { return new TDialogFader(FaderFilePath("window_menu.xml"), nullptr); }
    // True while the window is open as a top window.
    static bool IsOpen(const TWindow* window) {
        const auto& open = GetWindowManager()->OpenWindows();
        for (const TWindow* w : open)
            if (w == window) return true;
        return false;
    }

    std::uint32_t now_ = 1000;
    bool running_ = false;
    bool leftDown_ = false;
    bool quitSeen_ = false;
};
