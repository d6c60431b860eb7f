/*
 * Compares the state handle with what the channel is doing on each update and issues a command
 * only where the two disagree. LoadXml sets the handle and fetches the channel; without one,
 * Update does nothing.
 */
#include "animation/sound_model.h"

#include "animation/animator.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/sound.h"

CSoundModel::CSoundModel(CAnimator* animator, const std::string& id) : CAnimModel(animator, id) {
    AddChild(&state_);
}

CSoundModel::~CSoundModel() = default;

void CSoundModel::LoadXml(TXmlNode& element) {
    state_.Set(static_cast<float>(StringToInt(element.GetAttribute("state"))));
    TAssetMap* map = GetAnimator() != nullptr ? GetAnimator()->GetAssetMap() : nullptr;
    channel_.reset(map != nullptr ? map->GetSound(element.GetAttribute("file")) : nullptr);
    if (!channel_) return;
    // The end arrives on the main thread and changes nothing: the next update decides.
    channel_->SetEndCallback(this);
    channel_->SetCategory(TSoundChannel::Effects);
}

void CSoundModel::Update(float) {
    if (!channel_) return;
    // The comparisons are exact, so a value between the whole states, such as 0.5 on the way from
    // 0 to 1, leaves the channel as it is.
    const float state = state_.Get();
    if (state == 0.0f && channel_->IsPlaying()) {
        channel_->Stop();
    } else if ((state == 1.0f || state == 4.0f) && !channel_->IsPlaying()) {
        channel_->Play();
    } else if (state == 2.0f && channel_->IsPlaying()) {
        channel_->Pause();
    }
}
