// CParticleSystem: the scene particle engine's model (type "part_system"). Only what the
// animator asks of it so far: whether live particles remain. Loads nothing and draws nothing yet.
#pragma once

#include <cstddef>
#include <string>

#include "animation/anim_model.h"

class TXmlNode;

class CParticleSystem : public CAnimModel {
    ENGINE_TYPE(CParticleSystem, CAnimModel)
    CParticleSystem(CAnimator* animator, const std::string& id) : CAnimModel(animator, id) {}

    void LoadXml(TXmlNode&) override {}
    void Render() override {}
    void Update(float) override {}

    // True when no particle is alive.
    bool IsEmpty() const { return liveParticles_ == 0; }

protected:
    std::size_t liveParticles_ = 0;
};
