// The particles of a scene particle system and the geometry that draws them. CParticleSimple
// flies under gravity with a sideways oscillation; CParticleLight is a glint that stays on a
// sprite, fades with the sprite's transparency and dies when it leaves the sprite's opaque area.
// CParticleGeometrySprite writes each particle as a textured, rotated, scaled quad of six
// pre-transformed vertices, so a whole system draws with one call.
#pragma once

#include <string>

#include "foundation/color.h"
#include "foundation/safe_pointer.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"
#include "foundation/vertex_buffer.h"

class CParticleSystem;
class CSpriteAnimModel;
class TTexture;
struct SParticleCreator;

// Turns the vector in place by the angle in radians.
void RotateVector(TVec2& v, float angle);

class CParticle {
    ENGINE_ROOT_TYPE(CParticle)
    CParticle() = default;
    virtual ~CParticle() = default;
    // Advances by dt seconds; true while the particle lives (age at most its lifetime).
    virtual bool Update(float dt) = 0;
    // Clears what one life leaves behind before a pooled particle is spawned again.
    virtual void Reset();
    virtual bool IsFlipped() const { return false; }
    virtual void SetFlip(bool) {}

    TVec2 position;
    TVec2 velocity;
    TVec2 acceleration;
    float friction = 0.0f;  // drawn at spawn, used by no step
    float angle = 0.0f;
    float spin = 0.0f;
    float age = 0.0f;
    float lifetime = 0.0f;
    float scale = 1.0f;
    TVec2 gravity{0.0f, 1.0f};
    float scaleMultiplier = 1.0f;
    float baseScale = 1.0f;
    float phase = 0.0f;
    float cycles = 0.0f;
    float amplitude = 0.0f;
    const SParticleCreator* creator = nullptr;  // the emitter's settings, not owned
    TColor color{255, 255, 255, 255};

protected:
    // The motion shared by both kinds: age, spin, the sideways push, the velocity (with or
    // without gravity) and the position; returns t, the age as a fraction of the lifetime.
    float Advance(float dt, bool withGravity);
    // The scale and the four colour channels from the creator's tracks at t, each channel
    // multiplied by factor.
    void ApplyTracks(float t, float factor);
};

class CParticleSimple : public CParticle {
    ENGINE_TYPE(CParticleSimple, CParticle)
    bool Update(float dt) override;
    bool IsFlipped() const override { return flip_; }
    void SetFlip(bool flip) override { flip_ = flip; }

private:
    bool flip_ = false;
};

class CParticleLight : public CParticle {
    ENGINE_TYPE(CParticleLight, CParticle)
    // The alpha that the sprite's pixel under the particle must reach for it to live on.
    static constexpr int kAlphaThreshold = 10;

    // Without gravity, its colour scaled by the sprite's "trans"; dies off the sprite's opaque
    // pixels (or without a sprite).
    bool Update(float dt) override;
    void SetSprite(CSpriteAnimModel* sprite) { sprite_ = sprite; }
    CSpriteAnimModel* GetSprite() const { return sprite_; }

private:
    CSpriteAnimModel* sprite_ = nullptr;  // a model of the scene, not owned
};

class CParticleGeometry {
public:
    virtual ~CParticleGeometry() = default;
    // Fills vertices first .. first + 5 for the particle; system (may be null) gives "trans".
    virtual void Write(const CParticle& particle, TVertex* vertices, int first, const CParticleSystem* system) = 0;

    const TSafePointer<TTexture*>& GetTexture() const { return texture_; }
    virtual bool IsRandomFlip() const { return false; }

protected:
    TSafePointer<TTexture*> texture_;
};

class CParticleGeometrySprite : public CParticleGeometry {
public:
    // The texture by name from the main asset map; the quad takes the texture's size (a
    // missing texture gives an empty quad).
    CParticleGeometrySprite(const std::string& textureName, bool randomFlip);

    void Write(const CParticle& particle, TVertex* vertices, int first, const CParticleSystem* system) override;
    bool IsRandomFlip() const override { return randomFlip_; }
    const TVertex* GetTemplate() const { return template_; }

private:
    TVertex template_[6];
    bool randomFlip_;
};
