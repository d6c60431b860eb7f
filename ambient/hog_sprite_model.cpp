/*
 * Shows a picture that can split and dissolve into particles, steered by the state_ and progress_
 * handles. Update reads the state, and on 1 StartSplit builds the split mesh, the particle system
 * and its emitter from the names LoadXml stored. The emitter's source is a CParticleGizmoHogPoint,
 * which takes its points from the same sprite.
 */
#include "ambient/hog_sprite_model.h"

#include "ambient/particle.h"
#include "ambient/particle_emitter.h"
#include "ambient/particle_system.h"
#include "foundation/xml_node.h"
#include "media/back_sprite.h"

TVec2 CParticleGizmoHogPoint::RandomPoint() { return sprite_ != nullptr ? sprite_->GetRandomPoint() : GetPos(); }

CHogSpriteModel::CHogSpriteModel(CAnimator* animator, const std::string& id)
    : CSpriteAnimModel(animator, id, false, false) {
    AddChild(&state_);
    AddChild(&progress_);
    // Installs the THogSprite that the static_cast in GetHogSprite depends on; a sprite of another
    // type would make that cast invalid.
    SetSprite(std::make_unique<THogSprite>());
}

CHogSpriteModel::~CHogSpriteModel() = default;

THogSprite* CHogSpriteModel::GetHogSprite() const { return static_cast<THogSprite*>(GetSprite()); }

void CHogSpriteModel::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    particleTexture_ = node.GetAttribute("particle_texture");
    emitterScript_ = node.GetAttribute("emiter_script");
}

void CHogSpriteModel::Render() {
    CSpriteAnimModel::Render();
    if (state_.Get() == 2.0f && particleSystem_) particleSystem_->Render();
}

void CHogSpriteModel::Update(float dt) {
    if (state_.Get() == 0.0f) CSpriteAnimModel::Update(dt);
    THogSprite* sprite = GetHogSprite();
    sprite->Update(dt);
    // StartSplit sets the state to 2, so the block below applies the progress in the same update
    // and the next update does not split again.
    if (state_.Get() == 1.0f) StartSplit();
    if (state_.Get() >= 2.0f) {
        sprite->SetProgressValue(progress_.Get());
        if (particleSystem_) {
            if (progress_.Get() >= 1.0f) particleSystem_->StopEmission();
            particleSystem_->Update(dt);
        }
    }
}

void CHogSpriteModel::StartSplit() {
    THogSprite* sprite = GetHogSprite();
    sprite->SetMode(THogSprite::kSplitMode);
    sprite->BuildSplitMesh();
    state_.Set(2.0f);

    particleSystem_ = std::make_unique<CParticleSystem>(GetAnimator(), "part_sys");
    particleSystem_->SetGeometry(std::make_unique<CParticleGeometrySprite>(particleTexture_, false));
    particleSystem_->SetEmitter(std::make_unique<CParticleEmitterSimple>(particleSystem_.get()));
    TXmlNode document;
    document.Load(emitterScript_);
    TXmlNode* element = nullptr;
    if (document.NextChild(element)) {
        CParticleEmitter* emitter = particleSystem_->GetEmitter();
        emitter->LoadXml(*element);
        // Set after LoadXml so that the picture's points are the source in force.
        emitter->SetSource(std::make_unique<CParticleGizmoHogPoint>("hog_point", GetAnimator(), sprite));
    }
    document.ReleaseChild();
}

TVec2 CHogSpriteModel::GetAnchorPoint() const { return GetHogSprite()->GetAnchorPoint(); }

// Also true before the split, so it does not by itself mean that the dissolve is over.
bool CHogSpriteModel::IsParticlesDone() const { return !particleSystem_ || particleSystem_->IsEmpty(); }
