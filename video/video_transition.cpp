#include "video/video_transition.h"

#include "quest/quest.h"
#include "scene/mini_game_effects.h"
#include "video/story_window.h"
#include "video/video_window.h"

namespace {

// After this film, the first of the game, the quest offers the tutorial.
constexpr const char* kFirstFilm = "01_Cafe_mv_first_rolik";

}  // namespace

CVideoSwitcher::CVideoSwitcher(TWindow* oldWindow, TWindow* newWindow) {
    oldWindow_ = oldWindow;
    newWindow_ = newWindow;
    // The quest lives on its own; a new film window or story page is ours until it is shown.
    if (DynamicCast<CQuest>(newWindow) == nullptr) HoldNewWindow();
    CreateTextures();
    layers_.LoadFromFile(FaderFilePath("video_switcher.xml"), false);
    // A film window or story page is done for good; a quest comes back after the film.
    const bool deleteOld = DynamicCast<TVideoWindow>(oldWindow) != nullptr || DynamicCast<TStoryWindow>(oldWindow) != nullptr;
    if (oldWindow != nullptr) SwitchTopWindow(oldWindow, this, deleteOld);
    RenderWindowToTexture(oldWindow);
    // The music falls silent before a film.
    if (auto* quest = DynamicCast<CQuest>(oldWindow)) quest->StopMusic();
    layers_.SetAnimation("start");
    layers_.Update(0.0f);
    if (DynamicCast<TVideoWindow>(oldWindow) != nullptr) filmName_ = oldWindow->GetName();
    layers_.Update(0.0f);
}

CVideoSwitcher::~CVideoSwitcher() = default;

void CVideoSwitcher::Update(float seconds) {
    layers_.Update(seconds);
    // Read once: the step that starts "end" does not also finish it. Without an animation (a
    // missing switcher file) both steps run at once instead of holding the screen for good.
    CAnimator::CAnim* current = layers_.GetCurrentAnimation();
    if (current == nullptr || HasEnded(current, "start")) {
        if (!filmName_.empty()) {
            if (CQuest* game = CQuest::GetCurrent()) {
                game->RunGlobal("OnCloseVideo", filmName_, "");
                // A mini-game's rules box over the close-up on screen moves half a second on
                // before the quest is captured.
                if (game->GetCurrentView() != nullptr)
                    if (CMiniHint* hint = CMiniHint::GetCurrent())
                        for (int step = 0; step < 5; ++step) hint->Update(0.1f);
            }
        }
        RenderWindowToTexture(newWindow_);
        layers_.SetAnimation("end");
    }
    if (current == nullptr || HasEnded(current, "end")) {
        TWindow* next = newWindow_;
        HandOver();
        if (auto* film = DynamicCast<TVideoWindow>(next)) {
            // The film begins only now that it is on screen.
            film->StartFilm();
        } else if (auto* quest = DynamicCast<CQuest>(next)) {
            // The view's playlists and the music come back.
            quest->RestoreViewSounds();
            if (filmName_ == kFirstFilm) quest->ShowTutorConfirm();
            quest->OnReturnToQuest();
        }
    }
}
