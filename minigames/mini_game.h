#include "platform/win32_window.h"
// CMiniGame: the base of every mini-game view. A mini-game view is an ordinary scene view of the
// quest (built by the quest's view factory from the element tag that names the game, drawn,
// updated, saved and reloaded like any view); this class adds what every game shares:
//
// - the initialised, locked and done flags (the view values "is_init" and "is_done" keep the
//   first and the last across saves);
// - the completion handshake with the location script: the win effect CMiniFinish, the current
//   player's profile string "eff_done_" + view name, the view script's "OnReady" and "OnClose",
//   and the script commands InitMiniGame and OnMiniFinish (quest/value_commands.cpp);
// - the rules box (CMiniHint, in the quest's effect list, so a view save does not flush it) and
//   the HUD's hint button turned into a skip button while the game is open and unsolved;
// - skipping through that button (the quest's hint request);
// - a table of the game's sounds with a repeat guard;
// - the developer keys F11 (complete) and F7 (the HUD's developer fill);
// - a "MINI" child of the view's definition carried unchanged into every save of the view;
// - the definition's piece elements (the children the game built its pieces from) written back
//   into every save, so the view is rebuilt from them when it loads again (the pieces are not
//   saved as entities);
// - the malformed-view rule: a game that finds a named part of its definition missing or
//   malformed when it loads reports it with MarkMalformed; the view writes one line to the error
//   log, stays closed to play (locked) and can still be skipped, with the board left alone.
//
// A concrete game builds its pieces in its override of LoadElement (called by LoadChildren from
// its constructor), plays in Update and the mouse handlers, and overrides Skip where it can solve
// itself. A game that finds itself solved calls SetLocked, then Complete once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32_window.h"
#include "quest/view.h"

class TSoundChannel;
class TXmlNode;

class CVisual;

class CMiniGame : public CView {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CMiniGame::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CMiniGame::TypeId || CView::IsKindOf(id); }

    // The CView constructor (which reads the definition with the plain view's loaders), then
    // the flags from the view values: initialised when "is_init" is "true", done when "is_done"
    // is "true". The view's kind stays the definition's tag until the game sets its own.
    CMiniGame(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    // Deletes every channel the game started, playing or not.
    ~CMiniGame() override;

    // ---- The game's steps ----
    // Starts the game: shows the rules box when the view is on screen (the quest's current or
    // active view), then the initialised flag and "is_init" = "true". InitMiniGame calls it, also
    // on a game already initialised.
    virtual void Init();
    // The completion handshake. While the player's profile string "eff_done_" + view name is not
    // "true": a new win effect in the view's own effect list, and false. Otherwise the game is
    // marked done once (done flag, "is_done" = "true", rules box hidden, the view script's
    // "OnReady") and the answer is true, also when it was already done.
    virtual bool Complete();
    // True when a game takes its finish itself; false here. fromScript: the call comes from the
    // script command OnMiniFinish rather than from the end of the win effect.
    virtual bool FinishHook(bool fromScript);
    // The HUD's skip button: the locked flag, and true (the caller then completes the game). A
    // game that can solve its board does so in its override; an override that answers false
    // completes the game itself.
    virtual bool Skip();
    // The skip the quest's hint request runs: Skip, except for a malformed game, which is only
    // locked (its board is not to be touched) and answers true.
    bool SkipGame();

    // ---- The rules box and the HUD's skip mode ----
    // The text id view name + "hint" in the current rules box (one is created in the quest's
    // effect list when none exists); the HUD's hint button becomes the skip button, and the
    // quest's panel stops drawing and may not slide in.
    void ShowHint();
    // The rules box's text hides; the HUD's button is the hint button again; the panel may draw
    // and show again.
    void HideHint();

    // ---- Sounds ----
    // Registers a sound (the file name under the sounds folder, without ".ogg"); an index already
    // in the table keeps its first entry.
    void AddSound(int index, const std::string& file);
    // Plays a registered sound. A non-zero tag equal to the previous non-zero tag plays nothing
    // (the tag is remembered even when the sound then does not play); tag 0 never blocks. An
    // index not below the table's size, a repeat of the same index within 50 ms, or a sound that
    // cannot be loaded plays nothing and keeps nothing.
    void PlaySound(int index, int tag);
    // The channels started by PlaySound that have not been dropped yet (stopped ones are dropped
    // at the next PlaySound).
    std::size_t GetPlayingSoundCount() const { return playingSounds_.size(); }

    // ---- State ----
    bool IsInitialized() const { return initialized_; }
    bool IsLocked() const { return locked_; }
    bool IsComplete() const { return done_; }
    // True when the game reported a missing or malformed part of its definition.
    bool IsMalformed() const { return malformed_; }
    void SetLocked() { locked_ = true; }
    // Takes the lock back, for a game that plays on after locking itself (a new stage); a
    // malformed game stays locked.
    void Unlock() { locked_ = malformed_; }
    // The copy of the definition's "MINI" child (an empty node without one).
    const TXmlNode& GetStateNode() const { return *stateNode_; }

    // ---- View operations ----
    // Developer keys (with the developer flag on, or the string-table text "enable_cheats" =
    // "yes"): F11 completes the game in any state; F7, on a game neither done nor initialised,
    // runs the HUD's developer fill. Every key counts as handled.
    bool OnKeyDown(int key) override;
    // The plain view's opening; then a game that is not done although the player's profile says
    // its win effect started runs the OnMiniFinish handler (OnReady, then OnClose).
    void OnOpen() override;
    // The view's saved definition (CView::Save, which flushes the view's effects), then a copy of
    // the state node when it holds a "MINI" element, then the game's piece elements as read.
    void Save(TXmlNode& element) override;

    // The developer key codes (virtual-key codes).
    static constexpr int kCompleteKey = VK_F11;
    static constexpr int kFillKey = VK_F7;

protected:
    // For each child of the element in order: a "MINI" child is deep-copied into the state node;
    // then LoadElement with the child (also the "MINI" one), and a copy of a child it built
    // pieces from is kept for the saves; at the end the entities are sorted. A game constructor
    // calls it with its definition.
    void LoadChildren(TXmlNode& element);
    // The factory of the game's pieces, one element at a time: true when the element is one of
    // the game's own (its pieces were built from it). None here.
    virtual bool LoadElement(TXmlNode& element);
    // Calls the view script's function without arguments when the script defines it (a call of
    // a name the script only mentions would end the process); true when it answered "true".
    bool RunViewFunction(const std::string& name);

    // The malformed-view rule. The first call writes one line to the error log (stderr, which the
    // program appends to errors.txt) naming the view and the reason; every call sets the
    // malformed and the locked flag, so the game takes no moves and can only be skipped.
    void MarkMalformed(const std::string& reason);
    // Checks a named part and marks the view malformed when it is missing: a layer of the view's
    // layout, an entity of the view. True when the part is there.
    bool RequireLayer(const std::string& name, const std::string& what);
    bool RequireEntity(const std::string& name, const std::string& what);
    // A plain visual of a piece: the view's atlas and one sprite model "entity" of its own,
    // showing nothing yet.
    std::unique_ptr<CVisual> MakeEntityVisual();
    // The same showing the layout item of that name (its picture, level, centre and size). With
    // a description, an item missing from the layout marks the view malformed under it; with an
    // empty one, a missing item only leaves the picture empty.
    std::unique_ptr<CVisual> MakeLayerVisual(const std::string& item, const std::string& what = "the picture");

private:
    struct SSound {
        std::string file;
        std::uint32_t lastPlay = 0;
    };

    std::vector<std::unique_ptr<TSoundChannel>> playingSounds_;
    std::unique_ptr<TXmlNode> stateNode_;
    // The children of the definition that the game built its pieces from, as read.
    std::vector<std::unique_ptr<TXmlNode>> pieceElements_;
    bool initialized_ = false;
    bool locked_ = false;
    bool done_ = false;
    bool malformed_ = false;
    std::map<int, SSound> sounds_;
    int lastSoundTag_ = 0;
};

// The view as a mini-game that is initialised and not complete (the games whose rules box shows
// while they are on screen), else null.
CMiniGame* PlayableMiniGame(IView* view);

// The HUD calls of the mini-games, in one place: the skip mode of the quest HUD's hint button
// and its developer fill; nothing for a quest without a HUD. The last skip mode asked for is
// kept for the tests.
void SetHudSkipMode(CQuest* quest, bool skip);
bool GetHudSkipModeRequest();
void RunHudCheatFill(CQuest* quest);
