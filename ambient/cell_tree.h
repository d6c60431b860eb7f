// CCellTree: a cell sprite whose grid points sway (type "cell_tree"). Until it is built, a
// sprite model with its transform handles only.
#pragma once

#include <string>

#include "animation/cell_sprite_models.h"

class CCellTree : public CCellSpriteModel {
    ENGINE_TYPE(CCellTree, CCellSpriteModel)
    CCellTree(CAnimator* animator, const std::string& id) : CCellSpriteModel(animator, id) {}
};
