// CMiniGame: the base of every mini-game view: a scene view that keeps its state in the view
// values "is_init" and "is_done" and answers the quest's handshake (InitMiniGame and
// OnMiniFinish). The game classes derive from it and override the three virtual steps.
//
// Only the handshake is here so far: the games themselves, their hint box and their win effect
// come with the mini-game framework.
#pragma once

#include "quest/view.h"

class CMiniGame : public CView {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CMiniGame::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CMiniGame::TypeId || CView::IsKindOf(id); }

    // The view of the definition; its kind stays the definition's tag.
    CMiniGame(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CMiniGame() override;

    // Starts the game: the init flag and the view value "is_init" = "true".
    virtual void Init();
    // Completes the game. The first completion plays the win effect, which does not exist yet:
    // while the current player's profile string "eff_done_" + view name is not "true" this
    // answers false and nothing changes. Otherwise the game is marked done once (the done flag,
    // "is_done" = "true", the view script's OnReady) and the answer is true.
    virtual bool Complete();
    // True when a game handles its finish itself; false here.
    virtual bool FinishHook(bool flag);

    bool IsInitialized() const { return initialized_; }
    bool IsComplete() const { return done_; }

private:
    bool initialized_ = false;
    bool done_ = false;
};
