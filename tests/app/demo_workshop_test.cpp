// The demo's workshop, played through the platform's input path: the door in the hall's left
// wall, the tinker (a mesh character made by mesh_maker) idling, waving and speaking his line in
// a speech bubble at a click on him, the bubble going after its time or at a click on it, and
// the way back to the hall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/anim_entity.h"
#include "scene/max_visual.h"
#include "screens/quest_hud.h"
#include "tests/app/demo_fixture.h"

using namespace demo_testing;

namespace {

constexpr int kWorkshopDoorX = 80, kWorkshopDoorY = 350;  // in the hall
constexpr int kBackDoorX = 1190, kBackDoorY = 350;        // in the workshop
constexpr int kBodyX = 560, kBodyY = 480;                 // the tinker's shirt
constexpr int kHeadCornerX = 532, kHeadCornerY = 346;     // inside the head's square, off its face
constexpr int kBesideX = 720, kBesideY = 480;
constexpr int kRaisedArmX = 627, kRaisedArmY = 373;      // where the waving arm passes
constexpr int kBubbleX = 930, kBubbleY = 300;             // the bubble's centre
constexpr int kBubbleFillX = 780, kBubbleFillY = 280;     // inside its box, clear of the text

constexpr std::uint32_t kShirt = 0xFF3868A8u;
constexpr std::uint32_t kSkin = 0xFFF0C8A0u;
constexpr std::uint32_t kBubbleFill = 0xFFFFF4D8u;
constexpr std::uint32_t kBubbleBorder = 0xFF5A3A20u;

class DemoWorkshopTest : public DemoGameTest {
protected:
    CComplexAnimEntity* Tinker() const {
        CQuest* quest = CQuest::GetCurrent();
        return quest != nullptr ? DynamicCast<CComplexAnimEntity>(quest->FindEntity("tinker")) : nullptr;
    }
    std::string MeshAnimation() const {
        CComplexAnimEntity* tinker = Tinker();
        auto* visual = tinker != nullptr ? DynamicCast<CMaxVisual>(tinker->GetVisual()) : nullptr;
        return visual != nullptr ? visual->GetAnimationName() : std::string();
    }
    // The first row of the head's skin from the top, down the head's middle column.
    int HeadTop() {
        const std::vector<std::uint32_t> frame = game_.ReadFrame();
        for (int y = 300; y < 420; ++y)
            if (IsClose(frame[static_cast<std::size_t>(y) * 1280 + kBodyX], kSkin, 12)) return y;
        return -1;
    }
    bool BubbleShown() { return IsClose(game_.PixelAt(kBubbleFillX, kBubbleFillY), kBubbleFill); }
    // Pixels of the text's ink blue inside the bubble's box (neither the cream, the border nor
    // the workshop's wall behind is blue).
    int TextPixels() {
        const std::vector<std::uint32_t> frame = game_.ReadFrame();
        int count = 0;
        for (int y = 276; y < 326; ++y)
            for (int x = 776; x < 1084; ++x) {
                const std::uint32_t p = frame[static_cast<std::size_t>(y) * 1280 + x];
                if (static_cast<int>(p & 0xFF) > static_cast<int>((p >> 16) & 0xFF) + 40) ++count;
            }
        return count;
    }
};

}  // namespace

TEST_F(DemoWorkshopTest, TheTinkerIdlesWavesAndSpeaksInABubbleThatGoesByItsTimeOrAClick) {
    const std::string before = ReadLog();
    EnterTheGameAs("Tess");
    ASSERT_TRUE(ClickUntil(kWorkshopDoorX, kWorkshopDoorY, [] { return ActiveViewName() == "workshop"; }));
    game_.RunFrames(30);
    CComplexAnimEntity* tinker = Tinker();
    ASSERT_NE(tinker, nullptr);
    EXPECT_EQ(tinker->GetValue("animation"), "idle");
    EXPECT_EQ(MeshAnimation(), "idle");

    // Drawn: his shirt, and his head rising and sinking as he idles.
    EXPECT_TRUE(IsClose(game_.PixelAt(kBodyX, kBodyY), kShirt)) << std::hex << game_.PixelAt(kBodyX, kBodyY);
    std::vector<int> tops;
    for (int i = 0; i < 30; ++i) {
        game_.RunFrames(1, 25);
        tops.push_back(HeadTop());
    }
    ASSERT_GT(*std::min_element(tops.begin(), tops.end()), 0);
    EXPECT_GE(*std::max_element(tops.begin(), tops.end()) - *std::min_element(tops.begin(), tops.end()), 4);
    EXPECT_FALSE(BubbleShown());
    EXPECT_FALSE(IsClose(game_.PixelAt(kRaisedArmX, kRaisedArmY), kShirt));

    // Off his face inside the head's square, and beside him, a click does nothing.
    for (const auto& [x, y] : {std::pair{kHeadCornerX, kHeadCornerY}, std::pair{kBesideX, kBesideY}}) {
        game_.Click(x, y);
        game_.RunFrames(10);
        EXPECT_EQ(MeshAnimation(), "idle") << x;
        EXPECT_FALSE(BubbleShown()) << x;
    }

    // On his shirt: he waves, his arm passing over his shoulder, and speaks in the bubble.
    const std::uint32_t spoken = game_.Now();
    ASSERT_TRUE(ClickUntil(kBodyX, kBodyY, [this] { return MeshAnimation() == "wave"; }, 1000));
    EXPECT_EQ(tinker->GetValue("animation"), "wave");
    bool armUp = false;
    for (int i = 0; i < 20 && !armUp; ++i) {
        game_.RunFrames(1, 25);
        armUp = IsClose(game_.PixelAt(kRaisedArmX, kRaisedArmY), kShirt, 16);
    }
    EXPECT_TRUE(armUp);
    game_.RunFrames(10);
    EXPECT_TRUE(BubbleShown()) << std::hex << game_.PixelAt(kBubbleFillX, kBubbleFillY);
    EXPECT_TRUE(IsClose(game_.PixelAt(kBubbleX, 258), kBubbleBorder, 24)) << std::hex << game_.PixelAt(kBubbleX, 258);
    EXPECT_GT(TextPixels(), 150);
    // The wave done, he idles again; the bubble goes when its time is up.
    ASSERT_TRUE(game_.RunUntil([this] { return MeshAnimation() == "idle"; }, 3000));
    EXPECT_TRUE(BubbleShown());
    // Gone with its text, the wall behind it seen again, a few seconds after it came.
    const std::uint32_t wall = game_.PixelAt(kBubbleFillX, kBubbleFillY - 30);
    ASSERT_TRUE(game_.RunUntil([&] { return IsClose(game_.PixelAt(kBubbleFillX, kBubbleFillY), wall, 12) && TextPixels() == 0; }, 6000));
    EXPECT_GT(game_.Now() - spoken, 3500u);
    EXPECT_LT(game_.Now() - spoken, 4500u);
    EXPECT_EQ(tinker->GetValue("animation"), "idle");

    // Again, and this time a click on the bubble sends it away at once.
    ASSERT_TRUE(ClickUntil(kBodyX, kBodyY, [this] { return BubbleShown(); }, 2000));
    game_.Click(kBubbleX, kBubbleY);
    game_.RunFrames(2);
    EXPECT_FALSE(BubbleShown());
    EXPECT_EQ(TextPixels(), 0);

    // The way back, once the talk dialog that his second wave started is clicked through.
    ASSERT_TRUE(game_.RunUntil([this] { return MeshAnimation() == "idle"; }, 3000));
    for (int i = 0; i < 5 && CQuest::GetCurrent()->GetHud()->IsTalkDialogRunning(); ++i) {
        game_.Click(kBesideX, kBesideY);
        game_.RunFrames(5);
    }
    ASSERT_TRUE(ClickUntil(kBackDoorX, kBackDoorY, [] { return ActiveViewName() == "hall"; }));
    game_.RunFrames(20);
    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}
