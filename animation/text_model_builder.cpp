/*
 * Turns plain arguments into a temporary MODEL element and lets CText::LoadXml do the rest, so
 * there is no second way of setting up a text to keep in step. Both public builders forward to one
 * helper and differ only in the flag that adds "texture_id".
 */
#include "animation/text_model_builder.h"

#include "foundation/make_unique_or_null.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/text_model.h"

namespace {

// Attributes are text, so each number is rounded to six places here: 128 / 255 is written as
// 0.501961, and a positive value below half a millionth as zero.
std::string SixDecimals(double value) {
    std::string text;
    FormatString(text, "%f", value);
    return text;
}

std::unique_ptr<CText> BuildTextModel(CAnimator* animator, const std::string& id, const std::string& text,
                                      const std::string& font, float w, float h, float size, TColor color,
                                      const std::string& alignX, const std::string& alignY, float linePadding,
                                      bool autoTexture) {
    // A failed allocation gives a null model.
    std::unique_ptr<CText> model = MakeUniqueOrNull<CText>(animator, id);
    if (model == nullptr) return nullptr;
    // The element is a local and is gone when the function returns, so the model must not hold on
    // to it.
    TXmlNode element("MODEL");
    element.SetAttribute("w", SixDecimals(w));
    element.SetAttribute("h", SixDecimals(h));
    element.SetAttribute("text", text);
    element.SetAttribute("line_padding", SixDecimals(linePadding));
    element.SetAttribute("size", SixDecimals(size));
    element.SetAttribute("align_x", alignX);
    element.SetAttribute("align_y", alignY);
    element.SetAttribute("font", font);
    // The divisor is a double: with an integer 255 each channel below full would become 0.
    element.SetAttribute("red", SixDecimals(color.r / 255.0));
    element.SetAttribute("green", SixDecimals(color.g / 255.0));
    element.SetAttribute("blue", SixDecimals(color.b / 255.0));
    // Without the flag the attribute is absent, not empty.
    if (autoTexture) element.SetAttribute("texture_id", "auto");
    element.Finalize();
    model->LoadXml(element);
    return model;
}

}  // namespace

std::unique_ptr<CText> CreateTextModel(CAnimator* animator, const std::string& id, const std::string& text,
                                       const std::string& font, float w, float h, float size, TColor color,
                                       const std::string& alignX, const std::string& alignY, float linePadding) {
    return BuildTextModel(animator, id, text, font, w, h, size, color, alignX, alignY, linePadding, false);
}

std::unique_ptr<CText> CreateTextModelEx(CAnimator* animator, const std::string& id, const std::string& text,
                                         const std::string& font, float w, float h, float size, TColor color,
                                         const std::string& alignX, const std::string& alignY, float linePadding) {
    return BuildTextModel(animator, id, text, font, w, h, size, color, alignX, alignY, linePadding, true);
}
