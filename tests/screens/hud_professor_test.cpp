// The HUD's Professor window in a quest on screen, driven by the window manager's frames: made
// only when the data has the window's animator, shown by ShowProf, arriving and leaving at the
// pace of the frames' time, and taken out of the quest once it has left.
#include <gtest/gtest.h>

#include <string>

#include "media/text_model.h"
#include "scene/character_effect.h"
#include "screens/professor.h"
#include "tests/screens/hud_fixture.h"

namespace {

class HudProfessorTest : public HudTest {
protected:
    // The Professor's files of the window's own tests, then a quest whose HUD finds them.
    void WithProfessorData() {
        for (const char* name : {"professor.xml", "character.xml", "professor_mesh.xml"})
            Write(std::string("assets/effects/") + name,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("screens/professor/") + name)));
        RestartQuest();
    }
    Professor* Prof() const { return Hud()->GetProfessor(); }
    std::string BubbleText() const {
        auto* text = DynamicCast<CText>(Prof()->GetCharacterEffect()->GetAnimator().GetModel("bubble_text"));
        return text != nullptr ? text->GetText() : std::string();
    }
    // Frames of 0.1 s until the condition holds: their count, or -1 after 100.
    template <typename F>
    static int FramesUntil(F done) {
        for (int frame = 1; frame <= 100; ++frame) {
            Step(0.1f);
            if (done()) return frame;
        }
        return -1;
    }
};

}  // namespace

TEST_F(HudProfessorTest, WithoutTheWindowsDataTheCommandsDoNothing) {
    EXPECT_EQ(Prof(), nullptr);
    quest_->AddProfFrase("hint");
    quest_->ShowProf("hint", "", "");
    Step(0.1f);
    EXPECT_EQ(quest_->FindChild("professor"), nullptr);
}

TEST_F(HudProfessorTest, ShownOverTheQuestHeArrivesSpeaksAndLeavesAtTheFramesPace) {
    WithProfessorData();
    ASSERT_NE(Prof(), nullptr);
    EXPECT_TRUE(Prof()->IsFinished());
    EXPECT_EQ(Prof()->GetParent(), nullptr);
    quest_->AddProfFrase("skip");
    quest_->ShowProf("hint", "", "");
    EXPECT_EQ(Prof()->GetParent(), quest_);
    EXPECT_EQ(Prof()->GetPhrases().size(), 2u);

    // The arrival takes its second of frames (the HUD and the window tree both reach the
    // window; only one of them may move it on).
    CCharacterEffect& bubble = *Prof()->GetCharacterEffect();
    const int arrival = FramesUntil([&] { return !bubble.IsBubbleHidden(); });
    EXPECT_GE(arrival, 10);
    EXPECT_LE(arrival, 11);
    // The bubble's fade-in of 0.35 s.
    const int fade = FramesUntil([&] { return bubble.IsBubbleShown(); });
    EXPECT_GE(fade, 3);
    EXPECT_LE(fade, 5);

    // The phrase added before the window was shown comes first; a click anywhere goes to the
    // window and sends it away, and the next one follows.
    EXPECT_EQ(BubbleText(), "bb");
    ClickAt(TPoint(640, 300));
    ASSERT_GT(FramesUntil([&] { return BubbleText() == "a" && bubble.IsBubbleShown(); }), 0);
    EXPECT_TRUE(Prof()->GetPhrases().empty());

    // The last click: the bubble fades, then the second of "hide", and the window leaves the
    // quest in the frame in which it has finished.
    ClickAt(TPoint(640, 300));
    ASSERT_GT(FramesUntil([&] { return Prof()->GetAnimator().GetCurrentAnimationName() == "hide"; }), 0);
    const int departure = FramesUntil([&] { return Prof()->IsFinished(); });
    EXPECT_GE(departure, 10);
    EXPECT_LE(departure, 11);
    EXPECT_EQ(Prof()->GetParent(), nullptr);
    EXPECT_EQ(quest_->FindChild("professor"), nullptr);

    // Shown again, he comes back.
    quest_->ShowProf("hint", "", "");
    EXPECT_EQ(Prof()->GetParent(), quest_);
    EXPECT_FALSE(Prof()->IsFinished());
}
