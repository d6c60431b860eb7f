// The frame driver: the renderer's frame hooks over the window tree, the resources, the music,
// the cursor, the text caret, the film and the quest. It registers itself as the program loads,
// so every renderer, the game's and a test's, drives the same frame.
#include "foundation/frame_hooks.h"

#include "app/application.h"
#include "media/music_player.h"
#include "media/resource_manager.h"
#include "media/text_caret.h"
#include "quest/quest.h"
#include "ui/cursor_manager.h"
#include "ui/window_manager.h"
#include "video/video_window.h"

namespace {

class TFrameDriver final : public IFrameHooks {
public:
    void Update(float seconds) override {
        if (TWindowManager* windows = GetWindowManager()) windows->Update(seconds);
        if (TResourceManager* resources = TResourceManager::Get()) resources->Update(seconds);
        if (CMusicPlayer* music = GetMusicPlayer()) music->Update(seconds);
    }

    void AfterPresent() override { UpdateSystemCursor(); }

    void Draw() override {
        if (TWindowManager* windows = GetWindowManager()) windows->Draw();
    }

    void PauseForModeSwitch() override {
        // The next update runs every open window once, also behind a modal one.
        if (TWindowManager* windows = GetWindowManager()) windows->SetFlags(8);
        film_ = TVideoWindow::GetCurrent();
        if (film_ != nullptr) film_->Pause();
    }

    void ReleaseDefaultPoolObjects() override {
        // The caret's line is a default-pool object: the caret makes it again at its next update.
        if (TTextCaret* caret = TTextCaret::GetCurrent()) caret->ReleaseLine();
    }

    void ReleaseDeviceResources() override {
        if (TResourceManager* resources = TResourceManager::Get()) resources->ReleaseDeviceResources();
    }

    void RestoreDeviceResources() override {
        if (TResourceManager* resources = TResourceManager::Get()) resources->RestoreDeviceResources();
    }

    void ResumeAfterModeSwitch() override {
        // The switch deactivates the application for a moment; the in-game menu that the
        // deactivation asked for must not open.
        if (CQuest* quest = CQuest::GetCurrent()) quest->CancelQuestMenuEvent();
        if (film_ != nullptr) film_->Resume();
        film_ = nullptr;
    }

    void ViewportChanged() override {
        if (TWindowManager* windows = GetWindowManager()) windows->UpdateAbsoluteRect();
    }

    std::string GameName() const override { return GetAppParam("GameName"); }

private:
    TVideoWindow* film_ = nullptr;  // paused by the mode switch under way
};

TFrameDriver frameDriver;
const bool registered = (SetFrameHooks(&frameDriver), true);

}  // namespace
