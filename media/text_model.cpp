/*
 * Keeps a text with its style, has the font manager render them into a texture and shows that
 * texture through a sprite. Setting the text or the colour, loading, and finding the texture gone
 * all lead to RenderText, which also refreshes the two size handles; SetBoxSize only changes the
 * style and waits for the next render. Loading copies the transform into the sprite at once, while
 * Update compares the handles with the sprite and copies them when they differ.
 */
#include "media/text_model.h"

#include <cmath>

#include "animation/anim_function.h"
#include "foundation/binary.h"
#include "foundation/record_reader.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/font_manager.h"
#include "media/resource_manager.h"
#include "media/sprite.h"

namespace {

// "true" and "false" set the flag; any other value leaves it.
void ApplyBool(const std::string& value, bool& flag) {
    if (value == "true") flag = true;
    if (value == "false") flag = false;
}

// Expects a fraction from 0 to 1; the product is cut, so 0.5 gives 127.5 and then 127.
std::uint8_t ColorByte(const std::string& value) {
    return static_cast<std::uint8_t>(static_cast<int>(StringToFloat(value) * 255.0f));
}

}  // namespace

CText::CText(CAnimator* animator, const std::string& id)
    : CSpriteTransformModel(animator, id), sprite_(std::make_unique<TSprite>()) {
    pos_.SetValue(TVec2(0.0f, 0.0f));
    AddChild(&real_);
    AddChild(&gab_);
}

// Defined here, where TSprite is complete: the header only declares it, and the unique_ptr needs
// the full type to delete it.
CText::~CText() = default;

bool CText::SetText(const std::string& text) {
    text_ = text;
    RenderText(text_);
    return true;
}

TVec2 CText::GetStyleOffset() const {
    return TVec2(static_cast<float>(style_.textWidth), static_cast<float>(style_.textHeight));
}

int CText::GetLineHeight() const {
    if (style_.faceHeight == 0) return 1;
    // The same sum the layout uses for its line step, so a caller gets the distance between two
    // drawn lines.
    return LineHeightOf(style_.faceHeight, style_.spacing);
}

void CText::SetColor(TColor color) {
    // The colour is part of the glyph vertices drawn into the texture, so a change shows only
    // after a new render.
    style_.color = color;
    RenderText(text_);
}

void CText::SetBoxSize(float width, float height) {
    style_.width = static_cast<std::int16_t>(width);
    style_.height = static_cast<std::int16_t>(height);
}

// Works on a copy because the tags are cut out of it, while text_ keeps them for later renders.
// The tags must be looked for before the loop removes them.
bool CText::RenderText(std::string text) {
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->IsResetting()) return true;
    if (text.find("<b>") != std::string::npos) style_.bold = true;
    if (text.find("<i>") != std::string::npos) style_.italic = true;
    for (const char* tag : {"<b>", "</b>", "<i>", "</i>"}) ReplaceAll(text, tag, "");
    if (TFontManager* fonts = GetFontManager()) fonts->RenderText(texture_, text, &style_);
    // The render may have put a new texture into texture_, so the sprite is given it each time.
    // The handles follow the render because the measured size comes back in style_.
    sprite_->SetTexture(texture_);
    real_.SetValue(TVec2(static_cast<float>(style_.textWidth), static_cast<float>(style_.textHeight)));
    gab_.SetValue(TVec2(static_cast<float>(style_.width), static_cast<float>(style_.height)));
    return true;
}

void CText::Render() {
    if (visible_) sprite_->Draw();
}

void CText::Update(float dt) {
    // An empty text is left out, since rendering it without a texture makes none and the attempt
    // would repeat at every update.
    if (!sprite_->GetTexture().IsValid() && !text_.empty()) RenderText(text_);
    if (GetName() == "fps") {
        fpsTime_ += dt;
        fpsFrames_ += 1;
        // With steps of 0.016 the sum passes 1 at the 63rd update (1.008), which shows "FPS: 63".
        // Calling RenderText rather than SetText leaves the stored text alone.
        if (fpsTime_ > 1.0f) {
            fpsTime_ = 0.0f;
            RenderText("FPS: " + IntToString(fpsFrames_));
            fpsFrames_ = 0;
        }
    }
    const TVec2 pos = pos_.GetValue();
    const TVec2 scale = scale_.GetValue();
    const float angle = angle_.Get();
    const float trans = trans_.Get();
    const TVec3 position = sprite_->GetPosition();
    const TVec2 spriteScale = sprite_->GetScale();
    if (pos.x != position.x || pos.y != position.y || angle != sprite_->GetAngle() || scale.x != spriteScale.x ||
        scale.y != spriteScale.y) {
        // trunc cuts towards zero: 10.7 becomes 10 and -10.7 becomes -10. UpdateVertices comes
        // after the three setters so that it works from all the new values.
        sprite_->SetPosition(std::trunc(pos.x), std::trunc(pos.y));
        sprite_->SetScale(scale.x, scale.y);
        sprite_->SetAngle(angle);
        sprite_->UpdateVertices();
    }
    if (trans != sprite_->GetAlpha()) sprite_->SetAlpha(trans);
}

void CText::ApplyLoadedTransform() {
    const TVec2 pos = pos_.GetValue();
    const TVec2 scale = scale_.GetValue();
    sprite_->SetPosition(pos.x, pos.y);
    sprite_->SetAngle(angle_.Get());
    sprite_->SetScale(scale.x, scale.y);
    sprite_->SetAlpha(trans_.Get());
    sprite_->UpdateVertices();
}

void CText::LoadXml(TXmlNode& node) {
    auto get = [&node](const char* name) { return node.GetAttribute(name); };
    const std::string textureId = get("texture_id"), red = get("red"), green = get("green"), blue = get("blue"),
                      alpha = get("alpha"), debug = get("debug"), wrap = get("wrap"), autoSize = get("auto_size"),
                      font = get("font"), alignY = get("align_y"), alignX = get("align_x"), text = get("text"),
                      label = get("label"), size = get("size"), width = get("width"), w = get("w"),
                      height = get("height"), h = get("h"), x = get("x"), y = get("y"), angle = get("angle"),
                      scale = get("scale"), trans = get("trans");

    // The texture name, the colour and the text are replaced even when their attributes are
    // absent; the other fields keep what they had.
    style_.textureId = textureId;
    style_.color = TColor(0, 0, 0, 255);
    if (!red.empty()) style_.color.r = ColorByte(red);
    if (!green.empty()) style_.color.g = ColorByte(green);
    if (!blue.empty()) style_.color.b = ColorByte(blue);
    if (!alpha.empty()) style_.color.a = ColorByte(alpha);
    if (debug == "true") style_.debug = 1;
    if (debug == "false") style_.debug = 0;
    ApplyBool(wrap, style_.wrap);
    ApplyBool(autoSize, style_.autoSize);
    if (!font.empty()) style_.font = font;
    if (alignY == "top") style_.alignY = 0;
    if (alignY == "center") style_.alignY = 1;
    if (alignY == "bottom") style_.alignY = 2;
    if (alignX == "left") style_.alignX = 0;
    if (alignX == "center") style_.alignX = 1;
    if (alignX == "right") style_.alignX = 2;
    text_ = text;
    // A label wins over the "text" attribute. The leading :: is needed, as the member GetText
    // hides the global function.
    if (!label.empty()) text_ = ::GetText(label);
    if (!size.empty()) style_.size = static_cast<std::int16_t>(StringToInt(size));
    const std::string& boxWidth = width.empty() ? w : width;
    const std::string& boxHeight = height.empty() ? h : height;
    if (!boxWidth.empty()) style_.width = static_cast<std::int16_t>(StringToInt(boxWidth));
    if (!boxHeight.empty()) style_.height = static_cast<std::int16_t>(StringToInt(boxHeight));
    if (!x.empty()) pos_.SetX(StringToFloat(x));
    if (!y.empty()) pos_.SetY(StringToFloat(y));
    if (!angle.empty()) angle_.Set(StringToFloat(angle));
    if (!scale.empty()) scale_.Set(StringToFloat(scale));
    if (!trans.empty()) trans_.Set(StringToFloat(trans));

    RenderText(text_);
    ApplyLoadedTransform();
}

void CText::LoadBinary(SBinary& stream) {
    SRecordReader reader(stream);
    text_ = "Temp";
    // A record cut short keeps what it carried and renders with it.
    bool whole = reader.OptionalString(text_) && ReadBinaryTransform(reader);
    // Listed in record order. After the first failed read the remaining fields keep their earlier
    // values.
    std::int16_t* fields[] = {&style_.width, &style_.height, &style_.size};
    for (std::int16_t* field : fields) {
        if (!whole) break;
        whole = ReadOptionalShort(reader, *field);
    }
    std::uint8_t ignored = 0;
    if (whole) whole = reader.OptionalByte(ignored);
    if (whole) reader.OptionalByte(ignored);
    RenderText(text_);
    ApplyLoadedTransform();
}

void SetModelText(CText* model, const std::string& text) {
    if (model != nullptr) model->SetText(text);
}
