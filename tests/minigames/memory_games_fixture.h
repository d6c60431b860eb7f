// The memory, sequence and route games played headless through the platform's input path: the
// engine starts over a fresh working folder, the game's location of tests/data/minigames/<game>/
// (its quest.xml, and its layout batch.xml and layers.xml with one opaque picture for every
// item) loads with the game as its first view, and clicks travel SDL, the message queue, the
// window procedure and the window manager to the game. The view script initialises the game when
// it opens and records "OnReady" in the view value "ready".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/application.h"
#include "app/engine.h"
#include "app/shell.h"
#include "foundation/settings.h"
#include "platform/crt.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "tests/media/texture_fixture.h"
#include "tests/quest/quest_fixture.h"
#include "tests/support/headless_game_test.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"

class MemoryGamesPlayTest : public testing_support::HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        const std::filesystem::path effects = testing_support::TestDataPath("quest/play/effects");
        for (const char* name : {"view_switcher.xml", "shot_switcher.xml", "mini_view.xml", "view_fader.xml", "fade.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/effects" / name, testing_support::ReadFile(effects / name));
        ClearNativePathCache();
    }
    void TearDown() override {
        if (quest_ != nullptr) QuitGame();
        HeadlessGameTest::TearDown();
    }

    // The location of tests/data/minigames/<game>/ with its game view "view" (its layout in the
    // folder of that name); the random generator seeded just before the location loads.
    void WriteLocation(const std::string& game, const std::string& view, const std::string& quest = "") {
        const std::filesystem::path data = testing_support::TestDataPath("minigames/" + game);
        const std::filesystem::path scenes = dir_.Path() / "assets/images/scenes";
        testing_support::WriteFile(scenes / "loc.xml", "<?xml version=\"1.0\"?>\n<LOCATION loc=\"" + view + "\"/>\n");
        testing_support::WriteFile(scenes / "quest.xml", quest.empty() ? testing_support::ReadFile(data / "quest.xml") : quest);
        for (const char* name : {"batch.xml", "layers.xml"})
            testing_support::WriteFile(scenes / view / name, testing_support::ReadFile(data / name));
        // One opaque picture that every item of the layout cuts from.
        testing_support::WriteFile(scenes / view / "pieces.png", TextureTest::EncodePng(Solid(64, 64), 64, 64));
        ClearNativePathCache();
    }
    static TextureTest::Pixels Solid(int width, int height) {
        TextureTest::Pixels pixels(static_cast<std::size_t>(width) * height * 4, 0xFF);
        return pixels;
    }

    // The game starts and its location loads on screen.
    CQuest* StartGame(unsigned seed) {
        game_.emplace();
        EXPECT_TRUE(testing_support::OpenGameWindow());
        quest_ = new CQuest();
        ShowTopWindow(quest_);
        srand(seed);
        quest_->Load("start");
        Frames(2);
        return quest_;
    }
    // The game quits and saves into the player's profile, which forgetTheProfile then clears (a
    // new game of the same player).
    void QuitGame(bool forgetTheProfile = false) {
        delete quest_;
        quest_ = nullptr;
        if (forgetTheProfile) GetSettings()->ClearUserProfile(GetSettings()->GetCurrentUser());
        game_.reset();
    }

    using HeadlessGameTest::Click;
    void Click(const TVec2& point) { Click(static_cast<int>(point.x), static_cast<int>(point.y)); }

    // What the game has written to its error log so far.
    std::string ErrorLog() const {
        std::fflush(stderr);
        const std::filesystem::path log = home_.Path() / "Halvenor" / "Velmora" / "errors.txt";
        return std::filesystem::exists(log) ? testing_support::ReadFile(log) : std::string();
    }

    template <class TGame>
    TGame* Game(const std::string& view) const {
        return quest_ != nullptr ? DynamicCast<TGame>(quest_->FindView(view)) : nullptr;
    }

    PrivateDataHome home_;
    CQuest* quest_ = nullptr;
};
