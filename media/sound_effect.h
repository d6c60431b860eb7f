// CSoundEffect: plays one sound of the main asset map once, in the effects category, and
// reports itself finished when the sound ends; its effect list then deletes it, which stops the
// sound if it still plays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/call_back.h"
#include "media/base_effect.h"

class TSoundChannel;

class CSoundEffect : public CBaseEffect, public ICallBack {
    ENGINE_TYPE(CSoundEffect, CBaseEffect)

    // Starts the sound at once. A sound that cannot play (no resource manager, a name that
    // leaves the sounds folder, a file that does not open, or an effects level of 0) finishes
    // the effect at once, so that its list deletes it instead of keeping it forever.
    explicit CSoundEffect(const std::string& name);
    ~CSoundEffect() override;

    // Nothing per frame: the end of the sound finishes the effect.
    void Update(float) override {}
    // The sound's end (on the main thread, from the queued end of its stream).
    void OnCallBack(std::intptr_t value) override;
    void SetVolume(float volume, bool ignoreLevel);

    TSoundChannel* GetChannel() const { return channel_.get(); }

private:
    std::unique_ptr<TSoundChannel> channel_;
};
