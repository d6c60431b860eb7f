/*
 * Builds the bytes of a font file in memory. The payload is assembled first, because its size goes
 * in front of it and is not known earlier. The order and width of the fields must match
 * TFont::Load and TFontFace::Load, since the format has no tags to tell fields apart.
 */
#include "media/font_writer.h"

#include <cstring>

namespace {

// Appends the value's bytes least significant first, whatever the host's byte order.
template <typename T>
void PutLittle(std::string& out, T value) {
    static_assert(sizeof(T) <= 4);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    // The type named at the call fixes how many bytes go out: the uint16 300 becomes 2C 01.
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

std::string BftFileBytes(const std::vector<SBftFaceRecord>& faces) {
    std::string payload;
    PutLittle<std::int32_t>(payload, static_cast<std::int32_t>(faces.size()));
    for (const SBftFaceRecord& face : faces) {
        PutLittle<std::int32_t>(payload, face.key);
        // The name's length counts its terminating NUL, which follows the bytes.
        PutLittle<std::uint16_t>(payload, static_cast<std::uint16_t>(face.picture.size() + 1));
        payload.append(face.picture.c_str(), face.picture.size() + 1);
        PutLittle<std::int32_t>(payload, static_cast<std::int32_t>(face.glyphs.size()));
        PutLittle<std::uint16_t>(payload, face.height);
        for (const SBftGlyphRecord& glyph : face.glyphs) {
            PutLittle<std::uint16_t>(payload, static_cast<std::uint16_t>(glyph.code));
            PutLittle<std::int16_t>(payload, glyph.advance);
            PutLittle<float>(payload, glyph.uLeft);
            PutLittle<float>(payload, glyph.uRight);
            PutLittle<float>(payload, glyph.vTop);
            PutLittle<float>(payload, glyph.vBottom);
        }
    }
    // One face with the picture "a.png" and two glyphs makes 4 + 4 + 2 + 6 + 4 + 2 + 40 = 62
    // payload bytes and a file of 66.
    std::string file;
    PutLittle<std::uint32_t>(file, static_cast<std::uint32_t>(payload.size()));
    return file + payload;
}
