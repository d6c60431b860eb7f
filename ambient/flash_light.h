// CFlashLightModel: the flash-light model (type "flash_light"). Until it is built, a sprite model with its transform handles only.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CFlashLightModel : public CSpriteAnimModel {
    ENGINE_TYPE(CFlashLightModel, CSpriteAnimModel)
    CFlashLightModel(CAnimator* animator, const std::string& id) : CSpriteAnimModel(animator, id, true, false) {}
};
