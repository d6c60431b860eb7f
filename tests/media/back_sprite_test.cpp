// Background sprites (two quads across the screen, from atlas items or without) and the hidden
// object's split sprite (the fading band that wipes the picture away), on the real device.
#include "media/back_sprite.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/media/sprite_fixture.h"

namespace {

// x extent and y extent of the strip-ordered quad from `first`.
struct Extent {
    float left, right, top, bottom;
};
Extent QuadExtent(const TVertex* v, int first) {
    return {v[first + 1].x, v[first + 3].x, v[first + 1].y, v[first].y};
}
void ExpectExtent(const TVertex* v, int first, Extent e) {
    const Extent got = QuadExtent(v, first);
    EXPECT_FLOAT_EQ(got.left, e.left);
    EXPECT_FLOAT_EQ(got.right, e.right);
    EXPECT_FLOAT_EQ(got.top, e.top);
    EXPECT_FLOAT_EQ(got.bottom, e.bottom);
}

}  // namespace

TEST_F(SpriteTest, ABackSpriteFromItemsPutsTheTurnedBackPictureRightOfTheFront) {
    auto atlas = Solid(1024, 1024, kWhite);
    TAtlasItem front{atlas.get(), TRect(0, 0, 1024, 768), "f", "front"};
    // A 256 x 768 strip stored turned, as a 768 x 256 region.
    TAtlasItem back{atlas.get(), TRect(0, 768, 768, 1024), "b", "back"};
    TBackSprite sprite(&front, &back);
    EXPECT_EQ(sprite.GetTexture().Get(), atlas.get());
    EXPECT_EQ(sprite.GetBackTexture().Get(), atlas.get());
    sprite.UpdateVertices();
    const TVertex* v = Screen(sprite);
    // At the origin: front -640..384, back 384..640, both 768 tall.
    ExpectExtent(v, 0, {-640, 384, -384, 384});
    ExpectExtent(v, 4, {384, 640, -384, 384});
    // The front samples its region; the back's atlas top edge runs up its left side.
    EXPECT_FLOAT_EQ(v[3].u, 1.0f);
    EXPECT_FLOAT_EQ(v[0].v, 0.75f);
    const float back_uv[4][2] = {{0, 0.75f}, {0.75f, 0.75f}, {0, 1}, {0.75f, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[4 + i].u, back_uv[i][0]) << i;
        EXPECT_FLOAT_EQ(v[4 + i].v, back_uv[i][1]) << i;
    }
    // The item rectangles are read again by every update for the offsets: a 128-high region
    // moves the back quad (still 256 wide) 64 pixels right.
    back.rect = TRect(0, 768, 768, 896);
    sprite.UpdateVertices();
    EXPECT_FLOAT_EQ(QuadExtent(Screen(sprite), 4).right, 640 + 64);
}

TEST_F(SpriteTest, AnItemlessBackSpriteCoversTheScreenAndTurnsAndScalesItsOffsets) {
    TBackSprite sprite;
    EXPECT_FALSE(sprite.GetTexture().IsValid());
    sprite.SetPosition(640, 384);
    sprite.UpdateVertices();
    ExpectExtent(Screen(sprite), 0, {0, 1024, 0, 768});
    ExpectExtent(Screen(sprite), 4, {256, 1280, 0, 768});

    // Inside exactly one quad is a hit; the overlap is not.
    struct Case {
        int x;
        bool hit;
    } cases[] = {{100, true}, {600, false}, {1200, true}, {1300, false}, {-5, false}};
    for (const Case& c : cases) EXPECT_EQ(sprite.HitTest(TPoint(c.x, 300), true), c.hit) << c.x;

    // Half size: the offsets shrink with the quads (front centre 640 - 64).
    sprite.SetScale(0.5f, 0.5f);
    sprite.UpdateVertices();
    ExpectExtent(Screen(sprite), 0, {320, 832, 192, 576});
    ExpectExtent(Screen(sprite), 4, {448, 960, 192, 576});

    // Size, centre and source rectangle do not move the vertices.
    sprite.SetSourceRect(0, 0, 10, 10);
    sprite.SetCenter(3, 3);
    sprite.RebuildQuad();
    ExpectExtent(Screen(sprite), 0, {320, 832, 192, 576});
}

TEST_F(SpriteTest, BackSpriteAlphaWrapsInsteadOfClampingAndTheRightEdgeCanBeInset) {
    TBackSprite sprite;
    sprite.SetAlpha(1.5f);
    EXPECT_EQ(sprite.GetAlpha(), 1.5f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Screen(sprite)[i].color.GetArgb(), 0x7EFFFFFFu) << i;  // 382 mod 256

    sprite.InsetRightTexels();
    EXPECT_FLOAT_EQ(Screen(sprite)[2].u, 1.0f - 0.00048828125f);
    EXPECT_FLOAT_EQ(Screen(sprite)[3].u, 1.0f - 0.00048828125f);
    EXPECT_FLOAT_EQ(Screen(sprite)[6].u, 1.0f);
    sprite.UpdateVertices();  // texture coordinates are not rewritten
    EXPECT_FLOAT_EQ(Screen(sprite)[2].u, 1.0f - 0.00048828125f);
}

TEST_F(SpriteTest, ABackSpriteDrawsTheBackThenTheFrontAlwaysAlphaBlended) {
    auto front = Solid(4, 4, kRed);
    auto back = Solid(4, 4, kGreen);
    TBackSprite sprite;
    sprite.SetPosition(640, 384);
    sprite.UpdateVertices();
    DrawnPixels([&] { return sprite.Draw(); }, false);  // no front texture

    sprite.SetTextures(front.get(), back.get());
    sprite.SetBlendMode(1);
    const std::vector<DWORD> drawn = DrawnPixels([&] { return sprite.Draw(); });
    EXPECT_EQ(renderer_->GetCurrentState().blend, 0);
    ExpectRect(drawn, kWidth, 0, 0, 1024, 768, kRed);
    ExpectRect(drawn, kWidth, 1024, 0, 1280, 768, kGreen);

    // Without a back texture only the front is drawn.
    sprite.SetTextures(front.get(), TSafePointer<TTexture*>());
    const std::vector<DWORD> frontOnly = DrawnPixels([&] { return sprite.Draw(); });
    ExpectRect(frontOnly, kWidth, 0, 0, 1024, 768, kRed);
    EXPECT_EQ(Pixel(frontOnly, 1100, 300), kBlack);
}

TEST_F(SpriteTest, ATranslucentItemlessBackSpriteIsEvenAcrossTheScreenWhereItsQuadsOverlap) {
    // The two halves of a capture hold the same picture where they overlap (x 256..1024): half
    // transparent, every column must come out equally bright, also zoomed and moved.
    auto front = Solid(8, 8, kWhite);
    auto back = Solid(8, 8, kWhite);
    TBackSprite sprite;
    sprite.SetTextures(front.get(), back.get());
    sprite.SetAlpha(0.5f);
    struct Case {
        float scale, x, y;
    } cases[] = {{1.0f, 640, 384}, {1.3f, 832, 499}};
    for (const Case& c : cases) {
        sprite.SetScale(c.scale, c.scale);
        sprite.SetPosition(c.x, c.y);
        sprite.UpdateVertices();
        const std::vector<DWORD> drawn = DrawnPixels([&] { return sprite.Draw(); });
        const DWORD reference = Pixel(drawn, 100, 300);
        EXPECT_NEAR(static_cast<int>(reference & 0xFF), 128, 2) << c.scale;
        for (int x : {10, 255, 257, 640, 1023, 1025, 1200, 1270})
            EXPECT_EQ(Pixel(drawn, x, 300), reference) << "x " << x << ", scale " << c.scale;
    }
    // The draw leaves the quads where they were.
    ExpectExtent(Screen(sprite), 4, {832 - 640 * 1.3f + 256 * 1.3f, 832 + 640 * 1.3f, 499 - 384 * 1.3f, 499 + 384 * 1.3f});
}

namespace {

// A 100 x 80 hog sprite at (200, 200): the quad covers x 150..250 and y 160..240.
class HogSpriteTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (HasFatalFailure()) return;
        texture_ = Solid(100, 80, kWhite);
        hog_ = std::make_unique<THogSprite>();
        hog_->SetTexture(texture_.get());
        hog_->SetPosition(200, 200);
        hog_->UpdateVertices();
    }
    // The sprite and its texture go before the device.
    void TearDown() override {
        hog_.reset();
        texture_.reset();
        SpriteTest::TearDown();
    }
    void Split() {
        hog_->SetMode(THogSprite::kSplitMode);
        hog_->BuildSplitMesh();
    }
    const TVertex* S() const { return Screen(*hog_); }

    std::unique_ptr<TTexture> texture_;
    std::unique_ptr<THogSprite> hog_;
};

}  // namespace

TEST_F(HogSpriteTest, TheSplitStripFadesItsTopQuarterAndMovesTheAnchor) {
    EXPECT_EQ(hog_->GetAnchorPoint().x, 150.0f);
    EXPECT_EQ(hog_->GetAnchorPoint().y, 160.0f);
    Split();
    ASSERT_EQ(hog_->GetVertexBuffer()->GetCount(), 6);
    // Bottom-right, bottom-left, band line right and left, top-right, top-left.
    const float expected[6][3] = {{250, 240, 1}, {150, 240, 1}, {250, 180, 0.25f},
                                  {150, 180, 0.25f}, {250, 160, 0}, {150, 160, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(S()[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(S()[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(S()[i].v, expected[i][2]) << i;
        EXPECT_EQ(S()[i].color.a, i < 4 ? 255 : 0) << i;
    }
    EXPECT_EQ(hog_->GetAnchorPoint().x, 200.0f);
    EXPECT_EQ(hog_->GetAnchorPoint().y, 240.0f);

    // Drawn at progress 0: the top quarter fades in from nothing, the rest is the picture.
    const std::vector<DWORD> drawn = DrawnPixels([&] { return hog_->Draw(); });
    ExpectRect(drawn, kWidth, 150, 180, 250, 240, kWhite);
    int previous = -1;
    for (int y = 160; y < 180; ++y) {
        const int level = static_cast<int>(Pixel(drawn, 200, y) & 0xFF);
        EXPECT_GT(level, previous) << y;
        previous = level;
    }
    EXPECT_LT(static_cast<int>(Pixel(drawn, 200, 160) & 0xFF), 16);
    EXPECT_EQ(Pixel(drawn, 200, 159), kBlack);
}

TEST_F(HogSpriteTest, ProgressSlidesTheBandDownAndClampsItAtTheBottom) {
    Split();
    hog_->SetProgress(0.5f);
    EXPECT_FLOAT_EQ(S()[4].y, 200);
    EXPECT_FLOAT_EQ(S()[5].y, 200);
    EXPECT_FLOAT_EQ(S()[4].v, 0.5f);
    EXPECT_FLOAT_EQ(S()[2].y, 220);
    EXPECT_FLOAT_EQ(S()[3].v, 0.75f);
    // The picture above the top edge is gone, the band fades, the rest is whole.
    const std::vector<DWORD> half = DrawnPixels([&] { return hog_->Draw(); });
    EXPECT_EQ(CountInsideOutside(half, kWidth, 150, 160, 250, 200, kBlack).first, 100 * 40);
    ExpectRect(half, kWidth, 150, 220, 250, 240, kWhite);

    // At 0.9 the band line would pass the bottom edge: it stays on it.
    hog_->SetProgress(0.9f);
    EXPECT_FLOAT_EQ(S()[4].y, 232);
    EXPECT_FLOAT_EQ(S()[2].y, 240);
    EXPECT_FLOAT_EQ(S()[2].v, 1.0f);
    EXPECT_FLOAT_EQ(S()[3].y, 240);

    // Above 1 nothing moves; the update clamps the owner's value to 1 first.
    hog_->SetProgress(1.2f);
    EXPECT_FLOAT_EQ(S()[4].y, 232);
    hog_->SetProgressValue(1.2f);
    hog_->Update(0.016f);
    EXPECT_EQ(hog_->GetProgressValue(), 1.0f);
    EXPECT_FLOAT_EQ(S()[4].y, 240);
    EXPECT_FLOAT_EQ(S()[5].y, 240);
    const std::vector<DWORD> gone = DrawnPixels([&] { return hog_->Draw(); });
    EXPECT_EQ(CountInsideOutside(gone, kWidth, 0, 0, 0, 0, kBlack).second, kWidth * kHeight);
}

TEST_F(HogSpriteTest, TheUpdateMovesNothingOutsideSplitModeAndModeZeroDrawsTheQuad) {
    hog_->SetProgressValue(0.5f);
    hog_->Update(0.016f);
    EXPECT_EQ(hog_->GetVertexBuffer()->GetCount(), 4);
    EXPECT_FLOAT_EQ(S()[1].y, 160);
    ExpectRect(DrawnPixels([&] { return hog_->Draw(); }), kWidth, 150, 160, 250, 240, kWhite);
}

TEST_F(HogSpriteTest, RandomPointsLieOnOpaqueTexelsOfTheBandOrFallBackAfterFiftyTries) {
    // Left half opaque, right half transparent.
    auto halves = MakeTexture(100, 80, TTexture::kDynamic, [](int x, int) { return x < 50 ? kWhite : 0u; });
    hog_->SetTexture(halves.get());
    Split();
    hog_->SetProgress(0.25f);  // band from y 180 to 200
    std::srand(7);
    for (int i = 0; i < 100; ++i) {
        const TVec2 p = hog_->GetRandomPoint();
        ASSERT_GE(p.x, 150.0f);
        ASSERT_LE(p.x, 200.5f);
        ASSERT_GE(p.y, 180.0f);
        ASSERT_LE(p.y, 200.0f);
    }

    // A fully transparent picture: the fallback beside the band's top-left corner, after
    // exactly 50 tries of two draws each.
    auto clear = Solid(100, 80, 0u);
    hog_->SetTexture(clear.get());
    std::srand(11);
    const TVec2 fallback = hog_->GetRandomPoint();
    EXPECT_EQ(fallback.x, 149.0f);
    EXPECT_EQ(fallback.y, 179.0f);
    const int next = std::rand();
    std::srand(11);
    for (int i = 0; i < 100; ++i) std::rand();
    EXPECT_EQ(next, std::rand());
}
