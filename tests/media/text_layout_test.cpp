// Laying texts out with one face, and choosing the face, without drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/binary.h"
#include "media/font.h"
#include "media/font_manager.h"
#include "media/text_layout.h"
#include "tests/foundation/renderer_fixture.h"
#include "tests/support/bft_writer.h"

using namespace testing_support;

namespace {

// Letters and digits half as wide as the face is high, the space half that, '<' 7.
std::unique_ptr<TFont> MakeFont(const std::vector<BftFace>& faces, const std::string& name = "T") {
    const std::string bytes = BftBytes(faces);
    return TFontManager::ParseFont(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   static_cast<std::uint32_t>(bytes.size()), name);
}

BftFace LetterFace(std::int32_t key, std::uint16_t height) {
    BftFace face = AsciiFace(key, height, static_cast<std::int16_t>(height / 2), "f.png");
    face.glyphs.push_back({u'<', 7});
    return face;
}

struct SLayoutCase {
    const char* text;
    int width, height;
    bool wrap;
    int alignX, alignY;
    bool fits;
    int lines, resultWidth, resultHeight, quads;
    int firstX, firstY;  // top-left of the first glyph quad, in texture pixels
};

// On a device, so that the glyph quads have vertices to read positions from.
using TextLayoutOnDevice = RendererTest;

TEST_F(TextLayoutOnDevice, Cases) {
    std::unique_ptr<TFont> font = MakeFont({LetterFace(20, 20)});
    ASSERT_NE(font, nullptr);
    TFontFace* face = font->FindFace(20);
    // Box 100 x 60 in a 128 x 64 texture: origin (14, 2).
    const SLayoutCase cases[] = {
        {"", 100, 60, true, 1, 1, true, 1, 0, 20, 0, 0, 0},
        {"ab", 100, 60, true, 0, 0, true, 1, 20, 20, 2, 14, 2},
        {"ab", 100, 60, true, 1, 1, true, 1, 20, 20, 2, 14 + 40, 2 + 20},
        {"ab", 100, 60, true, 2, 2, true, 1, 20, 20, 2, 14 + 80, 2 + 40},
        {"a<br>b", 100, 60, true, 0, 0, true, 2, 10, 40, 2, 14, 2},
        {"a<br>", 100, 60, true, 0, 0, true, 2, 10, 40, 1, 14, 2},
        {"<br>", 100, 60, true, 0, 0, true, 2, 0, 40, 0, 0, 0},
        {"a<t>b", 100, 60, true, 0, 0, true, 1, 30, 20, 4, 14, 2},  // two spaces inside one word
        {"a<b", 100, 60, true, 0, 0, true, 1, 20, 20, 2, 14, 2},    // a lone "<" is dropped
        {"a<br>b<br>c", 100, 60, true, 0, 0, true, 3, 10, 60, 3, 14, 2},
        {"a<br>b<br>c<br>d", 100, 60, true, 0, 0, false, 0, 0, 0, 0, 0, 0},
        // The first line fits however low the box is; a second one must stay inside it.
        {"ab", 100, 5, true, 0, 0, true, 1, 20, 20, 2, 14, 5},
        {"aa bb", 25, 5, true, 0, 0, false, 0, 0, 0, 0, 0, 0},
        // Wrap: "aa " fits 25, "bb" goes to the next line; the first line keeps its space.
        {"aa bb", 25, 60, true, 1, 0, true, 2, 25, 40, 5, 3, 2},
        {"aaaa", 30, 60, true, 0, 0, false, 0, 0, 0, 0, 0, 0},  // a word wider than the box
        {"aaa", 30, 60, false, 0, 0, true, 1, 30, 20, 3, 1, 2},  // exactly the width
        {"aaa a", 30, 60, false, 0, 0, false, 0, 0, 0, 0, 0, 0},
    };
    for (const SLayoutCase& c : cases) {
        SCOPED_TRACE(c.text + std::string(" in ") + std::to_string(c.width) + "x" + std::to_string(c.height));
        TTextStyle style;
        style.width = static_cast<std::int16_t>(c.width);
        style.height = static_cast<std::int16_t>(c.height);
        style.wrap = c.wrap;
        style.alignX = c.alignX;
        style.alignY = c.alignY;
        std::unique_ptr<TTextLayout> layout = face->LayoutText(c.text, style);
        ASSERT_EQ(layout != nullptr, c.fits);
        if (!layout) continue;
        EXPECT_EQ(static_cast<int>(layout->lines.size()), c.lines);
        EXPECT_EQ(layout->resultWidth, c.resultWidth);
        EXPECT_EQ(layout->resultHeight, c.resultHeight);
        EXPECT_EQ(static_cast<int>(layout->glyphQuads.size()), c.quads);
        if (c.quads == 0) continue;
        const TVertex* topLeft = layout->glyphQuads[0]->GetVertices() + 1;
        ASSERT_NE(layout->glyphQuads[0]->GetVertices(), nullptr);
        EXPECT_EQ(topLeft->x, static_cast<float>(c.firstX));
        EXPECT_EQ(topLeft->y, static_cast<float>(c.firstY));
    }
}

TEST(TextLayout, WrappedLineDropsItsLeadingSpacesAndCentresWhatIsLeft) {
    std::unique_ptr<TFont> font = MakeFont({LetterFace(20, 20)});
    TFontFace* face = font->FindFace(20);
    TTextStyle style;
    style.width = 25;
    style.height = 60;
    style.alignX = 1;
    // "aa" and " " fill the first line; the second space wraps and opens the next line, where
    // "bb" joins it; the space that opens the wrapped line is dropped.
    std::unique_ptr<TTextLayout> layout = face->LayoutText("aa  bb", style);
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->lines.size(), 2u);
    ASSERT_EQ(layout->lines[1].size(), 1u);
    EXPECT_EQ(layout->lines[1][0].word->characters, u"bb");
    EXPECT_EQ(layout->lines[0].size(), 2u);  // "aa" and its trailing space
    EXPECT_EQ(layout->resultWidth, 25);
    ASSERT_EQ(layout->glyphQuads.size(), 5u);
}

TEST(TextLayout, TextureSidesAndOrigin) {
    const struct {
        int width, height, textureWidth, textureHeight, originX, originY;
    } cases[] = {
        {0, 0, 16, 16, 8, 8},
        {15, 16, 16, 32, 0, 8},
        {256, 100, 512, 128, 128, 14},
        {1024, 1, 2048, 16, 512, 7},
        {3000, 2047, 2048, 2048, -476, 0},
    };
    for (const auto& c : cases) {
        TTextStyle style;
        style.width = static_cast<std::int16_t>(c.width);
        style.height = static_cast<std::int16_t>(c.height);
        TTextLayout layout(style);
        EXPECT_EQ(layout.textureWidth, c.textureWidth) << c.width;
        EXPECT_EQ(layout.textureHeight, c.textureHeight) << c.height;
        EXPECT_EQ(layout.originX, c.originX) << c.width;
        EXPECT_EQ(layout.originY, c.originY) << c.height;
    }
}

TEST(TextLayout, LineHeightWithSpacing) {
    EXPECT_EQ(LineHeightOf(20, 0), 20);
    EXPECT_EQ(LineHeightOf(20, -4), 11);
    EXPECT_EQ(LineHeightOf(20, 5), 30);
    std::unique_ptr<TFont> font = MakeFont({LetterFace(20, 20)});
    TTextStyle style;
    style.width = 100;
    style.height = 100;
    style.spacing = -4;
    std::unique_ptr<TTextLayout> layout = font->FindFace(20)->LayoutText("a<br>b", style);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->resultHeight, 22);
}

// Face choice: heights equal the keys so faceHeight tells which face was used.
struct FaceChoice : ::testing::Test {
    TSafePointer<TTexture*> texture;
    TTextStyle Style(int size, int width, int height, bool autoSize = false) {
        TTextStyle style;
        style.size = static_cast<std::int16_t>(size);
        style.width = static_cast<std::int16_t>(width);
        style.height = static_cast<std::int16_t>(height);
        style.autoSize = autoSize;
        return style;
    }
};

TEST_F(FaceChoice, ClosestKeyClampsShrinksAndGrows) {
    std::unique_ptr<TFont> font = MakeFont({LetterFace(12, 12), LetterFace(16, 16), LetterFace(24, 24)});
    // Above the largest key: clamped into the caller's style, 24 used.
    TTextStyle style = Style(40, 200, 100);
    font->RenderText(texture, "ab", style);
    EXPECT_EQ(style.size, 24);
    EXPECT_EQ(style.faceHeight, 24);
    EXPECT_EQ(style.textWidth, 24);
    EXPECT_EQ(style.textHeight, 24);
    // "ab" is 24, 16 and 12 wide in the three faces: a box of 13 takes only the 12 face.
    style = Style(24, 13, 100);
    font->RenderText(texture, "ab", style);
    EXPECT_EQ(style.faceHeight, 12);
    EXPECT_EQ(style.textWidth, 12);
    // autoSize from the closest key 12 up to 16, the last that fits.
    style = Style(12, 20, 100, true);
    font->RenderText(texture, "ab", style);
    EXPECT_EQ(style.faceHeight, 16);
    // Nothing fits: the results stay.
    style = Style(12, 5, 100);
    style.textWidth = 77;
    style.faceHeight = 66;
    font->RenderText(texture, "ab", style);
    EXPECT_EQ(style.textWidth, 77);
    EXPECT_EQ(style.faceHeight, 66);
}

TEST_F(FaceChoice, TieTakesTheSmallerKey) {
    std::unique_ptr<TFont> font = MakeFont({LetterFace(16, 16), LetterFace(24, 24)});
    TTextStyle style = Style(20, 200, 100);
    font->RenderText(texture, "a", style);
    EXPECT_EQ(style.faceHeight, 16);
}

class FontManagerRender : public FaceChoice {
protected:
    void SetUp() override { CreateFontManager(); }
    void TearDown() override { DestroyFontManager(); }
};

}  // namespace
