/*
 * Plays music from named lists read from an XML file. CMusicPlayer owns the back, music and events
 * lists; CMusicLine combines one back list with one music list, and a separate slot holds the
 * events list. Tracks report their end to their list, a back list reports to the line, and the
 * line then lowers it and starts the music. Replacing a list in an occupied slot goes through a
 * CFadeMusic, which fades the old one out and then starts the new one. CMusicPlayer::Update must
 * keep running, since pauses, fades and postponed starts advance there.
 */
#include "media/music_player.h"

#include <cstdlib>

#include "animation/anim_function.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/sound.h"

namespace {

CMusicPlayer* musicPlayer = nullptr;

constexpr float SwitchSeconds = 0.5f;
constexpr float DuckVolume = 0.4f;
constexpr std::int32_t BackLoopLimitMs = 120000;
const char* const SoundsFolder = "assets/sounds/";
const char* const PlaylistsFile = "assets/sounds/playlists.xml";

// The path forms under which a loop sound of that name is known: as given and with ".ogg".
bool IsLoopPath(const std::string& channelPath, const std::string& sound) {
    // The sound "amb\rain" becomes "assets/sounds/amb/rain" and matches a channel of that name,
    // with or without ".ogg" at its end.
    std::string path = SoundsFolder + sound;
    for (char& c : path)
        if (c == '\\') c = '/';
    return channelPath == path || channelPath == path + ".ogg";
}

std::string CurrentUser() {
    const TSettings* settings = GetSettings();
    return settings != nullptr ? settings->GetCurrentUser() : std::string("default");
}

}  // namespace

// ---- IPlayList ---------------------------------------------------------------------------------

IPlayList::IPlayList(CMusicPlayer* owner, const std::string& name, float listVolume)
    : owner_(owner), name_(name), listVolume_(listVolume) {}

IPlayList::~IPlayList() = default;

TSoundChannel* IPlayList::GetCurrent() const {
    if (current_ < 0 || current_ >= static_cast<int>(tracks_.size())) return nullptr;
    return tracks_[static_cast<std::size_t>(current_)].get();
}

int IPlayList::NextIndex() const {
    if (tracks_.empty()) return -1;
    if (current_ < 0) return 0;
    // Wraps round: with three tracks, index 2 is followed by 0. A single track follows itself.
    return (current_ + 1) % static_cast<int>(tracks_.size());
}

// Hook that AddSound calls on a new track. CPlayList turns looping on here; CMusicPlayList
// replaces that with the music category, so its tracks can end and hand over to the next.
void IPlayList::PrepareTrack(TSoundChannel&) {}

void IPlayList::AddSound(const std::string& name) {
    if (owner_ == nullptr || owner_->GetAssetMap() == nullptr) return;
    std::unique_ptr<TSoundChannel> track(owner_->GetAssetMap()->GetSound(name));
    // A sound that cannot be had is left out, so a list may hold fewer tracks than the XML names.
    if (track == nullptr) return;
    // The menu's list plays like music whatever its kind: music level, no looping.
    if (name_ == "menu_back") track->SetCategory(TSoundChannel::Music);
    else PrepareTrack(*track);
    track->SetEndCallback(this);
    tracks_.push_back(std::move(track));
}

void IPlayList::PlayTrack(TSoundChannel& track, bool fade) {
    if (fade) track.FadeTo(SwitchSeconds, GetEffectiveVolume());
    else track.SetVolume(GetEffectiveVolume(), false);
    // Set again on each start, because StopOtherTrack and the fades take the callback away from
    // the track.
    track.SetEndCallback(this);
    track.Play();
}

void IPlayList::StopOtherTrack(int index) {
    TSoundChannel* track = GetCurrent();
    if (track == nullptr || current_ == index) return;
    // The callback goes before the stop, so that no report from the stopped track makes the list
    // move on.
    track->SetEndCallback(nullptr);
    track->Stop();
}

bool IPlayList::IsCurrentTrack(std::intptr_t value) const {
    const TSoundChannel* track = GetCurrent();
    // Tracks identify themselves by their address. The comparison drops a late report from a track
    // that is no longer the current one.
    return track != nullptr && reinterpret_cast<std::intptr_t>(track) == value;
}

void IPlayList::SetVolume(float volume, float seconds) {
    volume_ = volume;
    TSoundChannel* track = GetCurrent();
    if (track == nullptr) return;
    if (seconds == 0.0f) track->SetVolume(GetEffectiveVolume(), false);
    else track->FadeTo(seconds, GetEffectiveVolume());
}

void IPlayList::FadeOut(ICallBack* listener) {
    // The listener takes over both the list's reports and the track's end callback, so a track
    // that ends during the fade does not advance the list.
    listener_ = listener;
    if (TSoundChannel* track = GetCurrent()) {
        track->SetEndCallback(listener);
        track->FadeTo(SwitchSeconds, 0.0f);
    }
    // The loops are only turned down here. CFadeMusic::OnFinish pauses them after the fade, and
    // ResumeLoops brings them back to full volume when the list starts again.
    for (auto& loop : loops_) loop->FadeTo(SwitchSeconds, 0.0f);
    active_ = false;
}

void IPlayList::PauseLoops() {
    for (auto& loop : loops_) loop->Pause();
}

void IPlayList::ResumeLoops() {
    for (auto& loop : loops_) {
        loop->Resume();
        loop->FadeTo(SwitchSeconds, 1.0f);
    }
}

void IPlayList::AddLoopSound(const std::string& sound, bool play, bool fadeIn) {
    // A sound that is already looping in this list is not added twice, whether or not its name was
    // given with ".ogg".
    for (const auto& loop : loops_)
        if (IsLoopPath(loop->GetName(), sound)) return;
    if (owner_ == nullptr || owner_->GetAssetMap() == nullptr) return;
    std::unique_ptr<TSoundChannel> channel(owner_->GetAssetMap()->GetSound(sound));
    if (channel == nullptr) return;
    channel->SetCategory(TSoundChannel::Music);
    if (fadeIn) channel->FadeTo(SwitchSeconds, 1.0f);
    else channel->SetVolume(1.0f, true);
    channel->SetLoop(true, 0);
    // With play false the channel is prepared and kept but not played here; LoadState restores
    // saved loops in this way.
    if (play) channel->Play();
    loops_.push_back(std::move(channel));
}

void IPlayList::StopLoopSound(const std::string& sound, bool fade) {
    for (auto it = loops_.begin(); it != loops_.end(); ++it) {
        if (!IsLoopPath((*it)->GetName(), sound)) continue;
        // The channel leaves the list at once and sounds on in a CFadeLoop that owns it. SaveState
        // therefore no longer writes it, and the same sound can be added anew while the old one
        // fades.
        std::unique_ptr<TSoundChannel> channel = std::move(*it);
        loops_.erase(it);
        if (owner_ != nullptr)
            owner_->AddFade(std::make_unique<CFadeLoop>(std::move(channel), fade ? 0.5f : 0.05f));
        // The erase made the iterator invalid, so the search must end here.
        return;
    }
}

// ---- CPlayList (back) --------------------------------------------------------------------------

CPlayList::CPlayList(CMusicPlayer* owner, const std::string& name, float listVolume)
    : IPlayList(owner, name, listVolume) {}

void CPlayList::PrepareTrack(TSoundChannel& track) { track.SetLoop(true, BackLoopLimitMs); }

void CPlayList::Start() {
    // Comes before the test for tracks, so that a list with nothing but loop sounds is still
    // heard.
    ResumeLoops();
    if (tracks_.empty()) return;
    StopOtherTrack(0);
    active_ = true;
    current_ = 0;
    PlayTrack(*tracks_[0], true);
    advancePending_ = false;
}

// Goes back to the first track without the fade that Start uses, and leaves the loop sounds alone.
void CPlayList::Next() {
    if (tracks_.empty()) return;
    StopOtherTrack(0);
    active_ = true;
    current_ = 0;
    PlayTrack(*tracks_[0], false);
}

void CPlayList::OnCallBack(std::intptr_t value) {
    if (!active_ || !IsCurrentTrack(value)) return;
    current_ = NextIndex();
    // Cleared before the report, not after it: the line answers by calling Next, which makes the
    // list active again.
    active_ = false;
    if (listener_ != nullptr)
        listener_->OnCallBack(reinterpret_cast<std::intptr_t>(static_cast<IPlayList*>(this)));
}

// ---- CMusicPlayList ----------------------------------------------------------------------------

CMusicPlayList::CMusicPlayList(CMusicPlayer* owner, const std::string& name, float listVolume)
    : CPlayList(owner, name, listVolume), nextTime_(RandomFloat(5.0f, 15.0f)) {}

void CMusicPlayList::PrepareTrack(TSoundChannel& track) { track.SetCategory(TSoundChannel::Music); }

void CMusicPlayList::Start() {
    ResumeLoops();
    if (tracks_.empty()) return;
    StopOtherTrack(0);
    active_ = true;
    current_ = 0;
    PlayTrack(*tracks_[0], true);
    // The clock covers the track and the pause after it. A track of 60 seconds with a random pause
    // of 8 gives 68: it ends at 60, and its successor may start at 68.
    nextTime_ = tracks_[0]->GetLength() + RandomFloat(5.0f, 15.0f);
    elapsed_ = 0.0f;
    advancePending_ = false;
}

void CMusicPlayList::OnCallBack(std::intptr_t value) {
    if (active_ && IsCurrentTrack(value)) Next();
}

void CMusicPlayList::Next() {
    active_ = true;
    if (tracks_.empty()) return;
    if (TSoundChannel* track = GetCurrent()) track->Stop();
    current_ = NextIndex();
    // The next track is only chosen here; Update plays it when the time set at the last start is
    // up. Skipping a track early therefore does not bring the next one forward.
    advancePending_ = true;
}

void CMusicPlayList::Update(float seconds) {
    if (!active_) return;
    elapsed_ += seconds;
    // Both conditions are needed: the time must be up, and the current track must have ended or
    // been skipped.
    if (elapsed_ < nextTime_ || !advancePending_) return;
    TSoundChannel* track = GetCurrent();
    if (track == nullptr) return;
    PlayTrack(*track, false);
    nextTime_ = track->GetLength() + RandomFloat(5.0f, 15.0f);
    elapsed_ = 0.0f;
    advancePending_ = false;
}

// ---- CEventPlayList ----------------------------------------------------------------------------

CEventPlayList::CEventPlayList(CMusicPlayer* owner, const std::string& name, float listVolume)
    : IPlayList(owner, name, listVolume), nextTime_(RandomFloat(10.0f, 30.0f)) {
    active_ = true;
}

void CEventPlayList::Update(float seconds) {
    if (tracks_.empty()) return;
    elapsed_ += seconds;
    if (elapsed_ < nextTime_) return;
    current_ = NextIndex();
    TSoundChannel& track = *tracks_[static_cast<std::size_t>(current_)];
    PlayTrack(track, false);
    // Unlike the music list, this clock is not set back, so the next time is counted from the
    // present reading. A sound of 4 seconds started at 12 with a pause of 20 is followed at 36.
    nextTime_ = elapsed_ + track.GetLength() + RandomFloat(10.0f, 30.0f);
}

// ---- Fades -------------------------------------------------------------------------------------

void IFadeMusic::Update(float seconds) {
    elapsed_ += seconds;
    // The comparison is strict, so a fade of 0.5 seconds still runs at exactly 0.5. The flag is
    // set before OnFinish, which keeps the end action from running twice.
    if (elapsed_ > duration_ && !finished_) {
        finished_ = true;
        OnFinish();
    }
}

CFadeMusic::CFadeMusic(IPlayList** slot, IPlayList* target, float duration)
    : IFadeMusic(duration), slot_(slot), faded_(*slot), target_(target), savedListener_(nullptr) {
    if (faded_ != nullptr) {
        // Must be read before FadeOut, which puts this fade in the listener's place. OnFinish
        // gives the saved listener back to the old list and also to the new one.
        savedListener_ = faded_->GetListener();
        faded_->FadeOut(this);
    }
}

CFadeMusic::~CFadeMusic() {
    // A fade deleted before its end (the player going away) leaves no track calling it.
    if (!finished_ && faded_ != nullptr)
        if (TSoundChannel* track = faded_->GetCurrent())
            if (track->GetEndCallback() == this) track->SetEndCallback(nullptr);
}

void CFadeMusic::OnFinish() {
    float volume = 1.0f;
    if (faded_ != nullptr) {
        if (TSoundChannel* track = faded_->GetCurrent()) {
            track->SetEndCallback(nullptr);
            track->Stop();
        }
        faded_->PauseLoops();
        // The successor inherits the volume: a back list lowered to 0.4 is replaced by one at 0.4.
        // It is applied before Start, whose fade-in takes it as its goal.
        volume = faded_->GetVolume();
        // The list no longer reports to this fade, which is about to go.
        faded_->SetListener(savedListener_);
    }
    if (target_ != nullptr) target_->SetVolume(volume, 0.0f);
    *slot_ = target_;
    if (target_ != nullptr) {
        target_->SetListener(savedListener_);
        target_->Start();
    }
}

CFadeLoop::CFadeLoop(std::unique_ptr<TSoundChannel> channel, float duration)
    : IFadeMusic(duration), channel_(std::move(channel)) {
    if (channel_ != nullptr) channel_->FadeTo(duration, 0.0f);
}

CFadeLoop::~CFadeLoop() = default;

// The channel has faded over the same duration as this object's clock, so it is stopped and
// released here.
void CFadeLoop::OnFinish() {
    if (channel_ != nullptr) channel_->Stop();
    channel_.reset();
}

void UpdateFades(std::list<std::unique_ptr<IFadeMusic>>& fades, float seconds) {
    for (auto it = fades.begin(); it != fades.end(); ++it) {
        (*it)->Update(seconds);
        if ((*it)->IsFinished()) {
            // Erasing invalidates the iterator, so at most one fade is removed per call. Those
            // behind it get no time in this call and go on with the next one.
            fades.erase(it);
            return;
        }
    }
}

// ---- CMusicLine --------------------------------------------------------------------------------

CMusicLine::CMusicLine(CMusicPlayer* owner) : IPlayList(owner, "line", 1.0f) {}

CMusicLine::~CMusicLine() = default;

// The address of the slot, not the list in it, tells the fades apart, so the switch is found
// whichever lists it leads from and to.
CFadeMusic* CMusicLine::FindFade(IPlayList** slot) const {
    for (const auto& fade : fades_) {
        auto* music = DynamicCast<CFadeMusic>(fade.get());
        if (music != nullptr && music->GetSlot() == slot && !music->IsFinished()) return music;
    }
    return nullptr;
}

bool CMusicLine::IsFadingSlot(IPlayList** slot) const { return FindFade(slot) != nullptr; }

void CMusicLine::SetSlot(IPlayList** slot, IPlayList* list) {
    if (CFadeMusic* fade = FindFade(slot)) {
        // The slot is being switched already: only the list it ends with changes (also back to
        // the list being faded, which then starts again).
        fade->SetTarget(list);
        return;
    }
    if (*slot == nullptr || *slot == list) {
        // A list coming in starts from full volume, since an earlier lowering may have left it
        // quieter. A list that already holds the slot keeps its volume.
        if (list != nullptr && *slot != list) list->SetVolume(1.0f, 0.0f);
        *slot = list;
        // The list is put in place but not started. CMusicLine::Start or OnCallBack does that
        // later, while a list that replaces another is started by its fade.
        if (list != nullptr) list->SetListener(this);
        return;
    }
    fades_.push_back(std::make_unique<CFadeMusic>(slot, list, SwitchSeconds));
}

void CMusicLine::SetBack(IPlayList* list) { SetSlot(&back_, list); }
void CMusicLine::SetMusic(IPlayList* list) { SetSlot(&music_, list); }

void CMusicLine::Start() {
    if (active_) return;
    active_ = true;
    // With a back list the music waits until OnCallBack hears that the back track has ended.
    // Without one, or while the back slot is being switched, the music starts at once.
    if (back_ != nullptr && !IsFadingSlot(&back_)) back_->Start();
    else if (music_ != nullptr) music_->Start();
}

void CMusicLine::OnCallBack(std::intptr_t value) {
    if (!active_) return;
    // The value is an IPlayList pointer, cast to that type by CPlayList::OnCallBack before it
    // became a number; both sides must use the same type for the addresses to agree.
    if (back_ == nullptr || reinterpret_cast<IPlayList*>(value) != back_) return;
    back_->Next();
    if (music_ != nullptr) {
        // Next has just restarted the back track at its present volume; from there it sinks to 0.4
        // within half a second and stays under the music.
        back_->SetVolume(DuckVolume, SwitchSeconds);
        if (!music_->IsActive()) music_->Start();
    }
}

void CMusicLine::Update(float seconds) {
    // The back list gets no time here, as it moves on through OnCallBack.
    if (music_ != nullptr) music_->Update(seconds);
    UpdateFades(fades_, seconds);
}

void CMusicLine::Clear() {
    active_ = false;
    // Occupied slots are not emptied at once: SetSlot fades their lists out first, so Update must
    // go on being called.
    SetBack(nullptr);
    SetMusic(nullptr);
}

// ---- CMusicPlayer ------------------------------------------------------------------------------

CMusicPlayer::CMusicPlayer() : assetMap_(std::make_unique<TAssetMap>()) { LoadPlaylists(); }

CMusicPlayer::~CMusicPlayer() {
    // The fades refer to the lists, and the lists' tracks to the map: fades first, map last.
    fades_.clear();
    line_.reset();
    events_ = nullptr;
    eventLists_.clear();
    backLists_.clear();
    musicLists_.clear();
}

void CMusicPlayer::LoadPlaylists() {
    TXmlNode root;
    root.Load(PlaylistsFile);
    TXmlNode* document = nullptr;
    while (root.NextChild(document)) {
        TXmlNode* element = nullptr;
        while (document->NextChild(element)) {
            if (!element->IsName("PLAYLIST")) continue;
            const std::string type = element->GetAttribute("type");
            const std::string name = element->GetAttribute("name");
            const std::string vol = element->GetAttribute("vol");
            // A list without a "vol" attribute plays at full list volume.
            const float listVolume = vol.empty() ? 1.0f : StringToFloat(vol);

            std::map<std::string, std::unique_ptr<IPlayList>>* lists = nullptr;
            std::unique_ptr<IPlayList> list;
            if (type == "back") {
                lists = &backLists_;
                list = std::make_unique<CPlayList>(this, name, listVolume);
            } else if (type == "music") {
                lists = &musicLists_;
                list = std::make_unique<CMusicPlayList>(this, name, listVolume);
            } else if (type == "events") {
                lists = &eventLists_;
                list = std::make_unique<CEventPlayList>(this, name, listVolume);
            } else {
                continue;
            }
            // A repeated name within one kind: the first list stays.
            if (lists->count(name) != 0) continue;

            // Sounds are added after the test for a repeated name, so a rejected list loads none.
            // The list is complete by now, and AddSound reaches the PrepareTrack of its own class.
            TXmlNode* sound = nullptr;
            while (element->NextChild(sound))
                if (sound->IsName("SOUND")) list->AddSound(sound->GetAttribute("name"));
            lists->emplace(name, std::move(list));
        }
    }
}

IPlayList* CMusicPlayer::FindMusic(const std::string& name) const {
    auto found = musicLists_.find(name);
    return found == musicLists_.end() ? nullptr : found->second.get();
}

IPlayList* CMusicPlayer::FindBack(const std::string& name) const {
    auto found = backLists_.find(name);
    return found == backLists_.end() ? nullptr : found->second.get();
}

IPlayList* CMusicPlayer::FindEvents(const std::string& name) const {
    auto found = eventLists_.find(name);
    return found == eventLists_.end() ? nullptr : found->second.get();
}

IPlayList* CMusicPlayer::GetLoop(const std::string& name) const {
    // A back list wins over a music list of the same name.
    if (IPlayList* back = FindBack(name)) return back;
    return FindMusic(name);
}

void CMusicPlayer::PlayBack(const std::string& name) {
    // An unknown or empty name finds no list, and the null fades out the present back list.
    if (line_ != nullptr) line_->SetBack(FindBack(name));
}

CFadeMusic* CMusicPlayer::FindEventsFade() const {
    for (const auto& fade : fades_) {
        auto* music = DynamicCast<CFadeMusic>(fade.get());
        if (music != nullptr && music->GetSlot() == &events_ && !music->IsFinished()) return music;
    }
    return nullptr;
}

void CMusicPlayer::PlayEvents(const std::string& name) {
    if (IPlayList* list = FindEvents(name)) {
        events_ = list;
        list->Start();
        // A fade of the events slot under way would otherwise empty the slot when it ends.
        if (CFadeMusic* fade = FindEventsFade()) fade->SetTarget(list);
        return;
    }
    FadeOutEvents();
}

void CMusicPlayer::FadeOutEvents() {
    if (events_ == nullptr) return;
    CFadeMusic* fade = FindEventsFade();
    // A second call during the fade reuses it and withdraws any list that was to follow. If
    // another list has taken the slot meanwhile, that list gets a fade of its own.
    if (fade != nullptr && fade->GetFaded() == events_) {
        fade->SetTarget(nullptr);
        return;
    }
    fades_.push_back(std::make_unique<CFadeMusic>(&events_, nullptr, SwitchSeconds));
}

void CMusicPlayer::PlayMusic(const std::string& name) {
    if (IPlayList* list = FindMusic(name)) {
        if (line_ != nullptr) line_->SetMusic(list);
        // A list put into an empty slot does not start by itself, so Update is asked to start the
        // line. On a line that is already active, Start does nothing and the music joins when the
        // back track ends.
        restartPending_ = true;
    } else if (name.empty()) {
        // Only an empty name fades the music out; an unknown name leaves the line as it is.
        if (line_ != nullptr) line_->SetMusic(nullptr);
    }
    if (!name.empty())
        if (TSettings* settings = GetSettings())
            settings->SetString("cur_music", name, CurrentUser());
}

void CMusicPlayer::SetSilent(bool on) {
    if (on) {
        if (line_ != nullptr) line_->Clear();
        FadeOutEvents();
    }
    // While this is set, Update holds back a pending restart. A PlayMusic made in silence
    // therefore takes effect once silence is lifted.
    silent_ = on;
}

void CMusicPlayer::RestartLine() {
    if (line_ == nullptr) return;
    // The line is not started while one of its slots is still switching. The request stays
    // pending, and Update tries again.
    if (!line_->GetFades().empty()) {
        restartPending_ = true;
        return;
    }
    restartPending_ = false;
    line_->Start();
}

void CMusicPlayer::ClearLine() {
    if (line_ != nullptr) line_->Deactivate();
}

void CMusicPlayer::Update(float seconds) {
    if (restartPending_ && fades_.empty() && !silent_) {
        // Cleared before the call, because RestartLine sets it again when it has to wait; the
        // other order would lose the request.
        restartPending_ = false;
        RestartLine();
    }
    if (events_ != nullptr) events_->Update(seconds);
    if (line_ != nullptr) line_->Update(seconds);
    UpdateFades(fades_, seconds);
}

void CMusicPlayer::SaveState() {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return;
    TXmlNode root("MUSIC");
    const std::string folder = SoundsFolder;
    for (const auto& [name, list] : backLists_) {
        if (list->GetLoops().empty()) continue;
        TXmlNode* loop = root.AddChild("LOOP");
        if (loop == nullptr) continue;
        loop->SetAttribute("name", name);
        for (const auto& channel : list->GetLoops()) {
            std::string path = channel->GetName();
            // "assets/sounds/rain.ogg" is saved as "rain.ogg", the form in which AddLoopSound
            // takes names and IsLoopPath compares them.
            if (path.compare(0, folder.size(), folder) == 0) path.erase(0, folder.size());
            if (TXmlNode* sound = loop->AddChild("SOUND")) sound->SetAttribute("name", path);
        }
    }
    std::uint8_t* bytes = nullptr;
    root.CopyTo(bytes);
    if (bytes == nullptr) return;
    settings->SetBinary("music", bytes, root.GetDataSize(), CurrentUser());
    std::free(bytes);
}

void CMusicPlayer::LoadState() {
    if (TSettings* settings = GetSettings()) {
        std::uint32_t size = 0;
        std::uint8_t* bytes = settings->GetBinary("music", size, CurrentUser());
        if (bytes != nullptr) {
            TXmlNode root;
            root.Attach(bytes, size);
            TXmlNode* loop = nullptr;
            while (root.NextChild(loop)) {
                if (!loop->IsName("LOOP")) continue;
                IPlayList* list = GetLoop(loop->GetAttribute("name"));
                // A saved list that the playlists no longer hold is skipped together with its
                // sounds.
                if (list == nullptr) continue;
                TXmlNode* sound = nullptr;
                while (loop->NextChild(sound))
                    if (sound->IsName("SOUND"))
                        list->AddLoopSound(sound->GetAttribute("name"), false, false);
            }
        }
        // The node tree attached to these bytes ended with the block above, so nothing here still
        // reads them. A null pointer is allowed.
        std::free(bytes);
    }
    if (line_ != nullptr) line_->Deactivate();
}

// ---- The global player -------------------------------------------------------------------------

CMusicPlayer* GetMusicPlayer() { return musicPlayer; }

void CreateMusicPlayer() {
    if (musicPlayer != nullptr) return;
    musicPlayer = new CMusicPlayer();
    // The line is made after the player because it keeps a pointer to it. It is still null while
    // the player's constructor loads the playlists.
    musicPlayer->line_ = std::make_unique<CMusicLine>(musicPlayer);
}

void DestroyMusicPlayer() {
    if (musicPlayer == nullptr) return;
    // The line goes while the lists still exist, since the destructor of an unfinished fade
    // reaches into the list it was fading.
    musicPlayer->line_.reset();
    // Manual lifetime: the global is created and destroyed by the engine's start and stop.
    delete musicPlayer;
    musicPlayer = nullptr;
}
