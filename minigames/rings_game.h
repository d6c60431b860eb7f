// The rotating-rings mini-game ("AQUAGAMEVIEW"): places that each hold one piece, and three
// rings through three places each; a click turns a ring one step, moving its three pieces to
// the next place of the ring. The board as written is the solved arrangement.
//
// CAquaGameView is the view, SAquaRule a place, CAquaCircle a ring and CAquaMoveEffect the move
// of one piece during a turn. CAquaBoard: the rules alone, on place indices: which piece stands on which place, the turn of
// a ring, the solved test and the scramble.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/spline_func.h"
#include "foundation/call_back.h"
#include "foundation/safe_pointer.h"
#include "minigames/mini_game.h"
#include "media/base_effect.h"
#include "scene/entity.h"
#include "scene/mini_game_entity.h"

class CAquaBoard {
public:
    static constexpr int kRingCount = 3;
    static constexpr int kWheelCount = 3;
    static constexpr int kScrambleTurns = 20;
    // Scrambles of 20 turns tried before a board that every scramble leaves solved is kept.
    static constexpr int kScrambleRounds = 100;

    // A new place, holding its own piece; its index is the number of places before it.
    int AddPlace();
    int GetPlaceCount() const { return static_cast<int>(pieces_.size()); }
    // The ring's places in turning order. False (and nothing set) for a ring index outside 0 to
    // 2, a place index that does not exist, or a place named twice in the ring.
    bool SetRing(int ring, const std::array<int, kWheelCount>& wheels);
    const std::array<int, kWheelCount>& GetRing(int ring) const { return rings_[ring]; }

    // One step of the ring: wheel 1 receives the piece of wheel 3, wheel 2 that of wheel 1,
    // wheel 3 that of wheel 2.
    void Turn(int ring);
    // The index of the place whose own piece stands on the place.
    int GetPieceAt(int place) const { return pieces_[place]; }
    // Every place holds its own piece.
    bool IsSolved() const;

    // The ring of one scramble turn: the whole part of RandomFloat (0, 2.99).
    static int PickRing();
    // Rounds of 20 random turns until the board is no longer solved (at most kScrambleRounds
    // rounds); returns the rings turned, in order.
    std::vector<int> Scramble();

private:
    std::vector<int> pieces_;
    std::array<std::array<int, kWheelCount>, kRingCount> rings_{};
};

class CAquaGameView;
class CBaseEntity;
class CEntity;
class TSpriteLight;

// A place of the board: its name (the id of the piece that belongs there), the piece that stands
// on it now, and a piece that arrived while the old one had not yet left (during one turn).
struct SAquaRule {
    std::string name;
    int index = 0;
    TSafePointer<CBaseEntity*> piece;
    TSafePointer<CBaseEntity*> incoming;

    bool IsInPlace() const;
    // The arrival waits in incoming while the place still has its piece.
    void SetIncoming(CBaseEntity* arriving);
    // The waiting arrival (or nothing) becomes the piece.
    void TakeIncoming();
};

// The piece of a place: a plain entity, except that the view's save does not write it (the view
// writes the definition's own RULE element back instead).
class CAquaPiece : public CEntity {
    ENGINE_TYPE(CAquaPiece, CEntity)
    CAquaPiece(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
        : CEntity(element, view, std::move(visual)) { saved_ = false; }
};

// One piece's move along an arc to the next place of its ring (0.5 s); owned by the ring.
class CAquaMoveEffect : public CBaseEffect {
    ENGINE_TYPE(CAquaMoveEffect, CBaseEffect)
    CAquaMoveEffect(SAquaRule* from, SAquaRule* to, const TVec2& centre);

    void Update(float dt) override;
    // The to place receives the from place's piece, then the from place gives it up.
    void OnFinish() override;

    static constexpr float kDuration = 0.5f;

private:
    SAquaRule* from_;
    SAquaRule* to_;
    float age_ = 0.0f;
    TSplineFunc<TVec2> path_;
    // Where the move ends: the to place's piece position at the start.
    TVec2 target_;
};

// A ring: a picture shown only while highlighted, its three places in turning order and the
// three moves of a running turn.
class CAquaCircle : public CMiniGameEntity, public ICallBack {
    ENGINE_TYPE(CAquaCircle, CMiniGameEntity)
    CAquaCircle(TXmlNode& element, CAquaGameView* view, std::unique_ptr<IVisual> visual, int ring);
    ~CAquaCircle() override;

    // Turns the ring when the point is in the picture's bounds, the ring is hovered and the
    // game can be played.
    bool Click(const TPoint& point) override;
    // The view's hover walk: on the ring when nearer its centre than 0.9 of half its width;
    // the highlight rises there while the game can be played, else falls.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    // Only the highlight: the ring picture again, its alpha scaled by the light level.
    void Draw() override;
    void Update(float seconds) override;
    // The highlight reached its full level: the hover sound.
    void OnCallBack(std::intptr_t value) override;

    // Starts one turn (the turn sound first); nothing while a turn runs.
    void Rotate();
    void Unhighlight();
    bool IsRotating() const { return !moves_.empty(); }
    bool IsHovered() const { return hovered_; }
    int GetRing() const { return ring_; }
    std::vector<SAquaRule*>& GetWheels() { return wheels_; }
    const TSpriteLight& GetHighlight() const { return *highlight_; }

private:
    CAquaGameView* game_;
    int ring_;
    std::unique_ptr<TSpriteLight> highlight_;
    std::vector<SAquaRule*> wheels_;
    std::vector<std::unique_ptr<CAquaMoveEffect>> moves_;
    bool hovered_ = false;
};

class CAquaGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CAquaGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CAquaGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "AQUAGAMEVIEW", the places and rings of the
    // definition, the scramble, then the sounds (so the scramble is silent). A definition
    // without exactly three rings of three different earlier places, or whose pictures are
    // missing from the layout, is malformed: the board stays as written.
    CAquaGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CAquaGameView() override;

    // The view, then a solved board locks the game, dims the rings and completes it once.
    void Update(float seconds) override;
    // Before the game is played, or once locked, as a plain view; else a click during a turn
    // is dropped.
    bool OnMouseDown(const TPoint& point) override;
    // The plain view's hover, then, while the game can be played, the rings in list order: the
    // first ring under the mouse takes the hover and every later ring is dimmed.
    bool OnMouseMove(const TPoint& point) override;

    bool CanPlay() const { return IsInitialized() && !IsLocked(); }
    bool IsRotating() const;
    SAquaRule* FindRule(const std::string& name) const;
    // The solved flag := every place holds its own piece.
    void CheckSolved();
    // A finished turn of a ring, for the board of indices.
    void OnTurnDone(int ring) { board_.Turn(ring); }

    const CAquaBoard& GetBoard() const { return board_; }
    const std::vector<std::unique_ptr<SAquaRule>>& GetRules() const { return rules_; }
    const std::vector<CAquaCircle*>& GetRings() const { return rings_; }

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    bool solved_ = false;
    std::vector<std::unique_ptr<SAquaRule>> rules_;
    std::vector<CAquaCircle*> rings_;
    CAquaBoard board_;
};
