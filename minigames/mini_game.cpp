#include "minigames/mini_game.h"

#include "foundation/settings.h"
#include "foundation/xml_node.h"

CMiniGame::CMiniGame(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CView(definition, quest, atlas) {
    SetKind(definition.GetName());
}

CMiniGame::~CMiniGame() = default;

void CMiniGame::Init() {
    initialized_ = true;
    SetValue("is_init", "true");
}

bool CMiniGame::Complete() {
    const TSettings* settings = GetSettings();
    if (settings == nullptr || settings->GetString("eff_done_" + GetName(), "", settings->GetCurrentUser()) != "true")
        return false;
    if (done_) return true;
    done_ = true;
    SetValue("is_done", "true");
    RunScript("OnReady", "", "");
    return true;
}

bool CMiniGame::FinishHook(bool) { return false; }
