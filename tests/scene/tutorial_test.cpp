// The tutorial of a first game played headless through the platform's input path
// (tests/data/scene/tutorial): its steps in order with their windows and arrows by pixels,
// presses on blocked entities refused, a click area that moves on, the skip, the expert mode
// that shows nothing, and saves during a step.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/application.h"
#include "app/engine.h"
#include "app/shell.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/xml_node.h"
#include "media/font_manager.h"
#include "platform/crt.h"
#include "platform/d3d9_test_hooks.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_files.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/tutorial.h"
#include "scene/visual.h"
#include "tests/media/texture_fixture.h"
#include "tests/quest/quest_fixture.h"
#include "tests/support/bft_writer.h"
#include "tests/support/headless_game_test.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_environment.h"
#include "ui/cursor_manager.h"
#include "ui/window_manager.h"

namespace {

constexpr DWORD kBlack = 0xFF000000u;
constexpr DWORD kPanel = 0xFF0000FFu;

void WriteSolid(const std::filesystem::path& path, int width, int height, DWORD argb) {
    testing_support::WriteFile(path, TextureTest::SolidPng(width, height, argb, false));
}

class TutorialTest : public testing_support::HeadlessGameTest {
protected:
    void SetUp() override {
        HeadlessGameTest::SetUp();
        const std::filesystem::path data = testing_support::TestDataPath("scene/tutorial");
        const std::filesystem::path root = dir_.Path();
        for (const char* name : {"loc.xml", "quest.xml"})
            testing_support::WriteFile(root / "assets/images/scenes" / name, testing_support::ReadFile(data / name));
        for (const char* name : {"layers.xml", "batch.xml", "animator.xml", "arrow.xml"})
            testing_support::WriteFile(root / "assets/dialogs/tutorial" / name, testing_support::ReadFile(data / name));
        testing_support::WriteFile(root / "assets/strings.xml", testing_support::ReadFile(data / "strings.xml"));
        WriteSolid(root / "assets/dialogs/tutorial/panel.png", 400, 150, kPanel);
        WriteSolid(root / "assets/dialogs/tutorial/cross.png", 120, 30, 0xFF808080u);
        WriteSolid(root / "assets/images/effects/tutorial_arrow.png", 40, 20, 0xFF00FF00u);  // green
        WriteSolid(root / "assets/images/door.png", 100, 200, 0xFFFF0000u);
        WriteSolid(root / "assets/images/vase.png", 60, 60, 0xFFFFFF00u);
        // The font of the game's styles "tutor" (20) and "tutor_skip" (26).
        testing_support::WriteBftFont(root, "Verdana_b", {testing_support::AsciiFace(20, 20, 10, "v20.png"),
                                                          testing_support::AsciiFace(26, 26, 12, "v26.png")});
        WriteSolid(root / "assets/images/panelback.png", 1000, 150, 0xFF202020u);
        ClearNativePathCache();
    }

    void StartEngine() {
        game_.emplace();
        ASSERT_TRUE(testing_support::OpenGameWindow());
    }
    // The quest on the window that StartEngine opened.
    CQuest* LoadQuest() {
        auto* quest = new CQuest();
        ShowTopWindow(quest);
        quest->Load("start");
        return quest;
    }
    // What the last frame drew (on black): the frame draws after it presents the one before.
    static std::vector<DWORD> Picture(CQuest*) {
        const std::vector<std::uint32_t> pixels = testing_support::ReadBackBuffer();
        EXPECT_FALSE(pixels.empty());
        return std::vector<DWORD>(pixels.begin(), pixels.end());
    }
    // The arrow's picture, faded or not, over black.
    static bool IsArrowGreen(DWORD pixel) { return (pixel & 0x00FF00FFu) == 0 && (pixel & 0x0000FF00u) >= 0x00004000u; }
    static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels.at(static_cast<std::size_t>(y) * 1280 + x); }
    static CTutorEntity* Tutor(CQuest* quest) {
        IView* hall = quest->FindView("hall");
        CBaseEntity* entity = hall != nullptr ? hall->FindEntity("tutor") : nullptr;
        return entity != nullptr && entity->GetType() == "TUTOR" ? static_cast<CTutorEntity*>(entity) : nullptr;
    }
    static std::string Rect(const TRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    static std::string Profile(const std::string& key) { return GetSettings()->GetString(key, "", "default"); }

    PrivateDataHome home_;
};

TEST_F(TutorialTest, AFirstGameWalksThroughItsStepsAndIsSkipped) {
    StartEngine();
    CQuest* quest = LoadQuest();
    Frames(3);
    IView* hall = quest->FindView("hall");
    ASSERT_NE(hall, nullptr);
    CTutorEntity* tutor = Tutor(quest);
    ASSERT_NE(tutor, nullptr);

    // Step 1: the window's panel at (100, 100), the last child of the quest; the arrow stands
    // left of the door (its rectangle 550..650 x 200..400): at (530, 300), its picture shifted
    // 20 further left.
    CTutorWindow* window = CTutorWindow::GetCurrent();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetName(), "tutorial");
    EXPECT_EQ(quest->GetChildren().back(), window);
    EXPECT_EQ(Rect(window->GetPanelRect()), "100,100,500,250");
    EXPECT_EQ(tutor->GetValue("state"), "step1");
    ASSERT_EQ(tutor->GetArrows().size(), 1u);
    CTutorArrow* doorArrow = tutor->GetArrows()[0];
    EXPECT_TRUE(doorArrow->IsAttached());
    EXPECT_EQ(doorArrow->GetPosition().x, 530.0f);
    EXPECT_EQ(doorArrow->GetPosition().y, 300.0f);
    EXPECT_EQ(doorArrow->GetAnimator().GetVector("arrow.pos").x, 510.0f);
    EXPECT_EQ(hall->FindEntity("door")->GetEffects().size(), 1u);
    Frames(2);  // the fade-in ends
    std::vector<DWORD> picture = Picture(quest);
    EXPECT_EQ(At(picture, 105, 245), kPanel);
    EXPECT_EQ(At(picture, 495, 105), kPanel);
    EXPECT_EQ(At(picture, 95, 245), kBlack);
    EXPECT_EQ(At(picture, 505, 105), kBlack);
    EXPECT_TRUE(IsArrowGreen(At(picture, 510, 300)));

    // The vase is blocked while the window shows; the press is refused.
    EXPECT_TRUE(IsBlockedByTutorial("vase"));
    EXPECT_FALSE(IsBlockedByTutorial("door"));
    Click(1100, 300);
    EXPECT_EQ(hall->GetValue("vase"), "");

    // Over the panel the cursor is "default" and the move is the window's.
    SetCursorByName("hand");
    testing_support::PushMouseMotion(300, 130);
    Frames(1);
    EXPECT_EQ(GetCursorName(), "default");

    // The door's Pick asks for step 2: the window and the arrow fade out first, then step 2 is
    // built (its window at (100, 400), the positioned overall arrow at (900, 100)).
    Click(600, 300);
    EXPECT_EQ(hall->GetValue("door"), "picked");
    EXPECT_EQ(tutor->GetPendingState(), "step2");
    EXPECT_EQ(CTutorWindow::GetCurrent(), window);
    Frames(4);
    window = CTutorWindow::GetCurrent();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rect(window->GetPanelRect()), "100,400,500,550");
    EXPECT_EQ(tutor->GetValue("state"), "step2");
    EXPECT_EQ(tutor->GetPendingState(), "");
    ASSERT_EQ(tutor->GetArrows().size(), 1u);
    EXPECT_TRUE(tutor->GetArrows()[0]->IsOverall());
    EXPECT_EQ(tutor->GetAreas().size(), 2u);
    Frames(2);
    picture = Picture(quest);
    EXPECT_EQ(At(picture, 105, 545), kPanel);
    EXPECT_EQ(At(picture, 105, 245), kBlack);  // the first window is gone
    // The door deleted its finished arrow and carries the new one.
    ASSERT_EQ(hall->FindEntity("door")->GetEffects().size(), 1u);
    EXPECT_EQ(hall->FindEntity("door")->GetEffects()[0].get(), tutor->GetArrows()[0]);
    EXPECT_EQ(tutor->GetArrows()[0]->GetPosition().x, 900.0f);
    EXPECT_EQ(tutor->GetArrows()[0]->GetPosition().y, 100.0f);
    EXPECT_TRUE(IsArrowGreen(At(picture, 900, 120)));  // overall, drawn by the window; shifted 20 down
    EXPECT_EQ(At(picture, 510, 300), kBlack);  // the first arrow is gone

    // A press in the area without OnClick does nothing; one in the other area moves on.
    Click(20, 20);
    Frames(2);
    EXPECT_EQ(tutor->GetValue("state"), "step2");
    Click(900, 120);
    Frames(1);
    EXPECT_EQ(tutor->GetPendingState(), "step3");
    Frames(4);
    EXPECT_EQ(tutor->GetValue("state"), "step3");
    window = CTutorWindow::GetCurrent();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rect(window->GetPanelRect()), "600,500,1000,650");
    // Step 3's arrow finds no entity: it stays with the tutorial, never attached.
    ASSERT_EQ(tutor->GetArrows().size(), 1u);
    EXPECT_FALSE(tutor->GetArrows()[0]->IsAttached());

    // The skip text (centred at (720, 620)) skips: the player's profile remembers it, the step
    // fades out and is cleared, and nothing is blocked any more.
    const TRect skip = window->GetSkipRect();
    EXPECT_TRUE(skip.Contains(720, 620)) << Rect(skip);
    testing_support::PushMouseMotion(720, 620);
    Frames(1);
    EXPECT_TRUE(window->IsSkipHovered());
    Click(720, 620);
    EXPECT_EQ(Profile("disable_tutor"), "true");
    EXPECT_EQ(tutor->GetValue("disabled"), "true");
    EXPECT_FALSE(IsBlockedByTutorial("vase"));
    Frames(4);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    EXPECT_TRUE(tutor->GetArrows().empty());
    EXPECT_EQ(tutor->GetValue("state"), "");
    Click(1100, 300);
    EXPECT_EQ(hall->GetValue("vase"), "picked");

    // A skipped tutorial builds no step again.
    tutor->SetValue("state", "step1");
    Frames(2);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    QuitQuest(quest);
}

TEST_F(TutorialTest, TheExpertModeShowsNoTutorial) {
    StartEngine();
    GetSettings()->SetString("game_mode_default", "expert", "default");
    CQuest* quest = LoadQuest();
    Frames(3);
    CTutorEntity* tutor = Tutor(quest);
    ASSERT_NE(tutor, nullptr);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    EXPECT_TRUE(tutor->GetValues().empty());
    tutor->SetValue("state", "step1");
    EXPECT_TRUE(tutor->GetValues().empty());
    Frames(2);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    Click(1100, 300);
    EXPECT_EQ(quest->FindView("hall")->GetValue("vase"), "picked");
    QuitQuest(quest);
}

TEST_F(TutorialTest, TheCloseButtonSkips) {
    StartEngine();
    CQuest* quest = LoadQuest();
    Frames(3);
    ASSERT_NE(CTutorWindow::GetCurrent(), nullptr);
    // The button "_close" sits at (460..490, 105..135) of the panel at (100, 100).
    Click(475, 120);
    EXPECT_EQ(Profile("disable_tutor"), "true");
    Frames(4);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    QuitQuest(quest);
}

// Saving the view that holds the tutorial ends the tutorial for the player: a save during a
// step fades the step out, and the next game shows no tutorial.
TEST_F(TutorialTest, ASaveDuringAStepEndsTheTutorial) {
    StartEngine();
    CQuest* quest = LoadQuest();
    Frames(3);
    ASSERT_NE(CTutorWindow::GetCurrent(), nullptr);
    quest->SaveState();
    EXPECT_EQ(Profile("disable_tutor"), "true");
    EXPECT_FALSE(IsBlockedByTutorial("vase"));
    Frames(4);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    delete quest;

    // The hall comes back from its saved form, in which the tutorial wrote nothing.
    quest = LoadQuest();
    Frames(3);
    EXPECT_EQ(Tutor(quest), nullptr);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    EXPECT_FALSE(IsBlockedByTutorial("vase"));
    QuitQuest(quest);
}

// A full view change saves first and unloads the hall: the step disappears at once with its
// view, without its fade, and the tutorial is over for the player.
TEST_F(TutorialTest, AFullViewChangeDuringTheFirstStepEndsTheTutorial) {
    StartEngine();
    CQuest* quest = LoadQuest();
    Frames(3);
    ASSERT_NE(CTutorWindow::GetCurrent(), nullptr);
    quest->LoadViewWithLinks("yard");
    EXPECT_EQ(quest->FindView("hall"), nullptr);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    EXPECT_EQ(quest->FindChild("tutorial"), nullptr);
    EXPECT_EQ(Profile("disable_tutor"), "true");
    Frames(2);
    QuitQuest(quest);
}

}  // namespace
