// Sprites on the real device: the local quad from size, centre and source rectangle, the screen
// vertices from scale, angle and position, flip, alpha and tint, drawing, hit tests, and the
// tiled sprite's repeat and scroll.
#include "media/sprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/media/sprite_fixture.h"
#include "tests/media/texture_fixture.h"

namespace {

struct Corners {
    float left, top, right, bottom;
};

// The screen vertices at position (0, 0), angle 0 and scale 1 are the local quad; checks its
// corners in the order bottom-left, top-left, bottom-right, top-right.
void ExpectQuad(const TVertex* v, Corners c) {
    EXPECT_FLOAT_EQ(v[0].x, c.left);
    EXPECT_FLOAT_EQ(v[0].y, c.bottom);
    EXPECT_FLOAT_EQ(v[1].x, c.left);
    EXPECT_FLOAT_EQ(v[1].y, c.top);
    EXPECT_FLOAT_EQ(v[2].x, c.right);
    EXPECT_FLOAT_EQ(v[2].y, c.bottom);
    EXPECT_FLOAT_EQ(v[3].x, c.right);
    EXPECT_FLOAT_EQ(v[3].y, c.top);
}

void ExpectUv(const TVertex* v, TRectF uv) {
    EXPECT_FLOAT_EQ(v[0].u, uv.left);
    EXPECT_FLOAT_EQ(v[0].v, uv.bottom);
    EXPECT_FLOAT_EQ(v[1].u, uv.left);
    EXPECT_FLOAT_EQ(v[1].v, uv.top);
    EXPECT_FLOAT_EQ(v[2].u, uv.right);
    EXPECT_FLOAT_EQ(v[2].v, uv.bottom);
    EXPECT_FLOAT_EQ(v[3].u, uv.right);
    EXPECT_FLOAT_EQ(v[3].v, uv.top);
}

}  // namespace

TEST_F(SpriteTest, TheQuadIsCentredOrPlacedByTheCentreWithWholePixelHalves) {
    struct Case {
        int width, height;
        bool centre;
        float cx, cy;
        Corners expected;
    } cases[] = {
        // Odd sides: both halves rounded down, a quad one pixel smaller than the picture.
        {101, 51, false, 0, 0, {-50, -25, 50, 25}},
        {100, 50, false, 0, 0, {-50, -25, 50, 25}},
        // Centre (0, 0): the picture's top-left corner lands on the position.
        {100, 50, true, 0, 0, {0, 0, 100, 50}},
        {100, 50, true, 25, 10, {-25, -10, 75, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " centre " << c.centre);
        auto texture = Solid(c.width, c.height, kWhite);
        TSprite sprite;
        if (c.centre) sprite.SetCenter(c.cx, c.cy);  // stored only: no texture yet
        sprite.SetTexture(texture.get());
        EXPECT_EQ(sprite.GetWidth(), c.width);
        EXPECT_EQ(sprite.HasFlags(TSprite::kCenterSet), c.centre);
        ExpectQuad(Screen(sprite), c.expected);
        // The texture coordinates still span the whole picture.
        ExpectUv(Screen(sprite), TRectF(0, 0, 1, 1));
    }
}

TEST_F(SpriteTest, TextureCoordinatesComeFromTheSourceRectangleOrTheUsage) {
    auto managed = Solid(256, 256, kWhite, TTexture::kManaged);
    TSprite sprite;
    sprite.SetTexture(managed.get());
    // A managed picture is sampled half a texel inside its edges.
    const float half = 0.5f / 256.0f;
    ExpectUv(Screen(sprite), TRectF(half, half, 1 - half, 1 - half));
    EXPECT_EQ(sprite.GetSourceRect().right, 256);

    // A source rectangle: texel edges exactly, and the quad of its size.
    sprite.SetSourceRect(10, 20, 74, 84);
    EXPECT_TRUE(sprite.HasFlags(TSprite::kSourceRectSet));
    EXPECT_EQ(sprite.GetWidth(), 64);
    EXPECT_EQ(sprite.GetHeight(), 64);
    ExpectUv(Screen(sprite), TRectF(10 / 256.0f, 20 / 256.0f, 74 / 256.0f, 84 / 256.0f));
    ExpectQuad(Screen(sprite), {-32, -32, 32, 32});

    // Drawn-into textures are sampled fully.
    for (int kind : {TTexture::kDynamic, TTexture::kRenderTarget}) {
        TTexture texture(64, 32, kind);
        TSprite other;
        other.SetTexture(&texture);
        ExpectUv(Screen(other), TRectF(0, 0, 1, 1));
    }

    // Without a texture there is no size and nothing to rebuild.
    TSprite empty;
    empty.SetSourceRect(0, 0, 10, 10);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetSourceRect().Width(), 0);
    EXPECT_FALSE(empty.Draw());
}

TEST_F(SpriteTest, FlipSwapsCoordinatesOnceAndARebuildShowsThePictureUnflipped) {
    auto first = Solid(64, 32, kWhite);
    auto sameSize = Solid(64, 32, kWhite);
    auto otherSize = Solid(32, 32, kWhite);
    TSprite sprite;
    sprite.SetTexture(first.get());

    sprite.SetFlip(true, false);
    sprite.SetFlip(true, false);  // already flipped: no second swap
    EXPECT_TRUE(sprite.HasFlags(TSprite::kFlipX));
    ExpectUv(Screen(sprite), TRectF(1, 0, 0, 1));
    sprite.SetFlip(true, true);
    ExpectUv(Screen(sprite), TRectF(1, 1, 0, 0));
    sprite.SetFlip(false, true);
    ExpectUv(Screen(sprite), TRectF(0, 1, 1, 0));
    sprite.SetFlip(true, false);

    // A texture of the same size keeps the quad as it is (still flipped) ...
    sprite.SetTexture(sameSize.get());
    ExpectUv(Screen(sprite), TRectF(1, 0, 0, 1));
    // ... one of another size rebuilds it unflipped, while the flag stays set.
    sprite.SetTexture(otherSize.get());
    ExpectUv(Screen(sprite), TRectF(0, 0, 1, 1));
    EXPECT_TRUE(sprite.HasFlags(TSprite::kFlipX));
    ExpectQuad(Screen(sprite), {-16, -16, 16, 16});
}

TEST_F(SpriteTest, ScreenVerticesFollowScaleAngleAndPositionAndSnapToWholePixels) {
    auto texture = Solid(40, 20, kWhite);
    TSprite sprite;
    sprite.SetTexture(texture.get());
    sprite.SetPosition(100, 50);
    sprite.SetScale(2, 3);
    sprite.SetAngle(std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(Screen(sprite)[1].x, -20);  // stored only until UpdateVertices
    sprite.UpdateVertices();
    // Scaled first, then turned a quarter clockwise on the screen, then moved: the top-left
    // corner (-20, -10) becomes (-40, -30), then (30, -40), then (130, 10).
    const TVertex* v = Screen(sprite);
    EXPECT_NEAR(v[1].x, 130, 1e-4);
    EXPECT_NEAR(v[1].y, 10, 1e-4);
    EXPECT_NEAR(v[2].x, 70, 1e-4);  // bottom-right (20, 10) -> (40, 30) -> (-30, 40)
    EXPECT_NEAR(v[2].y, 90, 1e-4);
    EXPECT_EQ(sprite.GetMatrix().Transform(TVec4(0, 0, 0, 1)).x, 100.0f);

    // Pixel snap truncates toward zero: 10.7 becomes 10 and -3.2 becomes -3.
    TSprite snapped;
    snapped.SetTexture(texture.get());
    snapped.SetCenter(0, 0);
    snapped.SetPosition(10.7f, -3.2f);
    snapped.UpdateVertices();
    EXPECT_FLOAT_EQ(Screen(snapped)[1].x, 10.7f);
    snapped.SetFlags(TSprite::kPixelSnap);
    snapped.UpdateVertices();
    EXPECT_EQ(Screen(snapped)[1].x, 10.0f);
    EXPECT_EQ(Screen(snapped)[1].y, -3.0f);
    EXPECT_EQ(Screen(snapped)[2].x, 50.0f);
    snapped.ClearFlags(TSprite::kPixelSnap);
    EXPECT_FALSE(snapped.HasFlags(TSprite::kPixelSnap | TSprite::kFlipY));
    EXPECT_TRUE(snapped.HasFlags(TSprite::kPixelSnap | TSprite::kCenterSet));
}

TEST_F(SpriteTest, AlphaClampsAndDropsTheTintUntilTheNextRebuild) {
    auto texture = Solid(8, 8, kWhite);
    TSprite sprite;
    sprite.SetTexture(texture.get());
    sprite.SetAlpha(1.5f);
    EXPECT_EQ(sprite.GetAlpha(), 1.0f);
    EXPECT_EQ(Screen(sprite)[0].color.GetArgb(), 0xFFFFFFFFu);

    sprite.SetColor(1.0f, 0.5f, 0.0f, 0.5f);
    EXPECT_EQ(sprite.GetAlpha(), 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Screen(sprite)[i].color.GetArgb(), 0x7FFF7F00u);

    sprite.SetAlpha(0.5f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Screen(sprite)[i].color.GetArgb(), 0x7FFFFFFFu);
    // The tint comes back with a rebuild, with the sprite's own alpha.
    sprite.RebuildQuad();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Screen(sprite)[i].color.GetArgb(), 0x7FFF7F00u);
}

TEST_F(SpriteTest, ADrawnSpriteLandsItsTexelsWhereItsVerticesSayTintedAndBlended) {
    auto texture = Quadrants(64, 32);
    TSprite sprite;
    sprite.SetTexture(texture.get());
    sprite.SetPosition(200, 100);
    sprite.UpdateVertices();
    const std::vector<DWORD> drawn = DrawnPixels([&] { return sprite.Draw(); });
    // The quad covers x 168..232 and y 84..116, one texel per pixel.
    ExpectRect(drawn, kWidth, 168, 84, 200, 100, kRed);
    ExpectRect(drawn, kWidth, 200, 84, 232, 100, kGreen);
    ExpectRect(drawn, kWidth, 168, 100, 200, 116, kBlue);
    ExpectRect(drawn, kWidth, 200, 100, 232, 116, kWhite);

    // A source rectangle shows only that part: the green quadrant, centred on the position.
    sprite.SetSourceRect(32, 0, 64, 16);
    ExpectRect(DrawnPixels([&] { return sprite.Draw(); }), kWidth, 184, 92, 216, 108, kGreen);

    // Tint and half alpha over black: the white quadrant turns half red.
    sprite.SetSourceRect(32, 16, 64, 32);
    sprite.SetColor(1, 0, 0, 1);
    sprite.SetAlpha(0.5f);
    sprite.RebuildQuad();  // local quad copied unmoved into the screen vertices
    EXPECT_FLOAT_EQ(Screen(sprite)[1].x, -16.0f);
    sprite.UpdateVertices();
    const DWORD half = Pixel(DrawnPixels([&] { return sprite.Draw(); }), 200, 100);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 127, 2);
    EXPECT_EQ(half & 0xFFFF, 0u);

    // Additive blending adds onto what is there.
    sprite.SetBlendMode(1);
    const DWORD added = Pixel(DrawnPixels([&] {
                                  DrawQuad(0, 0, kWidth, kHeight, 0xFF0000FFu);
                                  return sprite.Draw();
                              }),
                              200, 100);
    EXPECT_NEAR(static_cast<int>((added >> 16) & 0xFF), 127, 2);
    EXPECT_EQ(added & 0xFF, 0xFFu);
    EXPECT_EQ(renderer_->GetCurrentState().blend, 1);
}

TEST_F(SpriteTest, RotatedOrScaledSpritesDrawFilteredAndOthersWithTheirFilterFlag) {
    auto texture = Solid(8, 8, kWhite);
    TSprite sprite;
    sprite.SetTexture(texture.get());
    struct Case {
        float angle, sx, sy;
        int flag, expected;
    } cases[] = {{0, 1, 1, 0, 0}, {0, 1, 1, 1, 1}, {0.1f, 1, 1, 0, 1}, {0, 2, 1, 0, 1}, {0, 1, 0.5f, 0, 1}};
    for (const Case& c : cases) {
        sprite.SetAngle(c.angle);
        sprite.SetScale(c.sx, c.sy);
        sprite.SetLinearFilter(c.flag);
        sprite.UpdateVertices();
        EXPECT_TRUE(sprite.Draw());
        EXPECT_EQ(renderer_->GetCurrentState().filter, c.expected) << c.angle << " " << c.sx << " " << c.sy;
    }
}

TEST_F(SpriteTest, AnUnloadedOrVanishedTextureDrawsNothing) {
    TSprite sprite;
    {
        auto texture = Solid(8, 8, kWhite);
        sprite.SetTexture(texture.get());
        texture->ClearFlags(TTexture::kLoaded);
        EXPECT_FALSE(sprite.Draw());
        texture->SetFlags(TTexture::kLoaded);
        EXPECT_TRUE(sprite.Draw());
    }
    // The weak pointer was cleared with the texture.
    EXPECT_FALSE(sprite.GetTexture().IsValid());
    EXPECT_FALSE(sprite.Draw());
    EXPECT_EQ(sprite.GetWidth(), 0);
}

TEST_F(SpriteTest, HitTestsUseTheScreenQuadAndPreciseOnesAFullyOpaqueTexel) {
    // 20 x 20: alpha 255 except the right half of the top row band, alpha 254.
    auto texture = MakeTexture(20, 20, TTexture::kDynamic,
                               [](int x, int y) { return (x >= 10 && y < 10) ? 0xFEFFFFFFu : 0xFFFFFFFFu; });
    TSprite sprite;
    sprite.SetTexture(texture.get());
    sprite.SetPosition(100, 100);  // covers 90..110
    sprite.UpdateVertices();
    struct Case {
        int x, y;
        bool plain, precise;
    } cases[] = {
        {95, 95, true, true},    // texel (5, 5), opaque
        {105, 95, true, false},  // texel (15, 5), alpha 254
        {105, 105, true, true},  // texel (15, 15)
        {89, 100, false, false},
        {111, 100, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sprite.HitTest(TPoint(c.x, c.y), false), c.plain) << c.x << "," << c.y;
        EXPECT_EQ(sprite.HitTest(TPoint(c.x, c.y), true), c.precise) << c.x << "," << c.y;
    }
    EXPECT_TRUE(sprite.TestAlphaAt(TPoint(105, 95), 254));

    // The polygon turns with the sprite: a corner of the upright quad is outside the turned one.
    sprite.SetAngle(std::numbers::pi_v<float> / 4);
    sprite.UpdateVertices();
    EXPECT_FALSE(sprite.HitTest(TPoint(91, 91), false));
    EXPECT_TRUE(sprite.HitTest(TPoint(100, 87), false));
}

TEST_F(SpriteTest, ATiledSpriteSpansTheScreenAndScrollsItsTextureWrappingEveryFiveWidths) {
    auto wide = Solid(320, 16, kWhite);
    TTiledSprite tiled;
    tiled.SetTexture(wide.get());
    const TVertex* v = Screen(tiled);
    ExpectQuad(v, {-640, -8, 640, 8});
    EXPECT_FLOAT_EQ(v[2].u, 4.0f);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);

    tiled.SetScrollX(3300);  // 3300 - 1600 x 2 = 100
    EXPECT_FLOAT_EQ(v[0].u, 100.0f / 320.0f);
    EXPECT_FLOAT_EQ(v[2].u, 4.0f + 100.0f / 320.0f);
    tiled.SetScrollX(-3300);  // the wrap keeps the sign
    EXPECT_FLOAT_EQ(v[0].u, -100.0f / 320.0f);
    tiled.UpdateVertices();  // overwrites the scroll
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);

    // Drawn: a 32-pixel picture with its first 8 columns red repeats across the whole width,
    // and a scroll of 8 moves every stripe 8 pixels to the left.
    auto stripe = MakeTexture(32, 4, TTexture::kDynamic, [](int x, int) { return x < 8 ? kRed : kBlack; });
    TTiledSprite sky;
    sky.SetTexture(stripe.get());
    sky.SetPosition(640, 100);
    sky.UpdateVertices();
    const std::vector<DWORD> still = DrawnPixels([&] { return sky.Draw(); });
    sky.SetScrollX(8);
    const std::vector<DWORD> scrolled = DrawnPixels([&] { return sky.Draw(); });
    for (int x = 0; x < kWidth; ++x) {
        ASSERT_EQ(Pixel(still, x, 100), (x % 32 < 8) ? kRed : kBlack) << x;
        ASSERT_EQ(Pixel(scrolled, x, 100), ((x + 8) % 32 < 8) ? kRed : kBlack) << x;
    }
    EXPECT_EQ(Pixel(still, 0, 97), kBlack);  // 4 rows: 98..101
    EXPECT_EQ(Pixel(still, 0, 98), kRed);
}

namespace {

// Sprites that take their pictures by name from the main asset map.
class SpriteByNameTest : public TextureTest {
protected:
    static const TVertex* Screen(const TSprite& sprite) { return SpriteTest::Screen(sprite); }
};

}  // namespace

TEST_F(SpriteByNameTest, ANamedWidenedPictureGivesItsImageSizeAndDrawsItsOwnTexels) {
    WritePattern("assets/images/effects/pic.png", 600, 400);
    TSprite sprite;
    sprite.SetTexture(std::string("pic"));
    ASSERT_TRUE(sprite.GetTexture().IsValid());
    // The image size, not the 1024 x 512 of the widened texture.
    EXPECT_EQ(sprite.GetWidth(), 600);
    EXPECT_EQ(sprite.GetHeight(), 400);
    EXPECT_FLOAT_EQ(Screen(sprite)[1].x, -300.0f);
    EXPECT_FLOAT_EQ(Screen(sprite)[0].y, 200.0f);

    sprite.SetPosition(640, 384);
    sprite.UpdateVertices();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    SetPixelTransforms();
    ASSERT_TRUE(sprite.Draw());
    const std::vector<DWORD> drawn = TargetPixels();
    // The quad covers 340..940 x 184..584 and samples the used rectangle texel by texel.
    for (int x : {0, 10, 200, 290}) {
        for (int y : {0, 20, 150}) EXPECT_EQ(drawn[(184 + y) * kWidth + 340 + x], PatternTexel(x, y)) << x << "," << y;
    }
    EXPECT_EQ(drawn[183 * kWidth + 640], kBlack);
    EXPECT_EQ(drawn[384 * kWidth + 339], kBlack);

    // A name that yields nothing leaves the sprite without a texture.
    sprite.SetTexture(std::string("missing"));
    EXPECT_FALSE(sprite.GetTexture().IsValid());
    EXPECT_FALSE(sprite.Draw());
}
