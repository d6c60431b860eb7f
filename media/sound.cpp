#include "media/sound.h"

#include <algorithm>
#include <deque>

#include "foundation/call_back.h"
#include "foundation/critical_section.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "platform/bass.h"

namespace {

// Every live channel, for PauseAllSounds and ResumeAllSounds. Main thread only.
std::set<TSoundChannel*>& Registry() {
    static std::set<TSoundChannel*> channels;
    return channels;
}

// Channels whose stream reached an end, queued by the audio thread for the main thread. A
// channel takes its entries out when it dies or starts its stream again, so an entry always
// names a live channel and an end of its present playback.
TCriticalSection& EndQueueLock() {
    static TCriticalSection lock;
    return lock;
}
std::deque<TSoundChannel*>& EndQueue() {
    static std::deque<TSoundChannel*> queue;
    return queue;
}

void DropQueuedEnds(TSoundChannel* channel) {
    TLockGuard guard(EndQueueLock());
    auto& queue = EndQueue();
    queue.erase(std::remove(queue.begin(), queue.end(), channel), queue.end());
}

// Slides taken as immediate volume changes last this long, so the change does not click.
constexpr DWORD VolumeStepMs = 1;

}  // namespace

// ---- TSound ------------------------------------------------------------------------------------

TSound::~TSound() = default;

void TSound::Update(float) {
    // A copy: a check may not change the set, but a callback path must not be able to break
    // the walk either.
    const std::set<TSoundChannel*> channels = channels_;
    for (TSoundChannel* channel : channels) {
        const std::int32_t state = channel->GetState();
        if (state == TSoundChannel::Playing || state == TSoundChannel::Waiting)
            channel->UpdateFade();
    }
}

bool TSound::Load(const std::string& path) {
    SetName(path);
    return true;
}

// ---- TSoundChannel -----------------------------------------------------------------------------

TSoundChannel::TSoundChannel(TSound* sound) : TSafePointer<TSound*>(sound) {
    if (sound != nullptr) {
        name_ = sound->GetName();
        sound->AddChannel(this);
    }
    const std::string path = MapFilePath(name_);
    stream_ = path.empty() ? 0 : BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, 0);
    if (stream_ != 0) {
        const QWORD bytes = BASS_ChannelGetLength(stream_, BASS_POS_BYTE);
        if (bytes != static_cast<QWORD>(-1)) {
            const double seconds = BASS_ChannelBytes2Seconds(stream_, bytes);
            if (seconds > 0.0) length_ = seconds;
        }
        // Silent until the first volume is applied: set at once, so that a fade-in that starts
        // before any output has been mixed starts from silence, not from the stream's 1.0.
        BASS_ChannelSlideAttribute(stream_, BASS_ATTRIB_VOL, 0.0f, 0);
    }
    Registry().insert(this);
}

TSoundChannel::~TSoundChannel() {
    SetEndCallback(nullptr);
    Stop();
    if (TSound* sound = Get()) sound->RemoveChannel(this);
    if (stream_ != 0) BASS_StreamFree(stream_);
    stream_ = 0;
    DropQueuedEnds(this);
    Registry().erase(this);
    Reset();
}

float TSoundChannel::GetLevel() const {
    const TSettings* settings = GetSettings();
    if (settings == nullptr) return 1.0f;
    return category_ == Music ? settings->GetCachedMusicLevel() : settings->GetCachedSfxLevel();
}

namespace {
bool MuteSetting() {
    const TSettings* settings = GetSettings();
    return settings != nullptr && settings->IsMuted();
}
}  // namespace

void TSoundChannel::StartStream(bool restart) {
    if (endSync_ != 0) {
        // Removing waits for a running sync procedure; after it, nothing of the earlier
        // playback can reach the queue, and what it queued is dropped.
        BASS_ChannelRemoveSync(stream_, endSync_);
        endSync_ = 0;
    }
    DropQueuedEnds(this);
    if (endCallback_ != nullptr && stream_ != 0)
        endSync_ = BASS_ChannelSetSync(stream_, BASS_SYNC_END, 0, &TSoundChannel::OnStreamEnd, this);
    if (stream_ != 0) BASS_ChannelPlay(stream_, restart ? TRUE : FALSE);
}

void TSoundChannel::Play() {
    if (GetLevel() == 0.0f && category_ != Music) {
        // A stream still running from an earlier Play would go on at its old volume.
        Stop();
        state_ = Waiting;
        return;
    }
    if (state_ == Playing) return;
    state_ = Playing;
    startTimeMs_ = GetTimeMs();
    SetVolume(volume_, false);
    StartStream(!firstPlay_);
    SetVolume(volume_, false);
    firstPlay_ = false;
}

void TSoundChannel::Resume() {
    if (state_ == Playing) return;
    state_ = Playing;
    StartStream(false);
    SetVolume(volume_, false);
    // The stream has now played, so the next Play starts it again from its beginning.
    firstPlay_ = false;
}

void TSoundChannel::Pause() {
    if (state_ == Paused) return;
    state_ = Paused;
    if (stream_ != 0) BASS_ChannelPause(stream_);
}

void TSoundChannel::Stop() {
    if (state_ == Stopped) return;
    state_ = Stopped;
    if (stream_ != 0) BASS_ChannelStop(stream_);
    // The per-frame check runs for playing channels only, so a fade cut short here would stay
    // "running" and swallow every later SetVolume: it ends now, at its target.
    if (fading_) {
        fading_ = false;
        volume_ = fadeTarget_;
    }
}

void TSoundChannel::SetVolume(float volume, bool ignoreLevel) {
    if (fading_) return;
    volume_ = volume;
    muted_ = MuteSetting();
    float applied = 0.0f;
    if (!muted_) applied = ignoreLevel ? volume : volume * GetLevel();
    if (stream_ != 0) BASS_ChannelSlideAttribute(stream_, BASS_ATTRIB_VOL, applied, VolumeStepMs);
}

void TSoundChannel::FadeTo(float seconds, float volume) {
    fading_ = true;
    muted_ = MuteSetting();
    fadeTarget_ = volume;
    const float applied = muted_ ? 0.0f : volume * GetLevel();
    const DWORD ms = seconds > 0.0f ? static_cast<DWORD>(seconds * 1000.0f) : 0;
    if (stream_ != 0) BASS_ChannelSlideAttribute(stream_, BASS_ATTRIB_VOL, applied, ms);
}

void TSoundChannel::UpdateFade() {
    const bool silentEffects = GetLevel() == 0.0f && category_ != Music;
    if (state_ == Waiting) {
        // The channel's own way out of state 3: the level is back.
        if (!silentEffects) Resume();
        return;
    }
    if (silentEffects) {
        Stop();
        state_ = Waiting;
        return;
    }
    if (fading_ && !(stream_ != 0 && BASS_ChannelIsSliding(stream_, BASS_ATTRIB_VOL))) {
        fading_ = false;
        volume_ = fadeTarget_;
    }
    SetVolume(volume_, false);
}

void TSoundChannel::SetLoop(bool on, std::int32_t limitMs) {
    if (on == loop_) return;
    loop_ = on;
    loopLimitMs_ = limitMs;
    startTimeMs_ = GetTimeMs();
    if (stream_ != 0) BASS_ChannelFlags(stream_, on ? BASS_SAMPLE_LOOP : 0, BASS_SAMPLE_LOOP);
}

void TSoundChannel::SetEndCallback(ICallBack* callback) {
    if (endCallback_ != nullptr && endSync_ != 0) {
        BASS_ChannelRemoveSync(stream_, endSync_);
        endSync_ = 0;
    }
    endCallback_ = callback;
    if (callback != nullptr && stream_ != 0)
        endSync_ = BASS_ChannelSetSync(stream_, BASS_SYNC_END, 0, &TSoundChannel::OnStreamEnd, this);
}

void TSoundChannel::OnStreamEnd(DWORD, DWORD, DWORD, void* user) {
    TLockGuard guard(EndQueueLock());
    EndQueue().push_back(static_cast<TSoundChannel*>(user));
}

void TSoundChannel::HandleStreamEnd() {
    if (loop_) {
        const std::uint32_t elapsed = GetTimeMs() - startTimeMs_;
        const bool limitPassed =
            loopLimitMs_ != 0 && elapsed > static_cast<std::uint32_t>(loopLimitMs_);
        if (!limitPassed) return;
    }
    Stop();
    // Last: the callback may delete the channel.
    if (endCallback_ != nullptr) endCallback_->OnCallBack(reinterpret_cast<std::intptr_t>(this));
}

// ---- Free functions ----------------------------------------------------------------------------

void PauseAllSounds() {
    for (TSoundChannel* channel : Registry()) {
        if (channel->category_ == TSoundChannel::Music || !channel->IsPlaying()) continue;
        channel->pausedByAll_ = true;
        channel->Pause();
    }
}

void ResumeAllSounds() {
    for (TSoundChannel* channel : Registry()) {
        if (!channel->pausedByAll_) continue;
        channel->pausedByAll_ = false;
        channel->Resume();
    }
}

void DispatchSoundEnds() {
    for (;;) {
        TSoundChannel* channel = nullptr;
        {
            TLockGuard guard(EndQueueLock());
            if (EndQueue().empty()) return;
            channel = EndQueue().front();
            EndQueue().pop_front();
        }
        channel->HandleStreamEnd();
    }
}
