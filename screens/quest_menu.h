// CQuestMenu: the in-game menu, a faded dialog of "assets/dialogs/menu_quest/" shown in a modal
// pause fader (every sound paused): resume, options, and save and exit to the main menu. At most
// one exists at a time.
#pragma once

#include <string>

#include "ui/dialog.h"

class CQuest;

class CQuestMenu : public TFadedDialog {
public:
    ENGINE_TYPE(CQuestMenu, TFadedDialog)
    // Builds the three buttons, gives itself to the fader, becomes the open in-game menu and
    // selects the cursor "default".
    CQuestMenu(TDialogFader* owner, CQuest* quest);
    // Resumes the paused sounds and is no longer the open in-game menu.
    ~CQuestMenu() override;

    // Esc hides the menu; every key and character is taken.
    bool OnKeyDown(int key) override;
    bool OnChar(int key) override;
    // "resume", "options", "save_and_exit".
    void OnCommand(const std::string& name) override;

    CQuest* GetQuest() const { return quest_; }
    // The open in-game menu, or null.
    static CQuestMenu* GetCurrent();

private:
    CQuest* quest_;  // not owned
};

// The in-game menu action of the game quest (Escape, the HUD's "menu" and "open_questmenu"):
// unless an in-game menu is open, a pause fader of "window_menu.xml" with a CQuestMenu, shown and
// made modal. Answers whether a menu was opened.
bool OpenQuestMenu(CQuest* quest);
