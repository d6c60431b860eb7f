// TTextLayout: one attempt to lay a text out with one face inside a style's box: words, lines,
// alignment and a quad per drawn glyph, in the pixels of the texture that will receive it.
//
// Markup: "<br>" breaks the line, "<t>" stands for two spaces, any other "<" is dropped. With
// wrap, a line that is too wide breaks before the word that does not fit; the one-space words
// that then open the new line are not drawn (they still count in the widths measured while
// breaking). Only exceeding the box fails; the first line is never checked against the height.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/color.h"
#include "foundation/vertex_buffer.h"
#include "media/text_style.h"

class TFontFace;
struct TFontGlyph;

// One drawn glyph: a 4-vertex strip of its own, the cell `advance` wide and `height` high at
// (x, y), in the colour.
class TGlyphQuad {
public:
    TGlyphQuad(int x, int y, const TFontGlyph& glyph, TColor color);
    // Point filtering, then the strip of two triangles.
    void Draw();
    const TVertex* GetVertices() const { return vertices_; }

private:
    TVertexBuffer buffer_{4};
    TVertex* vertices_ = nullptr;
};

class TTextLayout {
public:
    struct SWord {
        std::u16string characters;
        int width = 0;
    };
    struct SLineEntry {
        const SWord* word = nullptr;
        int width = 0;
    };
    using SLine = std::vector<SLineEntry>;

    // Texture sides from the box (the smallest power of two from 16 above each box side, at most
    // 2048), the box centred in that texture, and the pen at the box's corner.
    explicit TTextLayout(const TTextStyle& style);

    // Tokenises the text (length units before its NUL), breaks it into lines, places the lines
    // and builds the glyph quads. False when it does not fit the box.
    bool Layout(const char16_t* text, int length, const TFontFace& face);
    // Draws the glyph quads in order.
    void Draw();

    static bool IsLineBreak(const SWord& word);
    static std::int16_t MeasureWord(const SWord& word, const TFontFace& face);

    int textureWidth = 16;
    int textureHeight = 16;
    int originX = 0;
    int originY = 0;
    int penX = 0;
    int penY = 0;
    int boxWidth = 0;
    int boxHeight = 0;
    int resultWidth = 0;
    int resultHeight = 0;
    bool wrap = true;
    bool lineStartedByBreak = true;
    std::vector<std::unique_ptr<TGlyphQuad>> glyphQuads;
    std::list<SWord> words;  // a list, so that line entries keep pointing at their words
    std::vector<SLine> lines;
    TTextStyle style;

private:
    void PlaceLine(const SLine& line, const TFontFace& face, int lineHeight);
    static void DropLeadingSpaces(SLine& line);
};
