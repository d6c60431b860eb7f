// The warrior mini-game ("WARGAMEVIEW"): fire and ice warriors on the squares of a board of 4
// rows and 5 columns. The player selects a warrior and moves it any distance along a diagonal to
// an empty square; a move onto a square that a warrior of the other kind sees along a diagonal
// is refused, and both warriors strike instead. The view's "code" says what every square wants;
// when every square holds it the game is won. The warrior "frio1" is hidden until the game is
// initialised.
//
// CWarriorBoard: the rules alone, on board positions: the squares and what they want, the kinds
// standing on them, the diagonals, the threats, the selection and the solved test.
// CWarriorGameView is the view, CWarriorCell a square, CWarrior a warrior and CWarriorEffect a
// warrior's move.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/spline_func.h"
#include "foundation/vector.h"
#include "minigames/mini_game.h"
#include "media/base_effect.h"
#include "scene/mini_game_entity.h"

class CWarriorBoard {
public:
    static constexpr int kRows = 4;
    static constexpr int kColumns = 5;
    // Kinds of warriors, and what a square wants.
    static constexpr int kNothing = 0;
    static constexpr int kIce = 1;
    static constexpr int kFire = 2;

    struct SPos {
        int row = 0;
        int column = 0;
        bool operator==(const SPos&) const = default;
    };
    enum class EAction { None, Selected, Refused, Moved };
    struct SResult {
        EAction action = EAction::None;
        SPos from;    // Refused, Moved: the selected square
        SPos to;      // the square clicked
        SPos threat;  // Refused: the enemy that sees the square
    };

    // The board cleared, then one place per character of the code, row by row: 'n' no square,
    // 'e' a square that wants nothing, 'f' one that wants an ice warrior, 'i' one that wants a
    // fire warrior. Places past the end of a short code and unknown characters have no square.
    // Nothing stands anywhere and nothing is selected.
    void Load(const std::string& code);
    // The code character of a place ('n' past the end of the code or for an unknown one).
    static char CodeAt(const std::string& code, const SPos& place);

    static bool IsOnBoard(const SPos& place);
    bool HasSquare(const SPos& place) const;
    int GetWanted(const SPos& place) const;
    // The kind standing on the square, kNothing when empty.
    int GetOccupant(const SPos& place) const;
    void SetOccupant(const SPos& place, int kind);

    // Whether to lies on one of the four diagonals through from (from included); warriors on
    // the way do not block.
    static bool IsOnDiagonal(const SPos& from, const SPos& to);
    // The first square, walking the diagonals from the square (down-right, up-left, up-right,
    // down-left, the square included), that holds a warrior of the other kind than kind; sight
    // is not blocked.
    std::optional<SPos> FindThreat(int kind, const SPos& square) const;
    // Every square holds what it wants (an empty square wants nothing).
    bool IsSolved() const;

    // A click on a square while play is allowed: a warrior becomes the selection; an empty
    // square on a diagonal of the selected warrior is a move (the selection is cleared; the
    // board changes only with Move) unless an enemy sees it (refused, the selection stays).
    // Anything else does nothing.
    SResult Select(const SPos& square, bool canPlay);
    const std::optional<SPos>& GetSelected() const { return selected_; }
    // The warrior on from goes to to.
    void Move(const SPos& from, const SPos& to);

private:
    struct SSquare {
        bool exists = false;
        int wanted = kNothing;
        int occupant = kNothing;
    };
    std::array<std::array<SSquare, kColumns>, kRows> squares_{};
    std::optional<SPos> selected_;
};

class CVisual;
class CWarrior;
class CWarriorGameView;
class TSpriteLight;

// A square of the board: its warrior, its centre on screen, its board position and what it
// wants.
class CWarriorCell {
public:
    CWarriorCell(CWarriorGameView* view, const CWarriorBoard::SPos& place, const TVec2& centre, int wanted);

    // The point lies within 40 pixels of the centre, or on the warrior standing here: the view
    // selects the square, and the click is taken.
    bool Click(const TPoint& point);
    void Strike();
    // Empty and wanting nothing, or holding the kind it wants.
    bool IsRight() const;
    CWarrior* GetOccupant() const { return occupant_; }
    void SetOccupant(CWarrior* warrior) { occupant_ = warrior; }
    int GetOccupantKind() const;
    const TVec2& GetCentre() const { return centre_; }
    const CWarriorBoard::SPos& GetBoardPos() const { return place_; }
    int GetWanted() const { return wanted_; }

    static constexpr int kHalfSize = 40;

private:
    CWarrior* occupant_ = nullptr;
    TVec2 centre_;
    CWarriorBoard::SPos place_;
    CWarriorGameView* view_;
    int wanted_;
};

// A warrior: its picture, with the selection light, and its angry picture, which shows while it
// strikes (the picture fades out and the angry one in, and back, over one second).
class CWarrior : public CMiniGameEntity {
    ENGINE_TYPE(CWarrior, CMiniGameEntity)
    // Owns both visuals.
    CWarrior(TXmlNode& element, CWarriorGameView* view, std::unique_ptr<IVisual> visual,
             std::unique_ptr<CVisual> angry, int kind);
    ~CWarrior() override;

    // Clicks and hover go to the squares.
    bool Click(const TPoint&) override { return false; }
    bool OnMouseMove(const TPoint&, const TPoint&) override { return false; }
    // The picture, then the angry picture.
    void Draw() override;
    void Update(float seconds) override;

    // The strike starts (its sound with it).
    void Strike();
    bool IsStriking() const { return striking_; }
    void SetLight(bool on);
    // Both pictures move, the angry one keeping its offset.
    void SetPosition(const TVec2& point);
    int GetKind() const { return kind_; }
    const TSpriteLight& GetLight() const { return *light_; }
    CVisual* GetAngry() const { return angry_.get(); }

private:
    CWarriorGameView* game_;
    std::unique_ptr<CVisual> angry_;
    std::unique_ptr<TSpriteLight> light_;
    bool striking_ = false;
    float strikeTime_ = 0.0f;
    int kind_;
    TVec2 angryOffset_;
    TSplineFunc<float> angryCurve_;
    TSplineFunc<float> calmCurve_;
};

// A warrior's move from one square to another over one second.
class CWarriorEffect : public CBaseEffect {
    ENGINE_TYPE(CWarriorEffect, CBaseEffect)
    // The move sound plays.
    CWarriorEffect(CWarriorGameView* view, CWarriorCell* from, CWarriorCell* to);

    void Update(float dt) override;
    // The warrior stands on the to square (at the end of the path), and the view checks the
    // board.
    void OnFinish() override;

    static constexpr float kDuration = 1.0f;

private:
    CWarriorGameView* view_;
    CWarriorCell* from_;
    CWarriorCell* to_;
    float time_ = 0.0f;
    TSplineFunc<TVec2> path_;
};

class CWarriorGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CWarriorGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CWarriorGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "WARGAMEVIEW", the warriors, the squares of "code"
    // with the warriors "man1", "man2", ... on the 'f' squares and "frio1", ... on the 'i'
    // squares, "frio1" hidden until the game is initialised, then the sounds. A warrior that
    // the code places but the definition lacks, or a picture missing from the layout, makes the
    // view malformed.
    CWarriorGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CWarriorGameView() override;

    // The framework's start, then "frio1" is shown.
    void Init() override;
    // The view, then a solved board locks the game and completes it once.
    void Update(float seconds) override;
    // The plain view's click, then the squares in row order: the first that takes the point.
    bool OnMouseDown(const TPoint& point) override;
    // The plain view's hover; taken.
    bool OnMouseMove(const TPoint& point) override;

    // A square clicked (see CWarriorBoard::Select): nothing unless the game is initialised, can
    // be played and is not complete.
    void Select(CWarriorCell* square);
    // No move runs, the game is not locked, and no warrior strikes.
    bool CanPlay() const;
    bool IsOnDiagonal(const CWarriorCell* from, const CWarriorCell* to) const;
    CWarriorCell* FindThreat(int kind, const CWarriorCell* square) const;
    // Solved := every square is right.
    void CheckSolved();
    // The end of a move: the board of kinds follows the squares.
    void OnMoveDone(CWarriorCell* from, CWarriorCell* to);

    CWarriorCell* GetCell(int row, int column) const { return cells_[row][column].get(); }
    CWarriorCell* GetSelected() const;
    const std::vector<CWarrior*>& GetWarriors() const { return warriors_; }
    const CWarriorBoard& GetBoard() const { return board_; }

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    bool solved_ = false;
    std::vector<CWarrior*> warriors_;
    std::array<std::array<std::unique_ptr<CWarriorCell>, CWarriorBoard::kColumns>, CWarriorBoard::kRows> cells_;
    CWarriorBoard board_;
};
