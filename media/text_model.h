// CText: the animated model that shows a text. So far only its transform handles and the reading
// of its binary record; the text itself, its style and its drawing come with the fonts.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CText : public CSpriteTransformModel {
    ENGINE_TYPE(CText, CSpriteTransformModel)
    CText(CAnimator* animator, const std::string& id);

    // The text record to its end: text, the transform, box width, height and size, two bytes.
    void LoadBinary(SBinary& stream) override;

    // The text shown; laying it out and drawing it come with the fonts.
    void SetText(const std::string& text) { text_ = text; }
    const std::string& GetText() const { return text_; }

private:
    std::string text_;
};
