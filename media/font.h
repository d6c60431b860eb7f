// Bitmap fonts: TFont is one .bft file, with one TFontFace per nominal size; each face has a
// picture of glyph cells and a TFontGlyph per UTF-16 code unit giving the cell's rectangle in
// that picture and its width.
//
// The .bft file: a 32-bit payload length, then the payload: a face count (int32), and per face
// its key (int32), the picture's file name (16-bit length counting the NUL, the bytes, the NUL),
// a glyph count (int32), the cell height (uint16) and 20-byte glyph records (code uint16,
// advance int16, uLeft, uRight, vTop, vBottom as floats). Little-endian throughout.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "foundation/safe_pointer.h"
#include "media/texture.h"

class SBinary;
class TTextLayout;
struct TTextStyle;

// One glyph cell. It is drawn as a quad `advance` wide and `height` high; the advance is the
// only horizontal metric (no bearing, baseline or kerning).
struct TFontGlyph {
    float uLeft = 0.0f;
    float uRight = 0.0f;
    float vTop = 0.0f;
    float vBottom = 0.0f;
    std::int16_t advance = 0;
    std::uint16_t height = 0;
};

class TFontFace {
public:
    TFontFace() = default;
    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;

    // Reads the rest of one face after its key: picture name, glyph count, height, glyphs. A
    // repeated code keeps its first glyph. False when the stream ends before the face does.
    bool Load(SBinary& stream, std::int32_t key);

    const TFontGlyph* FindGlyph(char16_t code) const;
    std::int16_t GetHeight() const { return static_cast<std::int16_t>(height_); }
    std::int32_t GetKey() const { return key_; }
    const std::string& GetPictureName() const { return name_; }
    std::size_t GetGlyphCount() const { return glyphs_.size(); }

    // The picture "assets/fonts/" + name from the main asset map, requested on the first call
    // only (whether or not it loads); null when it is missing or gone.
    TTexture* GetPicture();

    // A layout of the text in the style's box with this face, or null when it does not fit or
    // while the renderer resets its device.
    std::unique_ptr<TTextLayout> LayoutText(const std::string& text, const TTextStyle& style);
    // Draws a finished layout into the caller's texture, replacing it by a new render target
    // when it is empty, of another size or shared.
    void DrawToTexture(const std::string& text, TSafePointer<TTexture*>& texture, TTextLayout& layout);

private:
    bool loaded_ = false;
    std::int32_t key_ = 0;
    std::string name_;
    TSafePointer<TTexture*> picture_;
    std::map<char16_t, std::unique_ptr<TFontGlyph>> glyphs_;
    std::uint16_t height_ = 0;
};

class TFont {
public:
    TFont() = default;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    // Parses a whole payload (without its length prefix). A repeated key keeps its first face.
    // False, with the font left incomplete, when the payload ends before its counts are met.
    bool Load(SBinary& stream, const std::string& name);

    // True when the face with the smallest key has a glyph for the code.
    bool HasGlyph(char16_t code) const;
    const std::string& GetName() const { return name_; }
    const std::set<std::int32_t>& GetSizes() const { return sizes_; }
    TFontFace* FindFace(std::int32_t key) const;

    // Chooses the face for the style (closest key, then smaller while the text does not fit,
    // larger while it fits with autoSize), draws into the texture and writes the results into
    // the style. Nothing is drawn, and the results stay, when no face fits.
    void RenderText(TSafePointer<TTexture*>& texture, const std::string& text, TTextStyle& style);

private:
    std::set<std::int32_t> sizes_;
    std::string name_;
    std::map<std::int32_t, std::unique_ptr<TFontFace>> faces_;
};
