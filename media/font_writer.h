// The writer of .bft files, the twin of TFont::Load: the font maker and the tests' font fixtures
// write their fonts through it, so both produce exactly what the font manager reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One 20-byte glyph record: the UTF-16 code unit, the cell width in pixels and the cell's
// rectangle in the face picture as texture coordinates.
struct SBftGlyphRecord {
    char16_t code = 0;
    std::int16_t advance = 0;
    float uLeft = 0.0f;
    float uRight = 0.0f;
    float vTop = 0.0f;
    float vBottom = 0.0f;
};

// One face: its key (the nominal size), the picture's file name inside the fonts folder, the
// cell height shared by every glyph, and the glyph records in file order.
struct SBftFaceRecord {
    std::int32_t key = 0;
    std::string picture;
    std::uint16_t height = 0;
    std::vector<SBftGlyphRecord> glyphs;
};

// The whole file: the 32-bit payload length, then the face count and the faces, little-endian.
std::string BftFileBytes(const std::vector<SBftFaceRecord>& faces);
