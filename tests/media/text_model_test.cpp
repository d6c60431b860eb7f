// The text model: loading from animator files and binary records, its text and markup, drawing
// through its sprite, and the frame-rate display.
#include <gtest/gtest.h>

#include "animation/animator.h"
#include "foundation/binary.h"
#include "foundation/utilities.h"
#include "media/sprite.h"
#include "media/text_model.h"
#include "tests/media/text_fixture.h"

using namespace testing_support;

namespace {

class TextModelTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        LoadTestFonts();
    }
    std::vector<DWORD> Drawn(CText& text) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        SetPixelTransforms();
        // Rendering into a texture restores the state it found, whose clip quad is empty
        // outside a window's drawing: the screen is the clip here.
        renderer_->SetClipQuad(TQuad(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)));
        text.Render();
        return TargetPixels();
    }
    CAnimator animator_;
};

TEST_F(TextModelTest, AnAnimatorFileShowsItsTextModel) {
    Write("assets/caption.xml", ReadFile(TestDataPath("text/caption.xml")));
    animator_.LoadFromFile("caption.xml", false);
    CText* text = DynamicCast<CText>(animator_.GetModel("caption"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "a");
    EXPECT_EQ(text->GetStyle().width, 64);  // "width" wins over "w"
    EXPECT_EQ(text->GetReal().GetValue().x, 10.0f);
    EXPECT_EQ(text->GetGab().GetValue().y, 32.0f);
    // The 128 x 64 texture is centred on (200, 100); "a" is centred in the box inside it.
    ExpectRect(Drawn(*text), kWidth, 195, 90, 205, 110, kRed);
}

TEST_F(TextModelTest, XmlAttributesDefaults) {
    struct {
        const char* attributes;
        int width;
        std::uint32_t argb;
    } cases[] = {
        {R"(w="100")", 100, 0xFF000000u},
        {R"(width="300" w="100" alpha="0.5")", 300, 0x7F000000u},
        {R"(red="1" green="0.5")", 0, 0xFFFF7F00u},
    };
    int file = 0;
    for (const auto& c : cases) {
        const std::string name = "one" + std::to_string(file++) + ".xml";
        Write("assets/" + name, std::string("<ANIMATOR><MODEL type=\"text\" id=\"t\" font=\"T\" ") + c.attributes +
                                    "/></ANIMATOR>");
        CAnimator animator;
        animator.LoadFromFile(name, false);
        CText* text = DynamicCast<CText>(animator.GetModel("t"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetStyle().width, c.width) << c.attributes;
        EXPECT_EQ(text->GetStyle().color.GetArgb(), c.argb) << c.attributes;
    }
}

TEST_F(TextModelTest, BoldAndItalicTagsAreStickyAndNotDrawn) {
    WriteFont("T_b", {FaceT(20, 20)});
    // Bold "a" is drawn 10 wide, and the bold font has a 't' so a drawn tag would show.
    GetFontManager()->LoadFonts();
    CText text(&animator_, "t");
    text.SetStyle(Style(64, 32));
    text.SetText("<b>a</b>");
    EXPECT_TRUE(text.GetStyle().bold);
    EXPECT_EQ(text.GetStyleOffset().x, 10.0f);  // the tags take no room
    EXPECT_EQ(text.GetText(), "<b>a</b>");
    text.SetText("ab");
    EXPECT_TRUE(text.GetStyle().bold);
    EXPECT_EQ(text.GetStyle().faceHeight, 20);
}

TEST_F(TextModelTest, PositionIsTruncatedToPixelsAndTransparencyFollows) {
    CText text(&animator_, "t");
    text.SetStyle(Style(64, 32));
    text.SetText("a");
    text.GetPos().SetValue(TVec2(10.7f, 20.2f));
    text.GetTrans().Set(0.5f);
    text.Update(0.0f);
    EXPECT_EQ(text.GetSprite()->GetPosition().x, 10.0f);
    EXPECT_EQ(text.GetSprite()->GetPosition().y, 20.0f);
    EXPECT_EQ(text.GetSprite()->GetAlpha(), 0.5f);
    EXPECT_EQ(text.GetLineHeight(), 20);
}

TEST_F(TextModelTest, BinaryRecordWithEveryFieldAbsentShowsTemp) {
    SBinary record;
    for (int i = 0; i < 11; ++i) {
        const std::uint8_t absent = 1;
        record.Write(&absent, 1);
    }
    CText text(&animator_, "t");
    TTextStyle style = Style(64, 32);
    text.SetStyle(style);
    text.LoadBinary(record);
    EXPECT_EQ(text.GetText(), "Temp");
    EXPECT_EQ(text.GetStyle().width, 64);
    // A record carrying the text and the box: the box is taken, the style's font stays.
    SBinary full;
    const std::uint8_t present = 0, absent = 1;
    full.Write(&present, 1);
    full.WriteString("ab");
    for (int i = 0; i < 5; ++i) full.Write(&absent, 1);
    for (std::uint16_t value : {100, 40, 20}) {
        full.Write(&present, 1);
        full.WriteWord(value);
    }
    full.Write(&absent, 1);
    full.Write(&absent, 1);
    CText loaded(&animator_, "l");
    loaded.SetStyle(style);
    loaded.LoadBinary(full);
    EXPECT_EQ(loaded.GetText(), "ab");
    EXPECT_EQ(loaded.GetStyle().width, 100);
    EXPECT_EQ(loaded.GetStyle().height, 40);
    EXPECT_EQ(loaded.GetStyleOffset().x, 20.0f);
}

TEST_F(TextModelTest, TextIsRenderedAgainWhenItsTextureIsGone) {
    CText text(&animator_, "t");
    text.SetStyle(Style(64, 32));
    text.GetPos().SetValue(TVec2(200.0f, 100.0f));
    SetModelText(&text, "a");
    ASSERT_TRUE(text.GetSprite()->GetTexture().IsValid());
    delete text.GetSprite()->GetTexture().Get();  // as a device reset deletes created textures
    EXPECT_FALSE(text.GetSprite()->GetTexture().IsValid());
    text.Update(0.0f);
    ASSERT_TRUE(text.GetSprite()->GetTexture().IsValid());
    // Top-left in the box: the box's corner is (200 - 32, 100 - 16).
    ExpectRect(Drawn(text), kWidth, 168, 84, 178, 104, kRed);
}

TEST_F(TextModelTest, FpsModelShowsTheUpdatesOfTheLastSecondAndKeepsItsText) {
    WriteFont("D", {AsciiFace(20, 20, 10, "d.png")});
    GetFontManager()->LoadFonts();
    CText fps(&animator_, "fps");
    TTextStyle style = Style(200, 32);
    style.font = "D";
    fps.SetStyle(style);
    fps.SetText("x");
    for (int i = 0; i < 10; ++i) fps.Update(0.11f);  // passes 1 s at the tenth update
    EXPECT_EQ(fps.GetText(), "x");
    // "FPS: 10": F, P, S, ":", space, 1, 0 -- the colon has no glyph.
    EXPECT_EQ(fps.GetStyleOffset().x, 10.0f * 3 + 5 + 10 * 2);
}

}  // namespace
