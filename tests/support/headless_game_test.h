// A test whose game runs headless in a temporary game folder: while it runs, that folder is the
// current one, the process clock is the test's own (now_) and the display offers the game's
// 1280 x 768 mode on a desktop with room for its window. Frames go through the platform's
// message loop, clicks through SDL's queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "app/shell.h"
#include "platform/crt.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/window_manager.h"

namespace testing_support {

class HeadlessGameTest : public GameFolderTest {
protected:
    // A subclass calls this first, then writes its game files under dir_.
    void SetUp() override {
        GameFolderTest::SetUp();
        SetProcessClockForTesting([this] { return now_; });
        UseGameDisplayMode(true);
    }
    // A game that a failed assertion left running stops first, on the test's clock.
    void TearDown() override {
        GameFolderTest::TearDown();
        SetProcessClockForTesting({});
    }

    // Opens the main window, makes the quest (CQuest or a test's subclass), shows it on the
    // window and loads its location from "start".
    template <typename Quest = CQuest>
    Quest* StartQuest() {
        game_.emplace();
        EXPECT_TRUE(OpenGameWindow());
        auto* quest = new Quest();
        ShowTopWindow(quest);
        quest->Load("start");
        return quest;
    }
    // The game quits: the quest saves into the profile, the engine writes it out and stops.
    void QuitQuest(CQuest* quest) {
        delete quest;
        game_.reset();
    }

    // Frames of the main loop, each a tenth of a second unless told.
    void Frames(int count, std::uint32_t stepMs = 100) { RunMainLoopFrames(now_, count, stepMs); }
    // A click as a player makes it: the pointer moves to (x, y), presses and releases; all of it
    // is delivered with the next frame.
    void Click(int x, int y) {
        PushMouseMotion(x, y);
        PushMouseButton(x, y, true);
        PushMouseButton(x, y, false);
        Frames(1);
    }

    std::uint32_t now_ = 1000;
};

}  // namespace testing_support
