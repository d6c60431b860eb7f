// The whole input path of the running game: SDL events on the game window, the message queue,
// the window procedure, the input filter and the window manager.
#include <gtest/gtest.h>

#include <vector>

#include "app/application.h"
#include "app/engine.h"
#include "foundation/settings.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_window.h"
#include "ui/window_manager.h"

namespace {

class InputPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        DEVMODEA desktop;
        desktop.dmBitsPerPel = 32;
        desktop.dmPelsWidth = 1920;
        desktop.dmPelsHeight = 1080;
        DEVMODEA wide = desktop;
        wide.dmPelsWidth = 1280;
        wide.dmPelsHeight = 768;
        SetDisplayModesForTesting(desktop, {wide, desktop});
        EngineStart("");
        GetSettings()->SetInt("fullscreen", 0, "default");
        ASSERT_TRUE(GetApplication()->CreateMainWindow());
        SetInputSinkForTesting([this](const SInputEvent& e) { records.push_back(e); });
        Pump();
        records.clear();
    }
    void TearDown() override {
        SetInputSinkForTesting({});
        EngineStop();
        EngineDestroyWindow(GetApplication());
        ClearDisplayModesForTesting();
    }

    // One pass of the game's message loop over what is waiting; true when a quit came.
    bool Pump() {
        bool quit = false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        return quit;
    }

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

TEST_F(InputPathTest, ClosingTheWindowEndsTheLoop) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(SdlWindowFromHwnd(GetMainWindow()));
    SDL_PushEvent(&event);
    EXPECT_TRUE(Pump());
    EXPECT_NE(GetMainWindow(), nullptr);  // the close never destroys the window by itself
}
