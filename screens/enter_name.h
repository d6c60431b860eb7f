// CEnterName: the name-entry box of the front end, used for a new player, a changed name and the
// first entry from the main menu. The typed display name gets an "@" and a suffix (the one of the
// name being changed, or the store's user counter for a new player) and goes to the answer
// callback, which tells whether the name was accepted.
#pragma once

#include <memory>
#include <string>

#include "media/text_caret.h"
#include "ui/button.h"
#include "ui/dialog.h"

class CText;

class CEnterName : public TFadedDialog {
public:
    ENGINE_TYPE(CEnterName, TFadedDialog)
    // A name has at most this many bytes (UTF-8).
    static constexpr std::size_t kMaxNameBytes = 10;

    // Adds itself to the fader; the text shows the initial name's display name; the callback is
    // owned from now on.
    CEnterName(TDialogFader* owner, const std::string& initialName, std::unique_ptr<IActionCallBack> answer,
               bool keepSuffix);
    ~CEnterName() override;

    // The window, then the caret's line.
    void Draw() override;
    // The dialog, then the caret's blink.
    void Update(float seconds) override;
    // Esc hides, Enter acts as "ok"; other keys edit through the caret.
    bool OnKeyDown(int key) override;
    // A typed character (a Windows-1252 byte, as WM_CHAR brings it) joins the text unless it is
    // one of the refused signs, the name is full, or the font has no glyph for it.
    bool OnChar(int key) override;
    // "ok" and "no".
    void OnCommand(const std::string& name) override;

    CText* GetText() const { return text_; }
    TTextCaret* GetCaret() const { return caret_.get(); }

private:
    CText* text_ = nullptr;  // owned by the layers
    std::unique_ptr<IActionCallBack> answer_;
    bool keepSuffix_;
    std::unique_ptr<TTextCaret> caret_;
    std::string initialName_;
};
