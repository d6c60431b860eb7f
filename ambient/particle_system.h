// CParticleSystem: the scene particle engine's model. Only what the animator asks of it so far:
// whether live particles remain.
#pragma once

#include <cstddef>
#include <string>

#include "animation/anim_model.h"

class CParticleSystem : public CAnimModel {
    ENGINE_TYPE(CParticleSystem, CAnimModel)
    CParticleSystem(CAnimator* animator, const std::string& id) : CAnimModel(animator, id) {}

    // True when no particle is alive.
    bool IsEmpty() const { return liveParticles_ == 0; }

protected:
    std::size_t liveParticles_ = 0;
};
