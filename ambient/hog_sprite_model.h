// CHogSpriteModel: the hidden-object sprite model (type "hog_sprite"). Until it is built, a sprite model with its transform handles only.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CHogSpriteModel : public CSpriteAnimModel {
    ENGINE_TYPE(CHogSpriteModel, CSpriteAnimModel)
    CHogSpriteModel(CAnimator* animator, const std::string& id) : CSpriteAnimModel(animator, id, true, false) {}
};
