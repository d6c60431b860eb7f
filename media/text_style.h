// TTextStyle: how a text is laid out and drawn. Every text model holds its own copy; rendering
// writes the laid-out size and the face height back into the copy it is given.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/color.h"

struct TTextStyle {
    TTextStyle() = default;
    TTextStyle(const TTextStyle& other) = default;
    TTextStyle& operator=(const TTextStyle& other) = default;
    ~TTextStyle() = default;

    // Copies every field.
    void Assign(const TTextStyle& other) { *this = other; }

    // Glyph colour; a default style draws opaque black.
    TColor color{0, 0, 0, 255};
    // Line-spacing adjustment in tenths of the face height, and the vertical offset in pixels of
    // the drawn text.
    std::int32_t spacing = 0;
    // Box size in pixels.
    std::int16_t width = 0;
    std::int16_t height = 0;
    // Wanted face size, matched against the font's face keys.
    std::int16_t size = 0;
    // Read from data; no effect on drawing.
    std::int16_t debug = 0;
    // Results of the last layout: the laid-out width and height.
    std::int16_t textWidth = 0;
    std::int16_t textHeight = 0;
    // 0 top, 1 centre, 2 bottom.
    std::int32_t alignY = 1;
    // 0 left, 1 centre, 2 right.
    std::int32_t alignX = 1;
    // Font name without the variant suffixes.
    std::string font;
    bool bold = false;
    bool italic = false;
    // Grow to the largest face that still fits the box.
    bool autoSize = false;
    // Break lines at word boundaries.
    bool wrap = true;
    // Result: the height of the face the last render used.
    std::int32_t faceHeight = 0;
    // Name of the texture that receives the text; "auto" names it by the text itself.
    std::string textureId;
    // 2: the text is Windows-1252 ("ANSI"); any other value: UTF-8.
    std::int32_t encoding = 1;
};

// The height of one line of a face: the integer part of h + h x (spacing x 0.1), the factor
// rounded to single precision (a 20-pixel face with spacing -4 gives 11).
int LineHeightOf(int faceHeight, int spacing);
