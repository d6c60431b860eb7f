// CSpriteLeaf: a swaying leaf (type "leaf"). Until it is built, a sprite model with its transform handles only.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CSpriteLeaf : public CSpriteAnimModel {
    ENGINE_TYPE(CSpriteLeaf, CSpriteAnimModel)
    CSpriteLeaf(CAnimator* animator, const std::string& id) : CSpriteAnimModel(animator, id, true, false) {}
};
