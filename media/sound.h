// TSound: the asset of one OGG file of the sounds folder, and TSoundChannel, one instance of it
// that a caller owns. A sound holds no device object: its path is its name and every channel
// opens the file for itself.
//
// The channel here is the least the asset maps need: it keeps its sound referenced, knows its
// path and enters and leaves its sound's channel set. Playback comes with the mixer.
#pragma once

#include <set>
#include <string>

#include "foundation/safe_pointer.h"
#include "media/asset.h"

class TSoundChannel;

class TSound : public TAsset {
    ENGINE_TYPE(TSound, TAsset)

    ~TSound() override;
    void Update(float seconds) override;
    // Stores the path as the name; a sound always loads.
    bool Load(const std::string& path) override;
    void CreateResource() override {}
    void ReleaseResource() override {}

    TSound() = default;

    void AddChannel(TSoundChannel* channel) { channels_.insert(channel); }
    void RemoveChannel(TSoundChannel* channel) { channels_.erase(channel); }
    const std::set<TSoundChannel*>& GetChannels() const { return channels_; }

private:
    std::set<TSoundChannel*> channels_;
};

// A weak pointer to its sound, so the sound stays while any channel of it lives; a channel whose
// sound was destroyed first reads a null sound.
class TSoundChannel : public TSafePointer<TSound*> {
public:
    explicit TSoundChannel(TSound* sound);
    ~TSoundChannel() override;
    TSoundChannel(const TSoundChannel&) = delete;
    TSoundChannel& operator=(const TSoundChannel&) = delete;

    TSound* GetSound() const { return Get(); }
    std::string GetName() const { return name_; }

private:
    std::string name_;
};
