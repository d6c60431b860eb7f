// CInsect: the flying insect model (type "insect_strekoza"). Until it is built, a sprite model with its transform handles only.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CInsect : public CSpriteAnimModel {
    ENGINE_TYPE(CInsect, CSpriteAnimModel)
    CInsect(CAnimator* animator, const std::string& id) : CSpriteAnimModel(animator, id, true, false) {}
};
