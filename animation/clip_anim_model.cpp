#include "animation/clip_anim_model.h"

#include <new>

#include "foundation/call_back.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"

namespace {

float WholePart(const std::string& text) { return static_cast<float>(StringToInt(text)); }

}  // namespace

CClipAnimModel::CClipAnimModel(CAnimator* animator, const std::string& id)
    : CAnimModel(animator, id), clip_(new (std::nothrow) TClip()) {
    visible_.Set(1.0f);
    AddChild(&visible_);
    AddChild(&state_);
    AddChild(&speed_);
    if (clip_) clip_->Update(0.0f);
}

CClipAnimModel::~CClipAnimModel() = default;

void CClipAnimModel::LoadXml(TXmlNode& element) {
    clipName_ = element.GetAttribute("clip");
    if (clip_) {
        clip_->Load(clipName_);
        if (element.GetAttribute("looped") == "true") clip_->SetLooped(true);
    }
    const std::string state = element.GetAttribute("state");
    if (!state.empty()) state_.Set(WholePart(state));
    // Without "visible" the clip is not drawn.
    visible_.Set(WholePart(element.GetAttribute("visible")));
    const std::string speed = element.GetAttribute("speed");
    speed_.Set(speed.empty() ? 1.0f : WholePart(speed));
    delay_.Set(WholePart(element.GetAttribute("delay")));
    length_.Set(WholePart(element.GetAttribute("length")));
}

void CClipAnimModel::Render() {
    if (clip_ && visible_.Get() > 0.0f) clip_->Draw();
}

void CClipAnimModel::Update(float dt) {
    if (!clip_) return;
    if (state_.Get() == 1.0f) {
        time_ += dt;
        const float delay = delay_.Get();
        if (delay == 0.0f || time_ >= delay) clip_->Update(speed_.Get() * dt * 0.25f);
    }
    if (state_.Get() == 1.0f) {
        if (state_.Get() != last_.Get()) {
            // A new play; the step already added is dropped.
            last_.Set(state_.Get());
            time_ = 0.0f;
        }
        const float length = length_.Get();
        const float speed = speed_.Get();
        // A speed of 0 never advances the clip, so a limited play with it ends at once instead
        // of dividing by 0 and never ending.
        if (length > 0.0f && (speed == 0.0f || time_ > delay_.Get() + length * 4.0f / speed)) {
            last_.Set(0.0f);
            state_.Set(0.0f);
            if (endCallback_ != nullptr) {
                // The callback may set the state again (handled below) or delete this model.
                TSafePointer<CHandle*> alive(this);
                endCallback_->OnCallBack(0);
                if (!alive.IsValid()) return;
            }
        }
    }
    if (state_.Get() == 3.0f && state_.Get() != last_.Get()) {
        clip_->Restart();
        last_.Set(3.0f);
    }
    if (state_.Get() == 2.0f && state_.Get() != last_.Get()) {
        clip_->Restart();
        clip_->ResetParticleParts();
        clip_->Update(0.01f);
        clip_->Update(0.01f);
        last_.Set(2.0f);
    }
}
