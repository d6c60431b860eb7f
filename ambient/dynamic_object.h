// CDynamicObject: the vertex-animated mesh model. So far only its transform handles and the
// reading of its binary record; the mesh itself comes with the mesh subsystem.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CDynamicObject : public CSpriteTransformModel {
    ENGINE_TYPE(CDynamicObject, CSpriteTransformModel)
    CDynamicObject(CAnimator* animator, const std::string& id);

    // The mesh record to its end: descriptor path, the transform, centre x and y, frame duration,
    // interpolation flag.
    void LoadBinary(SBinary& stream) override;
};
