/*
 * Ties one sound channel to the effect's finished flag: a start that fails sets it at once,
 * otherwise the channel's end callback sets it later.
 */
#include "media/sound_effect.h"

#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/sound.h"

CSoundEffect::CSoundEffect(const std::string& name) {
    if (TResourceManager::Get() != nullptr) channel_.reset(GetAssetMap()->GetSound(name));
    if (channel_ == nullptr || !channel_->HasStream()) {
        SetFinished(true);
        return;
    }
    // The callback before the start, so that no end can pass unheard.
    channel_->SetEndCallback(this);
    channel_->Play();
    if (!channel_->IsPlaying()) SetFinished(true);
}

// Defined here, where TSoundChannel is complete, because unique_ptr needs that to delete it.
CSoundEffect::~CSoundEffect() = default;

void CSoundEffect::OnCallBack(std::intptr_t) { SetFinished(true); }

void CSoundEffect::SetVolume(float volume, bool ignoreLevel) {
    if (channel_ != nullptr) channel_->SetVolume(volume, ignoreLevel);
}
