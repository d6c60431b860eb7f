// The script commands that move between views and close-ups, play films and drive sounds and
// music, and the quest's queries about the faders on screen that they, the HUD and the effects
// use.
#include <memory>
#include <string>

#include "foundation/screen_size.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/music_player.h"
#include "media/sound_effect.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "screens/quest_hud.h"
#include "ui/cursor_manager.h"
#include "quest/view_fader.h"
#include "quest/view_switcher.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"
#include "video/video_window.h"

namespace {

// The sound a close-up makes when it opens or closes.
std::string CloseUpSound(const IView* view) {
    const std::string custom = view != nullptr ? view->GetValue("custom_sound") : std::string();
    return custom.empty() ? std::string("open_kp") : custom;
}

// The frame of close-ups and the folder of the frames of 800-wide close-ups.
const char* const kCloseUpFrameFile = "assets/effects/mini_view.xml";
const char* const kCloseUpFrameFolder = "assets/view_back/";
// How long OpenViewShot waits for a menu to finish hiding, in steps of half a second.
constexpr int kMenuHideSteps = 20;
constexpr float kMenuHideStep = 0.5f;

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

bool CQuest::IsFaderIdle() const {
    const auto& children = GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* fader = DynamicCast<TViewFader>(*it)) return !fader->HasChildren();
    return false;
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
    if (definition->GetAttribute("type") == "base")
        OpenScene(view, layer);
    else
        OpenCloseUp(view, *definition);
}

void CQuest::OpenScene(const std::string& view, const std::string& layer) {
    // Not over a blocking fader, and not while a menu or a dialog is on top of the quest (the
    // quest's own dialog faders are its children, so they do not count).
    if (HasBlockingFader(true) || GetTopOpenWindow() != this) return;
    lastOpenedView_ = view;
    PushFromHand();
    {
        TScopedValue<unsigned char> opening(ViewOpeningFlag, 1);
        FlushEffects();
    }
    // An open menu goes at once: the switcher captures the scene without it.
    if (TDialogFader* menu = GetTopDialogFader()) {
        // The quest owns its dialog faders: the one taken out goes here.
        RemoveChild(menu).reset();
        SetFlags(kListChanged);
    }
    if (hud_ != nullptr) hud_->HideTalk();
    DecodeViewSetAhead(view);
    // The switcher belongs to the window manager from here on: it takes the quest's place among
    // the top windows and is deleted when it hands the screen back.
    new CViewSwitcher(this, view, layer);
    events_->Drain(2);
    AddEffect(std::make_unique<CSoundEffect>("perehod"));
    ViewSwitchFlag = 1;
}

void CQuest::OpenCloseUp(const std::string& view, const TXmlNode& definition) {
    // A close-up is loaded because the current scene links it; any other does nothing.
    IView* closeUp = FindView(view);
    if (closeUp == nullptr) return;
    lastOpenedView_ = view;
    const int width = StringToInt(definition.GetAttribute("w"));
    const int height = StringToInt(definition.GetAttribute("h"));
    if (width != 0) {
        // The frame is placed on the screen centred across, a quarter of the free height above it.
        closeUp->SetPosition((kScreenWidth - width) / 2, (kScreenHeight - height) / 4);
        closeUp->SetSize(width, height);
        if (auto* scene = DynamicCast<CView>(closeUp)) scene->CenterBackground(width, height);
    }
    // The fader makes itself the quest's child, which owns it from then on.
    new TViewFader(this, view, kCloseUpFrameFile, kCloseUpFrameFolder);
    AddEffect(std::make_unique<CSoundEffect>(CloseUpSound(closeUp)));
}

void CQuest::OpenViewShot(const std::string& view) {
    TXmlNode* definition = FindDefinition(view);
    if (definition == nullptr || definition->GetAttribute("type") != "base") return;
    if (ViewOpeningFlag != 0) return;
    if (IsDryRun()) {
        lastOpenedView_ = view;
        return;
    }
    if (HasBlockingFader(true)) return;
    lastOpenedView_ = view;
    PushFromHand();
    {
        TScopedValue<unsigned char> opening(ViewOpeningFlag, 1);
        FlushEffects();
    }
    // An open menu hides first, within this call. A fader that dropped the request (one asked
    // while its "show" still ran) would never finish: after a bounded wait it is closed.
    if (TDialogFader* menu = GetTopDialogFader()) {
        menu->RequestHide();
        for (int step = 0; step < kMenuHideSteps && !menu->IsHideFinished(); ++step) {
            menu->Update(kMenuHideStep);
        }
        if (menu->GetParent() == this) {
            std::unique_ptr<TWindow> owned = RemoveChild(menu);
            // The window manager deletes it at its next update; without one it goes here.
            if (GetWindowManager() != nullptr) CloseTopWindow(owned.release());
            SetFlags(kListChanged);
        }
    }
    if (hud_ != nullptr) hud_->HideTalk();
    DecodeViewSetAhead(view);
    // Owned by the window manager from here on, as the view switcher.
    new CShotSwitcher(this, view);
    events_->Drain(2);
}

void CQuest::CloseView(const std::string& view) {
    const auto& children = GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* fader = DynamicCast<TViewFader>(*it);
        if (fader == nullptr) continue;
        IView* shown = fader->GetView();
        if (!view.empty() && (shown == nullptr || shown->GetName() != view)) continue;
        fader->RequestHide();
        AddEffect(std::make_unique<CSoundEffect>(CloseUpSound(shown)));
        return;
    }
}

void CQuest::CloseViewInstant(const std::string& view) {
    if (!view.empty()) {
        if (auto* fader = DynamicCast<TViewFader>(FindChildWindow(view))) fader->Close();
        return;
    }
    IView* shown = GetCurrentView();
    if (auto* fader = DynamicCast<TViewFader>(shown != nullptr ? shown->GetParent() : nullptr)) fader->Close();
}

void CQuest::DeleteView(const std::string& view) {
    // The view stays loaded and on screen; the next save or unloading shot switch makes the
    // deletion permanent.
    if (IView* loaded = FindView(view)) loaded->SetValue("deleted", "true");
}

// ---- Films ----

void CQuest::OpenFilmWindow(const std::string& film, const std::string& second, const std::string& third,
                            const std::string& fourth) {
    // Owned by the window manager once on screen; it hands the screen back to the quest when
    // the film ends.
    auto* window = new TVideoWindow(this, film, second, third, fourth);
    if (GetTopOpenWindow() == this) {
        // The film transition takes the quest's place (the quest stays alive behind it), silences
        // the music and starts the film once the film window is on screen.
        StartVideoTransition(this, window);
        return;
    }
    ShowTopWindow(window);
    window->StartFilm();
    StopMusic();
}

void CQuest::ShowFilm(const std::string& film, const std::string& name, const std::string& followUp) {
    PushFromHand();
    if (hud_ != nullptr) hud_->HideTalk();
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
