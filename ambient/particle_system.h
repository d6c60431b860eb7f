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

// CParticleSystemTest: the particle system that a clip's particle part owns. Until the particle
// engine exists it reads nothing from its particle file, has no particles and an emission area
// of 0 x 0, and draws nothing.
class CParticleSystemTest {
public:
    CParticleSystemTest() = default;
    virtual ~CParticleSystemTest() = default;
    CParticleSystemTest(const CParticleSystemTest&) = delete;
    CParticleSystemTest& operator=(const CParticleSystemTest&) = delete;

    // Reads the system from the root element of a particle file.
    virtual void LoadXml(TXmlNode&) {}
    // Draws the particles in the current world transform.
    virtual void Draw() {}
    virtual void Update(float) {}
    // Clears the live particles and starts the emission clock again.
    virtual void Reset() {}

    float GetEmissionWidth() const { return emissionWidth_; }
    float GetEmissionHeight() const { return emissionHeight_; }

protected:
    float emissionWidth_ = 0.0f;
    float emissionHeight_ = 0.0f;
};
