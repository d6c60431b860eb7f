// TMainMenu: the main-menu dialog that the main-menu scene (Menu) creates and owns as its child
// window. It shows the menu picture of "assets/images/menu/menu/" with its four buttons ("play",
// "options", "exit", "authors"), the current player's name (a click on it opens the player
// choice) and the localised text picture (CMenuImageText). It opens the name entry by itself
// while no player exists, and it starts the game: it asks for the game mode when the player has
// none, creates the game quest and loads the location "start".
//
// The front-end dialogs it opens are each shown in a new dialog fader of "window_menu.xml" of
// the effects folder; the openers below are the one place each of them is made.
#pragma once

#include <memory>
#include <string>

#include "animation/animator.h"
#include "foundation/rect.h"
#include "ui/button.h"
#include "ui/dialog.h"

class CText;
class Menu;
class TMainMenu;

// The localised text picture of the menu: "menu_image_text.xml" of the effects folder on the
// main asset map, its sprite "image_text" showing "assets/menu_text_loc/menu_text.png".
class CMenuImageText {
public:
    CMenuImageText();
    virtual ~CMenuImageText() = default;
    virtual void Draw();
    virtual void Update(float seconds);
    CAnimator& GetAnimator() { return animator_; }

private:
    CAnimator animator_;
};

class TMainMenu : public TDialog {
public:
    ENGINE_TYPE(TMainMenu, TDialog)
    explicit TMainMenu(Menu* scene);

    // The models, then at the first draw the buttons come alive.
    void Draw() override;
    // The dialog; the automatic name entry while no player exists and the menu is on top; the
    // player-name text; a requested start; the text picture.
    void Update(float seconds) override;
    // The buttons first; a press in the player-name zone opens the player choice. Always taken.
    bool OnMouseDown(const TPoint& point) override;
    // Colours the player name white while the pointer is over its zone; never taken.
    bool OnMouseMove(const TPoint& point) override;
    // "play", "options", "exit", "authors"; nothing while no player is chosen.
    void OnCommand(const std::string& name) override;

    // Every model in list order (the player name turned by -pi/32), then the text picture.
    void DrawModels();
    // "yes" starts the game, or asks for the mode first when the player has none; any other
    // answer does nothing. Answers whether the game was asked to start.
    bool StartGame(const std::string& answer);
    // Creates the player of that full name and makes it current when its display name is free.
    bool OnNameEntered(const std::string& name);
    // Set by the game-mode dialog once a mode is chosen: the update after next starts the game,
    // so that the menu without the dialog is on screen while the location loads.
    void SetStartRequested() { startRequested_ = true; }
    bool IsStartRequested() const { return startRequested_; }

    Menu* GetScene() const { return scene_; }
    const TRect& GetPlayerNameZone() const { return nameZone_; }
    CText* GetPlayerNameText() const { return nameText_; }
    bool IsHovering() const { return hovering_; }
    bool AreButtonsEnabled() const { return buttonsEnabled_; }
    CMenuImageText* GetImageText() const { return imageText_.get(); }

private:
    Menu* scene_;  // not owned: the scene owns this dialog
    TRect nameZone_{0, 0, 0, 0};
    CText* nameText_ = nullptr;  // owned by the layers
    bool hovering_ = false;
    bool buttonsEnabled_ = false;
    std::unique_ptr<CMenuImageText> imageText_;
    bool startRequested_ = false;
    bool startHeld_ = false;  // the requested start waits one update, see Update
};

// The front-end dialogs, each opened in a new dialog fader of "window_menu.xml" (shown at once);
// these are the one place each of them is made.
// The yes/no question of a page; the callback (owned by the question, may be null) gets the
// answer, at once on "yes" or, with answerOnClose, once the question has closed.
void OpenConfirmMenu(const std::string& page, std::unique_ptr<IActionCallBack> answer, bool answerOnClose);
// The one-button message of a text id.
void OpenInfo(const std::string& textId);
// The game-mode choice for the menu, the options, the credits, the player choice.
void OpenChooseMode(TMainMenu* menu);
void OpenOptions();
void OpenCredits();
void OpenChoosePlayer();
// The name entry with its initial full name and answer callback (owned by the entry).
void OpenEnterName(const std::string& initialName, std::unique_ptr<IActionCallBack> answer, bool keepSuffix);
