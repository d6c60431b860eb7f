/*
 * Runs the base game's own start before the view script's OnInit, so the script finds the
 * framework's setup already done.
 */
#include "minigames/script_mini_game.h"

#include <string>

CMiniSimple::CMiniSimple(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("MINI");
    if (IsInitialized()) CView::Update(5.0f);
    if (IsComplete()) Complete();
}

CMiniSimple::~CMiniSimple() = default;

void CMiniSimple::Init() {
    CMiniGame::Init();
    RunViewFunction("OnInit");
}

bool CMiniSimple::Skip() {
    RunViewFunction("OnSkip");
    return true;
}
