// The two effects of the mini-games:
//
// CMiniFinish: the win effect of a mini-game, which also drives the end of its completion
// handshake. Made by CMiniGame::Complete in the game view's own effect list, it marks the game
// won for the current player at once (the profile string "eff_done_" + view name = "true"),
// plays the sound "game_win" and the animation "start" of "mini_finish.xml", whose particle
// systems spawn over the whole view. Once it has run at least 0.5 s and no particle is alive it
// ends and completes the game (CMiniGame::FinishHook, then CMiniGame::Complete). Cut short (the
// view saves or closes before that), it queues the script text "OnMiniFinish('<view>');" for the
// view instead, which completes the game the next time the view is built.
//
// CMiniHint: the rules box of a mini-game: one text of the string table (the id itself when the
// table has none) in the box of "hint_mini_back/" of the dialogs folder, sized to the current
// panel's content rectangle, faded in ("show") and out ("hide"). It lives in the quest's effect
// list and finishes once hidden; the HUD draws it (Render), its own Draw draws nothing.
//
// Each has one program-wide current instance (GetCurrent), set by its constructor and cleared by
// its destructor.
#pragma once

#include <memory>
#include <string>

#include "animation/animator.h"
#include "foundation/vector.h"
#include "media/base_effect.h"
#include "scene/script_effect.h"

class CMiniGame;
class TAtlas;
class TSoundChannel;

class CMiniFinish : public CScriptEffect {
    ENGINE_TYPE(CMiniFinish, CScriptEffect)
    // The view is not owned; the effect lives in its effect list.
    explicit CMiniFinish(CMiniGame* view);
    ~CMiniFinish() override;

    static CMiniFinish* GetCurrent();

    // The animator; then, after more than 0.5 s and with no live particle, the normal end.
    void Update(float dt) override;
    // The end action, once: after the normal end the game is completed (unless its finish hook
    // takes it); cut short, the OnMiniFinish text is queued for the view.
    void OnFinish() override;

    bool HasEnded() const { return ended_; }
    float GetElapsed() const { return elapsed_; }
    TSoundChannel* GetSoundChannel() const { return sound_.get(); }

private:
    // Whether a particle system of the animator has a live particle.
    bool HasLiveParticles() const;

    CMiniGame* view_;
    bool ended_ = false;
    float elapsed_ = 0.0f;
    bool handled_ = false;
    std::unique_ptr<TSoundChannel> sound_;
};

class CMiniHint : public CBaseEffect {
    ENGINE_TYPE(CMiniHint, CBaseEffect)
    // Becomes the current rules box, builds the box from "hint_mini_back/" and fades the text of
    // the id in.
    explicit CMiniHint(const std::string& textId);
    // The current rules box becomes null; the current panel may show and draw again.
    ~CMiniHint() override;

    static CMiniHint* GetCurrent();

    // A new id changes the text; the box fades in from where it stands (0.5 s from nothing).
    void ShowText(const std::string& textId);
    // Fades out from where it stands; the current panel may show and draw again.
    void HideText();
    // Draws the box (the HUD calls it while it draws).
    void Render();
    // Nothing: the box is drawn by the HUD.
    void Draw() override {}
    // Follows the panel's content size, updates the animator, and finishes once "hide" has run
    // (at once after HideText when the box's data has no playing "hide").
    void Update(float dt) override;

    const std::string& GetTextId() const { return textId_; }
    // The shown text ("" without the text model) and the current opacity of "_$text".
    std::string GetShownText() const;
    float GetTextOpacity() const;
    CAnimator& GetAnimator() { return animator_; }

private:
    // Retimes the first and second key points of a float function of an animation and makes the
    // animation current.
    void StartFade(const std::string& animation, const std::string& function, float from, float seconds);

    CAnimator animator_;
    TAtlas* atlas_ = nullptr;
    std::string textId_;
    TVec2 boxSize_;
    bool hiding_ = false;
};
