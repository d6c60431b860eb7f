// A maker of small bitmap fonts for the tests: the .bft bytes and the face pictures (PNG).
//
// Each face's picture holds its glyph cells side by side in one row, one transparent column
// between them, on a power-of-two canvas. A cell is opaque white over its top `inkRows` rows
// (the whole cell by default) and transparent below, so pixel tests can tell glyphs apart by
// their width and by how far down they are inked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct BftGlyph {
    char16_t code = 0;
    std::int16_t advance = 0;
    int inkRows = -1;  // -1: the whole cell
};

struct BftFace {
    std::int32_t key = 0;
    std::string picture;  // file name inside the fonts folder
    std::uint16_t height = 0;
    std::vector<BftGlyph> glyphs;
};

// The picture canvas of a face: the smallest powers of two that hold its cells.
int BftPictureWidth(const BftFace& face);
int BftPictureHeight(const BftFace& face);

// The .bft file bytes: the 32-bit payload length, then the faces with their glyph records, the
// texture rectangles pointing at the cells of the face's picture.
std::string BftBytes(const std::vector<BftFace>& faces);
// The face's picture as PNG bytes.
std::string BftPicturePng(const BftFace& face);
// Writes <root>/assets/fonts/<fontName>.bft and every face picture beside it.
void WriteBftFont(const std::filesystem::path& root, const std::string& fontName, const std::vector<BftFace>& faces);

// A face with the ASCII letters, digits and space: advance `advance` (space half as wide), and
// each letter inked over a number of rows that depends on the letter.
BftFace AsciiFace(std::int32_t key, std::uint16_t height, std::int16_t advance, const std::string& picture);

}  // namespace testing_support
