// The yes/no question and the one-button message of the front end and the game, each a faded
// dialog shown inside a dialog fader of "window_menu.xml".
//
// CConfirmMenu asks the question of a named page ("quitconfirm", "replay_game", "deleteconfirm",
// "show_tutor" ...): the caption and the text are the string-table texts of the page + "_caption"
// and page + "_text". Without a callback "yes" quits the program. With one, "yes" is passed to
// the callback at once (a refusal keeps the question open), or, with answer-on-close, the last
// answer reaches the callback when the dialog is destroyed after its fade-out.
//
// CInfo shows one text and an "ok" button.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/dialog.h"

class CConfirmMenu : public TFadedDialog {
public:
    ENGINE_TYPE(CConfirmMenu, TFadedDialog)
    // Builds the question from "assets/dialogs/confirm/" and gives itself to the fader. The
    // callback (may be null) is owned from now on.
    CConfirmMenu(TDialogFader* owner, const std::string& page, std::unique_ptr<IActionCallBack> answer);
    // With answer-on-close, the callback hears the last answer ("yes", "no", or "" when no button
    // was pressed), unless the window manager is already gone (the game is ending); then the
    // callback is deleted.
    ~CConfirmMenu() override;

    // A press inside the dialog is taken without reaching the buttons; they answer the release.
    // The point is tested on the screen: the fader hands on its own points, which are screen
    // points, for every press the window tree did not take.
    bool OnMouseDown(const TPoint& point) override;
    // Enter answers "yes", Esc "no"; every key is taken.
    bool OnKeyDown(int key) override;
    // Every character is taken too: the character of the key that answered (Esc's above all)
    // must not reach the game under the question.
    bool OnChar(int key) override;
    // "no" hides the question; "yes" quits, hides it, or asks the callback (see above).
    void OnCommand(const std::string& name) override;

    void SetAnswerOnClose() { answerOnClose_ = true; }
    bool IsAnswerOnClose() const { return answerOnClose_; }
    const std::string& GetAnswer() const { return answer_; }
    const std::string& GetPage() const { return page_; }

private:
    std::unique_ptr<IActionCallBack> callback_;
    bool answerOnClose_ = false;
    std::string answer_;
    std::string page_;
};

class CInfo : public TFadedDialog {
public:
    ENGINE_TYPE(CInfo, TFadedDialog)
    // Builds the message from "assets/dialogs/info/" with the text of the id as its caption and
    // gives itself to the fader.
    CInfo(TDialogFader* owner, const std::string& textId);

    // Enter acts as "ok"; Esc hides the message too. Every key is taken.
    bool OnKeyDown(int key) override;
    // "ok" hides the message.
    void OnCommand(const std::string& name) override;
};

// The question of a window close: a dialog fader of "window_menu.xml" holding the confirmation
// "quitconfirm" without callback, shown at once. While such a question is open and not yet
// answered, it is brought back on top instead (a window opened since may have covered it); one
// that is already on its way out does not keep a new one from opening.
void ShowQuitConfirm();
// The newest "quitconfirm" question that still exists, or null.
CConfirmMenu* GetOpenQuitConfirm();

// The sound letters and sounds every front-end dialog button uses.
const std::vector<std::string>& DialogButtonSounds();
