// CCredits: the credits dialog of "assets/dialogs/credits/". The lines of "assets/credits.txt"
// (an XML document: root children "DEV" with the heading in "id" and one child per line with the
// text in "val") scroll in a text window over the dialog's layer "_area": every line follows the
// common handle "pos" of "credits_text.xml", 25 units below the line before it, and the
// animation "start" moves "pos".
#pragma once

#include <string>

#include "ui/dialog.h"
#include "ui/window.h"

class CCredits : public TFadedDialog {
public:
    ENGINE_TYPE(CCredits, TFadedDialog)

    // The text window: it takes no presses.
    class CCreditsText : public TWindow {
    public:
        ENGINE_TYPE(CCreditsText, TWindow)
        bool OnMouseDown(const TPoint&) override { return false; }
    };

    // Builds the text window with one text model per line and starts the scrolling; gives
    // itself to the fader.
    explicit CCredits(TDialogFader* owner);

    // A press inside the dialog is taken without reaching the buttons; they answer the release.
    bool OnMouseDown(const TPoint& point) override;
    // Esc hides the credits, as a key or as a character; every key is taken.
    bool OnKeyDown(int key) override;
    bool OnChar(int key) override;
    // "ok" hides the credits.
    void OnCommand(const std::string& name) override;

    CCreditsText* GetTextWindow() const { return text_; }
    int GetLineCount() const { return lines_; }

private:
    void AddLine(const std::string& text, bool heading);

    CCreditsText* text_ = nullptr;  // a child: owned by the window tree
    int lines_ = 0;
};
