// The front end on a started game: a fresh working folder holding the main-menu fixture
// (tests/data/screens/main_menu: the menu layout and quest, the player list and name-entry
// folders, the row picture, the logo animator, the menus' fader, a string table), pictures
// painted at test time, two small fonts, a private user-data folder, and helpers that send
// clicks, keys and typed text through SDL and the platform's message queue.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/engine.h"
#include "app/game_hooks.h"
#include "foundation/settings.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "screens/logo.h"
#include "tests/media/texture_fixture.h"
#include "tests/quest/quest_fixture.h"
#include "tests/support/bft_writer.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

class FrontEndTest : public testing_support::GameFolderTest {
protected:
    FrontEndTest() {
        std::filesystem::copy(testing_support::TestDataPath("screens/main_menu"), dir_.Path(),
                              std::filesystem::copy_options::recursive);
        ClearNativePathCache();
        WriteSolid("assets/images/menu/menu/menu_back.png", 16, 16, 0xFF101010u);
        WriteSolid("assets/images/menu/menu/menu_sheet.png", 320, 40, 0xFFFF0000u);
        WriteSolid("assets/dialogs/change_player/back.png", 400, 400, 0xFF202020u);
        WriteSolid("assets/dialogs/change_player/sheet.png", 60, 20, 0xFF00FF00u);
        WriteSolid("assets/dialogs/entername/back.png", 400, 200, 0xFF202020u);
        WriteSolid("assets/dialogs/entername/sheet.png", 60, 20, 0xFF00FF00u);
        WriteSolid("assets/buttons/rows.png", 400, 40, 0xFF0000FFu);
        // The name font knows ASCII letters, digits, the blank and e acute, not sharp s.
        testing_support::BftFace face = testing_support::AsciiFace(26, 30, 12, "name26.png");
        face.glyphs.push_back({u'\u00E9', 12, 5});
        testing_support::WriteBftFont(dir_.Path(), "a_AvanteCpsLCBrk", {face});
        face.picture = "minion26.png";
        testing_support::WriteBftFont(dir_.Path(), "Minion_Pro", {face});
        ClearNativePathCache();
    }
    void TearDown() override {
        Stop();
        GameFolderTest::TearDown();
    }

    void WriteSolid(const std::string& relative, int width, int height, DWORD argb) {
        Write(relative, TextureTest::SolidPng(width, height, argb));
    }

    // The game as the entry point starts it, in a 1280x768 window.
    void Start() {
        testing_support::UseGameDisplayMode(true);
        EngineStart("");
        GetSettings()->SetInt("fullscreen", 0, "default");
        GameStartup();
        ASSERT_TRUE(GetApplication()->CreateMainWindow());
        started_ = true;
        Pump();
    }
    // The normal shutdown: the windows go and the settings are saved.
    void Stop() {
        if (!started_) return;
        started_ = false;
        EngineStop();
        EngineDestroyWindow(GetApplication());
        ClearDisplayModesForTesting();
        Pump();
    }

    // One frame of the window tree with a fixed step, so animations advance by known amounts.
    static void Step(float seconds = 0.05f) { GetWindowManager()->Update(seconds); }
    static void Steps(int count) {
        for (int i = 0; i < count; ++i) Step();
    }
    static Logo* FindLogo() {
        for (TWindow* window : GetWindowManager()->OpenWindows())
            if (auto* logo = DynamicCast<Logo>(window)) return logo;
        return nullptr;
    }
    // Runs frames until the logo has gone; false when it never does.
    static bool LetLogoEnd() {
        for (int i = 0; i < 400 && FindLogo() != nullptr; ++i) Step();
        Step();
        return FindLogo() == nullptr;
    }
    // The topmost dialog fader and the dialog it carries, once its "show" has ended.
    template <typename T>
    static T* ShownDialog() {
        for (int i = 0; i < 20; ++i) {
            auto* fader = DynamicCast<TDialogFader>(GetTopWindowFader());
            if (fader != nullptr && fader->IsShown() && fader->GetDialog() != nullptr &&
                fader->GetDialog()->GetParent() == fader)
                return DynamicCast<T>(fader->GetDialog());
            Step();
        }
        return nullptr;
    }

    static bool Pump() { return testing_support::DispatchMessages(); }
    // A left click at a point of the 1280x768 window (client pixels are logical pixels there).
    static void Click(int x, int y) {
        testing_support::PushMouseMotion(x, y);
        testing_support::PushMouseButton(x, y, true);
        testing_support::PushMouseButton(x, y, false);
        Pump();
    }
    static void Key(SDL_Scancode scancode, SDL_Keycode sym) {
        testing_support::PushKey(scancode, sym, true);
        testing_support::PushKey(scancode, sym, false);
        Pump();
    }
    static void Enter() { Key(SDL_SCANCODE_RETURN, SDLK_RETURN); }
    static void Escape() { Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }
    // Typed text (UTF-8) as the keyboard's text input brings it: WM_CHAR bytes in Windows-1252.
    static void Type(const std::string& utf8) {
        testing_support::PushTextInput(utf8);
        Pump();
    }

    PrivateDataHome home_;
    bool started_ = false;
};
