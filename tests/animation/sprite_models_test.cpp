// Sprite models on the real device: handles pushed into the sprite, the MODEL attributes and the
// binary record, atlas layers and the layer order, the line, aloner and background variants, and
// an animator file that moves and fades a sprite over time.
#include "animation/sprite_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/binary.h"
#include "media/atlas.h"
#include "media/back_sprite.h"
#include "tests/animation/anim_test_model.h"
#include "tests/animation/sprite_model_fixture.h"

namespace {

// Edges in screen pixels with y growing downwards, so left <= right and top <= bottom. It serves
// both as the measured box and as the expected one in the tables, where the four numbers stand in
// this order.
struct Bounds {
    float left, top, right, bottom;
};

// The bounding box of a sprite's four screen vertices.
Bounds ScreenBounds(const TSprite* sprite) {
    // Four vertices are read and no more, so the box fits plain sprites. A background model has
    // further vertices (its test reads v[6]) and would be measured only in part.
    const TVertex* v = sprite->GetVertexBuffer()->GetVertices();
    // The box starts as a point on vertex 0. Starting from zeros would pull left and top to 0 for
    // a picture that lies wholly right of and below the origin.
    Bounds b{v[0].x, v[0].y, v[0].x, v[0].y};
    for (int i = 1; i < 4; ++i) {
        b.left = std::min(b.left, v[i].x);
        b.top = std::min(b.top, v[i].y);
        b.right = std::max(b.right, v[i].x);
        b.bottom = std::max(b.bottom, v[i].y);
    }
    return b;
}

// Compares edge by edge, so a failure names the side that is off. The 1e-3 tolerance absorbs float
// rounding, for example from the quarter turn, where the cosine of a float pi / 2 is not exactly
// 0.
void ExpectBounds(const TSprite* sprite, Bounds expected) {
    const Bounds b = ScreenBounds(sprite);
    EXPECT_NEAR(b.left, expected.left, 1e-3);
    EXPECT_NEAR(b.top, expected.top, 1e-3);
    EXPECT_NEAR(b.right, expected.right, 1e-3);
    EXPECT_NEAR(b.bottom, expected.bottom, 1e-3);
}

}  // namespace

// One model is reused for all rows, so each row sets all of its position, scale, angle and centre;
// a value left out would carry over from the row before. The picture is 40 x 20. With a zero
// centre it lies around its position: 100 - 20 = 80 to 120 across and 50 - 10 = 40 to 60 down. A
// quarter turn swaps the half sizes. The centre (10, 5) is measured from the top-left corner,
// which then lands on (100 - 10, 50 - 5) = (90, 45).
TEST_F(SpriteModelTest, HandlesReachedByPathPlaceTheSpriteOnTheNextUpdate) {
    auto texture = SpriteTest::Quadrants(40, 20);
    auto* model = Load<CSpriteAnimModel>("sprite", "s", {});
    ASSERT_NE(model, nullptr);
    model->SetTexture(texture.get());
    struct Case {
        const char* label;
        TVec2 pos;
        float scale, angle;
        TVec2 center;
        Bounds expected;
    } cases[] = {
        {"centred", {100, 50}, 1, 0, {0, 0}, {80, 40, 120, 60}},
        {"scaled", {100, 50}, 2, 0, {0, 0}, {60, 30, 140, 70}},
        {"quarter turn", {100, 50}, 1, std::numbers::pi_v<float> / 2, {0, 0}, {90, 30, 110, 70}},
        {"centre", {100, 50}, 1, 0, {10, 5}, {90, 45, 130, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A path is the model's id, the property and, for a vector, its component. The static_cast
        // checks nothing, so the type must match the path: a single number is a CFloatHandle,
        // while a whole vector such as "s.center" is a CVectorHandle.
        static_cast<CFloatHandle*>(animator_.GetHandle("s.pos.x"))->Set(c.pos.x);
        static_cast<CFloatHandle*>(animator_.GetHandle("s.pos.y"))->Set(c.pos.y);
        static_cast<CFloatHandle*>(animator_.GetHandle("s.scale"))->Set(c.scale);
        static_cast<CFloatHandle*>(animator_.GetHandle("s.angle"))->Set(c.angle);
        static_cast<CVectorHandle*>(animator_.GetHandle("s.center"))->SetValue(c.center);
        // Nothing reaches the sprite before the update.
        animator_.Update(0.0f);
        ExpectBounds(model->GetSprite(), c.expected);
    }

    // The last case drawn: the picture's quadrants where the vertices put them.
    const auto pixels = Drawn([&] { animator_.Render(); });
    // The last box runs from (90, 45) to (130, 65), so its quadrants meet at (110, 55). Each of
    // the first four points lies in one quadrant, 5 pixels from the nearest outer edges; the last
    // two lie 5 pixels outside the box on either side.
    EXPECT_EQ(Pixel(pixels, 95, 50), kRed);
    EXPECT_EQ(Pixel(pixels, 125, 50), kGreen);
    EXPECT_EQ(Pixel(pixels, 95, 60), kBlue);
    EXPECT_EQ(Pixel(pixels, 125, 60), kWhite);
    EXPECT_EQ(Pixel(pixels, 85, 50), kBlack);
    EXPECT_EQ(Pixel(pixels, 135, 60), kBlack);

    // Invisible: nothing drawn.
    model->SetVisible(false);
    const auto hidden = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(hidden, 95, 50), kBlack);
}

// The sprite's vertex colour is used as a probe: the test overwrites it directly and then sees
// whether the next update puts the model's transparency back.
TEST_F(SpriteModelTest, ATransparencyOfZeroIsAppliedOnEveryUpdateAndOthersOnlyWhenChanged) {
    auto texture = SpriteTest::Solid(8, 8, kWhite);
    auto* model = Load<CSpriteAnimModel>("sprite", "s", {{"trans", "0.5"}});
    ASSERT_NE(model, nullptr);
    model->SetTexture(texture.get());
    TSprite* sprite = model->GetSprite();
    model->Update(0.0f);
    // 0.5 x 255 = 127.5, and the fraction is dropped rather than rounded up.
    EXPECT_EQ(Screen(sprite)[0].color.a, 127);

    // The vertices made opaque behind the model's back stay so while trans is unchanged...
    sprite->SetColor(1, 1, 1, 1);
    model->Update(0.0f);
    EXPECT_EQ(Screen(sprite)[0].color.a, 255);
    // ...but a trans of 0 is written again on every update.
    model->GetTrans().Set(0.0f);
    model->Update(0.0f);
    EXPECT_EQ(Screen(sprite)[0].color.a, 0);
    // The same overwrite as before, now with trans at 0. The alpha must return to 0 although the
    // handle has not changed since the last update.
    sprite->SetColor(1, 1, 1, 1);
    model->Update(0.0f);
    EXPECT_EQ(Screen(sprite)[0].color.a, 0);
}

TEST_F(SpriteModelTest, ModelAttributesSetTextureCentreFlipTwiceAndAdditiveDrawing) {
    WriteSolidPng("assets/images/dot.png", 30, 20, 0xFFFF0000u);
    // 12.9 is cut to 12, so the left edge is 200 - 12 = 188 and the right one 188 + 30 = 218. With
    // a centre y of 0 the top edge lies on y = 100 itself. No update runs before the box is
    // checked, so loading alone has to place the sprite.
    auto* model = Load<CSpriteAnimModel>("sprite", "s", {{"texture", "images/dot"}, {"cent_x", "12.9"},
                                                        {"x", "200"}, {"y", "100"}});
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetTexture().Get(), nullptr);
    EXPECT_EQ(model->GetWidth(), 30);
    EXPECT_EQ(model->GetHeight(), 20);
    // Whole parts; an empty "cent_y" gives 0. Handle and sprite alike, and placed at load.
    EXPECT_FLOAT_EQ(model->GetCenterHandle().GetValue().x, 12.0f);
    EXPECT_FLOAT_EQ(model->GetCenterHandle().GetValue().y, 0.0f);
    EXPECT_FLOAT_EQ(model->GetSprite()->GetCenter().x, 12.0f);
    ExpectBounds(model->GetSprite(), {188, 100, 218, 120});

    // A centre without a texture is not applied.
    auto* bare = Load<CSpriteAnimModel>("sprite", "bare", {{"cent_x", "5"}});
    // The flag tells a centre that was set from one that was not; the sprite's centre value alone
    // could not show that the attribute was passed over.
    EXPECT_FALSE(bare->GetSprite()->HasFlags(TSprite::kCenterSet));
    EXPECT_FALSE(bare->GetTexture().IsValid());

    // The last row shows that "yes" does not count as true and that "false" leaves the picture as
    // it is.
    struct Flip {
        const char *horizontal, *vertical;
        bool x, y;
    } flips[] = {{"true", "", true, false}, {"", "true", false, true}, {"true", "true", true, true},
                 {"yes", "false", false, false}};
    for (const Flip& f : flips) {
        SCOPED_TRACE(std::string(f.horizontal) + "/" + f.vertical);
        auto* flipped = Load<CSpriteAnimModel>(
            "sprite", "f", {{"texture", "images/dot"}, {"hor_flip", f.horizontal}, {"vert_flip", f.vertical}});
        EXPECT_EQ(flipped->GetSprite()->HasFlags(TSprite::kFlipX), f.x);
        EXPECT_EQ(flipped->GetSprite()->HasFlags(TSprite::kFlipY), f.y);
        // Flipped once: the top-left vertex shows the far column or row.
        const TVertex* v = Screen(flipped->GetSprite());
        // The flag and the texture coordinates are checked separately because a flip applied twice
        // would leave the flag set while the coordinates were back where they began.
        EXPECT_EQ(v[1].u > 0.5f, f.x);
        EXPECT_EQ(v[1].v > 0.5f, f.y);
    }
    // The models loaded so far must go before the drawing below. The first one covers (188, 100)
    // to (218, 120) in opaque red, which includes the point (200, 100) sampled for "twice".
    // Pointers to the removed models must not be used from here on.
    animator_.Clear();

    // Half-transparent red: "twice" doubles its opacity. Opaque red drawn additively over blue
    // gives magenta, alpha-blended it covers the blue.
    WriteSolidPng("assets/images/half.png", 16, 16, 0x80FF0000u);
    auto* once = Load<CSpriteAnimModel>("sprite", "once", {{"texture", "images/half"}, {"x", "100"}, {"y", "100"}});
    auto* twice = Load<CSpriteAnimModel>(
        "sprite", "twice", {{"texture", "images/half"}, {"x", "200"}, {"y", "100"}, {"twice", "true"}});
    auto* plain = Load<CSpriteAnimModel>("sprite", "plain", {{"texture", "images/dot"}, {"x", "300"}, {"y", "100"}});
    auto* added = Load<CSpriteAnimModel>(
        "sprite", "added", {{"texture", "images/dot"}, {"x", "400"}, {"y", "100"}, {"rend_type", "add"}});
    ASSERT_TRUE(once && twice && plain && added);
    EXPECT_FALSE(once->IsTwice());
    EXPECT_TRUE(twice->IsTwice());
    const auto pixels = Drawn([&] {
        // Drawn first so that the models blend over it. It lies under "plain" and "added" only;
        // "once" and "twice" are blended over the black clear colour.
        DrawQuad(280, 80, 420, 120, kBlue);
        animator_.Render();
    });
    // One blend over black: 255 x 128 / 255 = 128.
    EXPECT_NEAR(Red(Pixel(pixels, 100, 100)), 128, 2);
    // Two alpha blends on top of each other: the second adds its own 128 and keeps 127 / 255 of
    // the first, 128 + 64 = 192. The result is therefore short of full red.
    EXPECT_NEAR(Red(Pixel(pixels, 200, 100)), 192, 2);
    EXPECT_EQ(Pixel(pixels, 300, 100), kRed);
    EXPECT_EQ(Pixel(pixels, 400, 100), 0xFFFF00FFu);
}

namespace {

// One binary sprite record after its type code and id.
SBinary SpriteRecord(const std::string& texture, float x, float y, bool withCentre, std::int16_t cx) {
    // Each optional field opens with a flag byte: 0 means that its value follows, 1 that it is
    // absent and the next field comes at once. The order is texture name, x, y, scale, angle,
    // trans, one byte without a flag, centre x and centre y. The reader has no other marks to find
    // its place, so the order and the flags must match what LoadBinary expects.
    SBinary out;
    anim_test::PutByte(out, 0);
    out.WriteString(texture);
    for (float value : {x, y}) {
        anim_test::PutByte(out, 0);
        anim_test::PutFloat(out, value);
    }
    for (int i = 0; i < 3; ++i) anim_test::PutByte(out, 1);  // scale, angle, trans absent
    anim_test::PutByte(out, 7);                              // the byte that is always there
    // Only centre x depends on the argument; centre y is absent in both cases. The signed value
    // travels as a 16-bit pattern, so -4 is written as 0xFFFC and has to be read back as signed.
    if (withCentre) {
        anim_test::PutByte(out, 0);
        out.WriteWord(static_cast<std::uint16_t>(cx));
    } else {
        anim_test::PutByte(out, 1);
    }
    anim_test::PutByte(out, 1);  // centre y absent
    return out;
}

}  // namespace

// Both records are the same except for the name, so every difference between the two models comes
// from how the name is resolved: "images/dot" is a PNG file, "item" is an entry of the atlas.
TEST_F(SpriteModelTest, TheBinaryRecordTakesATextureByNameWithItsCentreOrAnAtlasItemWithout) {
    WriteSolidPng("assets/images/dot.png", 30, 20, 0xFFFF0000u);
    Write("assets/ui/batch.xml",
          "<BATCH name=\"sheet\" w=\"64\" h=\"32\"><ITEM id=\"item\" left=\"8\" top=\"4\" right=\"24\" bottom=\"12\"/></BATCH>");
    WriteSolidPng("assets/ui/sheet.png", 64, 32, 0xFF00FF00u);
    TAtlas atlas;
    atlas.SetAssetMap(map_);
    atlas.Load("assets/ui/");
    // The atlas has to be in place before the records are loaded, since "item" exists only as an
    // atlas entry and no PNG of that name is written.
    animator_.SetAtlas(&atlas);

    auto* named = DynamicCast<CSpriteAnimModel>(animator_.AddModel(animator_.CreateModelByCode(1, "named")));
    auto* item = DynamicCast<CSpriteAnimModel>(animator_.AddModel(animator_.CreateModelByCode(1, "item")));
    ASSERT_TRUE(named && item);
    SBinary first = SpriteRecord("images/dot", 50, 60, true, -4);
    named->LoadBinary(first);
    SBinary second = SpriteRecord("item", 50, 60, true, -4);
    item->LoadBinary(second);
    // The whole record must be consumed even where a field has no effect, as with the centre of
    // the atlas item. Bytes left over would put whatever is read next from the same stream out of
    // step.
    EXPECT_TRUE(first.IsAtEnd());
    EXPECT_TRUE(second.IsAtEnd());

    EXPECT_EQ(named->GetWidth(), 30);
    EXPECT_FLOAT_EQ(named->GetCenterHandle().GetValue().x, -4.0f);
    EXPECT_FLOAT_EQ(named->GetCenterHandle().GetValue().y, 0.0f);
    EXPECT_TRUE(named->GetSprite()->HasFlags(TSprite::kCenterSet));
    // The item: its texture and rectangle, no centre.
    EXPECT_EQ(item->GetTexture().Get(), atlas.FindItem("item")->texture.Get());
    // From the item's rectangle, not from the 64 x 32 sheet: 24 - 8 = 16 wide and 12 - 4 = 8 high.
    EXPECT_EQ(item->GetWidth(), 16);
    EXPECT_EQ(item->GetHeight(), 8);
    EXPECT_FALSE(item->GetSprite()->HasFlags(TSprite::kCenterSet));
    EXPECT_FLOAT_EQ(item->GetCenterHandle().GetValue().x, 0.0f);

    // The position reaches the sprite with the first update.
    animator_.Update(0.0f);
    // The centre (-4, 0) moves the picture right: the left edge is 50 + 4 = 54 and the right one
    // 54 + 30 = 84, with the top on y = 60. The item has no centre and lies around its position,
    // 50 - 8 to 50 + 8 and 60 - 4 to 60 + 4.
    ExpectBounds(named->GetSprite(), {54, 60, 84, 80});
    ExpectBounds(item->GetSprite(), {42, 56, 58, 64});
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 70, 70), kRed);
    // Left of x = 54, where the red picture begins, so only the item can have coloured this point.
    EXPECT_EQ(Pixel(pixels, 50, 60), kGreen);

    // A record cut inside the transform keeps what came before.
    SBinary cut = SpriteRecord("images/dot", 5, 6, false, 0);
    SBinary truncated;
    // 20 bytes in all: the flag, a 2-byte length, the 10 characters of "images/dot", the flag and
    // 4 bytes of x, then the flag of y with a single byte of its value.
    truncated.Write(cut.GetData(), 1 + 2 + 10 + 5 + 2);  // flag, name, then x and half of y
    auto* partial = animator_.AddModel(std::make_unique<CSpriteAnimModel>(&animator_, "partial", true, false));
    partial->LoadBinary(truncated);
    // The failed read of y leaves the stream at its end, and loading still keeps the x and the
    // texture read before it.
    EXPECT_TRUE(truncated.IsAtEnd());
    EXPECT_FLOAT_EQ(partial->GetPos().GetValue().x, 5.0f);
    EXPECT_EQ(partial->GetWidth(), 30);
    EXPECT_FALSE(partial->GetSprite()->HasFlags(TSprite::kCenterSet));  // no centre was read
}

// The models have no x or y attributes, so their positions come from the layers whose "tex" equals
// the texture name. A layer's index is its place in the layer file, counted from 0.
TEST_F(SpriteModelTest, AtlasLayersPlaceModelsAndTheirIndexOrdersTheDrawing) {
    Write("assets/ui/batch.xml",
          "<BATCH name=\"sheet\" w=\"64\" h=\"32\">"
          "<ITEM id=\"red\" left=\"0\" top=\"0\" right=\"32\" bottom=\"32\"/>"
          "<ITEM id=\"_green\" left=\"32\" top=\"0\" right=\"64\" bottom=\"32\"/></BATCH>");
    Write("assets/ui/layers.xml",
          "<LAYER tex=\"far\" x=\"0\" y=\"0\" w=\"11\" h=\"11\"/>"
          "<LAYER tex=\"red\" x=\"100\" y=\"200\" w=\"41\" h=\"20\"/>"
          "<LAYER tex=\"_green\" x=\"110\" y=\"200\" w=\"40\" h=\"20\"/>");
    Write("assets/ui/sheet.png", EncodePng(
                                     [] {
                                         // The left half of the sheet is red and the right half
                                         // green, matching the two item rectangles, so a drawn
                                         // colour tells which rectangle was used.
                                         Pixels rgba;
                                         for (int y = 0; y < 32; ++y)
                                             for (int x = 0; x < 64; ++x)
                                                 rgba.insert(rgba.end(), {static_cast<unsigned char>(x < 32 ? 255 : 0),
                                                                          static_cast<unsigned char>(x < 32 ? 0 : 255),
                                                                          0, 255});
                                         return rgba;
                                     }(),
                                     64, 32));
    TAtlas atlas;
    atlas.SetAssetMap(map_);
    atlas.Load("assets/ui/");
    animator_.SetAtlas(&atlas);

    // Loaded in the reverse of the layer order, so the models come out right only if the sort
    // really moves them. The model that is not a sprite is added last for the same reason.
    auto* green = Load<CSpriteAnimModel>("sprite", "green", {{"texture", "_green"}});
    auto* red = Load<CSpriteAnimModel>("sprite", "red", {{"texture", "red"}});
    auto* far = Load<CSpriteAnimModel>("sprite", "far", {{"texture", "far"}});
    animator_.AddModel(std::make_unique<anim_test::TestModel>(&animator_, "other"));
    ASSERT_TRUE(green && red && far);

    // The item's texture and rectangle; the layer's centre in whole pixels and its index.
    EXPECT_EQ(red->GetTexture().Get(), atlas.FindItem("red")->texture.Get());
    EXPECT_EQ(red->GetWidth(), 32);
    // The layer is 41 wide: 100 + 41 / 2 = 120.5, kept as 120. Likewise "far" gets 11 / 2 = 5. The
    // layer's size serves for the position only; the picture keeps the 32 pixels of its item.
    EXPECT_FLOAT_EQ(red->GetPos().GetValue().x, 120.0f);
    EXPECT_FLOAT_EQ(red->GetPos().GetValue().y, 210.0f);
    EXPECT_EQ(red->GetLayer(), 1);
    // "_": the rectangle but not the texture.
    EXPECT_FALSE(green->GetTexture().IsValid());
    EXPECT_TRUE(green->GetSprite()->HasFlags(TSprite::kSourceRectSet));
    EXPECT_EQ(green->GetLayer(), 2);
    // No item: placed only.
    EXPECT_FALSE(far->GetTexture().IsValid());
    EXPECT_FLOAT_EQ(far->GetPos().GetValue().x, 5.0f);
    EXPECT_EQ(far->GetLayer(), 0);

    animator_.SortSpriteModels();
    std::vector<std::string> order;
    for (const auto& model : animator_.GetModels()) order.push_back(model->GetName());
    // The model that is not a sprite goes ahead of all the sprites, which follow by rising layer
    // index. Later models are drawn over earlier ones.
    EXPECT_EQ(order, (std::vector<std::string>{"other", "far", "red", "green"}));

    // The green half of the sheet given to the top layer covers the red where they overlap.
    green->SetTexture(atlas.FindItem("_green")->texture);
    green->Update(0.0f);
    const auto pixels = Drawn([&] { animator_.Render(); });
    // Red covers x from 120 - 16 = 104 to 136 and green from 130 - 16 = 114 to 146. So 108 is red
    // alone, 120 lies in the overlap and shows who is on top, and 140 is green alone.
    EXPECT_EQ(Pixel(pixels, 108, 210), kRed);
    EXPECT_EQ(Pixel(pixels, 120, 210), kGreen);
    EXPECT_EQ(Pixel(pixels, 140, 210), kGreen);
}

// The update derives position, scale and angle from the two end points. From (100, 100) to (100,
// 300) the middle is (100, 200), the length 200 over a picture 50 wide gives a scale of 4 along
// the line, and the direction is a quarter turn. The scale across stays 1, so the line keeps the
// picture's thickness of 10.
TEST_F(SpriteModelTest, ALineSpriteStretchesItsPictureFromOnePointToTheOther) {
    WriteSolidPng("assets/images/bar.png", 50, 10, 0xFFFFFFFFu);
    auto* line = Load<CLineSprite>("sprite_line", "line", {{"texture", "images/bar"}, {"p1_x", "100"},
                                                           {"p1_y", "100"}, {"p2_x", "100"}, {"p2_y", "300"}});
    ASSERT_NE(line, nullptr);
    EXPECT_FLOAT_EQ(line->GetP2().GetValue().y, 300.0f);
    animator_.Update(0.0f);
    EXPECT_FLOAT_EQ(line->GetPos().GetValue().x, 100.0f);
    EXPECT_FLOAT_EQ(line->GetPos().GetValue().y, 200.0f);
    EXPECT_FLOAT_EQ(line->GetScale().GetValue().x, 4.0f);
    EXPECT_FLOAT_EQ(line->GetScale().GetValue().y, 1.0f);
    EXPECT_FLOAT_EQ(line->GetAngle().Get(), std::numbers::pi_v<float> / 2);
    ExpectBounds(line->GetSprite(), {95, 100, 105, 300});

    // The end points are handles of their own: moving one re-aims the picture.
    static_cast<CVectorHandle*>(animator_.GetHandle("line.p2"))->SetValue(TVec2(200, 100));
    // Now the line is level and 100 long: scale 100 / 50 = 2, angle 0, middle (150, 100). The box
    // shows that the turn and the scale of the first aim were replaced, not added to.
    animator_.Update(0.0f);
    ExpectBounds(line->GetSprite(), {100, 95, 200, 105});
    const auto pixels = Drawn([&] { animator_.Render(); });
    // Two points just inside the ends show that the picture reaches them, and the third lies 5
    // pixels below the lower edge at y = 105.
    EXPECT_EQ(Pixel(pixels, 102, 100), kWhite);
    EXPECT_EQ(Pixel(pixels, 197, 100), kWhite);
    EXPECT_EQ(Pixel(pixels, 150, 110), kBlack);
}

TEST_F(SpriteModelTest, AnAlonerIgnoresTheViewTransformThatMovesOtherSprites) {
    auto texture = SpriteTest::Solid(10, 10, kRed);
    auto* plain = Load<CSpriteAnimModel>("sprite", "plain", {{"x", "100"}, {"y", "100"}});
    auto* aloner = Load<CSpriteAloner>("aloner", "aloner", {{"x", "100"}, {"y", "200"}});
    ASSERT_TRUE(plain && aloner);
    plain->SetTexture(texture.get());
    aloner->SetTexture(texture.get());
    animator_.Update(0.0f);
    // Taken before drawing and compared afterwards: whatever the aloner pushes on the renderer's
    // stack to draw without the view must be popped again.
    const std::size_t depth = renderer_->GetStackDepth();
    const auto pixels = Drawn([&] {
        TMatrix view;
        view.SetTransformUniform(1.0f, 0.0f, 300.0f, 0.0f);
        // Set inside the callback because Drawn sets the pixel transforms just before calling it.
        // Only the middle transform is replaced; the other two are handed back as they are. The
        // view moves everything by 300 to the right, so the plain sprite shows at 400 while the
        // aloner stays at 100.
        renderer_->SetTransforms(renderer_->GetTransform(0), view, renderer_->GetTransform(2));
        animator_.Render();
    });
    EXPECT_EQ(Pixel(pixels, 400, 100), kRed);
    EXPECT_EQ(Pixel(pixels, 100, 100), kBlack);
    EXPECT_EQ(Pixel(pixels, 100, 200), kRed);
    EXPECT_EQ(Pixel(pixels, 400, 200), kBlack);
    EXPECT_EQ(renderer_->GetStackDepth(), depth);
}

TEST_F(SpriteModelTest, ABackgroundModelSpansTheScreenFromItsCentre) {
    auto front = SpriteTest::Solid(64, 64, kRed);
    auto back = SpriteTest::Solid(64, 64, kGreen);
    auto* model = Load<CBackSpriteAnimModel>("back_sprite", "back", {});
    ASSERT_NE(model, nullptr);
    // The middle of a 1280 x 768 screen, set without any position attribute.
    EXPECT_FLOAT_EQ(model->GetPos().GetValue().x, 640.0f);
    EXPECT_FLOAT_EQ(model->GetPos().GetValue().y, 384.0f);
    model->SetTextures(front.get(), back.get());
    const TVertex* v = Screen(model->GetSprite());
    // The first picture spans x from 0 to 1024 and the second goes on to 1280, so the two meet at
    // 1024 whatever the size of their textures, here 64 x 64.
    EXPECT_FLOAT_EQ(v[0].x, 0.0f);
    EXPECT_FLOAT_EQ(v[2].x, 1024.0f);
    EXPECT_FLOAT_EQ(v[6].x, 1280.0f);
    // Copied before the nudge, because v points into the sprite's own vertices and shows the new
    // value afterwards. The step of 1 / 2048 is half of 1 / 1024, the share of one pixel in a
    // picture 1024 wide.
    const float u = v[2].u;
    model->NudgeEdges();
    EXPECT_FLOAT_EQ(v[2].u, u - 1.0f / 2048.0f);
    const auto pixels = Drawn([&] { animator_.Render(); });
    EXPECT_EQ(Pixel(pixels, 10, 10), kRed);
    EXPECT_EQ(Pixel(pixels, 1000, 700), kRed);
    EXPECT_EQ(Pixel(pixels, 1100, 300), kGreen);
}

// The animator file drives a sprite through its handles: drawn at two points in time, then back
// at its start once the animation is stopped.
TEST_F(SpriteModelTest, AnAnimatorFileMovesAndFadesItsSpriteOverTime) {
    WriteSolidPng("assets/images/dot.png", 20, 20, 0xFFFF0000u);
    Write("assets/drive.xml", testing_support::ReadFile(testing_support::TestDataPath("animation/sprite_drive.xml")));
    animator_.LoadFromFile("drive.xml", false);
    ASSERT_NE(animator_.GetModel("dot"), nullptr);
    animator_.SetAnimation("move");

    // The steps are added up, so the second moment is 2 seconds after the start. From (100, 100)
    // the sprite moves by (200, 100) a second while its transparency drops by a quarter: 0.75 x
    // 255 = 191, then 0.5 x 255 = 127.
    struct Moment {
        float step;
        int x, y;
        int red;  // trans x 255
    } moments[] = {{1.0f, 300, 200, 191}, {1.0f, 500, 300, 127}};
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.x);
        // The models push their handles before the functions move them: a second update of
        // nothing brings the sprite to the moment.
        animator_.Update(m.step);
        animator_.UpdateModels(0.0f);
        const auto pixels = Drawn([&] { animator_.Render(); });
        EXPECT_NEAR(Red(Pixel(pixels, m.x, m.y)), m.red, 2);
        // The picture is 20 x 20 around its position, so it reaches 10 pixels each way: 9 away is
        // still inside and 11 away is outside. Together the points pin the position to about a
        // pixel.
        EXPECT_NEAR(Red(Pixel(pixels, m.x - 9, m.y - 9)), m.red, 2);
        EXPECT_EQ(Pixel(pixels, m.x - 11, m.y), kBlack);
        EXPECT_EQ(Pixel(pixels, m.x + 11, m.y), kBlack);
        EXPECT_EQ(Pixel(pixels, 100, 100), kBlack);
    }

    // Stopped: the properties go back to their start values and stay there.
    animator_.StopAnimation();
    // A full second passes, so an animation that was still running would have moved the sprite
    // away. One update is enough here, because the models push the start values that the stop has
    // already put back in the handles.
    animator_.Update(1.0f);
    const auto stopped = Drawn([&] { animator_.Render(); });
    // Exact red, not a near value: the transparency is back at full as well as the position.
    EXPECT_EQ(Pixel(stopped, 100, 100), kRed);
    EXPECT_EQ(Pixel(stopped, 500, 300), kBlack);
}
