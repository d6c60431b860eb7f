// The misclick-penalty window of the HUD: a run of five misclicks shows it as a top window over
// the quest, with the pointer locked hidden so that presses are dropped; when its two-second show
// sequence has run it leaves the screen, the pointer works again and the next run shows it again.
#include <gtest/gtest.h>

#include "platform/crt.h"
#include "screens/punishment.h"
#include "tests/screens/hud_fixture.h"
#include "ui/cursor_manager.h"

namespace {

class PunishmentTest : public HudTest {
protected:
    static constexpr DWORD kBox = kPenalty;

    void SetUp() override {
        HudTest::SetUp();
        // A clock that stands still: a drawn frame adds no time of its own to the penalty's
        // sequence, which only the steps advance.
        SetProcessClockForTesting([] { return 1000u; });
        // Drawn cursor sets (empty ones) for the names the game chooses.
        RegisterCursor("assets/cursors/none.xml", "default");
        RegisterCursor("assets/cursors/none.xml", "hand");
    }

    void TearDown() override {
        SetProcessClockForTesting({});
        HudTest::TearDown();
    }

    CPunishment* Window() const { return Hud()->GetPunishment(); }
    bool OnScreen() const {
        const auto& open = GetWindowManager()->OpenWindows();
        return std::find(open.begin(), open.end(), Window()) != open.end();
    }
    // Pixels of the penalty picture at the screen's centre, where the window stands.
    int BoxPixels() {
        renderer_->RunFrame();
        const std::vector<DWORD> pixels = TargetPixels();
        int count = 0;
        for (int x = 560; x < 720; ++x) count += pixels[384 * kWidth + x] == kBox ? 1 : 0;
        return count;
    }
};

TEST_F(PunishmentTest, FiveMisclicksShowThePenaltyUntilItsSequenceHasRun) {
    ASSERT_NE(Window(), nullptr);
    SetCursorByName("hand");
    EXPECT_EQ(GetCursorName(), "hand");
    EXPECT_EQ(Window()->GetSize().x, 200.0f);
    EXPECT_EQ(Window()->GetSize().y, 100.0f);
    for (int i = 0; i < 4; ++i) Hud()->CountMisclick();
    EXPECT_EQ(Hud()->GetMisclicks(), 4);
    EXPECT_FALSE(OnScreen());
    EXPECT_EQ(BoxPixels(), 0);

    // A handled click starts the count over.
    Hud()->ResetMisclicks();
    for (int i = 0; i < 4; ++i) Hud()->CountMisclick();
    EXPECT_FALSE(OnScreen());
    Hud()->CountMisclick();
    EXPECT_EQ(Hud()->GetMisclicks(), 0);
    EXPECT_TRUE(OnScreen());
    EXPECT_TRUE(Window()->IsRunning());
    EXPECT_EQ(GetTopOpenWindow(), Window());
    EXPECT_TRUE(IsCursorLocked());
    EXPECT_EQ(BoxPixels(), 160);

    // While it runs the pointer is dead: the charged hint corner asks for nothing.
    ClickAt(TPoint(1200, 740));
    EXPECT_EQ(quest_->requests, 0);

    for (int i = 0; i < 19; ++i) Step(0.1f);
    EXPECT_TRUE(OnScreen());
    Step(0.2f);
    EXPECT_FALSE(OnScreen());
    EXPECT_FALSE(Window()->IsRunning());
    EXPECT_FALSE(IsCursorLocked());
    // "default" is chosen again; the Windows cursor shows in the second frame that wants it.
    EXPECT_EQ(GetCursorName(), "none");
    UpdateSystemCursor();
    UpdateSystemCursor();
    EXPECT_EQ(GetCursorName(), "default");
    EXPECT_EQ(GetTopOpenWindow(), quest_);
    Step(0.0f);  // the HUD keeps the window: the manager's deferred deletion passes it by
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(BoxPixels(), 0);
    ClickAt(TPoint(1200, 740));
    EXPECT_EQ(quest_->requests, 1);

    // The next run shows the same window again.
    CPunishment* first = Window();
    for (int i = 0; i < 5; ++i) Hud()->CountMisclick();
    EXPECT_EQ(Window(), first);
    EXPECT_TRUE(OnScreen());
    EXPECT_TRUE(IsCursorLocked());
}

// A penalty that runs when its quest ends outlives the HUD, ends by itself and then goes.
TEST_F(PunishmentTest, APenaltyRunningWhenTheQuestEndsEndsAndDeletesItself) {
    Hud()->ShowPunishment();
    CPunishment* window = Window();
    ASSERT_TRUE(OnScreen());
    delete quest_;
    quest_ = nullptr;
    const auto& children = GetWindowManager()->GetChildren();
    EXPECT_NE(std::find(children.begin(), children.end(), window), children.end());
    for (int i = 0; i < 25; ++i) Step(0.1f);
    EXPECT_FALSE(IsCursorLocked());
    EXPECT_EQ(std::find(children.begin(), children.end(), window), children.end());
    EXPECT_TRUE(GetWindowManager()->WindowsToDelete().empty());
}

}  // namespace
