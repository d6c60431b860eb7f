// The text-model builders: a CText made from values given in code. They compose the MODEL
// element an animator file would hold and load the text from it, so a text built in code reads
// its values exactly as one loaded from a file.
#pragma once

#include <memory>
#include <string>

#include "foundation/color.h"

class CAnimator;
class CText;

// A new text model (not added to the animator) loaded from an element with, in this order, "w",
// "h", "text", "line_padding", "size", "align_x", "align_y", "font", "red", "green" and "blue";
// numbers are written with six decimals, the colour bytes as fractions of 255 (its alpha is not
// written: the text is opaque). Null when the model cannot be made.
std::unique_ptr<CText> CreateTextModel(CAnimator* animator, const std::string& id, const std::string& text,
                                       const std::string& font, float w, float h, float size, TColor color,
                                       const std::string& alignX, const std::string& alignY, float linePadding);
// The same with "texture_id" = "auto" after "blue": the text's texture is named by the text.
std::unique_ptr<CText> CreateTextModelEx(CAnimator* animator, const std::string& id, const std::string& text,
                                         const std::string& font, float w, float h, float size, TColor color,
                                         const std::string& alignX, const std::string& alignY, float linePadding);
