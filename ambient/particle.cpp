/*
 * Moves particles, applies their creator's tracks and turns each one into a textured quad. An
 * update first calls Advance, which ages the particle and returns its age as a fraction of its
 * lifetime, then ApplyTracks, which reads scale and colour at that fraction; the result says
 * whether the particle lives on. The sprite geometry later writes six vertices from the particle's
 * state and never changes the particle.
 */
#include "ambient/particle.h"

#include <cmath>

#include "ambient/particle_emitter.h"
#include "ambient/particle_system.h"
#include "animation/sprite_models.h"
#include "foundation/matrix.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"

namespace {

// A float truncated toward zero and kept in a byte (its low eight bits); a value that is not
// a number or lies outside the int range gives 0.
std::uint8_t ToByte(float f) {
    // The test is negated so that NaN, which fails every comparison, also gives 0; converting such
    // values to int would be undefined. In range, 300.7 becomes 300 and then 44.
    if (!(f > -2147483520.0f && f < 2147483520.0f)) return 0;
    return static_cast<std::uint8_t>(static_cast<int>(f));
}

// A point drawn where nothing can be seen: keeps a dead or unplaced particle from spreading a
// NaN into the vertices.
float Finite(float f) { return std::isfinite(f) ? f : 0.0f; }

}  // namespace

void RotateVector(TVec2& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // The new x is held back because the line for y still needs the old one. A quarter turn takes
    // (1,0) to (0,1).
    const float x = v.x * c - v.y * s;
    v.y = v.x * s + v.y * c;
    v.x = x;
}

// ---- CParticle --------------------------------------------------------------------------------

void CParticle::Reset() {
    position = TVec2();
    velocity = TVec2();
    acceleration = TVec2();
    angle = 0.0f;
    age = 0.0f;
    lifetime = 0.0f;
    scale = 1.0f;
    baseScale = 1.0f;
    amplitude = 0.0f;
    cycles = 0.0f;
    phase = 0.0f;
}

float CParticle::Advance(float dt, bool withGravity) {
    age += dt;
    const float t = age / lifetime;
    angle += spin * dt;
    TVec2 n = velocity;
    n.Normalize();
    // The push acts at a right angle to the motion, making the particle sway. With phase 0 and 2
    // cycles it is strongest one way at t = 0 and the other way at t = 0.25.
    RotateVector(n, 1.5707964f);
    const float tangent = creator != nullptr ? creator->tangentTrack.Evaluate(t) : 1.0f;
    const float osc = std::cos(phase + t * cycles * 6.2831853f) * (tangent * amplitude);
    TVec2 push = acceleration + n * osc;
    if (withGravity) push += gravity;
    velocity += push * dt;
    // The position uses the velocity just updated. From velocity (10,0) with only a gravity of
    // (0,100), a step of 0.5 gives velocity (10,50) and a move of (5,25).
    position += velocity * dt;
    return t;
}

void CParticle::ApplyTracks(float t, float factor) {
    // Without a creator there are no tracks to read: the colour stays as it is and only the scale
    // is set.
    if (creator == nullptr) {
        scale = scaleMultiplier * baseScale;
        return;
    }
    scale = creator->scaleTrack.Evaluate(t) * scaleMultiplier * baseScale;
    color.a = ToByte(creator->alphaTrack.Evaluate(t) * factor);
    color.r = ToByte(creator->redTrack.Evaluate(t) * factor);
    color.g = ToByte(creator->greenTrack.Evaluate(t) * factor);
    color.b = ToByte(creator->blueTrack.Evaluate(t) * factor);
}

bool CParticleSimple::Update(float dt) {
    const float t = Advance(dt, true);
    ApplyTracks(t, 1.0f);
    return age <= lifetime;
}

// Ignores gravity and fades with its sprite. It ends early when the sprite is gone or fails the
// alpha test at the particle's position.
bool CParticleLight::Update(float dt) {
    const float t = Advance(dt, false);
    ApplyTracks(t, sprite_ != nullptr ? sprite_->GetTrans().Get() : 1.0f);
    if (sprite_ == nullptr) return false;
    const TPoint at(static_cast<std::int32_t>(Finite(position.x)), static_cast<std::int32_t>(Finite(position.y)));
    if (!sprite_->TestAlpha(at, kAlphaThreshold)) return false;
    return age <= lifetime;
}

// ---- CParticleGeometrySprite -----------------------------------------------------------------

CParticleGeometrySprite::CParticleGeometrySprite(const std::string& textureName, bool randomFlip)
    : randomFlip_(randomFlip) {
    if (TAssetMap* map = GetAssetMap()) texture_ = map->GetTexture(textureName);
    const TTexture* texture = texture_.Get();
    // Integer halves keep the quad centred on the origin: a texture 65 wide spans -32 to 32.
    // Without a texture the quad has no size.
    const int hw = texture != nullptr ? texture->GetWidth() / 2 : 0;
    const int hh = texture != nullptr ? texture->GetHeight() / 2 : 0;
    const float x0 = static_cast<float>(-hw), x1 = static_cast<float>(hw);
    const float y0 = static_cast<float>(-hh), y1 = static_cast<float>(hh);
    const TColor white(255, 255, 255, 255);
    template_[0] = TVertex(x0, y1, 0.0f, white, 0.0f, 1.0f);
    template_[1] = TVertex(x0, y0, 0.0f, white, 0.0f, 0.0f);
    template_[2] = TVertex(x1, y0, 0.0f, white, 1.0f, 0.0f);
    template_[3] = TVertex(x0, y1, 0.0f, white, 0.0f, 1.0f);
    template_[4] = TVertex(x1, y0, 0.0f, white, 1.0f, 0.0f);
    template_[5] = TVertex(x1, y1, 0.0f, white, 1.0f, 1.0f);
}

// Fills vertices[first] to vertices[first + 5], two triangles, so the caller must provide room for
// six.
void CParticleGeometrySprite::Write(const CParticle& particle, TVertex* vertices, int first,
                                    const CParticleSystem* system) {
    const float trans = system != nullptr ? system->GetTransValue() : 1.0f;
    TMatrix m;
    m.SetTransformUniform(Finite(particle.scale), Finite(particle.angle), Finite(particle.position.x),
                          Finite(particle.position.y));
    TColor color = particle.color;
    color.a = ToByte(static_cast<float>(particle.color.a) * trans);
    const bool flip = particle.IsFlipped();
    for (int k = 0; k < 6; ++k) {
        const TVertex& t = template_[k];
        TVec4 in;
        in.x = t.x;
        in.y = t.y;
        in.z = 0.0f;
        in.w = 1.0f;
        const TVec4 p = m.Transform(in);
        // The template's u is exactly 0 or 1, so swapping the two mirrors the image without moving
        // the corners.
        const float u = flip ? (t.u == 0.0f ? 1.0f : 0.0f) : t.u;
        vertices[first + k] = TVertex(p.x, p.y, p.z, color, u, t.v);
    }
}
