/*
 * Reads the payload of a bitmap font from a byte stream and answers face and glyph lookups.
 * TFont::Load takes each face's key and hands the same stream to TFontFace::Load, which must
 * consume exactly the rest of that face, since the next key follows directly. Counts and lengths
 * come from the stream itself, so they are checked against the bytes left before they are relied
 * on. The face pictures are not in the stream and are fetched on demand.
 */
#include "media/font.h"

#include <cstring>

#include "foundation/binary.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"

namespace {

constexpr std::uint32_t kGlyphRecordSize = 20;

std::uint32_t Left(const SBinary& stream) { return stream.GetSize() - stream.GetReadOffset(); }

bool ReadInt32(SBinary& stream, std::int32_t& value) {
    if (Left(stream) < 4) return false;
    value = stream.ReadInt();
    return true;
}

bool ReadUint16(SBinary& stream, std::uint16_t& value) {
    if (Left(stream) < 2) return false;
    value = stream.ReadWord();
    return true;
}

// The 16-bit length counting the NUL, then that many bytes; the text ends at the first NUL.
bool ReadName(SBinary& stream, std::string& name) {
    std::uint16_t length = 0;
    if (!ReadUint16(stream, length) || Left(stream) < length) return false;
    const char* bytes = reinterpret_cast<const char*>(stream.GetData() + stream.GetReadOffset());
    // A length of 6 over "a.png" and its NUL gives a name of five characters; the loop below still
    // steps over all 6 bytes, so that the stream stands at the glyph count.
    name.assign(bytes, strnlen(bytes, length));
    for (std::uint16_t i = 0; i < length; ++i) stream.ReadByte();
    return true;
}

}  // namespace

// ---- TFontFace ---------------------------------------------------------------------------------

bool TFontFace::Load(SBinary& stream, std::int32_t key) {
    key_ = key;
    std::int32_t count = 0;
    if (!ReadName(stream, name_) || !ReadInt32(stream, count) || !ReadUint16(stream, height_)) return false;
    if (count <= 0) return true;
    // A count that the bytes left cannot hold is refused before any glyph is read.
    if (Left(stream) / kGlyphRecordSize < static_cast<std::uint32_t>(count)) return false;
    // The test above covers the whole loop, so these reads need none of their own: with 59 bytes
    // left, 59 / 20 is 2 and a count of 3 has already been refused.
    for (std::int32_t i = 0; i < count; ++i) {
        auto glyph = std::make_unique<TFontGlyph>();
        const auto code = static_cast<char16_t>(stream.ReadWord());
        glyph->advance = static_cast<std::int16_t>(stream.ReadWord());
        glyph->uLeft = stream.ReadFloat();
        glyph->uRight = stream.ReadFloat();
        glyph->vTop = stream.ReadFloat();
        glyph->vBottom = stream.ReadFloat();
        // The record holds no height, so each glyph gets a copy of the face's.
        glyph->height = height_;
        glyphs_.emplace(code, std::move(glyph));  // a repeated code keeps its first glyph
    }
    return true;
}

const TFontGlyph* TFontFace::FindGlyph(char16_t code) const {
    auto found = glyphs_.find(code);
    return found == glyphs_.end() ? nullptr : found->second.get();
}

TTexture* TFontFace::GetPicture() {
    if (!loaded_) {
        // Set before the request, so that a missing map or picture is not asked for again.
        loaded_ = true;
        if (TAssetMap* map = GetAssetMap()) picture_ = map->GetTexture("assets/fonts/" + name_);
    }
    return picture_.Get();
}

// ---- TFont -------------------------------------------------------------------------------------

bool TFont::Load(SBinary& stream, const std::string& name) {
    name_ = name;
    std::int32_t count = 0;
    if (!ReadInt32(stream, count)) return false;
    // A count of zero or less reads no face and still succeeds. A count that is too large fails
    // once the stream runs out, with the faces read until then kept.
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t key = 0;
        if (!ReadInt32(stream, key)) return false;
        auto face = std::make_unique<TFontFace>();
        if (!face->Load(stream, key)) return false;
        // A repeated key keeps its first face; the later one is read and discarded.
        if (faces_.emplace(key, std::move(face)).second) sizes_.insert(key);
    }
    return true;
}

bool TFont::HasGlyph(char16_t code) const {
    if (faces_.empty()) return false;
    return faces_.begin()->second->FindGlyph(code) != nullptr;
}

TFontFace* TFont::FindFace(std::int32_t key) const {
    auto found = faces_.find(key);
    return found == faces_.end() ? nullptr : found->second.get();
}
