// A small location played headless through the platform's input path: a click on the porch's
// door travels SDL, the message queue, the window procedure and the window manager to the
// door's script, whose OpenView moves to the parlour through the view switcher over the main
// loop's frames; the game quits (saving into the player's profile), starts again over the same
// user-data folder and resumes in the parlour with the values of both views.
#include <gtest/gtest.h>

#include <cstdint>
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
#include "tests/quest/quest_fixture.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/view_switcher.h"
#include "ui/window_manager.h"

namespace {

class QuestPlayTest : public testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.Path());
        const std::filesystem::path data = testing_support::TestDataPath("quest/play");
        for (const char* name : {"loc.xml", "quest.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/images/scenes" / name,
                                       testing_support::ReadFile(data / "scenes" / name));
        for (const char* name : {"view_switcher.xml", "shot_switcher.xml", "mini_view.xml", "view_fader.xml", "fade.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/effects" / name,
                                       testing_support::ReadFile(data / "effects" / name));
        ClearNativePathCache();
        SetProcessClockForTesting([this] { return now_; });
        testing_support::UseGameDisplayMode();
    }
    void TearDown() override {
        ClearDisplayModesForTesting();
        SetProcessClockForTesting({});
        std::filesystem::current_path(previous_);
        ClearNativePathCache();
    }

    // The game starts and its location loads on screen.
    CQuest* StartGame() {
        EXPECT_TRUE(testing_support::OpenGameWindow());
        auto* quest = new CQuest();
        ShowTopWindow(quest);
        quest->Load("start");
        return quest;
    }
    // The game quits: the quest saves into the profile, the engine writes it out and stops.
    void QuitGame(CQuest* quest) {
        delete quest;
        testing_support::CloseGameWindow();
    }

    // Frames of the main loop, each a tenth of a second: the queued messages, then the tick.
    void Frames(int count) {
        testing_support::RunMainLoopFrames(now_, count);
    }
    void Click(int x, int y) {
        testing_support::PushMouseButton(x, y, true);
        testing_support::PushMouseButton(x, y, false);
        Frames(1);
    }
    static std::string Current(CQuest* quest) {
        IView* view = quest->GetActiveView();
        return view != nullptr ? view->GetName() : "";
    }

    testing_support::TempDir dir_;
    PrivateDataHome home_;
    std::filesystem::path previous_;
    std::uint32_t now_ = 1000;
};

TEST_F(QuestPlayTest, AClickMovesThroughTheSwitcherAndTheGameResumesThereAfterARestart) {
    CQuest* quest = StartGame();
    Frames(2);
    ASSERT_EQ(Current(quest), "porch");

    Click(600, 600);  // beside the door: nothing happens
    EXPECT_EQ(quest->GetValue("door", "opened"), "");
    EXPECT_EQ(GetTopOpenWindow(), quest);

    Click(310, 205);
    EXPECT_EQ(quest->GetValue("door", "opened"), "yes");
    // The switcher has the screen; the porch stays current until its switch.
    EXPECT_NE(DynamicCast<CViewSwitcher>(GetTopOpenWindow()), nullptr);
    EXPECT_EQ(ViewSwitchFlag, 1);
    EXPECT_EQ(Current(quest), "porch");
    Frames(15);
    EXPECT_EQ(GetTopOpenWindow(), quest);
    EXPECT_EQ(Current(quest), "parlour");
    EXPECT_EQ(ViewSwitchFlag, 0);
    EXPECT_EQ(quest->FindView("parlour")->GetValue("visits"), "x");
    quest->SetValue("clock", "time", "midnight");
    QuitGame(quest);

    quest = StartGame();
    Frames(2);
    EXPECT_EQ(Current(quest), "parlour");
    EXPECT_EQ(quest->GetValue("clock", "time"), "midnight");
    EXPECT_EQ(quest->GetValue("door", "opened"), "yes");
    // Opened once before the quit and once on the resume.
    EXPECT_EQ(quest->FindView("parlour")->GetValue("visits"), "xx");
    QuitGame(quest);
}

}  // namespace
