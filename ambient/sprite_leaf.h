// CSpriteLeaf: a leaf that rocks by up to one degree either way (model type "leaf"), following
// the sine of its phase handle "arg" (usually driven by a cell tree that carries the leaf).
#pragma once

#include <string>

#include "animation/sprite_models.h"

class CSpriteLeaf : public CSpriteAnimModel {
    ENGINE_TYPE(CSpriteLeaf, CSpriteAnimModel)
    CSpriteLeaf(CAnimator* animator, const std::string& id);

    // The sprite update, then "angle" := pi x sin("arg") / 180 radians; the sprite takes that
    // angle at the next update.
    void Update(float dt) override;

    CFloatHandle& GetPhase() { return phase_; }

private:
    CFloatHandle phase_{"arg"};
    float previousPhase_ = 0.0f;
    // The rocking always spans one degree: the factor is never changed.
    float amplitudeFactor_ = 1.0f;
};
