// Texts on a real device: the renderer, the resource manager and a working folder (from the
// texture fixture), the font manager, and a test font "T" written with the font maker.
#pragma once

#include <string>
#include <vector>

#include "media/font_manager.h"
#include "tests/media/texture_fixture.h"
#include "tests/support/bft_writer.h"

class TextTest : public TextureTest {
public:
    static constexpr DWORD kRed = 0xFFFF0000u;
    static constexpr DWORD kClear = 0x00000000u;

    // Face 20 of "T": 'a' 10 wide inked over the whole cell, 'b' 10 wide inked over its top 5
    // rows, 'e' 4 wide, U+00E9 7 wide, space 5; all 20 high.
    static testing_support::BftFace FaceT(std::int32_t key = 20, std::uint16_t height = 20) {
        testing_support::BftFace face;
        face.key = key;
        face.height = height;
        face.picture = "t" + std::to_string(key) + ".png";
        face.glyphs = {{u'a', 10}, {u'b', 10, 5}, {u'e', 4}, {u'\u00E9', 7}, {u' ', 5}};
        return face;
    }

protected:
    void SetUp() override {
        TextureTest::SetUp();
        CreateFontManager();
    }
    void TearDown() override {
        DestroyFontManager();
        TextureTest::TearDown();
    }
    void WriteFont(const std::string& name, const std::vector<testing_support::BftFace>& faces) {
        testing_support::WriteBftFont(dir_.Path(), name, faces);
        ClearNativePathCache();
    }
    // Writes "T" and loads every font.
    void LoadTestFonts() {
        WriteFont("T", {FaceT()});
        GetFontManager()->LoadFonts();
    }
    static TTextStyle Style(int width, int height) {
        TTextStyle style;
        style.font = "T";
        style.size = 20;
        style.width = static_cast<std::int16_t>(width);
        style.height = static_cast<std::int16_t>(height);
        style.alignX = 0;
        style.alignY = 0;
        style.color = TColor::FromArgb(kRed);
        return style;
    }
};
