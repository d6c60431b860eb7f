/*
 * Connects the named effects of a mesh model, particle systems and sounds, with the events that
 * switch them. An event holds only the name of its target and looks it up in the owning model
 * whenever it fires or resets, doing nothing more if no fitting effect is found. Particle effects
 * take their spawn points from a mesh object through CParticleGizmoDynPoint.
 */
#include "ambient/mesh_effects.h"

#include "ambient/dynamic_object.h"
#include "ambient/mesh_object.h"
#include "ambient/particle_emitter.h"
#include "ambient/particle_system.h"
#include "animation/animator.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/sound.h"

// ---- Effects ---------------------------------------------------------------------------------

void CDynEffect_PartSystem::Init(const std::string& objectName, TXmlNode& element, CAnimator* animator,
                                 CDynamicObject* model) {
    if (animator == nullptr) return;
    // A new system is loaded before the animator takes it.
    std::unique_ptr<CParticleSystem> made;
    // A repeated Init reloads the existing system instead of adding a second one to the animator.
    if (particleSystem_ == nullptr) {
        made = std::make_unique<CParticleSystem>(animator, "part");
        particleSystem_ = made.get();
    }
    particleSystem_->LoadXml(element);
    // The binary loader sorts its objects after this, but that moves the owning pointers, not the
    // objects, so this address stays good.
    CDynMeshObject* object = model != nullptr ? model->FindObject(objectName) : nullptr;
    if (CParticleEmitter* emitter = particleSystem_->GetEmitter())
        emitter->SetSource(std::make_unique<CParticleGizmoDynPoint>("source", animator, object));
    // Ownership passes to the animator here; particleSystem_ remains a plain pointer to the same
    // system.
    if (made) animator->AddModel(std::move(made));
}

void CDynEffect_PartSystem::Render() {
    if (particleSystem_ != nullptr) particleSystem_->Render();
}

void CDynEffect_PartSystem::Update(float dt) {
    if (particleSystem_ != nullptr) particleSystem_->Update(dt);
}

CDynEffect_Sound::CDynEffect_Sound() = default;
CDynEffect_Sound::~CDynEffect_Sound() = default;

void CDynEffect_Sound::Init(const std::string& soundName) {
    // Without a resource manager no channel is set, and sound events then only change their done
    // flag.
    if (TResourceManager::Get() == nullptr) return;
    channel_.reset(GetAssetMap()->GetSound(soundName));
}

// ---- Events ----------------------------------------------------------------------------------

void CDynEvent_PartSystem::SetEmission(float value) {
    auto* effect = DynamicCast<CDynEffect_PartSystem>(owner_ != nullptr ? owner_->FindEffect(target) : nullptr);
    CParticleSystem* system = effect != nullptr ? effect->GetSystem() : nullptr;
    // The emitter family carries no type identity of its own; the simple emitter is the one
    // kind with an emission to set.
    auto* emitter = system != nullptr ? DynamicCast<CParticleEmitterSimple>(system->GetEmitter()) : nullptr;
    if (emitter != nullptr) emitter->SetEmission(value);
}

void CDynEvent_PartSystem::Fire() {
    // Set whatever the parameter is, so an event with one other than "count" is also spent.
    done = true;
    if (parameter == "count") SetEmission(static_cast<float>(value));
}

void CDynEvent_PartSystem::Reset() {
    done = false;
    SetEmission(0.0f);
}

TSoundChannel* CDynEvent_Sound::Channel() const {
    auto* effect = DynamicCast<CDynEffect_Sound>(owner_ != nullptr ? owner_->FindEffect(target) : nullptr);
    return effect != nullptr ? effect->GetChannel() : nullptr;
}

void CDynEvent_Sound::Fire() {
    done = true;
    TSoundChannel* channel = Channel();
    if (channel == nullptr) return;
    // Stopping first lets a repeated event start the sound anew. Values other than 1 and 0 leave
    // the channel as it is.
    if (value == 1) {
        channel->Stop();
        channel->Play();
    } else if (value == 0) {
        channel->Stop();
    }
}

void CDynEvent_Sound::Reset() {
    done = false;
    if (TSoundChannel* channel = Channel()) channel->Stop();
}

// ---- Spawn source ----------------------------------------------------------------------------

CParticleGizmoDynPoint::CParticleGizmoDynPoint(const std::string& name, CAnimator* owner, CDynMeshObject* object)
    : CParticleGizmo(name, owner), object_(object) {}

TVec2 CParticleGizmoDynPoint::RandomPoint() {
    // Without an object the point is (-1, -1), which a caller cannot tell from a real one.
    return object_ != nullptr ? object_->GetRandomPoint() : TVec2(-1.0f, -1.0f);
}
