// The particle system of a clip's particle part: a fixed array of particle slots sized once from
// its "Particles" file, an updater that ages the living particles and emits into free slots at
// the creator's rate (at most one a step), and one vertex buffer of six vertices a slot that
// every step rewrites and one call draws as a triangle list.
#pragma once

#include <memory>

#include "ambient/clip_particle_creator.h"
#include "foundation/safe_pointer.h"
#include "foundation/vertex_buffer.h"
#include "media/texture.h"

class TXmlNode;
class XmlNode;

// The interface every clip particle system answers to; the owner its parts point back at.
class IParticleSystem {
public:
    virtual ~IParticleSystem() = default;
};

// Six vertices of a particle: a quad of its size around its position, turned by its angle, in
// its colour tinted by the filler's colour.
template <typename TParticle>
struct ParticleGeom_Quad_SRTTC {
    static void WriteQuad(const TParticle& particle, TColor tint, TVertex* out);
};

// Writes the quads of every living particle into a vertex array, as far as it reaches.
template <typename TVertexType, typename TParticle, typename TGeometry>
class GeomStatFiller {
public:
    // The number of vertices written.
    int Fill(const TParticle* particles, int count, TVertexType* vertices, int capacity) const;

    TColor tint = TColor(255, 255, 255, 255);
};

template <typename TParticle, typename TCreator, typename TUpdate>
class ParticleUpdater {
public:
    explicit ParticleUpdater(IParticleSystem* owner);
    virtual ~ParticleUpdater() = default;
    ParticleUpdater(const ParticleUpdater&) = delete;
    ParticleUpdater& operator=(const ParticleUpdater&) = delete;

    // Ages every living slot and steps it; a slot whose age passes its life dies. Then, while
    // fewer than the maximum live, the emission clock runs and, once past 1 / the creator's rate,
    // starts again from 0 as one particle is born into the first dead slot.
    void Update(TParticle* particles, float dt);
    // Every slot dead with life and age 0, no live particle, the emission clock at 0.
    void Reset(TParticle* particles);

    TCreator& GetCreator() { return *creator_; }
    TUpdate& GetUpdate() { return *update_; }
    const TCreator& GetCreator() const { return *creator_; }
    int GetSlotCount() const { return slots_; }
    float GetMaxLive() const { return maxLive_; }
    int GetLiveCount() const { return liveCount_; }
    float GetEmissionTime() const { return emissionTime_; }
    void SetSlots(int slots, float maxLive) {
        slots_ = slots;
        maxLive_ = maxLive;
        liveCount_ = 0;
    }

private:
    IParticleSystem* owner_ = nullptr;  // not owned
    std::unique_ptr<TCreator> creator_;
    std::unique_ptr<TUpdate> update_;
    int slots_ = 0;
    float maxLive_ = 0.0f;
    int liveCount_ = 0;
    float emissionTime_ = 0.0f;
};

template <typename TParticle, typename TCreator, typename TUpdate, typename TFiller, typename TBase, typename TVertexType>
class TParticleSystem : public TBase {
public:
    using Updater = ParticleUpdater<TParticle, TCreator, TUpdate>;

    // No texture, no slots, no vertex buffer.
    TParticleSystem();
    ~TParticleSystem() override;
    TParticleSystem(const TParticleSystem&) = delete;
    TParticleSystem& operator=(const TParticleSystem&) = delete;

    // One step of dt seconds when the system has slots or living particles, then the vertices.
    virtual void Advance(float dt);
    // The vertices of the last step as one triangle list, in the blending the owner set.
    // Nothing without vertices or once the texture is gone.
    virtual void Draw();
    // Nothing unless dt is above 0; otherwise Advance.
    virtual void Update(float dt);
    // The creator and the update parameters read the document's root element; then the slots,
    // the vertex buffer and the texture ("tex_id" on the main asset map).
    virtual void LoadText(XmlNode& element);
    virtual void LoadXml(TXmlNode& node);
    void Reset();

    // The creator's emitter size from the file: what the clip part scales its emitter by.
    float GetEmissionWidth() const { return updater_->GetCreator().GetFileEmitterSize().x; }
    float GetEmissionHeight() const { return updater_->GetCreator().GetFileEmitterSize().y; }
    void SetTint(TColor tint) { filler_.tint = tint; }
    TColor GetTint() const { return filler_.tint; }

    Updater& GetUpdater() { return *updater_; }
    TCreator& GetCreator() { return updater_->GetCreator(); }
    TUpdate& GetUpdate() { return updater_->GetUpdate(); }
    int GetSlotCount() const { return slots_; }
    const TParticle* GetParticles() const { return particles_.get(); }
    TParticle* GetParticles() { return particles_.get(); }
    int GetLiveCount() const { return updater_->GetLiveCount(); }
    int GetVerticesWritten() const { return verticesWritten_; }
    const TVertexBuffer* GetVertexBuffer() const { return buffer_.get(); }
    TSafePointer<TTexture*> GetTexture() const { return texture_; }

private:
    void Allocate(int slots);
    void Fill();
    void FinishLoad();

    TSafePointer<TTexture*> texture_;
    std::unique_ptr<TParticle[]> particles_;
    int slots_ = 0;
    std::unique_ptr<TVertexBuffer> buffer_;
    int vertexCapacity_ = 0;
    int verticesWritten_ = 0;
    std::unique_ptr<Updater> updater_;
    TFiller filler_;
};

using TClipParticleSystem = TParticleSystem<Particle, TCreator_SF<Particle>, TUpdate_SF<Particle>,
                                            GeomStatFiller<TVertex, Particle, ParticleGeom_Quad_SRTTC<Particle>>,
                                            IParticleSystem, TVertex>;

extern template class TParticleSystem<Particle, TCreator_SF<Particle>, TUpdate_SF<Particle>,
                                      GeomStatFiller<TVertex, Particle, ParticleGeom_Quad_SRTTC<Particle>>,
                                      IParticleSystem, TVertex>;

// The clip particle system a clip's particle part owns.
class CParticleSystemTest : public TClipParticleSystem {
public:
    CParticleSystemTest() = default;
};
