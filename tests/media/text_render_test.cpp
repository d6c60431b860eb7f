// Rendering texts into textures glyph by glyph, checked by pixels; encodings and the fallback font.
#include <gtest/gtest.h>

#include "tests/media/text_fixture.h"

using namespace testing_support;

namespace {

// The 64 x 32 box sits in the middle of a texture twice its size, so its origin is (128 - 64) / 2
// = 32 and (64 - 32) / 2 = 16. RenderText also writes the measured sizes back into the style: two
// cells of 10 give textWidth 20.
TEST_F(TextTest, GlyphsAreDrawnCellByCellIntoARenderTarget) {
    LoadTestFonts();
    TTextStyle style = Style(64, 32);
    TSafePointer<TTexture*> texture;
    GetFontManager()->RenderText(texture, "ab", &style);
    ASSERT_TRUE(texture.IsValid());
    EXPECT_EQ(texture.Get()->GetWidth(), 128);
    EXPECT_EQ(texture.Get()->GetHeight(), 64);
    EXPECT_TRUE(texture.Get()->HasFlags(TTexture::kTextTexture));
    EXPECT_EQ(style.textWidth, 20);
    EXPECT_EQ(style.textHeight, 20);
    EXPECT_EQ(style.faceHeight, 20);
    // Box origin (32, 16): 'a' fills its 10 x 20 cell, 'b' the top 5 rows of its cell.
    const std::vector<DWORD> pixels = Texels(texture.Get());
    int red = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const bool inA = x >= 32 && x < 42 && y >= 16 && y < 36;
            const bool inB = x >= 42 && x < 52 && y >= 16 && y < 21;
            const DWORD texel = pixels[y * 128 + x];
            if (inA || inB) {
                EXPECT_EQ(texel, kRed) << x << "," << y;
            } else {
                // Only the alpha is checked outside the glyphs, so the colour bytes of a
                // transparent texel are left open.
                EXPECT_EQ(texel >> 24, 0u) << x << "," << y;
            }
            red += texel == kRed;
        }
    }
    EXPECT_EQ(red, 10 * 20 + 10 * 5);
}

TEST_F(TextTest, SpacingShiftsTheDrawnTextVertically) {
    LoadTestFonts();
    TTextStyle style = Style(64, 32);
    style.spacing = -4;
    TSafePointer<TTexture*> texture;
    GetFontManager()->RenderText(texture, "a", &style);
    ASSERT_TRUE(texture.IsValid());
    const std::vector<DWORD> pixels = Texels(texture.Get());
    // Without spacing the cell covers rows 16 to 35; -4 moves it up to rows 12 to 31, while the
    // columns stay 32 to 41.
    ExpectRect(pixels, 128, 32, 12, 42, 32, kRed);
}

TEST_F(TextTest, AWindows1252AndAUtf8AccentedLetterGiveTheSameGlyph) {
    LoadTestFonts();
    auto render = [&](const std::string& text, int encoding) {
        TTextStyle style = Style(64, 32);
        style.encoding = encoding;
        TSafePointer<TTexture*> texture;
        GetFontManager()->RenderText(texture, text, &style);
        // The accented glyph is 7 wide and the plain one 4, so the width alone shows which glyph
        // was picked.
        EXPECT_EQ(style.textWidth, text == "e" ? 4 : 7) << text;
        return texture.IsValid() ? Texels(texture.Get()) : std::vector<DWORD>();
    };
    // The same letter is the single byte E9 in Windows-1252 and the two bytes C3 A9 in UTF-8.
    const std::vector<DWORD> ansi = render("\xE9", 2);
    const std::vector<DWORD> utf8 = render("\xC3\xA9", 1);
    // A failed render comes back as an empty vector, and two of those would compare equal below.
    ASSERT_FALSE(ansi.empty());
    EXPECT_EQ(ansi, utf8);
    EXPECT_NE(ansi, render("e", 1));
    ExpectRect(ansi, 128, 32, 16, 39, 36, kRed);
}

TEST_F(TextTest, MissingFontFallsBackWithoutChangingTheCallersStyle) {
    WriteFont("Constantia", {FaceT(10, 10), FaceT(14, 14), FaceT(24, 24)});
    GetFontManager()->LoadFonts();
    TSafePointer<TTexture*> texture;
    // Missing font at size 30: "Constantia" at 24 (30 x 1.2 = 36 is above 33), spacing -4 for
    // this render only; rendering again gives the same.
    TTextStyle style = Style(200, 100);
    style.font = "Nowhere";
    style.size = 30;
    // The same style and texture pointer go through every pass, so a size or spacing left changed
    // by one render would show up in the next.
    for (int pass = 0; pass < 3; ++pass) {
        GetFontManager()->RenderText(texture, "a", &style);
        EXPECT_EQ(style.size, 30);
        EXPECT_EQ(style.spacing, 0);
        EXPECT_EQ(style.faceHeight, 24);
    }
    // "Constantia" itself with a face below 12 pixels: one more try at 11 x 1.2 = 13, face 14.
    style = Style(200, 100);
    style.font = "Constantia";
    style.size = 11;
    for (int pass = 0; pass < 2; ++pass) {
        GetFontManager()->RenderText(texture, "a", &style);
        EXPECT_EQ(style.size, 11);
        EXPECT_EQ(style.faceHeight, 14);
    }
}

TEST_F(TextTest, BoldAndItalicPickTheSuffixedFont) {
    // The faces differ by one pixel in height, so faceHeight tells which font was taken. With both
    // flags set the italic suffix comes before the bold one: V_i_b.
    WriteFont("V", {FaceT(20, 20)});
    WriteFont("V_i", {FaceT(20, 21)});
    WriteFont("V_b", {FaceT(20, 22)});
    WriteFont("V_i_b", {FaceT(20, 23)});
    GetFontManager()->LoadFonts();
    const struct {
        bool bold, italic;
        int height;
    } cases[] = {{false, false, 20}, {false, true, 21}, {true, false, 22}, {true, true, 23}};
    for (const auto& c : cases) {
        TTextStyle style = Style(100, 100);
        style.font = "V";
        style.bold = c.bold;
        style.italic = c.italic;
        TSafePointer<TTexture*> texture;
        GetFontManager()->RenderText(texture, "a", &style);
        EXPECT_EQ(style.faceHeight, c.height);
    }
}

TEST_F(TextTest, NoFontAtAllDrawsNothing) {
    // No font is written here, so there is no fallback either: the pointer stays null and the
    // measured width is 0.
    TTextStyle style = Style(64, 32);
    TSafePointer<TTexture*> texture;
    GetFontManager()->RenderText(texture, "a", &style);
    EXPECT_FALSE(texture.IsValid());
    EXPECT_EQ(style.textWidth, 0);
}

}  // namespace
