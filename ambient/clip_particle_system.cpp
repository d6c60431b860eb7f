/*
 * Runs a fixed pool of particle slots and draws the living ones as textured quads from one vertex
 * buffer. Loading reads the creator's and updater's settings first, then sizes pool and buffer
 * from the live limit and looks up the texture. Each step ages and moves the particles, may fill
 * one free slot, and rewrites the vertices; Draw only submits what the last fill wrote. Slots are
 * reused in place, so a particle keeps its index for its whole life.
 */
#include "ambient/clip_particle_system.h"

#include <cstring>
#include <new>

#include "foundation/renderer.h"
#include "foundation/tinyxml_node.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"

namespace {

// More slots than any clip effect uses; a file asking for more is refused (no slots) rather
// than allowed to exhaust memory or overflow the vertex count.
constexpr int kMaxSlots = 65536;

// A tint of 255 leaves the channel as it is; 200 with a tint of 128 gives 100.39, cut to 100.
std::uint8_t Tinted(std::uint8_t channel, std::uint8_t tint) {
    return static_cast<std::uint8_t>(static_cast<float>(channel) * (static_cast<float>(tint) / 255.0f));
}

}  // namespace

// ---- Geometry --------------------------------------------------------------------------------

template <typename TParticle>
void ParticleGeom_Quad_SRTTC<TParticle>::WriteQuad(const TParticle& particle, TColor tint, TVertex* out) {
    const float hw = particle.size.x / 2.0f;
    const float hh = particle.size.y / 2.0f;
    // The four tables are read by the same index and must stay in step. They describe two
    // triangles that share the diagonal from the (1, -1) corner to the (-1, 1) corner.
    static constexpr float kX[6] = {-1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f};
    static constexpr float kY[6] = {-1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
    static constexpr float kU[6] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
    static constexpr float kV[6] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    const TColor colour(Tinted(particle.color.r, tint.r), Tinted(particle.color.g, tint.g),
                        Tinted(particle.color.b, tint.b), Tinted(particle.color.a, tint.a));
    for (int i = 0; i < 6; ++i) {
        // The corner is turned around the quad's own centre first and moved to the particle
        // afterwards.
        const TVec2 corner = RotatedVector(TVec2(kX[i] * hw, kY[i] * hh), particle.angle) + particle.position;
        out[i] = TVertex(corner.x, corner.y, 0.0f, colour, kU[i], kV[i]);
    }
}

// Living particles are packed without gaps, so the result is a vertex count that can be drawn from
// the start of the buffer. A quad is written whole or not at all: a capacity of 15 takes two quads
// and stops.
template <typename TVertexType, typename TParticle, typename TGeometry>
int GeomStatFiller<TVertexType, TParticle, TGeometry>::Fill(const TParticle* particles, int count, TVertexType* vertices,
                                                            int capacity) const {
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const TParticle& particle = particles[i];
        if (particle.dead || !(particle.life > 0.0f)) continue;
        if (capacity - written < 6) break;
        TGeometry::WriteQuad(particle, tint, vertices + written);
        written += 6;
    }
    return written;
}

// ---- ParticleUpdater -------------------------------------------------------------------------

template <typename TParticle, typename TCreator, typename TUpdate>
ParticleUpdater<TParticle, TCreator, TUpdate>::ParticleUpdater(IParticleSystem* owner)
    : owner_(owner), creator_(new (std::nothrow) TCreator(owner)), update_(new (std::nothrow) TUpdate()) {}

// The living are handled before emission, so a slot freed in this step can be filled again at
// once, and a newborn waits for the next step to move.
template <typename TParticle, typename TCreator, typename TUpdate>
void ParticleUpdater<TParticle, TCreator, TUpdate>::Update(TParticle* particles, float dt) {
    int live = 0;
    for (int i = 0; i < slots_; ++i) {
        TParticle& particle = particles[i];
        if (particle.dead) continue;
        particle.age += dt;
        // Testing after the age has advanced keeps age / life at 1 or below in Apply. A particle
        // whose age equals its life still gets that last step.
        if (particle.life < particle.age) {
            particle.dead = true;
            continue;
        }
        update_->Apply(particle, dt);
        ++live;
    }
    // The emission timer stands still while the pool is at its limit.
    if (maxLive_ > static_cast<float>(live)) {
        emissionTime_ += dt;
        const float rate = creator_->GetEmissionRate();
        // A rate that is not above 0 emits nothing (a negative one would otherwise pass the test
        // below at every step).
        if (rate > 0.0f && emissionTime_ > 1.0f / rate) {
            // At most one particle is born per step, in the first free slot, and the timer
            // restarts from 0. At a rate of 50 and steps of 0.1 s that gives 10 a second.
            for (int i = 0; i < slots_; ++i) {
                if (!particles[i].dead) continue;
                emissionTime_ = 0.0f;
                creator_->Emit(particles[i], dt, slots_ - live, i);
                ++live;
                break;
            }
        }
    }
    liveCount_ = live;
}

// Marking slots dead is enough, since Emit sets a slot's start values again when it reuses it.
template <typename TParticle, typename TCreator, typename TUpdate>
void ParticleUpdater<TParticle, TCreator, TUpdate>::Reset(TParticle* particles) {
    for (int i = 0; i < slots_; ++i) {
        particles[i].dead = true;
        particles[i].life = 0.0f;
        particles[i].age = 0.0f;
    }
    liveCount_ = 0;
    emissionTime_ = 0.0f;
}

// ---- TParticleSystem -------------------------------------------------------------------------

#define PARTICLE_SYSTEM_TEMPLATE                                                                                   \
    template <typename TParticle, typename TCreator, typename TUpdate, typename TFiller, typename TBase, \
              typename TVertexType>
#define PARTICLE_SYSTEM TParticleSystem<TParticle, TCreator, TUpdate, TFiller, TBase, TVertexType>

// The allocation may yield null, so the methods that use updater_ rely on a null test here or in
// their caller.
PARTICLE_SYSTEM_TEMPLATE
PARTICLE_SYSTEM::TParticleSystem() : updater_(new (std::nothrow) Updater(this)) {}

PARTICLE_SYSTEM_TEMPLATE
PARTICLE_SYSTEM::~TParticleSystem() = default;

// Everything old is released and zeroed first, so a refused size or a failed allocation leaves a
// consistent empty system.
PARTICLE_SYSTEM_TEMPLATE
void PARTICLE_SYSTEM::Allocate(int slots) {
    particles_.reset();
    buffer_.reset();
    slots_ = 0;
    vertexCapacity_ = 0;
    verticesWritten_ = 0;
    if (slots > 0 && slots <= kMaxSlots) {
        particles_.reset(new (std::nothrow) TParticle[slots]);
        if (particles_) {
            slots_ = slots;  // every slot starts dead, with life and age 0
            buffer_.reset(new (std::nothrow) TVertexBuffer(6 * slots_));
            // Without usable vertices the capacity stays 0: particles still live and move, but
            // Fill writes nothing.
            if (buffer_ && buffer_->GetVertices() != nullptr) {
                vertexCapacity_ = 6 * slots_;
                std::memset(static_cast<void*>(buffer_->GetVertices()), 0, sizeof(TVertexType) * vertexCapacity_);
            }
        }
    }
    // Also reached after a failure, so the updater's slot count cannot outlast the array it walks.
    // The live limit equals the number of slots.
    updater_->SetSlots(slots_, static_cast<float>(slots_));
}

// Must follow both loads: the slot count comes from the updater and the texture name from the
// creator.
PARTICLE_SYSTEM_TEMPLATE
void PARTICLE_SYSTEM::FinishLoad() {
    Allocate(GetUpdate().GetMaxLiveParticles());
    // Dropping the old handle first means a failed lookup leaves no texture rather than the
    // previous effect's.
    texture_ = TSafePointer<TTexture*>();
    TResourceManager* manager = TResourceManager::Get();
    TAssetMap* map = manager != nullptr ? manager->GetMainMap() : nullptr;
    if (map != nullptr) texture_ = map->GetTexture(GetCreator().GetTextureName());
    if (TTexture* texture = texture_.Get()) {
        GetCreator().SetBaseSize(TVec2(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())));
    }
}

PARTICLE_SYSTEM_TEMPLATE
void PARTICLE_SYSTEM::LoadText(XmlNode& element) {
    if (!updater_) return;
    GetCreator().LoadText(element);
    GetUpdate().LoadText(element);
    FinishLoad();
}

PARTICLE_SYSTEM_TEMPLATE
void PARTICLE_SYSTEM::LoadXml(TXmlNode& node) {
    if (!updater_) return;
    GetCreator().LoadXml(node);
    node.ReleaseChild();
    GetUpdate().LoadXml(node);
    FinishLoad();
}

PARTICLE_SYSTEM_TEMPLATE
void PARTICLE_SYSTEM::Update(float dt) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0.0f)) return;
    Advance(dt);
}

PARTICLE_SYSTEM_TEMPLATE
void PARTICLE_SYSTEM::Advance(float dt) {
    if (!updater_) return;
    // An empty pool with a zero limit has nothing to move or emit.
    if (updater_->GetLiveCount() == 0 && updater_->GetMaxLive() == 0.0f) return;
    updater_->Update(particles_.get(), dt);
    Fill();
}

PARTICLE_SYSTEM_TEMPLATE
void PARTICLE_SYSTEM::Fill() {
    // Cleared first, so an early return cannot leave an old count for Draw.
    verticesWritten_ = 0;
    if (vertexCapacity_ == 0) return;
    verticesWritten_ = filler_.Fill(particles_.get(), slots_, buffer_->GetVertices(), vertexCapacity_);
}

PARTICLE_SYSTEM_TEMPLATE
void PARTICLE_SYSTEM::Draw() {
    TTexture* texture = texture_.Get();
    TRenderer* renderer = GetRenderer();
    if (verticesWritten_ == 0 || texture == nullptr || renderer == nullptr || !buffer_) return;
    renderer->SetFilter(1);
    texture->Bind();
    // The count is in triangles: two quads are 12 vertices, hence 4.
    buffer_->Draw(0, 0, verticesWritten_ / 3);
}

PARTICLE_SYSTEM_TEMPLATE
void PARTICLE_SYSTEM::Reset() {
    if (updater_) updater_->Reset(particles_.get());
    // Without this, Draw would go on showing the old quads until the next fill.
    verticesWritten_ = 0;
}

#undef PARTICLE_SYSTEM
#undef PARTICLE_SYSTEM_TEMPLATE

// These must name the same type combination that users of the system instantiate, as the bodies
// are defined here.
template struct ParticleGeom_Quad_SRTTC<Particle>;
template class GeomStatFiller<TVertex, Particle, ParticleGeom_Quad_SRTTC<Particle>>;
template class ParticleUpdater<Particle, TCreator_SF<Particle>, TUpdate_SF<Particle>>;
template class TParticleSystem<Particle, TCreator_SF<Particle>, TUpdate_SF<Particle>,
                               GeomStatFiller<TVertex, Particle, ParticleGeom_Quad_SRTTC<Particle>>, IParticleSystem,
                               TVertex>;
