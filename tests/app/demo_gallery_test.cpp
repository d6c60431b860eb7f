// The demo's gallery, played through the platform's input path: in through the hall's arch, the
// clock wound by a click swings its pendulum, the plaque's text changes on a click, the wall
// lamp glows under the pointer, the music box's bird flies up on a click; back to the hall, and
// into the gallery again, which the game read back from its saved form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/app/demo_fixture.h"

using namespace demo_testing;

namespace {

// Screen points of the gallery's layout.
constexpr int kArchX = 570, kArchY = 350;            // the hall's arch
constexpr int kArchBackX = 120, kArchBackY = 350;    // the way back
constexpr int kClockX = 380, kClockY = 330;          // the pendulum's window
constexpr int kLeftBobX = 352, kLeftBobY = 453;      // the bob at the left end of the swing
constexpr int kRightBobX = 408, kRightBobY = 453;
constexpr int kPlaqueX = 670, kPlaqueY = 235;
constexpr int kLampX = 950, kLampY = 305;            // the lamp's glass
constexpr int kBesideLampX = 870, kBesideLampY = 305;
constexpr int kMusicBoxX = 1130, kMusicBoxY = 500;
constexpr int kBirdStartX = 1144, kBirdStartY = 416;  // the bird's breast, on the lid
constexpr int kBirdEndX = 1144, kBirdEndY = 260;      // perched at the clip's end

constexpr std::uint32_t kGold = 0xFFD8B050u;
constexpr std::uint32_t kBird = 0xFF40C0E0u;

int Red(std::uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFF); }
int Brightness(std::uint32_t argb) {
    return static_cast<int>((argb >> 16) & 0xFF) + static_cast<int>((argb >> 8) & 0xFF) + static_cast<int>(argb & 0xFF);
}

// The pixels of the plaque's text box that are near white (the text's colour).
std::vector<std::size_t> TextPixels(const std::vector<std::uint32_t>& frame) {
    std::vector<std::size_t> found;
    for (int y = 194; y < 276; ++y)
        for (int x = 554; x < 786; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * 1280 + x;
            if (IsClose(frame[at], 0xFFFFFFFFu, 60)) found.push_back(at);
        }
    return found;
}

}  // namespace

TEST_F(DemoGameTest, TheGalleryClockSwingsThePlaqueChangesTheLampGlowsAndTheBirdFliesUpAndAllOfItLastsARevisit) {
    const std::string before = ReadLog();
    EnterTheGameAs("Gil");
    ASSERT_EQ(ActiveViewName(), "hall");
    CQuest* quest = CQuest::GetCurrent();
    // The arch stands in the hall, and leads into the gallery.
    EXPECT_TRUE(IsClose(game_.PixelAt(506, 300), 0xFF6A6070u)) << std::hex << game_.PixelAt(506, 300);
    ASSERT_TRUE(ClickUntil(kArchX, kArchY, [] { return ActiveViewName() == "gallery"; }));
    game_.RunFrames(40);
    IView* gallery = ActiveView();
    ASSERT_NE(gallery, nullptr);
    CBaseEntity* clock = gallery->FindEntity("clock");
    CBaseEntity* plaque = gallery->FindEntity("plaque_text");
    CBaseEntity* bird = gallery->FindEntity("bird");
    ASSERT_NE(clock, nullptr);
    ASSERT_NE(plaque, nullptr);
    ASSERT_NE(bird, nullptr);

    // The clock stands still, its pendulum at the left, until a click winds it; then the
    // pendulum swings from one end to the other and back, again and again.
    // Hovering it runs its script only as a dry run, to choose the cursor: that winds nothing.
    game_.MoveMouse(kClockX, kClockY);
    game_.RunFrames(10);
    EXPECT_EQ(clock->GetValue("wound"), "");
    game_.MoveMouse(640, 100);
    game_.RunFrames(10);
    EXPECT_TRUE(IsClose(game_.PixelAt(kLeftBobX, kLeftBobY), kGold, 12)) << std::hex << game_.PixelAt(kLeftBobX, kLeftBobY);
    EXPECT_LT(Red(game_.PixelAt(kRightBobX, kRightBobY)), 0x40);
    EXPECT_NE(clock->GetValue("finished"), "true");
    game_.Click(kClockX, kClockY);
    game_.RunFrames(1);
    EXPECT_EQ(clock->GetValue("wound"), "true");
    std::set<std::string> states;
    int leftHigh = 0, leftLow = 255, rightHigh = 0;
    for (int frame = 0; frame < 60; ++frame) {
        game_.RunFrames(1);
        const int left = Red(game_.PixelAt(kLeftBobX, kLeftBobY));
        leftHigh = std::max(leftHigh, left);
        leftLow = std::min(leftLow, left);
        rightHigh = std::max(rightHigh, Red(game_.PixelAt(kRightBobX, kRightBobY)));
        states.insert(clock->GetValue("animation"));
    }
    EXPECT_EQ(states, (std::set<std::string>{"swing_right", "swing_left"}));
    EXPECT_GT(leftHigh, 0xC0) << "the bob came back to the left";
    EXPECT_LT(leftLow, 0x40) << "the bob left the left end";
    EXPECT_GT(rightHigh, 0xC0) << "the bob reached the right end";

    // The plaque shows its text from the string table; a click writes another one there.
    const std::vector<std::size_t> first = TextPixels(game_.ReadFrame());
    EXPECT_GT(first.size(), 100u) << "the plaque's first text is drawn";
    game_.Click(kPlaqueX, kPlaqueY);
    game_.RunFrames(5);
    EXPECT_EQ(plaque->GetValue("text"), "Wound in the year of the comet");
    const std::vector<std::size_t> second = TextPixels(game_.ReadFrame());
    EXPECT_GT(second.size(), 100u) << "the plaque's new text is drawn";
    std::vector<std::size_t> changed;
    std::set_symmetric_difference(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(changed));
    EXPECT_GT(changed.size(), first.size() / 2) << "the text on the plaque changed";

    // The lamp glows while the pointer is over it, brighter than it was and than the wall
    // beside it, and goes dark again when the pointer leaves.
    const std::uint32_t unlit = game_.PixelAt(kLampX, kLampY);
    game_.MoveMouse(kLampX, kLampY);
    game_.RunFrames(30);
    const std::uint32_t lit = game_.PixelAt(kLampX, kLampY);
    EXPECT_GT(Brightness(lit), Brightness(unlit) + 90) << std::hex << unlit << " " << lit;
    EXPECT_GT(Brightness(lit), Brightness(game_.PixelAt(kBesideLampX, kBesideLampY)) + 200);
    game_.MoveMouse(640, 100);
    game_.RunFrames(40);
    EXPECT_TRUE(IsClose(game_.PixelAt(kLampX, kLampY), unlit)) << std::hex << game_.PixelAt(kLampX, kLampY);

    // The bird sits on the music box until a click plays its clip: it flies up and perches
    // there, the clip ended on its last frame.
    EXPECT_TRUE(IsClose(game_.PixelAt(kBirdStartX, kBirdStartY), kBird, 12)) << std::hex << game_.PixelAt(kBirdStartX, kBirdStartY);
    EXPECT_FALSE(IsClose(game_.PixelAt(kBirdEndX, kBirdEndY), kBird, 40));
    game_.Click(kMusicBoxX, kMusicBoxY);
    game_.RunFrames(3);
    EXPECT_NE(bird->GetValue("finished"), "true");
    EXPECT_EQ(bird->GetValue("oncomplete_done"), "false");
    ASSERT_TRUE(game_.RunUntil([bird] { return bird->GetValue("finished") == "true"; }, 5000));
    EXPECT_EQ(bird->GetValue("oncomplete_done"), "true");
    game_.RunFrames(20);
    EXPECT_TRUE(IsClose(game_.PixelAt(kBirdEndX, kBirdEndY), kBird, 12)) << std::hex << game_.PixelAt(kBirdEndX, kBirdEndY);
    EXPECT_FALSE(IsClose(game_.PixelAt(kBirdStartX, kBirdStartY), kBird, 40));

    // Back into the hall through the other arch.
    ASSERT_TRUE(ClickUntil(kArchBackX, kArchBackY, [] { return ActiveViewName() == "hall"; }));
    game_.RunFrames(20);
    EXPECT_EQ(quest->FindView("gallery"), nullptr) << "the gallery was put away";

    // Back in the gallery, read again from its saved form: the plaque keeps its new text, the
    // bird stays perched, the wound clock swings on and the lamp still glows.
    ASSERT_TRUE(ClickUntil(kArchX, kArchY, [] { return ActiveViewName() == "gallery"; }));
    game_.MoveMouse(640, 100);
    game_.RunFrames(40);
    clock = ActiveView()->FindEntity("clock");
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(TextPixels(game_.ReadFrame()), second);
    EXPECT_TRUE(IsClose(game_.PixelAt(kBirdEndX, kBirdEndY), kBird, 12)) << std::hex << game_.PixelAt(kBirdEndX, kBirdEndY);
    EXPECT_FALSE(IsClose(game_.PixelAt(kBirdStartX, kBirdStartY), kBird, 40));
    states.clear();
    for (int frame = 0; frame < 30; ++frame) {
        game_.RunFrames(1);
        states.insert(clock->GetValue("animation"));
    }
    EXPECT_EQ(states, (std::set<std::string>{"swing_right", "swing_left"}));
    game_.MoveMouse(kLampX, kLampY);
    game_.RunFrames(30);
    EXPECT_TRUE(IsClose(game_.PixelAt(kLampX, kLampY), lit)) << std::hex << game_.PixelAt(kLampX, kLampY);
    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}
