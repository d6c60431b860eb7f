// Two text-showing effects that their owners hold directly, update and draw themselves.
//
// CQuestTalk: the one-line talk box of the in-game HUD. The layout of the dialogs folder
// "text_back/" with its "animator.xml" ("init", "show", "show_with_click", "hide") shows one
// string-table line in the text layer "_$text". A line asked for while the box is fully shown
// hides the box at once and follows as soon as the hide has ended. The HUD owns the box; the
// box never finishes.
//
// CFpsMeter: the frame-rate display ("fps.xml" of the effects folder): the rate of the single
// frame before each change, shown at most once a second in "bubble_text". The quest owns it
// when "fps.txt" exists in the user-data folder.
#pragma once

#include <cstdint>
#include <string>

#include "animation/animator.h"
#include "foundation/safe_pointer.h"
#include "media/text_style.h"
#include "media/base_effect.h"
#include "scene/script_effect.h"

class IView;
class TAtlas;

class CQuestTalk : public CBaseEffect {
public:
    // Becomes the current talk box; the layout, its animator and the style "questtalk" sized
    // to the layer "_$text"; "init" is played for 0.1 s.
    CQuestTalk();
    // Leaves no current talk box when this one was it.
    ~CQuestTalk() override;

    // Shows the line of the id (the id itself when the string table has none): true when it
    // is shown now. While an animation plays the line is refused (false); when the box is
    // fully shown and does not wait for a click, the line is kept for later, the box hides at
    // once and the line follows when the hide has ended.
    bool Show(const std::string& textId);
    // Hides at once (the fade is played out in one go) and resets the colour to white.
    void Hide();
    // Fades the box out when the view on screen changed since the last line was asked for.
    void Dismiss();
    // "_$text.trans" above 0.01.
    bool IsVisible() const;
    void SetClickToClose(bool on) { clickToClose_ = on; }
    bool IsClickToClose() const { return clickToClose_; }
    // The text colour by one of the colour names; other names leave it unchanged. SetTextColor
    // is the same operation under the name the talk-dialog player uses.
    void SetColor(const std::string& name);
    void SetTextColor(const std::string& name) { SetColor(name); }

    // The animator; a queued line is shown once "hide" has stopped playing.
    void Update(float dt) override;
    void Draw() override;

    CAnimator& GetAnimator() { return animator_; }
    const std::string& GetQueuedId() const { return queued_; }
    // The text of the layer "_$text", "" without the layer.
    std::string GetShownText() const;
    const TTextStyle& GetStyle() const { return style_; }

    static CQuestTalk* GetCurrent();

private:
    // The fade-out from the current opacity: the function "hide" of "hide" starts at it and
    // takes 0.35 s from full.
    void StartHide();

    CAnimator animator_;
    TAtlas* atlas_ = nullptr;  // the resource manager's, not owned
    std::string queued_;
    // A weak pointer: the view may be unloaded while the line shows; compared only.
    TSafePointer<IView*> shownView_;
    bool clickToClose_ = false;
    TTextStyle style_;
};

class CFpsMeter : public CScriptEffect {
public:
    CFpsMeter();

    // Every update measures the interval since the previous one; once more than a second has
    // passed since the shown number changed, the rate of this interval is shown.
    void Update(float dt) override;

    std::uint32_t GetLastFrame() const { return lastFrame_; }
    std::uint32_t GetLastDisplay() const { return lastDisplay_; }

private:
    // Milliseconds of GetTimeMs, whole: unsigned differences stay right when the clock wraps.
    std::uint32_t lastFrame_ = 0;
    std::uint32_t lastDisplay_ = 0;
};
