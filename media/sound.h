// TSound: the asset of one OGG file of the sounds folder, and TSoundChannel, one playing instance
// of it with its own audio stream, volume, loop and end notification, owned by its caller.
//
// A sound holds no device object: its path is its name and every channel opens the file for
// itself. A channel's volume is its wanted volume times the level of its category (the effects
// level for category 1, the music level for category 0) and 0 while muted; playing channels
// follow level and mute changes within one frame, through their sound's update.
//
// Threads: the audio library calls the end sync on its own thread. That procedure only queues
// the channel; DispatchSoundEnds, run on the main thread at the start of the resource manager's
// update, then decides about the end (loop limit), stops the channel and calls its end callback.
// So every field here, and everything an end callback touches, is used by the main thread only.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "foundation/safe_pointer.h"
#include "media/asset.h"
#include "platform/win32_types.h"

class ICallBack;
class TSoundChannel;

class TSound : public TAsset {
    ENGINE_TYPE(TSound, TAsset)

    ~TSound() override;
    // The per-frame check of every channel that is playing or waiting in state 3.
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
    // Channel states.
    static constexpr std::int32_t Stopped = 0;
    static constexpr std::int32_t Playing = 1;
    static constexpr std::int32_t Paused = 2;
    // Play was asked while the effects level was 0: the stream did not start.
    static constexpr std::int32_t Waiting = 3;

    // Volume categories. Any category other than Music follows the effects level.
    static constexpr std::int32_t Music = 0;
    static constexpr std::int32_t Effects = 1;

    // Opens the stream of the sound's path, silent until its first volume is applied. A missing
    // or unreadable file gives no stream: length 0, and every later call is harmless.
    explicit TSoundChannel(TSound* sound);
    // Drops the end callback, stops and frees the stream, leaves the sound and the registry.
    ~TSoundChannel() override;
    TSoundChannel(const TSoundChannel&) = delete;
    TSoundChannel& operator=(const TSoundChannel&) = delete;

    // Starts the stream: from its beginning unless this is the first Play, so a Play after a
    // Stop, a Pause or the end starts again. Does nothing while playing. An effects channel whose
    // level is 0 only goes to state 3.
    void Play();
    void Stop();
    // Pauses the stream, keeping its position. A volume slide under way goes on while the
    // channel is paused (the output's clock moves it), so a fade ends on time either way.
    void Pause();
    // Continues a paused channel where it stopped. From state 0 after the end, or from state 3
    // (never started), the stream starts from its beginning.
    void Resume();
    bool IsPlaying() const { return state_ == Playing; }
    std::int32_t GetState() const { return state_; }

    // The wanted volume; the stream gets it times the category's level (ignoreLevel: as it is),
    // or 0 while muted. Ignored while a FadeTo runs.
    void SetVolume(float volume, bool ignoreLevel);
    // Slides to volume times the level (0 while muted) over the whole milliseconds of seconds;
    // the wanted volume becomes the target once the slide has ended.
    void FadeTo(float seconds, float volume);
    // The per-frame check: the effects level dropping to 0 stops an effects channel into state
    // 3 (and it resumes once the level is back), a finished fade takes its target as the wanted
    // volume, and the volume is re-applied with the present level and mute.
    void UpdateFade();

    // Loop on or off. With loop on and limitMs not 0, an end is reported at the first end of a
    // pass that comes more than limitMs after the last SetLoop or Play; with limitMs 0 never.
    void SetLoop(bool on, std::int32_t limitMs);
    // The callback told (with the channel as its value) when the stream ends; null for none.
    // Not owned.
    void SetEndCallback(ICallBack* callback);
    ICallBack* GetEndCallback() const { return endCallback_; }
    void SetCategory(std::int32_t category) { category_ = category; }
    std::int32_t GetCategory() const { return category_; }

    float GetLength() const { return static_cast<float>(length_); }
    std::string GetName() const { return name_; }
    TSound* GetSound() const { return Get(); }
    float GetVolume() const { return volume_; }
    bool IsFading() const { return fading_; }
    // False when the file could not be opened as a stream.
    bool HasStream() const { return stream_ != 0; }
    // The audio library's stream handle (0 without a stream).
    DWORD GetStream() const { return stream_; }

    // The end sync: called on the audio library's thread, it only queues the channel.
    static void OnStreamEnd(DWORD sync, DWORD stream, DWORD data, void* user);

private:
    friend void DispatchSoundEnds();
    friend void PauseAllSounds();
    friend void ResumeAllSounds();

    // The level of the channel's category from the settings (1 without settings).
    float GetLevel() const;
    // Plays the stream, with a fresh end sync so that no end of an earlier pass is reported for
    // the new one.
    void StartStream(bool restart);
    // The end, judged on the main thread: a loop under its limit goes on; otherwise the channel
    // stops and its callback is told.
    void HandleStreamEnd();

    std::uint32_t stream_ = 0;
    ICallBack* endCallback_ = nullptr;
    std::uint32_t endSync_ = 0;
    bool loop_ = false;
    std::int32_t loopLimitMs_ = 0;
    std::uint32_t startTimeMs_ = 0;
    double length_ = 0.0;
    float volume_ = 1.0f;
    std::int32_t state_ = Stopped;
    std::int32_t category_ = Effects;
    bool muted_ = false;
    bool firstPlay_ = true;
    bool fading_ = false;
    float fadeTarget_ = -1.0f;
    std::string name_;
    bool pausedByAll_ = false;
};

// Every playing channel outside the music category is paused and marked (the pause overlay).
void PauseAllSounds();
// Every channel that PauseAllSounds paused is resumed.
void ResumeAllSounds();
// Handles the stream ends that the audio thread queued, in their order, on the main thread.
// Run at the start of the resource manager's update.
void DispatchSoundEnds();
