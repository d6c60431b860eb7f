// CSpriteProgress (type "sprite_progress"): a picture shown up to a fraction of its size, the
// fraction being the handle "degree" (0 nothing, 1 all). It crops its sprite's source rectangle
// and moves the sprite so that one edge stays put. The progress text of ui/progress_text.h reveals
// a text the same way through a window clipper.
#pragma once

#include <string>

#include "animation/sprite_models.h"
#include "foundation/rect.h"

class TSprite;

class CSpriteProgress : public CSpriteAnimModel {
    ENGINE_TYPE(CSpriteProgress, CSpriteAnimModel)
    // Vertical bars keep their bottom edge and grow upwards, horizontal ones keep their left edge
    // and grow to the right. The sprite is its own, filtered linearly, not snapped to pixels.
    CSpriteProgress(CAnimator* animator, const std::string& id, bool vertical);

    // The sprite attributes, "degree" when not empty, vertical := "vert" = "true"; then
    // ResetRect.
    void LoadXml(TXmlNode& node) override;
    // The sprite update, then, with a texture and a full rectangle of non-zero width, the crop
    // and the move for the current degree.
    void Update(float dt) override;

    // The full rectangle := the sprite's source rectangle, or (0, 0, width, height) when that is
    // narrower than 2 pixels; then Update(0).
    void ResetRect();

    bool IsVertical() const { return vertical_; }
    CFloatHandle& GetDegree() { return degree_; }
    TRect GetProgressRect() const { return progressRect_; }

private:
    TRect progressRect_;
    bool vertical_;
    CFloatHandle degree_{"degree"};
};

// The full rectangle of a progress model: the sprite's source rectangle, or its whole picture
// when that is narrower than 2 pixels.
TRect ProgressFullRect(const TSprite& sprite);
