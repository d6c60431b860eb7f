/*
 * Steps and draws a set of particles that move between a live list and a pool. Update lets the
 * emitter add particles, advances the live ones and splices the finished ones into the pool, where
 * the emitter finds them again. Render turns the live list into one vertex buffer and one draw
 * call. LoadXml builds the emitter and geometry first and then runs the pre-warm updates, which
 * need both settings in place.
 */
#include "ambient/particle_system.h"

#include "ambient/emission_map.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/vertex_buffer.h"
#include "foundation/xml_node.h"
#include "media/texture.h"

CParticleSystem::CParticleSystem(CAnimator* animator, const std::string& id) : CAnimModel(animator, id) {
    trans_.Set(1.0f);
    AddChild(&clear_);
    AddChild(&lifetime_);
    AddChild(&trans_);
}

// The emitter goes first: it takes its handles and gizmos out of this handle's children.
CParticleSystem::~CParticleSystem() { emitter_.reset(); }

void CParticleSystem::SetEmitter(std::unique_ptr<CParticleEmitter> emitter) {
    emitter_.reset();  // its handles leave the children before the new emitter enters its own
    emitter_ = std::move(emitter);
}

void CParticleSystem::SetGeometry(std::unique_ptr<CParticleGeometry> geometry) { geometry_ = std::move(geometry); }

// Particles already alive finish their lives; only new ones stop.
void CParticleSystem::StopEmission() {
    if (emitter_) emitter_->StopEmission();
}

void CParticleSystem::LoadXml(TXmlNode& node) {
    node.ReleaseChild();
    startUpd_ = StringToFloat(node.GetAttribute("start_upd"));
    startDt_ = StringToFloat(node.GetAttribute("start_dt"));
    const std::string dirSurface = node.GetAttribute("dir_surface");
    // Without the attribute, a map loaded earlier stays in use.
    if (!dirSurface.empty()) {
        dirMap_ = CEmissionDirMap::Load(dirSurface);
        dirFlag_ = dirMap_ != nullptr;  // an unreadable map counts as no map
    }
    const std::string scaleSurface = node.GetAttribute("scale_surface");
    if (!scaleSurface.empty()) {
        scaleMap_ = CEmissionScaleMap::Load(scaleSurface);
        scaleFlag_ = scaleMap_ != nullptr;
    }
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        if (child->IsName("EMITTER")) {
            // Another type creates nothing, and the current emitter, if there is one, reads the
            // element instead.
            if (child->GetAttribute("type") == "simple") SetEmitter(std::make_unique<CParticleEmitterSimple>(this));
            if (emitter_) emitter_->LoadXml(*child);
        } else if (child->IsName("PARTICLE")) {
            // Spawn reads this type to choose the particle class. The pre-warm runs after the
            // loop, so EMITTER and PARTICLE may come in either order.
            particleType_ = child->GetAttribute("type");
            if (child->GetAttribute("geometry") == "sprite") {
                geometry_ = std::make_unique<CParticleGeometrySprite>(child->GetAttribute("texture"),
                                                                      child->GetAttribute("rnd_flip") == "true");
                additive_ = child->GetAttribute("render") == "add";
            }
        }
    }
    // Pre-warm: a fractional count runs one more update (2.5 gives three).
    for (float i = 0.0f; startUpd_ != 0.0f && i < startUpd_; i += 1.0f) Update(startDt_);
}

// The emitter goes first, so new particles get their first step in this same call.
void CParticleSystem::Update(float dt) {
    if (emitter_) emitter_->Update(dt);
    const bool clearAll = clear_.Get() >= 1.0f;
    const float fixedLifetime = lifetime_.Get();
    for (auto it = live_.begin(); it != live_.end();) {
        CParticle& particle = **it;
        // Applied on every step, so a change of the handle also affects particles in mid-life.
        // Back at 0, they keep the last value set.
        if (fixedLifetime > 0.0f) particle.lifetime = fixedLifetime;
        const bool alive = particle.Update(dt);
        // Taken before the splice: afterwards the iterator belongs to the pool, and stepping from
        // it would walk the wrong list.
        auto next = std::next(it);
        // Clearing also pools the particles spawned in this step.
        if (!alive || clearAll) pool_.splice(pool_.end(), live_, it);
        it = next;
    }
    if (dirFlag_ && dirMap_) {
        for (auto& particle : live_) {
            const TVec2 target = dirMap_->Lookup(particle->position);
            // The full offset to the target becomes the velocity, which takes effect in the next
            // step.
            particle->velocity = target - particle->position;
            // A particle that has nearly arrived ages faster: with lifetime 8 and dt 0.5 it gains
            // 1 extra second, so the extra alone uses up a life in 4 seconds.
            if (particle->velocity.Length() < 1.0f) particle->age += particle->lifetime * dt / 4.0f;
        }
    }
}

void CParticleSystem::Render() {
    if (live_.empty() || !geometry_) return;
    const int count = static_cast<int>(live_.size());
    // One buffer is kept and only re-made when it is too small (or was lost with the device),
    // so a steady system draws without allocating; it holds exactly what a fresh buffer would.
    if (!buffer_ || buffer_->GetVertices() == nullptr || buffer_->GetCount() < 6 * count) {
        buffer_.reset();
        buffer_ = std::make_unique<TVertexBuffer>(6 * count);
    }
    TVertex* vertices = buffer_->GetVertices();
    if (vertices == nullptr) return;
    int i = 0;
    for (const auto& particle : live_) geometry_->Write(*particle, vertices, 6 * i++, this);
    TRenderer* renderer = GetRenderer();
    TTexture* texture = geometry_->GetTexture().Get();
    if (renderer != nullptr) {
        renderer->SetBlend(additive_ ? 1 : 0);
        renderer->SetFilter(1);
    }
    if (texture != nullptr) {
        texture->Bind();
        // Two triangles per particle: 10 particles fill 60 vertices and draw 20 triangles. The
        // count limits the draw, so old vertices further on in a larger buffer are not shown.
        if (texture->HasFlags(TTexture::kLoaded)) buffer_->Draw(0, 0, 2 * count);
    }
    // Restores the blend mode, so that later drawing is not additive too.
    if (additive_ && renderer != nullptr) renderer->SetBlend(0);
    if (debug_ && emitter_) emitter_->DrawDebug();
}
