// The speech bubble on the real device: its nine slices by pixels at two sizes (the corners and
// edges keep their pixel size), the collapsed bubble of size 0, a negative size written back as
// 0, no rebuild without a change, and a bubble at opacity 0.
#include "ambient/talk_bubble.h"

#include <gtest/gtest.h>

#include "tests/animation/sprite_model_fixture.h"

namespace {

// Tests call WriteBubble before LoadBubble, because the loaded element names the picture that
// WriteBubble creates.
class TalkBubbleTest : public SpriteModelTest {
protected:
    // A 30 x 30 picture in nine 10 x 10 slices: red corners, green edges, blue centre.
    void WriteBubble() {
        Pixels rgba;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x) {
                // Counts how many of the two coordinates lie in the middle third: 0 is a corner, 1
                // an edge, 2 the centre. For x = 15, y = 5 only x does, so the pixel is green.
                const int edges = (x / 10 == 1) + (y / 10 == 1);
                const DWORD argb = edges == 0 ? kRed : edges == 1 ? kGreen : kBlue;
                rgba.insert(rgba.end(), {static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                                         static_cast<unsigned char>(argb), 255});
            }
        Write("assets/images/effects/bubble.png", EncodePng(rgba, 30, 30));
    }
    CTalkBubble* LoadBubble(const char* trans = "1") {
        // The cuts at 0, 10, 20 and 30 are picture pixels and match the 10-pixel cells of
        // WriteBubble. If one side changes, the colours expected below no longer mark the slices.
        return Load<CTalkBubble>("talk_bubble", "bubble",
                                 {{"tex", "bubble.png"}, {"trans", trans}, {"left_out", "0"}, {"left_cent", "10"},
                                  {"right_cent", "20"}, {"right_out", "30"}, {"top_out", "0"}, {"top_cent", "10"},
                                  {"bottom_cent", "20"}, {"bottom_out", "30"}, {"angle_top", "20"},
                                  {"angle_bottom", "30"}, {"angle_left", "5"}});
    }
};

}  // namespace

TEST_F(TalkBubbleTest, NineSlicesKeepTheirBordersAtTwoSizes) {
    WriteBubble();
    CTalkBubble* bubble = LoadBubble();
    ASSERT_NE(bubble, nullptr);
    // Pieces are stored as fractions of the 30-pixel picture, so angle_left 5 becomes 5/30. The
    // mirrored pointer has a negative width, which reads its slice from right to left.
    EXPECT_FLOAT_EQ(bubble->GetPiece(CTalkBubble::kPointer).x, 5.0f / 30.0f);
    EXPECT_FLOAT_EQ(bubble->GetPiece(CTalkBubble::kMirroredPointer).width, -5.0f / 30.0f);

    struct Case {
        float w, h;
    } cases[] = {{40, 20}, {100, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        bubble->GetPos().SetValue(TVec2(200, 200));
        bubble->GetSize().SetValue(TVec2(c.w, c.h));
        animator_.Update(0.0f);
        // The position is the centre and the size is the inner box only. For 40 x 20 this gives l
        // = 180, r = 220, t = 190, b = 210, with the 10-pixel borders outside it.
        const int l = static_cast<int>(200 - c.w / 2), r = static_cast<int>(200 + c.w / 2);
        const int t = static_cast<int>(200 - c.h / 2), b = static_cast<int>(200 + c.h / 2);
        const auto pixels = Drawn([&] { animator_.Render(); });
        EXPECT_EQ(Pixel(pixels, l - 5, t - 5), kRed);    // top-left corner, 10 pixels outside
        EXPECT_EQ(Pixel(pixels, r + 5, b + 5), kRed);    // bottom-right corner
        EXPECT_EQ(Pixel(pixels, 200, t - 5), kGreen);    // top edge stretched across
        EXPECT_EQ(Pixel(pixels, l - 5, 200), kGreen);    // left edge stretched down
        EXPECT_EQ(Pixel(pixels, r + 5, 200), kGreen);
        EXPECT_EQ(Pixel(pixels, 200, b + 5), kGreen);
        EXPECT_EQ(Pixel(pixels, 200, 200), kBlue);       // centre
        EXPECT_EQ(Pixel(pixels, l + 2, t + 2), kBlue);
        EXPECT_EQ(Pixel(pixels, l - 12, 200), kBlack);   // outside the outer box
        EXPECT_EQ(Pixel(pixels, 200, b + 12), kBlack);
        // The screen rectangle includes the borders: 170, 180, 230, 220 for the first case.
        const TRect screen = bubble->GetScreenRect();
        EXPECT_EQ(screen.left, l - 10);
        EXPECT_EQ(screen.top, t - 10);
        EXPECT_EQ(screen.right, r + 10);
        EXPECT_EQ(screen.bottom, b + 10);
    }
}

TEST_F(TalkBubbleTest, SizeZeroShowsTheCornersAndANegativeSizeIsWrittenBackAsZero) {
    WriteBubble();
    CTalkBubble* bubble = LoadBubble();
    ASSERT_NE(bubble, nullptr);
    bubble->GetPos().SetValue(TVec2(300, 300));
    // Both sides end up at 0, so the inner box shrinks to the point (300, 300) and the four
    // corners meet there, covering 290 to 310. The samples at 289 and 311 lie just outside.
    bubble->GetSize().SetValue(TVec2(-30, 0));
    animator_.Update(0.0f);
    EXPECT_FLOAT_EQ(bubble->GetSize().GetValue().x, 0.0f);
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 295, 295), kRed);
    EXPECT_EQ(Pixel(pixels, 305, 295), kRed);
    EXPECT_EQ(Pixel(pixels, 295, 305), kRed);
    EXPECT_EQ(Pixel(pixels, 305, 305), kRed);
    EXPECT_EQ(Pixel(pixels, 289, 300), kBlack);
    EXPECT_EQ(Pixel(pixels, 311, 300), kBlack);
}

TEST_F(TalkBubbleTest, RebuildsOnlyOnAChangeAndDrawsNothingAtOpacityZero) {
    WriteBubble();
    CTalkBubble* bubble = LoadBubble("0");
    ASSERT_NE(bubble, nullptr);
    bubble->GetSize().SetValue(TVec2(40, 40));
    animator_.Update(0.0f);
    // The count is taken after the first Update, so the work caused by loading and resizing is not
    // part of the comparison.
    const int rebuilds = bubble->GetRebuildCount();
    animator_.Update(0.1f);
    animator_.Update(0.1f);
    EXPECT_EQ(bubble->GetRebuildCount(), rebuilds);
    auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 400, 300), kBlack);  // centred on the start position (400, 300)
    EXPECT_EQ(Pixel(pixels, 375, 275), kBlack);

    // Opacity counts as a change and costs one rebuild. The same two pixels turning blue and red
    // shows that they were black because of the opacity, not because the bubble stood elsewhere.
    bubble->GetTrans().Set(1.0f);
    animator_.Update(0.1f);
    EXPECT_EQ(bubble->GetRebuildCount(), rebuilds + 1);
    pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 400, 300), kBlue);
    EXPECT_EQ(Pixel(pixels, 375, 275), kRed);
}
