// Loading bitmap fonts from the fonts folder, refusing damaged files, and the style registry.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "media/font_manager.h"
#include "tests/media/media_fixture.h"
#include "tests/support/bft_writer.h"

using namespace testing_support;

namespace {

// The picture name is built from the key, so key 10 gives the ten characters of face10.png. The
// damaged-file test computes a byte offset from that length, so a change to the name format must
// be carried over there.
BftFace Face(std::int32_t key, std::vector<BftGlyph> glyphs, std::uint16_t height = 10) {
    BftFace face;
    face.key = key;
    face.height = height;
    face.picture = "face" + std::to_string(key) + ".png";
    face.glyphs = std::move(glyphs);
    return face;
}

// The manager is created once the base has set up the folder, and is destroyed before the base
// destructor drops the resource manager. A test writes its files first and calls LoadFonts after,
// since files written later would not be part of that load.
class FontManagerTest : public WorkingFolderTest {
protected:
    FontManagerTest() { CreateFontManager(); }
    ~FontManagerTest() override { DestroyFontManager(); }
    void WriteFont(const std::string& file, const std::string& bytes) { Write("assets/fonts/" + file, bytes); }
    TFontManager& Fonts() { return *GetFontManager(); }
};

TEST_F(FontManagerTest, ListsBftFilesInAnyCaseAndNamesFontsUpToTheFirstDot) {
    const std::string bytes = BftBytes({Face(10, {{u'a', 5}})});
    WriteFont("Verdana_i_b.bft", bytes);
    WriteFont("Verdana.big.bft", bytes);
    WriteFont("Loud.BFT", bytes);
    WriteFont("notes.txt", bytes);
    WriteFont("Other.bftx", bytes);
    Fonts().LoadFonts();
    EXPECT_NE(Fonts().FindFont("Verdana_i_b"), nullptr);
    EXPECT_NE(Fonts().FindFont("Verdana"), nullptr);
    EXPECT_NE(Fonts().FindFont("Loud"), nullptr);
    EXPECT_EQ(Fonts().FindFont("notes"), nullptr);
    EXPECT_EQ(Fonts().FindFont("Other"), nullptr);
    EXPECT_EQ(Fonts().FindFont("Verdana.big"), nullptr);
}

TEST_F(FontManagerTest, FirstFaceOfAKeyAndFirstGlyphOfACodeWin) {
    // The two faces share key 12 but differ in height and glyphs, which shows which one was kept:
    // height 11 and advance 5 come from the first face and its first glyph, and the missing u'b'
    // shows that the second face is dropped, not merged.
    WriteFont("Dup.bft", BftBytes({Face(12, {{u'a', 5}, {u'a', 9}}, 11), Face(12, {{u'b', 7}}, 30)}));
    WriteFont("Empty.bft", BftBytes({}));
    Fonts().LoadFonts();
    TFont* font = Fonts().FindFont("Dup");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetSizes(), (std::set<std::int32_t>{12}));
    TFontFace* face = font->FindFace(12);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetHeight(), 11);
    ASSERT_NE(face->FindGlyph(u'a'), nullptr);
    EXPECT_EQ(face->FindGlyph(u'a')->advance, 5);
    EXPECT_EQ(face->FindGlyph(u'a')->height, 11);
    EXPECT_EQ(face->FindGlyph(u'b'), nullptr);

    TFont* empty = Fonts().FindFont("Empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetSizes().empty());
    EXPECT_FALSE(empty->HasGlyph(u'a'));
}

TEST_F(FontManagerTest, HasGlyphAsksTheSmallestFaceOnly) {
    // The 24 face comes first in the file, so the answer for u'z' shows that the smallest key
    // counts and not the file order.
    WriteFont("F.bft", BftBytes({Face(24, {{u'a', 5}, {u'z', 5}}), Face(12, {{u'a', 5}})}));
    Fonts().LoadFonts();
    EXPECT_TRUE(Fonts().HasGlyph("F", u'a'));
    EXPECT_FALSE(Fonts().HasGlyph("F", u'z'));  // only the 24 face has it
    EXPECT_FALSE(Fonts().HasGlyph("Missing", u'a'));
}

TEST_F(FontManagerTest, TruncatedOrDamagedFilesAreRefusedWithALineOnStandardError) {
    const std::string good = BftBytes({Face(10, {{u'a', 5}, {u'b', 6}})});
    // Rewrites the first four bytes, the payload length, which does not count itself: the right
    // value is good.size() - 4, so passing good.size() promises four bytes too many.
    auto withPayloadLength = [&](std::uint32_t length) {
        std::string bytes = good;
        std::memcpy(bytes.data(), &length, 4);
        return bytes;
    };
    // A face whose glyph count promises more records than the payload holds.
    std::string hugeCount = good;
    // 4 bytes of payload length, 4 of face count, 4 more, 2 of name length, the 10 characters of
    // the name and one byte put the glyph count at offset 25.
    const std::size_t countAt = 4 + 4 + 4 + 2 + std::string("face10.png").size() + 1;
    const std::int32_t huge = 0x7FFFFFFF;
    std::memcpy(hugeCount.data() + countAt, &huge, 4);
    // A picture name whose length runs past the payload.
    std::string longName = good;
    const std::uint16_t nameLength = 0xFFFF;
    std::memcpy(longName.data() + 12, &nameLength, 2);
    // The last case gives its string the explicit length 4, because a plain literal would end at
    // the first zero byte and lose three bytes of the face count.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"three bytes", good.substr(0, 3)},
        {"payload longer than the file", withPayloadLength(static_cast<std::uint32_t>(good.size()))},
        {"cut inside a glyph record", good.substr(0, good.size() - 7)},
        {"payload cut inside a glyph", withPayloadLength(static_cast<std::uint32_t>(good.size() - 4 - 7))},
        {"glyph count beyond the data", hugeCount},
        {"name beyond the data", longName},
        {"face count beyond the data", withPayloadLength(4).substr(0, 4) + std::string("\x05\x00\x00\x00", 4)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        // Parsing straight from memory shows that a refusal is a null font; the same bytes then go
        // through the folder to check the message.
        EXPECT_EQ(TFontManager::ParseFont(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          static_cast<std::uint32_t>(bytes.size()), "x"),
                  nullptr);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) WriteFont("Bad" + std::to_string(i) + ".bft", cases[i].second);
    WriteFont("Good.bft", good);
    ::testing::internal::CaptureStderr();
    Fonts().LoadFonts();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = "Bad" + std::to_string(i);
        EXPECT_EQ(Fonts().FindFont(name), nullptr) << name;
        EXPECT_NE(errors.find("assets/fonts/" + name + ".bft"), std::string::npos) << errors;
    }
    EXPECT_NE(Fonts().FindFont("Good"), nullptr);
    EXPECT_EQ(errors.find("Good.bft"), std::string::npos);
}

TEST_F(FontManagerTest, StylesKeepTheFirstOfANameAndUnknownNamesGetDefault) {
    TTextStyle a, b, fallback;
    a.size = 11;
    b.size = 22;
    fallback.size = 33;
    // Before "default" exists an unknown name answers a plain style.
    EXPECT_EQ(Fonts().GetStyle("nothing")->size, 0);
    Fonts().AddStyle("title", a);
    Fonts().AddStyle("title", b);
    Fonts().AddStyle("default", fallback);
    EXPECT_EQ(Fonts().GetStyle("title")->size, 11);
    EXPECT_EQ(Fonts().GetStyle("nothing")->size, 33);
}

}  // namespace
