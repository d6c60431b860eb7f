// CChooseMode: the game-mode question of "assets/dialogs/mode/" for a player without a mode:
// "expert" or "casual" (stored as "relax") in the "default" profile's "game_mode_" + player.
// Once it has faded out with a mode chosen, the main menu's next update starts the game.
#pragma once

#include <string>

#include "ui/dialog.h"

class TMainMenu;

class CChooseMode : public TFadedDialog {
public:
    ENGINE_TYPE(CChooseMode, TFadedDialog)
    // Builds the question and gives itself to the fader; the menu is not owned.
    CChooseMode(TDialogFader* owner, TMainMenu* menu);
    // With a mode stored for the current player, asks the main menu to start the game.
    ~CChooseMode() override;

    // "casual" and "expert" store the mode and hide the question; other names do nothing.
    void OnCommand(const std::string& name) override;
    // Esc hides the question while its fader is on top; every key is taken.
    bool OnKeyDown(int key) override;
    // A press inside the dialog is taken without reaching the buttons; they answer the release.
    bool OnMouseDown(const TPoint& point) override;

    TMainMenu* GetMenu() const { return menu_; }

private:
    TMainMenu* menu_;
};

// The current player's stored game mode ("" when none).
std::string GetCurrentGameMode();
