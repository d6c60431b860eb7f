// CCellSpriteModel and CFlexSprite: sprite models whose picture is cut into a grid of cells
// (types "cell_sprite" and "flex_sprite"). Until they are built, sprite models with their
// transform handles only.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CCellSpriteModel : public CSpriteAnimModel {
    ENGINE_TYPE(CCellSpriteModel, CSpriteAnimModel)
    CCellSpriteModel(CAnimator* animator, const std::string& id)
        : CSpriteAnimModel(animator, id, false, false) {}
};

class CFlexSprite : public CCellSpriteModel {
    ENGINE_TYPE(CFlexSprite, CCellSpriteModel)
    CFlexSprite(CAnimator* animator, const std::string& id) : CCellSpriteModel(animator, id) {}
};
