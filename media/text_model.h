// CText: the animated model that shows a text. It keeps the text and its own copy of a text
// style, renders them into a texture through the font manager and shows that texture with a
// sprite of its own, centred on the model's "pos", with the model's angle, scale and
// transparency. The children "real" (the laid-out width and height) and "gab" (the box width and
// height) are refreshed after each render.
//
// Markup: "<b>" and "<i>" anywhere in a text switch the style to the bold and italic variants of
// its font for good (a later text without the tags keeps them); the tags themselves, and their
// closing forms, are not drawn.
#pragma once

#include <memory>
#include <string>

#include "animation/sprite_models.h"
#include "foundation/color.h"
#include "foundation/safe_pointer.h"
#include "foundation/vector.h"
#include "media/text_style.h"

class TSprite;
class TTexture;

class CText : public CSpriteTransformModel {
    ENGINE_TYPE(CText, CSpriteTransformModel)
    CText(CAnimator* animator, const std::string& id);
    ~CText() override;

    // The text record: text ("Temp" when absent), the transform, box width, height and size,
    // two ignored bytes; each field after a flag byte that is 0 when the value follows. Then the
    // render and the sprite set-up of LoadXml.
    void LoadBinary(SBinary& stream) override;
    // The attributes "texture_id", "red", "green", "blue", "alpha" (fractions), "debug",
    // "wrap", "auto_size", "font", "align_y", "align_x", "text", "label" (a string-table id),
    // "size", "width" (else "w"), "height" (else "h"), "x", "y", "angle", "scale", "trans"; the
    // colour is opaque black unless given. Then the text is rendered.
    void LoadXml(TXmlNode& node) override;
    // The sprite, when visible.
    void Render() override;
    // Renders again when the texture is gone; the model named "fps" shows the updates of the
    // last second; pushes changed handle values into the sprite (position truncated to pixels).
    void Update(float dt) override;

    // Stores the text and renders it; true.
    bool SetText(const std::string& text);
    // Copies the style; the next render uses it.
    void SetStyle(const TTextStyle& style) { style_.Assign(style); }
    std::string GetText() const { return text_; }
    TTextStyle GetStyle() const { return style_; }
    std::string GetFontName() const { return style_.font; }
    // The size of the last laid-out text.
    TVec2 GetStyleOffset() const;
    // The box width and height of the style.
    TVec2 GetTextSize() const { return TVec2(style_.width, style_.height); }
    // The line height of the face last used, 1 before any render.
    int GetLineHeight() const;
    // Sets the colour and renders the current text again.
    void SetColor(TColor color);
    // 2: the text is Windows-1252; any other value: UTF-8 (0 is stored as 1).
    void SetMode(int encoding) { style_.encoding = encoding == 0 ? 1 : encoding; }
    void SetBoxSize(float width, float height);
    // Renders the text (tags "<b>", "</b>", "<i>", "</i>" removed) without storing it; nothing
    // while the renderer resets its device. True.
    bool RenderText(std::string text);

    TSprite* GetSprite() const { return sprite_.get(); }
    const TSafePointer<TTexture*>& GetTexture() const { return texture_; }
    CVectorHandle& GetReal() { return real_; }
    CVectorHandle& GetGab() { return gab_; }

private:
    // After a load: the sprite takes the handles' position (unrounded), angle, scale and alpha.
    void ApplyLoadedTransform();

    std::unique_ptr<TSprite> sprite_;
    TSafePointer<TTexture*> texture_;
    std::string text_;
    float fpsTime_ = 0.0f;
    TTextStyle style_;
    int fpsFrames_ = 0;
    CVectorHandle real_{"real"};
    CVectorHandle gab_{"gab"};
};

// CText::SetText on the text model; nothing without one.
void SetModelText(CText* model, const std::string& text);
