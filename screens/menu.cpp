/*
 * Builds a quest that serves as the menu's background and puts the dialog on top of it. Load first
 * collects the script and view definitions from the file, then opens the view "menu" from them,
 * and last raises the dialog above what was loaded. OnEvent lets the scene's scripts reach the
 * dialog and the player's profile.
 */
#include "screens/menu.h"

#include <memory>

#include "foundation/screen_size.h"
#include "foundation/settings.h"
#include "foundation/xml_node.h"
#include "media/music_player.h"
#include "quest/view.h"
#include "screens/main_menu.h"

Menu::Menu() : CQuest(CQuestMenuFlavour{}) {
    SetSize(kScreenWidth, kScreenHeight);
    mainMenu_ = AddChild(std::make_unique<TMainMenu>(this));
}

Menu::~Menu() = default;

void Menu::Load(const std::string& name) {
    TScopedValue<unsigned char> loading(QuestLoadingFlag, 1);
    questName_ = name;
    const std::string folder = name == "menu" ? "assets/images/menu/" : "assets/images/scenes/";

    TXmlNode document;
    document.Load(folder + "quest.xml");
    auto take = [this](TXmlNode& element) {
        if (element.IsName("SCRIPT")) {
            SetScriptText(element.GetContent());
        } else if (element.IsName("VIEW")) {
            const std::string view = element.GetAttribute("name");
            if (definitions_.count(view) != 0) return;  // the first definition of a name wins
            auto definition = std::make_unique<TXmlNode>();
            // A deep copy is needed because document is local to Load, while definitions_ outlives
            // it.
            CopyXmlNode(*definition, element);
            definitions_.emplace(view, std::move(definition));
        }
    };
    TXmlNode* top = nullptr;
    // Looks at the top elements and at their direct children, so a SCRIPT or VIEW is found with or
    // without one enclosing element. Anything deeper is not searched.
    while (document.NextChild(top)) {
        take(*top);
        TXmlNode* element = nullptr;
        while (top->NextChild(element)) take(*element);
    }

    LoadViewWithLinks("menu");
    // Nothing plays until the menu's own scripts choose.
    if (CMusicPlayer* music = GetMusicPlayer()) {
        music->PlayBack("");
        music->PlayMusic("");
    }
    if (GetActiveView() == nullptr && !GetViews().empty()) SetCurrentView(GetViews().front().get());
    if (mainMenu_ != nullptr) mainMenu_->BringToFront();
    // The view opening the menu flavour of the quest began when it was made ends here.
    ViewOpeningFlag = 0;
}

void Menu::OnEvent(const SQuestEvent& event) {
    if (event.type == "credits") {
        // Goes through OnCommand, so the event does nothing while no player is chosen.
        if (mainMenu_ != nullptr) mainMenu_->OnCommand("authors");
    } else if (event.type == "clear") {
        if (TSettings* settings = GetSettings()) settings->ClearUserProfile(settings->GetCurrentUser());
    }
}
