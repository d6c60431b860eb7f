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
#include "tests/support/headless_game_test.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "quest/view_switcher.h"
#include "ui/window_manager.h"

namespace {

class QuestPlayTest : public testing_support::HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        const std::filesystem::path data = testing_support::TestDataPath("quest/play");
        for (const char* name : {"loc.xml", "quest.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/images/scenes" / name,
                                       testing_support::ReadFile(data / "scenes" / name));
        for (const char* name : {"view_switcher.xml", "shot_switcher.xml", "mini_view.xml", "view_fader.xml", "fade.xml"})
            testing_support::WriteFile(dir_.Path() / "assets/effects" / name,
                                       testing_support::ReadFile(data / "effects" / name));
        ClearNativePathCache();
    }

    static std::string Current(CQuest* quest) {
        IView* view = quest->GetActiveView();
        return view != nullptr ? view->GetName() : "";
    }

    PrivateDataHome home_;
};

TEST_F(QuestPlayTest, AClickMovesThroughTheSwitcherAndTheGameResumesThereAfterARestart) {
    CQuest* quest = StartQuest();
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
    QuitQuest(quest);

    quest = StartQuest();
    Frames(2);
    EXPECT_EQ(Current(quest), "parlour");
    EXPECT_EQ(quest->GetValue("clock", "time"), "midnight");
    EXPECT_EQ(quest->GetValue("door", "opened"), "yes");
    // Opened once before the quit and once on the resume.
    EXPECT_EQ(quest->FindView("parlour")->GetValue("visits"), "xx");
    QuitQuest(quest);
}

}  // namespace
