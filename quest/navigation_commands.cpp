// The script commands that move between views and close-ups, play films and drive sounds and
// music, and the quest's queries about the faders on screen that they, the HUD and the effects
// use.
#include <memory>
#include <string>

#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/music_player.h"
#include "media/sound_effect.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "ui/cursor_manager.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"
#include "video/video_window.h"

namespace {

// The sound a close-up makes when it opens or closes.
std::string CloseUpSound(const IView* view) {
    const std::string custom = view != nullptr ? view->GetValue("custom_sound") : std::string();
    return custom.empty() ? std::string("open_kp") : custom;
}

// True when the current player's profile holds the one-byte marker of a deleted view.
bool IsDeletedInProfile(const std::string& name) {
    const TSettings* settings = GetSettings();
    if (settings == nullptr) return false;
    const SBinary* saved = settings->GetBinary(name, settings->GetCurrentUser());
    return saved != nullptr && saved->GetSize() == 1;
}

}  // namespace

// ---- Queries about the windows on the quest ----

TDialogFader* CQuest::GetTopDialogFader() const {
    const auto& children = GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* fader = DynamicCast<TDialogFader>(*it)) return fader;
    return nullptr;
}

TWindow* CQuest::FindChildWindow(const std::string& name) const {
    const auto& children = GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->GetName() == name) return *it;
    return nullptr;
}

void CQuest::StopMusic() {
    if (CMusicPlayer* music = GetMusicPlayer()) music->SetSilent(true);
}

void CQuest::RestoreViewSounds() {
    IView* view = GetActiveView();
    CMusicPlayer* music = GetMusicPlayer();
    if (view == nullptr || music == nullptr) return;
    // The same lists as a view change chooses: the scene's loop and ambience, the remembered music.
    const std::string name = view->GetName();
    TSettings* settings = GetSettings();
    music->PlayBack(name + "_back");
    music->PlayEvents(name + "_events");
    music->PlayMusic(settings != nullptr ? settings->GetString("cur_music", "main", settings->GetCurrentUser()) : "main");
    music->SetSilent(false);
    music->RestartLine();
}

// ---- Views ----

void CQuest::OpenView(const std::string& view, const std::string& layer) {
    (void)layer;
    if (ViewOpeningFlag != 0) return;
    TXmlNode* definition = FindDefinition(view);
    if (definition == nullptr) {
        if (IsDeletedInProfile(view)) lastRefusedView_ = view;
        return;
    }
    // A dry run (the hint search) only learns which view the script would open.
    if (IsDryRun()) {
        lastOpenedView_ = view;
        return;
    }
}

void CQuest::OpenViewShot(const std::string& view) {
    TXmlNode* definition = FindDefinition(view);
    if (definition == nullptr || definition->GetAttribute("type") != "base") return;
    if (ViewOpeningFlag != 0) return;
    if (IsDryRun()) {
        lastOpenedView_ = view;
        return;
    }
}

void CQuest::CloseView(const std::string&) {}
void CQuest::CloseViewInstant(const std::string&) {}

void CQuest::DeleteView(const std::string& view) {
    // The view stays loaded and on screen; the next save or unloading shot switch makes the
    // deletion permanent.
    if (IView* loaded = FindView(view)) loaded->SetValue("deleted", "true");
}

// ---- Films ----

void CQuest::OpenFilmWindow(const std::string& film, const std::string& second, const std::string& third,
                            const std::string& fourth) {
    // The film window is not built yet: the film is skipped and the quest stays on screen.
    (void)film;
    (void)second;
    (void)third;
    (void)fourth;
}

void CQuest::ShowFilm(const std::string& film, const std::string& name, const std::string& followUp) {
    PushFromHand();
    // The HUD's talk bubble would be hidden here; the HUD is not built yet.
    if (GetCursorManager() != nullptr) SetCursorByName("default");
    OpenFilmWindow(film, name + film, followUp, std::string());
}

void CQuest::ShowFilmDouble(const std::string& film, const std::string& second, const std::string& third,
                            const std::string& fourth) {
    SQuestEvent event("video_next_event");
    event.params = {film, second, third, fourth};
    PostEvent(event, 2);
}

// ---- Sounds and music ----

void CQuest::SoundEvent(const std::string& name, const std::string& flag) {
    // Held back while a film plays; the event runs when control comes back to the quest.
    if (DynamicCast<TVideoWindow>(GetTopOpenWindow()) != nullptr) {
        SQuestEvent event("sound_event");
        event.params = {name, "true"};
        PostEvent(event, 0);
        return;
    }
    CMusicPlayer* music = GetMusicPlayer();
    if (music == nullptr) return;
    music->SoundEvent(name, GetTopOpenWindow() != nullptr ? std::string("true") : flag);
}

void CQuest::SetMusic(const std::string& playlist) {
    // The music list of the line; the player remembers it as "cur_music", which every later
    // view change plays again.
    if (CMusicPlayer* music = GetMusicPlayer()) music->PlayMusic(playlist);
}

void CQuest::AddLoopSound(const std::string& list, const std::string& sound, const std::string& play,
                          const std::string& fade) {
    CMusicPlayer* music = GetMusicPlayer();
    IPlayList* loop = music != nullptr ? music->GetLoop(list) : nullptr;
    if (loop != nullptr) loop->AddLoopSound(sound, play != "false", fade == "true");
}

void CQuest::StopLoopSound(const std::string& list, const std::string& sound, const std::string& fade) {
    CMusicPlayer* music = GetMusicPlayer();
    IPlayList* loop = music != nullptr ? music->GetLoop(list) : nullptr;
    if (loop != nullptr) loop->StopLoopSound(sound, fade != "false");
}
