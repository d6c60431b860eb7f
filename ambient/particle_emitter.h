// The emitter of a scene particle system and its CREATOR settings. The emitter decides when
// and how many particles are spawned and initialises each one from the creator's random ranges
// and key tracks, its SOURCE gizmo (where the particle is born) and its DEST gizmo (which way it
// starts moving). Its handles "emission", "scale_mult", "delay" and "instant" are children of
// the system, so animations and code change emission at run time.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "animation/handle.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"

class CParticle;
class CParticleGizmo;
class CParticleSystem;
class TXmlNode;

// A random range centred on val, dif wide.
struct SParticleRange {
    float val = 0.0f;
    float dif = 0.0f;
    // val when dif is 0 (no draw), else a value in [val - dif/2, val + dif/2].
    float Random() const;
};

// Keys (t, value) in file order, or a bound handle whose value it follows.
struct SParticleTrack {
    CFloatHandle* bound = nullptr;
    std::vector<std::pair<float, float>> keys;
    // The bound handle's value; 1 with no key; the one key's value; otherwise the linear value
    // between the surrounding keys (extrapolated below the first), and 0 past the last key. Of
    // keys that share a time, the last holds at that time.
    float Evaluate(float t) const;
};

struct SParticleCreator {
    SParticleCreator();
    // The CREATOR element: "r", "g", "b" and the children LIFETIME, VEL, GRAV, ANGLE, FRIC, ACC,
    // SCALE, TANGENT and COLOR.
    void Load(TXmlNode& node);

    SParticleRange lifetime;
    SParticleRange speed;
    SParticleRange velocityX;
    SParticleRange velocityY;
    SParticleRange acceleration;
    SParticleRange friction;
    SParticleRange angle{1.0f, 0.0f};
    SParticleRange spin;
    SParticleRange scale{1.0f, 0.0f};
    SParticleRange phase;
    SParticleRange cycles;
    SParticleRange amplitude{1.0f, 0.0f};
    SParticleTrack tangentTrack;
    SParticleTrack scaleTrack;
    SParticleTrack alphaTrack, redTrack, greenTrack, blueTrack;
    float gravity = 0.0f;
    TVec2 gravityDirection{0.0f, 1.0f};
    CFloatHandle r{"r"}, g{"g"}, b{"b"};
};

class CParticleEmitter {
    ENGINE_ROOT_TYPE(CParticleEmitter)
    explicit CParticleEmitter(CParticleSystem* system);
    virtual ~CParticleEmitter();
    CParticleEmitter(const CParticleEmitter&) = delete;
    CParticleEmitter& operator=(const CParticleEmitter&) = delete;

    virtual void StopEmission() {}
    // The SOURCE, DEST and CREATOR children of an EMITTER element.
    virtual void LoadXml(TXmlNode& node);
    virtual void Update(float dt) = 0;
    virtual void DrawDebug() = 0;

    // Owns the gizmo in place of the current source; it is not entered as a child of the system.
    void SetSource(std::unique_ptr<CParticleGizmo> gizmo);
    CParticleGizmo* GetSource() const { return source_.get(); }
    CParticleGizmo* GetDest() const { return dest_.get(); }
    SParticleCreator* GetCreator() const { return creator_.get(); }
    CParticleSystem* GetSystem() const { return system_; }

protected:
    CParticleSystem* system_;  // the owner
    std::unique_ptr<CParticleGizmo> source_;
    std::unique_ptr<CParticleGizmo> dest_;
    std::unique_ptr<SParticleCreator> creator_;

private:
    void ReplaceGizmo(std::unique_ptr<CParticleGizmo>& slot, std::unique_ptr<CParticleGizmo> gizmo, bool registered);
    bool sourceRegistered_ = false;
    bool destRegistered_ = false;
};

class CParticleEmitterSimple : public CParticleEmitter {
    ENGINE_TYPE(CParticleEmitterSimple, CParticleEmitter)
    explicit CParticleEmitterSimple(CParticleSystem* system);
    ~CParticleEmitterSimple() override;

    // The base's children, then "delay", "count", "instant_emit", "once" and "init_time".
    void LoadXml(TXmlNode& node) override;
    // One emission step, run first in every system step.
    void Update(float dt) override;
    void DrawDebug() override;
    void StopEmission() override { emission_.Set(0.0f); }
    void SetEmission(float value) { emission_.Set(value); }

    // Creates or reuses one particle and places it; false when it was dropped (no source,
    // dest or creator, or the source found no point).
    bool Spawn();

    CFloatHandle& GetEmission() { return emission_; }
    CFloatHandle& GetScaleMult() { return scaleMult_; }
    CFloatHandle& GetDelay() { return delay_; }
    CFloatHandle& GetInstant() { return instant_; }
    bool IsOnce() const { return once_; }
    float GetInitialAgeFraction() const { return initAge_; }

private:
    std::uint32_t emptyStamp_ = 0;
    float accumulated_ = 0.0f;
    float initAge_ = 0.0f;
    bool once_ = true;
    CFloatHandle emission_{"emission"};
    CFloatHandle scaleMult_{"scale_mult"};
    CFloatHandle delay_{"delay"};
    CFloatHandle instant_{"instant"};
};
