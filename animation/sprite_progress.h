// CSpriteProgress: a sprite cropped to a fraction of its picture, a progress bar (type
// "sprite_progress"). Until it is built, a sprite model with its transform handles only.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CSpriteProgress : public CSpriteAnimModel {
    ENGINE_TYPE(CSpriteProgress, CSpriteAnimModel)
    CSpriteProgress(CAnimator* animator, const std::string& id, bool vertical)
        : CSpriteAnimModel(animator, id, true, false), vertical_(vertical) {}

    bool IsVertical() const { return vertical_; }

private:
    bool vertical_;
};
