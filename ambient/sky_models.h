// CSkyCloudModel and CSkyLayerModel: scrolling sky pictures (types "sky_cloud" and
// "sky_layer"). Until they are built, sprite models with their transform handles only.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CSkyCloudModel : public CSpriteAnimModel {
    ENGINE_TYPE(CSkyCloudModel, CSpriteAnimModel)
    CSkyCloudModel(CAnimator* animator, const std::string& id)
        : CSpriteAnimModel(animator, id, true, false) {}
};

class CSkyLayerModel : public CSpriteAnimModel {
    ENGINE_TYPE(CSkyLayerModel, CSpriteAnimModel)
    CSkyLayerModel(CAnimator* animator, const std::string& id)
        : CSpriteAnimModel(animator, id, true, false) {}
};
