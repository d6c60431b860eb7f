// The diary of the demo location, played through the platform's input path: the letter on the
// study's desk flies to the HUD's book, which brings the diary and its first page; the book then
// opens the diary on that page, and its close button shuts it again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/item_movers.h"
#include "screens/diary.h"
#include "screens/quest_hud.h"
#include "tests/app/demo_fixture.h"
#include "ui/window_fader.h"

using namespace demo_testing;

namespace {

constexpr int kLetterX = 420, kLetterY = 425;     // the letter on the study's desk
constexpr int kBookX = 70, kBookY = 700;          // the HUD's diary book
constexpr int kDiaryCloseX = 1046, kDiaryCloseY = 108;
constexpr std::uint32_t kLetterColour = 0xFFF0E6CCu;
constexpr std::uint32_t kBookColour = 0xFF6A2A20u;
constexpr std::uint32_t kInkColour = 0xFF0B2D78u;  // the diary's text style

// The diary is open while a fader holds it as its window.
bool IsOpen(const Diary* diary) { return DynamicCast<TWindowFader>(diary->GetParent()) != nullptr; }

// The flight of the letter to the book, or null.
CEntityMoverExt* LetterFlight(CQuest* quest) {
    for (const auto& effect : quest->GetEffects())
        if (auto* mover = DynamicCast<CEntityMoverExt>(effect.get())) return mover;
    return nullptr;
}

// The centre of the pixels of a colour inside a box of the frame, and how many there are.
struct SBlob {
    int count = 0;
    double x = 0, y = 0;
};

SBlob FindColour(const std::vector<std::uint32_t>& frame, std::uint32_t colour, int left, int top, int right,
                 int bottom, int tolerance) {
    SBlob blob;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (IsClose(frame[static_cast<std::size_t>(y) * 1280 + x], colour, tolerance)) {
                ++blob.count;
                blob.x += x;
                blob.y += y;
            }
    if (blob.count > 0) {
        blob.x /= blob.count;
        blob.y /= blob.count;
    }
    return blob;
}

double DistanceToBook(const SBlob& blob) { return std::hypot(blob.x - kBookX, blob.y - kBookY); }

}  // namespace

TEST_F(DemoGameTest, TheLetterOnTheDeskFliesToTheBookAndItsPageIsReadInTheDiary) {
    const std::string before = ReadLog();
    EnterTheGameAs("Dora");
    CQuest* quest = CQuest::GetCurrent();
    ASSERT_NE(quest, nullptr);
    CQuestHud* hud = quest->GetHud();
    ASSERT_NE(hud, nullptr);
    Diary* diary = hud->GetDiary();
    ASSERT_NE(diary, nullptr);
    ASSERT_TRUE(ClickUntil(kHallDoorX, kHallDoorY, [] { return ActiveViewName() == "study"; }));
    game_.RunFrames(40);

    // The letter lies on the desk; the HUD shows no book yet, and the book opens nothing.
    EXPECT_TRUE(IsClose(game_.PixelAt(395, 432), kLetterColour)) << std::hex << game_.PixelAt(395, 432);
    EXPECT_FALSE(IsClose(game_.PixelAt(50, 700), kBookColour, 12)) << std::hex << game_.PixelAt(50, 700);
    EXPECT_FALSE(diary->IsAcquired());
    game_.Click(kBookX, kBookY);
    game_.RunFrames(10);
    EXPECT_FALSE(IsOpen(diary));

    // A click sends the letter on its flight: it leaves the desk and, frame by frame, comes
    // nearer to the book.
    game_.MoveMouse(kLetterX, kLetterY);
    ASSERT_TRUE(ClickUntil(kLetterX, kLetterY, [quest] { return LetterFlight(quest) != nullptr; }));
    EXPECT_EQ(ActiveView()->FindEntity("letter"), nullptr);
    std::vector<SBlob> seen;
    for (int i = 0; i < 3; ++i) {
        game_.RunFrames(3);
        seen.push_back(FindColour(game_.ReadFrame(), kLetterColour, 0, 0, 1280, 768, 6));
    }
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_GT(seen[i].count, 500) << "frame " << i;
    EXPECT_LT(DistanceToBook(seen[1]), DistanceToBook(seen[0]) - 20);
    EXPECT_LT(DistanceToBook(seen[2]), DistanceToBook(seen[1]) - 20);
    EXPECT_LT(seen[2].x, seen[0].x);
    EXPECT_GT(seen[2].y, seen[0].y);

    // On arrival the diary is acquired with the letter's page, and the book shows on the HUD.
    ASSERT_TRUE(game_.RunUntil([diary] { return diary->IsAcquired(); }));
    ASSERT_EQ(diary->GetSheets().size(), 1u);
    EXPECT_EQ(diary->GetSheets()[0]->GetPageName(), "letter");
    game_.RunFrames(10);
    EXPECT_EQ(LetterFlight(quest), nullptr);
    EXPECT_EQ(FindColour(game_.ReadFrame(), kLetterColour, 0, 0, 1280, 768, 6).count, 0);
    EXPECT_TRUE(IsClose(game_.PixelAt(50, 700), kBookColour, 12)) << std::hex << game_.PixelAt(50, 700);

    // The book opens the diary on the page: its paper and the lines of its text in the diary's ink.
    ASSERT_TRUE(ClickUntil(kBookX, kBookY, [diary] { return IsOpen(diary); }));
    game_.RunFrames(30);
    EXPECT_EQ(diary->GetCurrentSheet(), diary->GetSheets()[0].get());
    {
        const std::vector<std::uint32_t> frame = game_.ReadFrame();
        EXPECT_TRUE(IsClose(frame[static_cast<std::size_t>(540) * 1280 + 290], 0xFFF6EED8u)) << "the page's paper";
        const SBlob ink = FindColour(frame, kInkColour, 290, 150, 610, 520, 40);
        EXPECT_GT(ink.count, 400) << "the page's text";
        // The text fills lines from the top of its box, inside the left page.
        EXPECT_LT(ink.y, 330);
        EXPECT_EQ(FindColour(frame, kInkColour, 660, 100, 1060, 600, 40).count, 0) << "nothing on the right page";
    }

    // The close button shuts the diary; the scene takes clicks again.
    ASSERT_TRUE(ClickUntil(kDiaryCloseX, kDiaryCloseY, [diary] { return !IsOpen(diary); }));
    game_.RunFrames(20);
    EXPECT_FALSE(IsOpen(diary));
    EXPECT_EQ(ActiveViewName(), "study");
    EXPECT_TRUE(diary->IsAcquired());

    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}
