// CMiniSimple: the mini-game whose rules live in the view's Lua script (the view element "MINI").
// The plain view loader builds its entities and script; this class only connects the
// framework's initialisation, skip and completion to the view script's "OnInit" and "OnSkip"
// (and, through the framework, "OnReady" and "OnClose"). The script ends the game by calling the
// script command OnMiniFinish with the view's name.
#pragma once

#include "minigames/mini_game.h"

class CMiniSimple : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CMiniSimple::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CMiniSimple::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "MINI"; a view rebuilt after its initialisation is
    // advanced once by 5 s, and one rebuilt after it was done is completed once more (which finds
    // the game done and changes nothing). A "MINI" child of the element is not kept.
    CMiniSimple(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CMiniSimple() override;

    // The framework's initialisation, then the view script's "OnInit".
    void Init() override;
    // The view script's "OnSkip"; true, so the caller completes the game (the win effect). The
    // locked flag stays clear: the script's pieces know nothing of it.
    bool Skip() override;
};
