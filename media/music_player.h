// CMusicPlayer: the one global player of the game's music and ambience, from the named playlists
// of "assets/sounds/playlists.xml":
//   - back lists (CPlayList): a scene's background loop;
//   - music lists (CMusicPlayList): tracks in order with random pauses of 5 to 15 s between them;
//   - events lists (CEventPlayList): ambient one-shot sounds at random intervals of 10 to 30 s.
// The line (CMusicLine) holds one back list and one music list; the player holds the events list.
// Lists are switched with 0.5-second fades. Loop sounds started by scripts attach to a back or a
// music list and are saved in the player's profile value "music".
//
// Everything runs on the main thread: track ends reach the lists through the sound channels'
// queued end callbacks, which the resource manager's update dispatches before the player's own
// update runs.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/call_back.h"
#include "foundation/type_identity.h"

class CMusicPlayer;
class TAssetMap;
class TSoundChannel;

// A named playlist. Its effective volume is volume (ducking and fades) times listVolume (the
// list's "vol" attribute).
class IPlayList : public ICallBack {
public:
    IPlayList(CMusicPlayer* owner, const std::string& name, float listVolume);
    ~IPlayList() override;
    IPlayList(const IPlayList&) = delete;
    IPlayList& operator=(const IPlayList&) = delete;

    // A track ended (value: the channel or, for the line, the list that reports).
    void OnCallBack(std::intptr_t value) override = 0;
    virtual void Start() = 0;
    virtual void Next() = 0;
    virtual void Update(float seconds) = 0;
    // Hands the current track's end to listener, fades it and every loop sound to 0 over 0.5 s,
    // and deactivates the list.
    virtual void FadeOut(ICallBack* listener);

    // Appends a track of the player's asset map, with the list as its end callback. A name that
    // gives no channel (one that leaves the sounds folder) adds nothing.
    void AddSound(const std::string& name);
    // A looping sound of the music category in the list's loops, unless one of that path (with
    // or without ".ogg") is there already. fadeIn: from silence to 1.0 over 0.5 s, else at 1.0
    // at once; play: started now, else at the list's next start.
    void AddLoopSound(const std::string& sound, bool play, bool fadeIn);
    // The first loop sound of that path leaves the list and fades out over 0.5 s (fade) or
    // 0.05 s, after which the player deletes it.
    void StopLoopSound(const std::string& sound, bool fade);
    // volume := v; the current track follows at once (seconds 0) or over seconds.
    void SetVolume(float volume, float seconds);
    void PauseLoops();
    // Resumes every loop sound and fades it to 1.0 over 0.5 s.
    void ResumeLoops();

    const std::string& GetName() const { return name_; }
    float GetVolume() const { return volume_; }
    float GetListVolume() const { return listVolume_; }
    float GetEffectiveVolume() const { return volume_ * listVolume_; }
    bool IsActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    ICallBack* GetListener() const { return listener_; }
    void SetListener(ICallBack* listener) { listener_ = listener; }
    // The current track, or null.
    TSoundChannel* GetCurrent() const;
    int GetCurrentIndex() const { return current_; }
    const std::vector<std::unique_ptr<TSoundChannel>>& GetTracks() const { return tracks_; }
    const std::list<std::unique_ptr<TSoundChannel>>& GetLoops() const { return loops_; }

protected:
    // What a new track of this kind of list needs (category, loop).
    virtual void PrepareTrack(TSoundChannel& track);
    // Plays the track from its start at the effective volume, faded in over 0.5 s or at once,
    // with the list as its end callback.
    void PlayTrack(TSoundChannel& track, bool fade);
    // The track after the current one (the first after the last, or when there is none).
    int NextIndex() const;
    // A list plays one track at a time: before the track of that index starts, the current
    // track, when it is another one, stops without reporting its end.
    void StopOtherTrack(int index);
    // True when the channel that reports its end (the callback value) is the current track; the
    // end of a track the list has left behind moves nothing on.
    bool IsCurrentTrack(std::intptr_t value) const;

    bool active_ = false;
    bool advancePending_ = false;
    std::vector<std::unique_ptr<TSoundChannel>> tracks_;
    std::list<std::unique_ptr<TSoundChannel>> loops_;
    int current_ = -1;
    CMusicPlayer* owner_;
    ICallBack* listener_ = nullptr;
    std::string name_;
    float volume_ = 1.0f;
    float listVolume_;
};

// A back list: its tracks loop, and report their end only after 120 s of looping.
class CPlayList : public IPlayList {
public:
    CPlayList(CMusicPlayer* owner, const std::string& name, float listVolume);
    // The reported end of the current track: the list moves on to its next track, deactivates
    // and tells its listener.
    void OnCallBack(std::intptr_t value) override;
    // Resumes the loops, then fades the first track in.
    void Start() override;
    // Replays the first track at once, without a fade.
    void Next() override;
    void Update(float) override {}

protected:
    void PrepareTrack(TSoundChannel& track) override;
};

// A music list: tracks in order, each starting 5 to 15 s after the previous one's length.
class CMusicPlayList : public CPlayList {
public:
    CMusicPlayList(CMusicPlayer* owner, const std::string& name, float listVolume);
    // While active, the current track's end moves to the next track.
    void OnCallBack(std::intptr_t value) override;
    void Start() override;
    // Stops the current track and makes the next one due.
    void Next() override;
    // Plays the due track once its pause has passed.
    void Update(float seconds) override;

    float GetNextTime() const { return nextTime_; }
    float GetElapsed() const { return elapsed_; }

protected:
    void PrepareTrack(TSoundChannel& track) override;

private:
    float nextTime_;
    float elapsed_ = 0.0f;
};

// An events list: one track after another, each its length plus 10 to 30 s after the previous
// start, the first 10 to 30 s after the list first became current.
class CEventPlayList : public IPlayList {
public:
    CEventPlayList(CMusicPlayer* owner, const std::string& name, float listVolume);
    void OnCallBack(std::intptr_t) override {}
    void Start() override { active_ = true; }
    void Next() override {}
    // Runs while the list is the player's events list, active or not.
    void Update(float seconds) override;

    float GetNextTime() const { return nextTime_; }
    float GetElapsed() const { return elapsed_; }

private:
    float nextTime_;
    float elapsed_ = 0.0f;
};

// A fade of the player's or the line's fade lists.
class IFadeMusic : public ICallBack {
    ENGINE_ROOT_TYPE(IFadeMusic)
    explicit IFadeMusic(float duration) : duration_(duration) {}
    ~IFadeMusic() override = default;
    IFadeMusic(const IFadeMusic&) = delete;
    IFadeMusic& operator=(const IFadeMusic&) = delete;

    void OnCallBack(std::intptr_t) override {}
    // Counts the time; once past the duration, finishes (once).
    virtual void Update(float seconds);
    virtual void OnFinish() = 0;
    bool IsFinished() const { return finished_; }

protected:
    float duration_;
    float elapsed_ = 0.0f;
    bool finished_ = false;
};

// Switches a playlist slot: fades the list in it out, then puts the target in (null empties
// the slot) and starts it. The fade acts on the list that was in the slot when it began, so a
// slot changed meanwhile never has a list stopped that the fade did not fade.
class CFadeMusic : public IFadeMusic {
    ENGINE_TYPE(CFadeMusic, IFadeMusic)
    CFadeMusic(IPlayList** slot, IPlayList* target, float duration);
    ~CFadeMusic() override;
    // Stops the faded list's track and pauses its loops; the target takes the faded list's
    // volume and listener, goes into the slot and starts.
    void OnFinish() override;

    IPlayList** GetSlot() const { return slot_; }
    IPlayList* GetFaded() const { return faded_; }
    IPlayList* GetTarget() const { return target_; }
    void SetTarget(IPlayList* target) { target_ = target; }

private:
    IPlayList** slot_;
    IPlayList* faded_;
    IPlayList* target_;
    ICallBack* savedListener_;
};

// Fades a loop sound out, then stops and deletes it.
class CFadeLoop : public IFadeMusic {
    ENGINE_TYPE(CFadeLoop, IFadeMusic)
    CFadeLoop(std::unique_ptr<TSoundChannel> channel, float duration);
    ~CFadeLoop() override;
    void OnFinish() override;
    TSoundChannel* GetChannel() const { return channel_.get(); }

private:
    std::unique_ptr<TSoundChannel> channel_;
};

// Runs a list of fades: each frame the fades are updated in order up to the first that
// finishes, which is deleted; the ones after it wait for the next frame.
void UpdateFades(std::list<std::unique_ptr<IFadeMusic>>& fades, float seconds);

// The background line: one back slot and one music slot. The back list plays first; when its
// track has looped for 120 s, the back list ducks to 0.4 and the music list starts.
class CMusicLine : public IPlayList {
public:
    explicit CMusicLine(CMusicPlayer* owner);
    ~CMusicLine() override;
    // A back list reported its end: it replays at once, ducks and the music starts.
    void OnCallBack(std::intptr_t value) override;
    // Activates the line and starts its back list (or, without one, its music list).
    void Start() override;
    void Next() override {}
    void Update(float seconds) override;

    // Puts a list into the slot: at once into an empty slot, through a fade when the slot holds
    // another list (a fade already under way on the slot is only retargeted).
    void SetBack(IPlayList* list);
    void SetMusic(IPlayList* list);
    // Deactivates the line and fades both slots empty.
    void Clear();
    void Deactivate() { active_ = false; }

    IPlayList* GetBack() const { return back_; }
    IPlayList* GetMusic() const { return music_; }
    const std::list<std::unique_ptr<IFadeMusic>>& GetFades() const { return fades_; }
    bool IsFadingSlot(IPlayList** slot) const;

private:
    void SetSlot(IPlayList** slot, IPlayList* list);
    CFadeMusic* FindFade(IPlayList** slot) const;

    IPlayList* music_ = nullptr;
    IPlayList* back_ = nullptr;
    std::list<std::unique_ptr<IFadeMusic>> fades_;
};

class CMusicPlayer : public ICallBack {
public:
    // Reads the playlists file; the line comes from CreateMusicPlayer.
    CMusicPlayer();
    ~CMusicPlayer() override;
    CMusicPlayer(const CMusicPlayer&) = delete;
    CMusicPlayer& operator=(const CMusicPlayer&) = delete;

    void OnCallBack(std::intptr_t) override {}

    // The back list of that name into the line's back slot; an unknown name empties the slot.
    void PlayBack(const std::string& name);
    // A known events list becomes current and starts at once (a fade of the events slot under
    // way is retargeted to it, so it is not silenced when that fade ends); any other name fades
    // the current events list out.
    void PlayEvents(const std::string& name);
    // A known music list into the line's music slot and a deferred restart of the line; an
    // empty name empties the slot; an unknown name changes nothing. A non-empty name is stored
    // as "cur_music" in the current player's profile either way.
    void PlayMusic(const std::string& name);
    // On: the line and the events list fade out, and deferred restarts wait until it is off.
    void SetSilent(bool on);
    bool IsSilent() const { return silent_; }
    // Starts the line now, or once its fades have ended.
    void RestartLine();
    // Deactivates the line; nothing stops.
    void ClearLine();
    // The back list of that name, else the music list of that name, else null.
    IPlayList* GetLoop(const std::string& name) const;
    void SoundEvent(const std::string&, const std::string&) {}
    void Update(float seconds);
    // The loop sounds of the back lists as the binary profile value "music".
    void SaveState();
    // Re-attaches the saved loop sounds (not playing: the list's next start fades them in) and
    // deactivates the line for the next restart.
    void LoadState();

    TAssetMap* GetAssetMap() const { return assetMap_.get(); }
    CMusicLine* GetLine() const { return line_.get(); }
    IPlayList* GetEvents() const { return events_; }
    bool IsRestartPending() const { return restartPending_; }
    const std::list<std::unique_ptr<IFadeMusic>>& GetFades() const { return fades_; }
    void AddFade(std::unique_ptr<IFadeMusic> fade) { fades_.push_back(std::move(fade)); }
    IPlayList* FindMusic(const std::string& name) const;
    IPlayList* FindBack(const std::string& name) const;
    IPlayList* FindEvents(const std::string& name) const;

private:
    friend void CreateMusicPlayer();
    friend void DestroyMusicPlayer();
    void LoadPlaylists();
    void FadeOutEvents();
    CFadeMusic* FindEventsFade() const;

    std::unique_ptr<TAssetMap> assetMap_;
    std::map<std::string, std::unique_ptr<IPlayList>> musicLists_;
    std::map<std::string, std::unique_ptr<IPlayList>> backLists_;
    std::map<std::string, std::unique_ptr<IPlayList>> eventLists_;
    IPlayList* events_ = nullptr;
    std::unique_ptr<CMusicLine> line_;
    std::list<std::unique_ptr<IFadeMusic>> fades_;
    bool silent_ = false;
    bool restartPending_ = false;
};

CMusicPlayer* GetMusicPlayer();
// Creates the player from the playlists file (with the resource manager), then its line.
void CreateMusicPlayer();
// Deletes the line, then the player with every playlist and track.
void DestroyMusicPlayer();
