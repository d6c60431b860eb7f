/*
 * Derives a leaf's tilt from its phase handle: a phase of pi / 2 gives about 0.01745 radians.
 */
#include "ambient/sprite_leaf.h"

#include <cmath>

CSpriteLeaf::CSpriteLeaf(CAnimator* animator, const std::string& id) : CSpriteAnimModel(animator, id, true, false) {
    AddChild(&phase_);
}

void CSpriteLeaf::Update(float dt) {
    CSpriteAnimModel::Update(dt);
    previousPhase_ = phase_.Get();
    angle_.Set(amplitudeFactor_ * 3.14159265f * std::sin(previousPhase_) / 180.0f);
}
