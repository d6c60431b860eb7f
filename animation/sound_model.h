// CSoundModel: an animator model that plays one sound of its animator (type "sound"), driven by
// its "state" handle: 0 stopped, 1 or 4 playing (a sound that ends is started again), 2 paused.
#pragma once

#include <memory>
#include <string>

#include "animation/anim_model.h"

class TSoundChannel;

class CSoundModel : public CAnimModel {
    ENGINE_TYPE(CSoundModel, CAnimModel)
    CSoundModel(CAnimator* animator, const std::string& id);
    // Releases the channel, which stops its sound.
    ~CSoundModel() override;

    // "state" (its whole part) and the sound "file" from the animator's asset map, in the
    // effects category. Without an asset map the model has no channel.
    void LoadXml(TXmlNode& element) override;
    void Render() override {}
    // Turns the state into stop, play or pause of the channel.
    void Update(float dt) override;

    TSoundChannel* GetChannel() const { return channel_.get(); }
    CFloatHandle& GetStateHandle() { return state_; }

private:
    std::unique_ptr<TSoundChannel> channel_;
    CFloatHandle state_{"state"};
};
