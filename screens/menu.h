// Menu: the main-menu scene. A quest of the quest "menu" (its script and views only, from
// "assets/images/menu/quest.xml") with the main-menu dialog TMainMenu as its child window above
// the scene, so that the menu background can be a live scene with scripts. It has no HUD, no
// panels and no location, and it is never the current game quest.
#pragma once

#include <string>

#include "quest/quest.h"

class TMainMenu;

class Menu : public CQuest {
public:
    ENGINE_TYPE(Menu, CQuest)
    // The quest in its menu form (raises the view-opening flag) with a new main-menu dialog as
    // its child window.
    Menu();
    ~Menu() override;

    // Reads the SCRIPT and VIEW elements of the quest file, loads the view "menu" with its
    // links, silences the music lists, makes the first loaded view current when none is, and
    // brings the main-menu dialog to the front. Lowers the loading and view-opening flags.
    void Load(const std::string& name) override;
    TWindow* GetPanel() const override { return nullptr; }
    // "credits": the dialog's "authors" command; "clear": the current player's profile is
    // cleared. Other events do nothing.
    void OnEvent(const SQuestEvent& event) override;

    TMainMenu* GetMainMenu() const { return mainMenu_; }

private:
    TMainMenu* mainMenu_ = nullptr;  // a child window: deleted with the window
};
