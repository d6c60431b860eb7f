// CSpriteFader: a cell sprite that fades its grid out diagonal by diagonal (type
// "sprite_fader"). Until it is built, a sprite model with its transform handles only.
#pragma once

#include <string>

#include "animation/cell_sprite_models.h"

class CSpriteFader : public CCellSpriteModel {
    ENGINE_TYPE(CSpriteFader, CCellSpriteModel)
    CSpriteFader(CAnimator* animator, const std::string& id) : CCellSpriteModel(animator, id) {}
};
