// The HUD's talk box: a line's fade-in, hold and fade-out with its text, the line that waits for
// the hide of a fully shown one, the lines that are dropped, the dismissal that depends on the
// view on screen, the colour; a speech-bubble line of no seconds; the frame-rate display's number on a driven clock and the quest
// that makes it when "fps.txt" exists; and a talk box without its layout.
#include "scene/talk_effects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "app/application.h"
#include "foundation/string_table.h"
#include "media/font_manager.h"
#include "media/text_model.h"
#include "platform/crt.h"
#include "scene/character_effect.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/test_environment.h"
#include "quest/view_fader.h"

namespace {

class TalkEffectsTest : public SceneTest {
protected:
    // As the scene fixture, with the talk box's layout written before the quest's HUD makes
    // its own box (the layout's atlas is read once per run of the resource manager).
    void SetUp() override {
        TextureTest::SetUp();
        if (WithLayout()) CopyTalkBox();
        quest_ = std::make_unique<CQuest>();
        view_ = static_cast<CView*>(quest_->AddView(MakeView("hall")));
        quest_->SetCurrentView(view_);
        CreateFontManager();
        Write("assets/strings.xml",
              "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
              "<Row><Cell><Data>hello</Data></Cell><Cell><Data>Hello there</Data></Cell></Row>"
              "<Row><Cell><Data>bye</Data></Cell><Cell><Data>Good bye</Data></Cell></Row>"
              "</Table></Worksheet></Workbook>");
        strings_.Load();
        SetApplication(new TApplication());
        GetApplication()->SetStringTable(&strings_);
        SetProcessClockForTesting([this] { return now_; });
    }
    void TearDown() override {
        SetProcessClockForTesting({});
        delete GetApplication();
        SetApplication(nullptr);
        DestroyFontManager();
        SceneTest::TearDown();
    }

    virtual bool WithLayout() const { return true; }
    void CopyTalkBox() {
        CopyFixture("effects/text_back/layers.xml", "assets/dialogs/text_back/layers.xml");
        CopyFixture("effects/text_back/animator.xml", "assets/dialogs/text_back/animator.xml");
    }

    // The text layer's opacity as the next frame draws it: the layer models take the root's
    // opacity when they update, which the animator does before its functions run.
    static float Opacity(CQuestTalk& talk) {
        talk.GetAnimator().UpdateModels(0.0f);
        return talk.GetAnimator().GetFloat("_$text.trans");
    }
    static void Run(CQuestTalk& talk, float seconds) {
        for (; seconds > 1e-4f; seconds -= 0.1f) talk.Update(seconds < 0.1f ? seconds : 0.1f);
    }

    TStringTable strings_;
    std::uint32_t now_ = 1000;
};

class TalkBoxWithoutLayoutTest : public TalkEffectsTest {
protected:
    bool WithLayout() const override { return false; }
};

}  // namespace

TEST_F(TalkEffectsTest, ALineFadesInHoldsAndFadesOutWithItsText) {
    GetFontManager()->AddStyle("questtalk", [] {
        TTextStyle style;
        style.size = 20;
        style.width = 10;
        style.height = 10;
        return style;
    }());
    CQuestTalk talk;
    EXPECT_EQ(CQuestTalk::GetCurrent(), &talk);
    // The style's box is the text layer's.
    EXPECT_EQ(talk.GetStyle().width, 768);
    EXPECT_EQ(talk.GetStyle().height, 60);
    EXPECT_EQ(talk.GetStyle().size, 20);
    EXPECT_EQ(Opacity(talk), 0.0f);
    EXPECT_FALSE(talk.IsVisible());

    ASSERT_TRUE(talk.Show("hello"));
    EXPECT_EQ(talk.GetShownText(), "Hello there");
    EXPECT_EQ(talk.GetAnimator().GetCurrentAnimationName(), "show");
    Run(talk, 0.25f);
    EXPECT_NEAR(Opacity(talk), 0.5f, 1e-4f);
    EXPECT_TRUE(talk.IsVisible());
    Run(talk, 2.75f);
    EXPECT_NEAR(Opacity(talk), 1.0f, 1e-4f);
    Run(talk, 0.6f);
    EXPECT_FALSE(talk.IsVisible());

    // The line has ended: the next one shows at once; an id without a text shows the id.
    ASSERT_TRUE(talk.Show("no_such_line"));
    EXPECT_EQ(talk.GetShownText(), "no_such_line");
    EXPECT_FALSE(talk.Show(""));
}

TEST_F(TalkEffectsTest, ALineAskedForWhileTheBoxIsFullyShownFollowsTheHideOthersAreDropped) {
    CQuestTalk talk;
    talk.SetColor("red");
    ASSERT_TRUE(talk.Show("hello"));

    // Still fading in: the line is dropped.
    Run(talk, 0.3f);
    EXPECT_FALSE(talk.Show("bye"));
    EXPECT_EQ(talk.GetQueuedId(), "");
    EXPECT_EQ(talk.GetShownText(), "Hello there");

    // Fully shown: the line waits, the box is gone at once and white again, and the next
    // update shows the waiting line.
    Run(talk, 0.3f);
    EXPECT_FALSE(talk.Show("bye"));
    EXPECT_EQ(talk.GetQueuedId(), "bye");
    EXPECT_FALSE(talk.IsVisible());
    EXPECT_EQ(talk.GetStyle().color.GetArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(talk.GetShownText(), "Hello there");
    talk.Update(0.1f);
    EXPECT_EQ(talk.GetShownText(), "Good bye");
    EXPECT_EQ(talk.GetQueuedId(), "");
    EXPECT_EQ(talk.GetAnimator().GetCurrentAnimationName(), "show");

    // A box that waits for a click drops every line while it plays, even when fully shown.
    Run(talk, 4.0f);
    talk.SetClickToClose(true);
    ASSERT_TRUE(talk.Show("hello"));
    EXPECT_EQ(talk.GetAnimator().GetCurrentAnimationName(), "show_with_click");
    Run(talk, 0.45f);
    EXPECT_NEAR(Opacity(talk), 0.9f, 1e-4f);
    EXPECT_FALSE(talk.Show("bye"));
    EXPECT_EQ(talk.GetQueuedId(), "");
    EXPECT_TRUE(talk.IsVisible());
    // Once its fade-in has ended it stays, and takes the next line straight away.
    Run(talk, 0.1f);
    EXPECT_TRUE(talk.IsVisible());
    EXPECT_TRUE(talk.Show("bye"));
    EXPECT_EQ(talk.GetShownText(), "Good bye");

    // Colours by name; other names change nothing.
    talk.SetColor("yellow");
    EXPECT_EQ(talk.GetStyle().color.GetArgb(), 0xFFFFFF00u);
    talk.SetTextColor("no colour");
    EXPECT_EQ(talk.GetStyle().color.GetArgb(), 0xFFFFFF00u);
    EXPECT_EQ(DynamicCast<CText>(talk.GetAnimator().GetModel("_$text"))->GetStyle().color.GetArgb(), 0xFFFFFF00u);
}

TEST_F(TalkEffectsTest, DismissFadesTheBoxOnlyWhenTheViewOnScreenChanged) {
    CQuestTalk talk;
    ASSERT_TRUE(talk.Show("hello"));
    Run(talk, 1.0f);

    // The same view on screen (no close-up): nothing happens.
    talk.Dismiss();
    EXPECT_EQ(talk.GetAnimator().GetCurrentAnimationName(), "show");
    Run(talk, 0.5f);
    EXPECT_NEAR(Opacity(talk), 1.0f, 1e-4f);

    // A close-up opened since: the box fades out over 0.35 s, without the colour reset.
    talk.SetColor("red");
    quest_->AddView(MakeView("cabinet"));
    new TViewFader(quest_.get(), "cabinet", "", "");
    ASSERT_NE(quest_->GetCurrentView(), nullptr);
    talk.Dismiss();
    EXPECT_EQ(talk.GetAnimator().GetCurrentAnimationName(), "hide");
    Run(talk, 0.2f);
    EXPECT_NEAR(Opacity(talk), 1.0f - 0.2f / 0.35f, 1e-4f);
    EXPECT_TRUE(talk.IsVisible());
    Run(talk, 0.2f);
    EXPECT_EQ(Opacity(talk), 0.0f);
    EXPECT_FALSE(talk.IsVisible());
    EXPECT_EQ(talk.GetStyle().color.GetArgb(), 0xFFFF4A4Au);

    // A line asked for in the close-up is not dismissed there.
    ASSERT_TRUE(talk.Show("bye"));
    Run(talk, 1.0f);
    talk.Dismiss();
    EXPECT_EQ(talk.GetAnimator().GetCurrentAnimationName(), "show");
}

TEST_F(TalkBoxWithoutLayoutTest, ATalkBoxWithoutItsLayoutShowsNothingAndKeepsWorking) {
    CQuestTalk talk;
    EXPECT_TRUE(talk.Show("hello"));
    EXPECT_EQ(talk.GetShownText(), "");
    EXPECT_FALSE(talk.IsVisible());
    talk.Update(0.1f);
    talk.Hide();
    talk.Dismiss();
    talk.SetColor("red");
    talk.Draw();
    {
        CQuestTalk second;
        EXPECT_EQ(CQuestTalk::GetCurrent(), &second);
    }
    EXPECT_EQ(CQuestTalk::GetCurrent(), nullptr);
}

TEST_F(TalkEffectsTest, TheFrameRateShowsTheRateOfTheFrameBeforeEachChangeAtMostOnceASecond) {
    CopyFixture("effects/fps.xml", "assets/effects/fps.xml");
    CFpsMeter meter;
    CAnimator& animator = *meter.GetAnimator();
    auto* number = DynamicCast<CText>(animator.GetModel("bubble_text"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(Str(animator.GetVector("bubble.size")), V(50, 25));
    const std::string before = number->GetText();

    // 20 ms frames: nothing until more than a second has passed since construction.
    for (now_ = 1020; now_ <= 2000; now_ += 20) meter.Update(0.02f);
    EXPECT_EQ(number->GetText(), before);
    // The first frame past the second shows the rate of that frame alone (10 ms: 100).
    now_ = 2010;
    meter.Update(0.01f);
    EXPECT_EQ(number->GetText(), "100");
    // The next change waits a second again, then shows the rate of its own frame.
    for (now_ = 2050; now_ <= 3010; now_ += 40) meter.Update(0.04f);
    EXPECT_EQ(number->GetText(), "100");
    now_ = 3035;
    meter.Update(0.025f);
    EXPECT_EQ(number->GetText(), "40");
    // Two updates in one millisecond divide by nothing.
    meter.Update(0.0f);
    EXPECT_EQ(number->GetText(), "40");
    EXPECT_FALSE(meter.IsFinished());
}

TEST_F(TalkEffectsTest, TheGameQuestMakesTheMeterWhenFpsTxtIsInTheUserDataFolder) {
    CopyFixture("effects/fps.xml", "assets/effects/fps.xml");
    EXPECT_EQ(quest_->GetFpsMeter(), nullptr);

    const std::filesystem::path marker = testing_support::DataHome() / "Halvenor" / "Velmora" / "fps.txt";
    testing_support::WriteFile(marker, "");
    quest_.reset();
    quest_ = std::make_unique<CQuest>();
    std::filesystem::remove(marker);
    CFpsMeter* meter = quest_->GetFpsMeter();
    ASSERT_NE(meter, nullptr);

    // The quest's frame updates it.
    now_ = 2500;
    quest_->Update(0.1f);
    EXPECT_EQ(meter->GetLastFrame(), 2500u);
    EXPECT_EQ(meter->GetLastDisplay(), 2500u);
    EXPECT_EQ(DynamicCast<CText>(meter->GetAnimator()->GetModel("bubble_text"))->GetText(), "0");
    quest_->DrawAfterChildren();
}

TEST_F(TalkEffectsTest, ABubbleLineOfNoSecondsNeverFadesByItselfAndTheFilesPivotIsKeptWithoutOne) {
    Write("assets/effects/character.xml",
          testing_support::ReadFile(testing_support::TestDataPath("screens/professor/character.xml")));
    // No pivot given: the file's (10, 20) stays, and a line is raised above it.
    CCharacterEffect bubble("assets/effects/character.xml", 0.0f, 0.0f, true);
    EXPECT_EQ(Str(bubble.GetPivot()), V(10, 20));
    ASSERT_TRUE(bubble.SetText("hello", 0.0f));
    EXPECT_EQ(bubble.GetAnimator().GetVector("bubble_pivot.h").x, 10.0f);
    // The hold only counts down while above 0: shown for good, even with auto-hide; the
    // line has expired at once, and the bubble is drawn while it is not hidden.
    for (int i = 0; i < 30; ++i) bubble.Update(0.1f);
    EXPECT_TRUE(bubble.IsBubbleShown());
    EXPECT_TRUE(bubble.IsExpired());
    bubble.HideBubble();
    for (int i = 0; i < 4; ++i) bubble.Update(0.1f);
    EXPECT_TRUE(bubble.IsBubbleHidden());
}
