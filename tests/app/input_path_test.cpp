// The whole input path of the running game: SDL events on the game window, the message queue,
// the window procedure, the input filter and the window manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/engine.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_window.h"
#include "screens/confirm_menu.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/main_loop.h"
#include "ui/window_manager.h"

namespace {

class InputPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::UseGameDisplayMode(true);
        ASSERT_TRUE(testing_support::OpenGameWindow());
        SetInputSinkForTesting([this](const SInputEvent& e) { records.push_back(e); });
        Pump();
        records.clear();
    }
    void TearDown() override {
        SetInputSinkForTesting({});
        testing_support::CloseGameWindow();
        ClearDisplayModesForTesting();
    }

    // One pass of the game's message loop over what is waiting; true when a quit came.
    static bool Pump() { return testing_support::DispatchMessages(); }

    void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = SDL_GetWindowID(SdlWindowFromHwnd(GetMainWindow()));
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat ? 1 : 0;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }

    std::vector<SInputEvent> records;
};

}  // namespace

TEST_F(InputPathTest, AltEnterTogglesFullScreenOncePerPress) {
    PushKey(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    Pump();
    EXPECT_TRUE(GetSettings()->IsFullscreen());

    // Auto-repeat while held does not switch again; the repeated Enter reaches the windows.
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true);
    Pump();
    EXPECT_TRUE(GetSettings()->IsFullscreen());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().type, SInputEvent::KeyDown);
    EXPECT_EQ(records.back().key, 13);
    EXPECT_EQ(records.back().flags, 0u);

    PushKey(false, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    PushKey(false, SDL_SCANCODE_LALT, SDLK_LALT, 0);
    PushKey(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    Pump();
    EXPECT_FALSE(GetSettings()->IsFullscreen());
}

TEST_F(InputPathTest, ModifierKeysAreMarkedInTheirRecords) {
    PushKey(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL);
    PushKey(true, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
    PushKey(false, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0);
    Pump();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, SInputEvent::KeyDown);
    EXPECT_EQ(records[0].key, VK_CONTROL);
    EXPECT_EQ(records[0].y, 0x011D);
    EXPECT_EQ(records[0].flags, SInputEvent::CtrlKey);
    EXPECT_EQ(records[1].key, VK_SHIFT);
    EXPECT_EQ(records[1].y, 0x002A);
    EXPECT_EQ(records[1].flags, SInputEvent::ShiftKey);
    EXPECT_EQ(records[2].type, SInputEvent::KeyUp);
    EXPECT_EQ(records[2].y, 0xC02A);
    EXPECT_EQ(records[2].flags, SInputEvent::ShiftKey);
}

TEST_F(InputPathTest, ClosingTheWindowAsksAndATerminationSignalEndsTheLoop) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(SdlWindowFromHwnd(GetMainWindow()));
    SDL_PushEvent(&event);
    EXPECT_FALSE(Pump());
    EXPECT_NE(GetMainWindow(), nullptr);  // the close never destroys the window by itself
    EXPECT_NE(GetOpenQuitConfirm(), nullptr);

    // SIGINT and SIGTERM reach SDL as its quit event: the loop ends without asking.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(Pump());
}

namespace {

// A top window that records presses, releases and keys with the points it was given.
class Recorder : public TWindow {
public:
    Recorder(std::vector<std::string>& log, const std::string& name, int x, int y, int w, int h) : log_(log) {
        SetName(name);
        SetPosition(x, y);
        SetSize(w, h);
    }
    bool OnMouseDown(const TPoint& p) override { return Log("down", p.x, p.y); }
    bool OnMouseUp(const TPoint& p) override { return Log("up", p.x, p.y); }
    bool OnKeyDown(int key) override { return Log("key", key, 0); }
    bool OnChar(int key) override { return Log("char", key, 0); }

private:
    bool Log(const char* what, int a, int b) {
        log_.push_back(GetName() + " " + what + " " + std::to_string(a) + " " + std::to_string(b));
        return true;
    }
    std::vector<std::string>& log_;
};

using testing_support::DisplayMode;

}  // namespace

// A click and a key press sent as SDL events travel the message queue, the window procedure,
// the input filter and the window manager, and reach the handlers of the window under the
// pointer with points on the logical screen, in a window, scaled in full screen, and 1:1 with
// black bars.
class WindowInputPath : public ::testing::Test {
protected:
    void TearDown() override { ClearDisplayModesForTesting(); }
};

TEST_F(WindowInputPath, ClicksAndKeysReachTheWindowUnderThePointer) {
    struct Case {
        const char* name;
        DEVMODEA desktop;
        std::vector<DEVMODEA> modes;
        int fullscreen;
        int blackbars;
        TRect viewport;
        TPoint client;  // where the click lands in the client area
        TPoint logical;
    };
    const Case cases[] = {
        {"windowed", DisplayMode(1920, 1080), {DisplayMode(1280, 768)}, 0, 0, {0, 0, 1280, 768}, {150, 250}, {150, 250}},
        // No 768-high mode: 1024x600 scaled by 600/768 and centred, 12 pixels cut on each side.
        {"scaled", DisplayMode(1920, 1080), {DisplayMode(1024, 600)}, 1, 0, {12, 0, 1012, 600}, {200, 300}, {240, 384}},
        // The desktop mode 1:1, the picture in the middle of black bars.
        {"black bars", DisplayMode(1920, 1080), {DisplayMode(1920, 1080)}, 1, 1, {320, 156, 1600, 924}, {600, 500}, {280, 344}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetDisplayModesForTesting(c.desktop, c.modes);
        std::vector<std::string> log;
        const testing_support::GameStopGuard game;  // stops the case's game however the case ends
        EngineStart("");
        GetSettings()->SetInt("fullscreen", c.fullscreen, "default");
        GetSettings()->SetInt("blackbars", c.blackbars, "default");
        ASSERT_TRUE(GetApplication()->CreateMainWindow());
        const TRect viewport = GetViewportRect();
        EXPECT_EQ(viewport.left, c.viewport.left);
        EXPECT_EQ(viewport.top, c.viewport.top);
        EXPECT_EQ(viewport.right, c.viewport.right);
        EXPECT_EQ(viewport.bottom, c.viewport.bottom);

        ShowTopWindow(new Recorder(log, "background", 0, 0, 1280, 768));
        // A button-like window whose corner is 10 logical pixels up and left of the click.
        ShowTopWindow(new Recorder(log, "button", c.logical.x - 10, c.logical.y - 10, 40, 20));

        SDL_Window* sdl = SdlWindowFromHwnd(GetMainWindow());
        int sdlWidth = 0, sdlHeight = 0;
        SDL_GetWindowSize(sdl, &sdlWidth, &sdlHeight);
        RECT client{};
        GetClientRect(GetMainWindow(), &client);
        // SDL coordinates of the intended client pixel (the two sizes agree unless the desktop
        // scales the window).
        auto push = [&](Uint32 type, int x, int y) {
            SDL_Event event{};
            event.type = type;
            event.button.windowID = SDL_GetWindowID(sdl);
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = x * sdlWidth / (client.right - client.left);
            event.button.y = y * sdlHeight / (client.bottom - client.top);
            SDL_PushEvent(&event);
        };
        push(SDL_MOUSEBUTTONDOWN, c.client.x, c.client.y);
        push(SDL_MOUSEBUTTONUP, c.client.x, c.client.y);
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.windowID = SDL_GetWindowID(sdl);
        key.key.state = SDL_PRESSED;
        key.key.keysym.scancode = SDL_SCANCODE_E;
        key.key.keysym.sym = SDLK_e;
        SDL_PushEvent(&key);
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        text.text.windowID = SDL_GetWindowID(sdl);
        std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC3\xA9");  // é, 233 in Windows-1252
        SDL_PushEvent(&text);
        // A click outside the button reaches the window below it.
        push(SDL_MOUSEBUTTONDOWN, viewport.left, viewport.top);

        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        EXPECT_EQ(log, (std::vector<std::string>{"button down 10 10", "button up 10 10", "button key 69 0",
                                                 "button char 233 0", "background down 0 0"}));

        // A move onto the bar just left of the picture: truncated toward zero, so -1.28 gives -1.
        if (viewport.left > 0) {
            SDL_Event motion{};
            motion.type = SDL_MOUSEMOTION;
            motion.motion.windowID = SDL_GetWindowID(sdl);
            motion.motion.x = (viewport.left - 1) * sdlWidth / (client.right - client.left);
            motion.motion.y = (viewport.top + 1) * sdlHeight / (client.bottom - client.top);
            SDL_PushEvent(&motion);
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            EXPECT_EQ(GetMousePosition().x, -1);
            EXPECT_EQ(GetMousePosition().y, 1);
        }
    }
}
