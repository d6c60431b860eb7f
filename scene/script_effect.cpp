/*
 * Ties an effect's life to one animation: the constructor loads and selects it, Update advances it
 * and Draw renders it.
 */
#include "scene/script_effect.h"

#include "media/resource_manager.h"

CScriptEffect::CScriptEffect(const std::string& path, const std::string& animation)
    : animator_(std::make_unique<CAnimator>()) {
    SetFinished(false);
    animator_->SetAssetMap(GetAssetMap());
    animator_->LoadFromFile(path, false);
    animator_->SetAnimation(animation);
    animationName_ = animation;
    animator_->UpdateFunctions(0.01f);
}

CScriptEffect::~CScriptEffect() = default;

void CScriptEffect::Draw() { animator_->Render(); }

void CScriptEffect::Update(float dt) {
    animator_->Update(dt);
    CAnimator::CAnim* current = animator_->GetCurrentAnimation();
    // Checked after the animator's update, so the frame that stops the animation also finishes the
    // effect.
    if (current != nullptr && !current->IsPlaying()) SetFinished(true);
}
