// The font maker: its fonts load in the font manager, lay words out by their glyph advances and
// draw the glyph cells of their pictures; bad arguments write nothing.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <filesystem>
#include <string>
#include <vector>

#include "media/font.h"
#include "tests/media/text_fixture.h"
#include "tests/tools/tool_runner.h"

using tools_test::RunTool;

namespace {

const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu";

class BftMakerTest : public TextTest {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDejaVu / "DejaVuSans.ttf") ||
            !std::filesystem::exists(kDejaVu / "DejaVuSansMono.ttf"))
            GTEST_SKIP() << "the DejaVu fonts are not installed";
        TextTest::SetUp();
    }
    std::filesystem::path Fonts() const { return dir_.Path() / "assets" / "fonts"; }
    int Make(const std::string& ttf, const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> arguments = {(kDejaVu / ttf).string(), Fonts().string(), name};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const int code = RunTool("bft_maker", arguments).exitCode;
        ClearNativePathCache();
        return code;
    }
    TFontFace* Face(const std::string& font, int key) {
        TFont* loaded = GetFontManager()->FindFont(font);
        return loaded != nullptr ? loaded->FindFace(key) : nullptr;
    }
};

// The rows of a glyph's cell in its face picture that hold any ink: first and last, -1 when none.
struct SInk {
    int top = -1;
    int bottom = -1;
};

SInk InkRows(const std::vector<unsigned char>& rgba, unsigned width, unsigned height, const TFontGlyph& glyph) {
    SInk ink;
    const int x0 = static_cast<int>(glyph.uLeft * width + 0.5f);
    const int y0 = static_cast<int>(glyph.vTop * height + 0.5f);
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.advance; ++x) {
            if (rgba[((y0 + y) * width + (x0 + x)) * 4 + 3] == 0) continue;
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
        }
    }
    return ink;
}

TEST_F(BftMakerTest, AMonospacedWordIsLaidOutByItsAdvancesAndDrawnFromTheFacePicture) {
    ASSERT_EQ(Make("DejaVuSansMono.ttf", "Mono", {"20", "14"}), 0);
    GetFontManager()->LoadFonts();
    TFont* font = GetFontManager()->FindFont("Mono");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetSizes(), (std::set<std::int32_t>{14, 20}));
    TFontFace* face = Face("Mono", 20);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetPictureName(), "Mono_20.png");
    // 20 pixels: an em of 20, ascender and descender a little more.
    EXPECT_GE(face->GetHeight(), 20);
    EXPECT_LE(face->GetHeight(), 28);
    EXPECT_LT(Face("Mono", 14)->GetHeight(), face->GetHeight());

    // A monospaced font: every character of the word has the advance of the font's cell, 0.6 em.
    const std::string word = "Velmora";
    const TFontGlyph* m = face->FindGlyph(u'm');
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->advance, 12);
    for (char c : word) {
        ASSERT_NE(face->FindGlyph(static_cast<char16_t>(c)), nullptr) << c;
        EXPECT_EQ(face->FindGlyph(static_cast<char16_t>(c))->advance, m->advance) << c;
    }

    TTextStyle style = Style(256, 64);
    style.font = "Mono";
    TSafePointer<TTexture*> texture;
    GetFontManager()->RenderText(texture, word, &style);
    ASSERT_TRUE(texture.IsValid());
    EXPECT_EQ(style.textWidth, 7 * m->advance);
    EXPECT_EQ(style.textHeight, face->GetHeight());
    EXPECT_EQ(style.faceHeight, face->GetHeight());

    // Box 256 x 64 in a 512 x 128 target: origin (128, 32). Each glyph's cell is copied texel
    // for texel: opaque picture texels come out in the text colour, empty ones stay empty.
    std::vector<unsigned char> picture;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_EQ(lodepng::decode(picture, width, height, (Fonts() / "Mono_20.png").string()), 0u);
    const std::vector<DWORD> pixels = Texels(texture.Get());
    ASSERT_EQ(pixels.size(), 512u * 128u);
    int opaque = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 512; ++x) {
            const DWORD texel = pixels[y * 512 + x];
            const int column = x - 128;
            const int row = y - 32;
            if (column < 0 || column >= 7 * m->advance || row < 0 || row >= face->GetHeight()) {
                ASSERT_EQ(texel >> 24, 0u) << x << "," << y;
                continue;
            }
            const TFontGlyph* glyph = face->FindGlyph(static_cast<char16_t>(word[column / m->advance]));
            const int u = static_cast<int>(glyph->uLeft * width + 0.5f) + column % m->advance;
            const int v = static_cast<int>(glyph->vTop * height + 0.5f) + row;
            const unsigned char alpha = picture[(v * width + u) * 4 + 3];
            if (alpha == 255) {
                EXPECT_EQ(texel, kRed) << x << "," << y;
                ++opaque;
            } else if (alpha == 0) {
                EXPECT_EQ(texel >> 24, 0u) << x << "," << y;
            }
        }
    }
    EXPECT_GT(opaque, 7 * 20);  // every letter has solid strokes
}

TEST_F(BftMakerTest, GlyphsSitOnOneBaselineInCellsAsWideAsTheirAdvance) {
    ASSERT_EQ(Make("DejaVuSans.ttf", "Sans", {"24"}), 0);
    GetFontManager()->LoadFonts();
    TFontFace* face = Face("Sans", 24);
    ASSERT_NE(face, nullptr);
    std::vector<unsigned char> picture;
    unsigned width = 0;
    unsigned height = 0;
    ASSERT_EQ(lodepng::decode(picture, width, height, (Fonts() / "Sans_24.png").string()), 0u);
    // Power-of-two pictures, cells inside them.
    EXPECT_EQ(width & (width - 1), 0u);
    EXPECT_EQ(height & (height - 1), 0u);

    auto ink = [&](char16_t code) {
        const TFontGlyph* glyph = face->FindGlyph(code);
        EXPECT_NE(glyph, nullptr) << static_cast<int>(code);
        if (glyph == nullptr) return SInk{};
        EXPECT_EQ(glyph->height, face->GetHeight());
        EXPECT_LE(glyph->uRight * width, width + 0.01f);
        EXPECT_NEAR((glyph->uRight - glyph->uLeft) * width, glyph->advance, 0.01f);
        EXPECT_NEAR((glyph->vBottom - glyph->vTop) * height, glyph->height, 0.01f);
        return InkRows(picture, width, height, *glyph);
    };
    const SInk capital = ink(u'I');
    const SInk small = ink(u'x');
    const SInk descending = ink(u'g');
    const SInk dot = ink(u'.');
    const SInk space = ink(u' ');
    EXPECT_EQ(capital.bottom, small.bottom);  // one baseline
    EXPECT_EQ(dot.bottom, capital.bottom);
    EXPECT_GT(descending.bottom, capital.bottom);  // room for descenders below it
    EXPECT_LT(descending.bottom, face->GetHeight());
    EXPECT_LT(capital.top, small.top);  // capitals are taller than small letters
    EXPECT_GT(dot.top, small.top);
    EXPECT_EQ(space.top, -1);
    // A proportional font: the advances differ.
    EXPECT_GT(face->FindGlyph(u'W')->advance, 2 * face->FindGlyph(u'i')->advance);
    // Latin-1 and the Windows-1252 signs are there by default.
    EXPECT_NE(face->FindGlyph(u'\u00E9'), nullptr);
    EXPECT_NE(face->FindGlyph(u'\u20AC'), nullptr);
    EXPECT_EQ(face->FindGlyph(u'\u0100'), nullptr);
}

TEST_F(BftMakerTest, TheCharacterListChoosesTheGlyphsAndCharactersTheFontLacksAreLeftOut) {
    // 0x4E00 is a CJK ideograph, which DejaVu does not have.
    ASSERT_EQ(Make("DejaVuSans.ttf", "Few", {"12", "--chars", "65-67,0x4E00,97"}), 0);
    GetFontManager()->LoadFonts();
    TFontFace* face = Face("Few", 12);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetGlyphCount(), 4u);
    for (char16_t code : {u'A', u'B', u'C', u'a'}) EXPECT_NE(face->FindGlyph(code), nullptr);
    EXPECT_FALSE(GetFontManager()->HasGlyph("Few", u'\u4E00'));
    EXPECT_FALSE(GetFontManager()->HasGlyph("Few", u'D'));
}

TEST_F(BftMakerTest, BadArgumentsFailAndWriteNothing) {
    struct SCase {
        std::string ttf, name;
        std::vector<std::string> more;
        int exitCode;
    };
    const SCase cases[] = {
        {"DejaVuSans.ttf", "../Outside", {"12"}, 1},  // a name that would climb out of the folder
        {"DejaVuSans.ttf", "a/b", {"12"}, 1},
        {"DejaVuSans.ttf", "Dotted.name", {"12"}, 1},  // the game would call it "Dotted"
        {"Missing.ttf", "Gone", {"12"}, 1},
        {"DejaVuSans.ttf", "NoSize", {}, 2},
        {"DejaVuSans.ttf", "Zero", {"0"}, 2},
        {"DejaVuSans.ttf", "Huge", {"513"}, 2},
        {"DejaVuSans.ttf", "Word", {"twelve"}, 2},
        {"DejaVuSans.ttf", "Chars", {"12", "--chars", "90-65"}, 2},
        {"DejaVuSans.ttf", "Chars", {"12", "--chars", "0x10000"}, 2},
        {"DejaVuSans.ttf", "Chars", {"12", "--chars"}, 2},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Make(c.ttf, c.name, c.more), c.exitCode);
        EXPECT_FALSE(std::filesystem::exists(Fonts()) && !std::filesystem::is_empty(Fonts()));
        EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "assets" / "Outside.bft"));
    }
}

}  // namespace
