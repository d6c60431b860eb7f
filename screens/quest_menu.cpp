/*
 * Runs the pause menu of a quest as a dialog inside a modal pause fader, one at a time.
 * OpenQuestMenu makes the fader and the dialog; the constructor records the dialog in currentMenu
 * and the destructor clears it, which lets the menu open again. Button names arrive in OnCommand,
 * which hides the menu, opens the options in their own fader or leaves for the main menu.
 */
#include "screens/quest_menu.h"

#include "media/sound.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "screens/confirm_menu.h"
#include "screens/menu.h"
#include "screens/options.h"
#include "ui/cursor_manager.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

namespace {

CQuestMenu* currentMenu = nullptr;

}  // namespace

CQuestMenu::CQuestMenu(TDialogFader* owner, CQuest* quest)
    : TFadedDialog(owner, "assets/dialogs/menu_quest/"), quest_(quest) {
    for (const char* name : {"resume", "options", "save_and_exit"})
        AddButton(name, std::string("_") + name, "default_long", name, "MU", &DialogButtonSounds());
    currentMenu = this;
    if (GetCursorManager() != nullptr) SetCursorByName("default");
}

CQuestMenu::~CQuestMenu() {
    // The pause fader resumes them too; resuming twice is harmless.
    ResumeAllSounds();
    if (currentMenu == this) currentMenu = nullptr;
}

CQuestMenu* CQuestMenu::GetCurrent() { return currentMenu; }

bool CQuestMenu::OnKeyDown(int key) {
    if (key == VK_ESCAPE && GetOwner() != nullptr) GetOwner()->RequestHide();
    // Keys other than Escape are reported as handled too, so they go no further.
    return true;
}

bool CQuestMenu::OnChar(int key) { return OnKeyDown(key); }

void CQuestMenu::OnCommand(const std::string& name) {
    TDialogFader* owner = GetOwner();
    if (name == "resume") {
        if (owner != nullptr) owner->RequestHide();
    } else if (name == "options") {
        auto* fader = OpenTopWindow<TDialogFader>(FaderFilePath("window_menu.xml"), nullptr);
        fader->AddPending(std::make_unique<COptions>(fader));
        fader->Show();
        fader->SetFlags(kModal);
    } else if (name == "save_and_exit") {
        // The closing fader lives on until the next update, so it gives up its modal flag before
        // the main menu is shown.
        if (owner != nullptr) owner->ClearFlags(kModal);
        auto* menu = new Menu();
        menu->Load("menu");
        // The fader deletes this dialog at the next update, after this handler has returned.
        if (owner != nullptr) owner->Close();
        // Its destructor saves the quest at the next update.
        CloseTopWindow(CQuest::GetCurrent());
        ShowTopWindow(menu);
    }
}

bool OpenQuestMenu(CQuest* quest) {
    // False means that nothing was opened, either because a menu exists already or because there
    // is no window manager.
    if (CQuestMenu::GetCurrent() != nullptr || GetWindowManager() == nullptr) return false;
    auto* fader = OpenTopWindow<TPauseFader>(FaderFilePath("window_menu.xml"), nullptr);
    fader->AddPending(std::make_unique<CQuestMenu>(fader, quest));
    fader->Show();
    fader->SetFlags(TWindow::kModal);
    return true;
}
