// The demo's talk, played through the platform's input path in the workshop: the tinker's first
// click puts his line into the HUD's talk box, his next one (once he has waved) starts his talk
// dialog, played line by line by clicks, and its end lets the portrait on the wall call the
// Professor, whose window speaks two phrases in his bubble, each sent away by a click, before he
// leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ambient/talk_bubble.h"
#include "foundation/utilities.h"
#include "media/text_model.h"
#include "scene/character_effect.h"
#include "scene/talk_effects.h"
#include "screens/panel.h"
#include "screens/professor.h"
#include "screens/quest_hud.h"
#include "tests/app/demo_fixture.h"

using namespace demo_testing;

namespace {

constexpr int kWorkshopDoorX = 80, kWorkshopDoorY = 350;  // in the hall
constexpr int kBackDoorX = 1190, kBackDoorY = 350;        // in the workshop
constexpr int kTinkerX = 560, kTinkerY = 480;             // his shirt
constexpr int kPortraitX = 225, kPortraitY = 205;
constexpr int kSceneX = 760, kSceneY = 200;               // the wall, clear of everything

// The talk box: its gold frame and dark panel, 800 x 96 from (240, 20); the text inside.
constexpr int kBoxFrameX = 241, kBoxFrameY = 60;
constexpr int kBoxFillX = 250, kBoxFillY = 104;
constexpr std::uint32_t kBoxFrame = 0xFFC8A050u;
constexpr std::uint32_t kBoxFill = 0xFF2C1E14u;

// The Professor's coat, and his bubble's border and fill.
constexpr int kCoatX = 386, kCoatY = 400;
constexpr std::uint32_t kCoat = 0xFF2E5A3Cu;
constexpr std::uint32_t kBubbleBorder = 0xFF28507Au;
constexpr std::uint32_t kBubbleFill = 0xFFE4F0FCu;

int Red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

class DemoTalkTest : public DemoGameTest {
protected:
    static CQuestHud* Hud() { return CQuest::GetCurrent()->GetHud(); }
    static CQuestTalk* Talk() { return Hud()->GetTalk(); }
    static Professor* Prof() { return Hud()->GetProfessor(); }

    // Pixels inside the talk box's text area that pass the test.
    int BoxPixels(const std::function<bool(std::uint32_t)>& test) {
        const std::vector<std::uint32_t> frame = game_.ReadFrame();
        int count = 0;
        for (int y = 28; y < 108; ++y)
            for (int x = 264; x < 1016; ++x)
                if (test(frame[static_cast<std::size_t>(y) * 1280 + x])) ++count;
        return count;
    }
    int WhiteText() {
        return BoxPixels([](std::uint32_t p) { return Red(p) > 200 && Green(p) > 200 && Blue(p) > 200; });
    }
    int OrangeText() {
        return BoxPixels([](std::uint32_t p) { return Red(p) > 200 && Green(p) > 110 && Green(p) < 200 && Blue(p) < 80; });
    }
    // The line shown in the box is the string table's text of the id, fully in, and drawn in
    // white or orange.
    void ExpectLine(const std::string& id, bool orange) {
        game_.RunFrames(12);
        EXPECT_EQ(Talk()->GetShownText(), GetText(id));
        EXPECT_NE(GetText(id), id);
        EXPECT_TRUE(Talk()->IsVisible());
        EXPECT_TRUE(IsClose(game_.PixelAt(kBoxFrameX, kBoxFrameY), kBoxFrame)) << std::hex << game_.PixelAt(kBoxFrameX, kBoxFrameY);
        EXPECT_TRUE(IsClose(game_.PixelAt(kBoxFillX, kBoxFillY), kBoxFill)) << std::hex << game_.PixelAt(kBoxFillX, kBoxFillY);
        if (orange) {
            EXPECT_GT(OrangeText(), 200) << id;
            EXPECT_EQ(WhiteText(), 0) << id;
        } else {
            EXPECT_GT(WhiteText(), 200) << id;
            EXPECT_EQ(OrangeText(), 0) << id;
        }
    }
    CTalkBubble* Bubble() { return DynamicCast<CTalkBubble>(Prof()->GetCharacterEffect()->GetAnimator().GetModel("bubble")); }
    std::string Phrase() {
        auto* text = DynamicCast<CText>(Prof()->GetCharacterEffect()->GetAnimator().GetModel("bubble_text"));
        return text != nullptr ? text->GetText() : std::string();
    }
    // The Professor's phrase of the id is in his bubble, drawn: its border, its fill and its
    // dark blue text.
    void ExpectPhrase(const std::string& id) {
        ASSERT_TRUE(game_.RunUntil([] { return Prof()->GetCharacterEffect()->IsBubbleShown(); }, 3000));
        game_.RunFrames(2);
        EXPECT_EQ(Phrase(), GetText(id));
        EXPECT_NE(GetText(id), id);
        const TRect rect = Bubble()->GetScreenRect();
        const int middle = (rect.top + rect.bottom) / 2;
        EXPECT_TRUE(IsClose(game_.PixelAt(rect.left + 2, middle), kBubbleBorder, 24)) << std::hex << game_.PixelAt(rect.left + 2, middle);
        EXPECT_TRUE(IsClose(game_.PixelAt(rect.left + 10, middle), kBubbleFill)) << std::hex << game_.PixelAt(rect.left + 10, middle);
        const std::vector<std::uint32_t> frame = game_.ReadFrame();
        int ink = 0;
        for (int y = rect.top + 16; y < rect.bottom - 16; ++y)
            for (int x = rect.left + 16; x < rect.right - 16; ++x) {
                const std::uint32_t p = frame[static_cast<std::size_t>(y) * 1280 + x];
                if (Red(p) < 100 && Blue(p) > Red(p) + 20) ++ink;
            }
        EXPECT_GT(ink, 150) << id;
    }
};

}  // namespace

TEST_F(DemoTalkTest, TheTinkerTalksInTheHudBoxAndADialogAndHisPortraitCallsTheProfessor) {
    const std::string before = ReadLog();
    EnterTheGameAs("Tess");
    ASSERT_TRUE(ClickUntil(kWorkshopDoorX, kWorkshopDoorY, [] { return ActiveViewName() == "workshop"; }));
    game_.RunFrames(30);
    const std::uint32_t wall = game_.PixelAt(kBoxFillX, kBoxFillY);
    EXPECT_FALSE(Talk()->IsVisible());
    EXPECT_FALSE(IsClose(wall, kBoxFill));
    // The portrait calls nobody before the tinker has told his story.
    game_.Click(kPortraitX, kPortraitY);
    game_.RunFrames(10);
    EXPECT_EQ(Prof()->GetParent(), nullptr);

    // His first click: his line in the talk box, which goes by itself a few seconds later.
    const std::uint32_t spoken = game_.Now();
    ASSERT_TRUE(ClickUntil(kTinkerX, kTinkerY, [] { return Talk()->IsVisible(); }, 1000));
    EXPECT_TRUE(CQuest::GetCurrent()->IsTalkShown());
    ExpectLine("tinker_talk", false);
    EXPECT_FALSE(Hud()->IsTalkDialogRunning());
    ASSERT_TRUE(game_.RunUntil([] { return !Talk()->IsVisible(); }, 8000));
    EXPECT_GT(game_.Now() - spoken, 4000u);
    game_.RunFrames(2);
    EXPECT_TRUE(IsClose(game_.PixelAt(kBoxFillX, kBoxFillY), wall, 4));
    EXPECT_EQ(WhiteText(), 0);

    // His next click: he waves, then talks; the inventory panel may not slide in meanwhile.
    ASSERT_TRUE(ClickUntil(kTinkerX, kTinkerY, [] { return Hud()->IsTalkDialogRunning(); }, 3000));
    auto* panel = DynamicCast<IPanel>(CQuest::GetCurrent()->GetPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->IsShowAllowed());
    ExpectLine("talk_clock_1", true);
    // Each click, wherever it falls, moves the dialog on; a line stays until the next click.
    game_.RunFrames(100);
    EXPECT_EQ(Talk()->GetShownText(), GetText("talk_clock_1"));
    game_.Click(kSceneX, kSceneY);
    ExpectLine("talk_clock_2", false);
    game_.Click(kTinkerX, kTinkerY);
    ExpectLine("talk_clock_3", true);
    EXPECT_TRUE(Hud()->IsTalkDialogRunning());
    EXPECT_NE(ActiveView()->FindEntity("portrait")->GetValue("pick"), "true");
    // The click after the last line ends it: the box empties at once and the portrait wakes.
    game_.Click(kSceneX, kSceneY);
    game_.RunFrames(2);
    EXPECT_FALSE(Hud()->IsTalkDialogRunning());
    EXPECT_FALSE(Talk()->IsVisible());
    EXPECT_TRUE(panel->IsShowAllowed());
    EXPECT_TRUE(IsClose(game_.PixelAt(kBoxFillX, kBoxFillY), wall, 4));
    EXPECT_EQ(ActiveView()->FindEntity("portrait")->GetValue("pick"), "true");

    // The portrait: the Professor arrives over the workshop and speaks his two phrases.
    EXPECT_FALSE(IsClose(game_.PixelAt(kCoatX, kCoatY), kCoat));
    ASSERT_TRUE(ClickUntil(kPortraitX, kPortraitY, [] { return Prof()->GetParent() != nullptr; }, 1000));
    EXPECT_EQ(Prof()->GetParent(), CQuest::GetCurrent());
    ExpectPhrase("prof_hello");
    EXPECT_TRUE(IsClose(game_.PixelAt(kCoatX, kCoatY), kCoat)) << std::hex << game_.PixelAt(kCoatX, kCoatY);
    // A phrase waits for its click, however long.
    game_.RunFrames(200);
    EXPECT_EQ(Phrase(), GetText("prof_hello"));
    // His window takes every click: the tinker does not wave under it.
    game_.Click(kTinkerX, kTinkerY);
    ExpectPhrase("prof_clock");
    EXPECT_EQ(ActiveView()->FindEntity("tinker")->GetValue("animation"), "idle");
    EXPECT_NE(ActiveView()->GetValue("prof_talked"), "true");
    // The last click sends him away: his window leaves the quest and the workshop hears of it.
    game_.Click(kSceneX, kSceneY);
    ASSERT_TRUE(game_.RunUntil([] { return Prof()->GetParent() == nullptr; }, 5000));
    EXPECT_TRUE(Prof()->IsFinished());
    EXPECT_EQ(ActiveView()->GetValue("prof_talked"), "true");
    game_.RunFrames(2);
    EXPECT_FALSE(IsClose(game_.PixelAt(kCoatX, kCoatY), kCoat));

    // The way back.
    ASSERT_TRUE(ClickUntil(kBackDoorX, kBackDoorY, [] { return ActiveViewName() == "hall"; }));
    game_.RunFrames(20);
    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}
