// CParticleSystem: the particle engine of scenes, the animator's model of type "part_system".
// It owns one emitter, one particle geometry, the live particles and a pool of dead ones kept
// for reuse, and draws all live particles in one batched draw per frame. Its handles "clear",
// "lifetime" and "trans", the emitter's handles and the gizmos "src" and "dest" are its
// children, reachable by animator handle paths.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>

#include "ambient/particle.h"
#include "ambient/particle_emitter.h"
#include "animation/anim_model.h"

class CEmissionDirMap;
class CEmissionScaleMap;
class TVertexBuffer;
class TXmlNode;

class CParticleSystem : public CAnimModel {
    ENGINE_TYPE(CParticleSystem, CAnimModel)
    CParticleSystem(CAnimator* animator, const std::string& id);
    ~CParticleSystem() override;

    // A MODEL element: "start_upd", "start_dt", "dir_surface", "scale_surface" and the children
    // EMITTER and PARTICLE; then the pre-warm updates.
    void LoadXml(TXmlNode& node) override;
    // Draws every live particle as one triangle list.
    void Render() override;
    // One step: the emitter, then every live particle; the dead go to the pool.
    void Update(float dt) override;

    void StopEmission();
    // True when no particle is alive.
    bool IsEmpty() const { return live_.empty(); }
    CParticleEmitter* GetEmitter() const { return emitter_.get(); }
    CParticleGeometry* GetParticleDesc() const { return geometry_.get(); }
    void SetEmitter(std::unique_ptr<CParticleEmitter> emitter);
    void SetGeometry(std::unique_ptr<CParticleGeometry> geometry);

    std::list<std::unique_ptr<CParticle>>& GetLive() { return live_; }
    std::list<std::unique_ptr<CParticle>>& GetPool() { return pool_; }
    const std::string& GetParticleType() const { return particleType_; }
    SParticleCreator* GetCreator() const { return emitter_ ? emitter_->GetCreator() : nullptr; }
    bool IsAdditive() const { return additive_; }
    const CEmissionDirMap* GetDirectionMap() const { return dirMap_.get(); }
    const CEmissionScaleMap* GetScaleMap() const { return scaleMap_.get(); }

    CFloatHandle& GetClear() { return clear_; }
    CFloatHandle& GetLifetime() { return lifetime_; }
    CFloatHandle& GetTrans() { return trans_; }
    float GetTransValue() const { return trans_.Get(); }
    // The vertex buffer of the last draw (null before the first), kept and grown as needed.
    const TVertexBuffer* GetVertexBuffer() const { return buffer_.get(); }

private:
    std::unique_ptr<CParticleEmitter> emitter_;
    std::unique_ptr<TVertexBuffer> buffer_;
    std::unique_ptr<CParticleGeometry> geometry_;
    bool debug_ = false;
    CFloatHandle clear_{"clear"};
    CFloatHandle lifetime_{"lifetime"};
    std::unique_ptr<CEmissionDirMap> dirMap_;
    bool dirFlag_ = false;
    std::unique_ptr<CEmissionScaleMap> scaleMap_;
    bool scaleFlag_ = false;
    bool additive_ = false;
    float startUpd_ = 0.0f;
    float startDt_ = 0.0f;
    std::string particleType_;
    std::list<std::unique_ptr<CParticle>> live_;
    std::list<std::unique_ptr<CParticle>> pool_;
    CFloatHandle trans_{"trans"};
};
