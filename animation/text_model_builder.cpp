#include "animation/text_model_builder.h"

#include "media/text_model.h"

namespace {

int Alignment(const std::string& name) {
    if (name == "left" || name == "top") return 0;
    if (name == "right" || name == "bottom") return 2;
    return 1;
}

CText* Build(CAnimator* animator, const std::string& id, const std::string& text, const std::string& font, float w,
             float h, float size, TColor color, const std::string& alignX, const std::string& alignY,
             const char* textureId) {
    auto* model = new CText(animator, id);
    TTextStyle style;
    style.font = font;
    style.width = static_cast<std::int16_t>(w);
    style.height = static_cast<std::int16_t>(h);
    style.size = static_cast<std::int16_t>(size);
    style.color = TColor(color.r, color.g, color.b, 255);
    style.alignX = Alignment(alignX);
    style.alignY = Alignment(alignY);
    style.textureId = textureId;
    model->SetStyle(style);
    model->SetText(text);
    return model;
}

}  // namespace

CText* CreateTextModel(CAnimator* animator, const std::string& id, const std::string& text, const std::string& font,
                       float w, float h, float size, TColor color, const std::string& alignX,
                       const std::string& alignY, float) {
    return Build(animator, id, text, font, w, h, size, color, alignX, alignY, "");
}

CText* CreateTextModelEx(CAnimator* animator, const std::string& id, const std::string& text,
                         const std::string& font, float w, float h, float size, TColor color,
                         const std::string& alignX, const std::string& alignY, float) {
    return Build(animator, id, text, font, w, h, size, color, alignX, alignY, "auto");
}
