/*
 * Builds a test font in memory and on disk from a list of faces: the glyph records with their
 * texture rectangles, and one PNG picture per face. The records and the pixels are produced by
 * separate functions that each walk the glyphs from x = 0 in steps of advance + 1, and both take
 * the canvas size from the same two helpers. The rectangles land on the inked cells only while
 * both walks and both sizes agree, so a layout change must be made in each.
 */
#include "tests/support/bft_writer.h"

#include <lodepng.h>

#include <algorithm>

#include "media/font_writer.h"
#include "tests/support/test_environment.h"

namespace testing_support {

namespace {

// Doubles from 1, so 5 gives 8, 8 stays 8, and zero or less gives 1.
int NextPowerOfTwo(int value) {
    int side = 1;
    while (side < value) side *= 2;
    return side;
}

}  // namespace

int BftPictureWidth(const BftFace& face) {
    int width = 0;
    // The last glyph is given a separator column too: two glyphs of advance 8 need 18 columns and
    // get a canvas of 32.
    for (const BftGlyph& glyph : face.glyphs) width += glyph.advance + 1;
    return NextPowerOfTwo(std::max(width, 1));
}

int BftPictureHeight(const BftFace& face) { return NextPowerOfTwo(std::max<int>(face.height, 1)); }

std::string BftBytes(const std::vector<BftFace>& faces) {
    std::vector<SBftFaceRecord> records;
    for (const BftFace& face : faces) {
        SBftFaceRecord record;
        record.key = face.key;
        record.picture = face.picture;
        record.height = face.height;
        const float width = static_cast<float>(BftPictureWidth(face));
        const float height = static_cast<float>(BftPictureHeight(face));
        int x = 0;
        for (const BftGlyph& glyph : face.glyphs) {
            // The rectangle leaves out the separator column. With advances of 8 on a 32-wide
            // canvas the second glyph runs from 9/32 to 17/32; a face height of 12 on a 16-high
            // canvas ends at 0.75.
            record.glyphs.push_back({glyph.code, glyph.advance, static_cast<float>(x) / width,
                                     static_cast<float>(x + glyph.advance) / width, 0.0f,
                                     static_cast<float>(face.height) / height});
            x += glyph.advance + 1;
        }
        records.push_back(std::move(record));
    }
    return BftFileBytes(records);
}

std::string BftPicturePng(const BftFace& face) {
    const int width = BftPictureWidth(face);
    const int height = BftPictureHeight(face);
    // Zeroed texels are fully transparent, which is what the separators and the rows below the ink
    // keep.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width * height * 4), 0);
    int x0 = 0;
    for (const BftGlyph& glyph : face.glyphs) {
        // A negative count inks the full face height, and a larger count is cut to it, so the rows
        // stay inside the canvas.
        const int rows = glyph.inkRows < 0 ? face.height : std::min<int>(glyph.inkRows, face.height);
        for (int y = 0; y < rows; ++y) {
            for (int x = x0; x < x0 + glyph.advance; ++x) {
                unsigned char* texel = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
                texel[0] = texel[1] = texel[2] = texel[3] = 255;
            }
        }
        x0 += glyph.advance + 1;
    }
    std::vector<unsigned char> png;
    lodepng::encode(png, rgba, static_cast<unsigned>(width), static_cast<unsigned>(height));
    return std::string(png.begin(), png.end());
}

void WriteBftFont(const std::filesystem::path& root, const std::string& fontName, const std::vector<BftFace>& faces) {
    const std::filesystem::path folder = root / "assets" / "fonts";
    WriteFile(folder / (fontName + ".bft"), BftBytes(faces));
    for (const BftFace& face : faces) WriteFile(folder / face.picture, BftPicturePng(face));
}

BftFace AsciiFace(std::int32_t key, std::uint16_t height, std::int16_t advance, const std::string& picture) {
    BftFace face;
    face.key = key;
    face.height = height;
    face.picture = picture;
    face.glyphs.push_back({u' ', static_cast<std::int16_t>(advance / 2), 0});
    auto add = [&](char from, char to) {
        // Gives 1 to height rows, and height must not be zero. At height 16, 'a' (97) gets 2 rows;
        // so does 'q' (113), since codes a multiple of the height apart share a count.
        for (char c = from; c <= to; ++c) face.glyphs.push_back({static_cast<char16_t>(c), advance, 1 + (c % height)});
    };
    add('a', 'z');
    add('A', 'Z');
    add('0', '9');
    return face;
}

}  // namespace testing_support
