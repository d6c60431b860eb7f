// The rotating-labyrinth mini-game ("BALLGAMEVIEW"): a labyrinth of 28 x 28 cells turned by
// quarter turns while a ball of 2 x 2 cells falls through it; the game is won when the ball
// lands on the exit cell while the labyrinth stands upright.
//
// CBallBoard: the rules alone, on the grid: the rows of the definition, the quarter turn, the
// fall after a turn, the landing with its roll along the rim, the exit test and the reset.
// CBallGameView is the view over it; CFireBall the burning ball, CRollBack the labyrinth's
// picture, CRollButton a turn or reset button; CRotateEffect animates a quarter turn and
// CBallEffect a move of the ball (a fall, or a roll along the rim).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/spline_func.h"
#include "foundation/vector.h"
#include "minigames/mini_game.h"
#include "media/base_effect.h"
#include "scene/mini_game_entity.h"

class CBallBoard {
public:
    static constexpr int kSize = 28;
    enum ECell { kEmpty = 0, kWall = 1, kRim = 2, kBall = 3 };

    // A move of the ball to the block whose top-left cell is (column, row); rim mode keeps the
    // ball at its distance from the labyrinth's centre. No move when valid is false.
    struct SMove {
        bool valid = false;
        int column = 0;
        int row = 0;
        bool rim = false;
        bool hitSound = false;
    };
    // What a landing gives: whether the hit sound plays, whether the exit test succeeded, and
    // the roll that follows.
    struct SLanding {
        bool hitSound = false;
        bool atExit = false;
        SMove next;
    };

    // Row id (1 to 28) from its "line": the first 28 characters that are not blanks, '0' empty,
    // 'w' wall, 'b' rim, 'f' ball; any other character repeats the cell before it (empty at
    // the start of the line). False (the row unchanged) for a row id outside 1 to 28 or a line
    // with fewer than 28 such characters.
    bool SetRow(int id, const std::string& line);
    // Exactly one block of 2 x 2 ball cells and no other ball cell.
    bool HasOneBall() const;
    void SetCell(int row, int column, int code) { grid_[row][column] = code; }
    // The cell's code; cells outside the grid count as walls.
    int GetCell(int row, int column) const;

    void SetStart(int column, int row) { startColumn_ = column; startRow_ = row; }
    void SetExit(int column, int row) { exitColumn_ = column; exitRow_ = row; }
    // A block with the cell as its top-left corner lies inside the grid.
    static bool IsBlockInside(int column, int row);

    // The first ball cell, rows from the top, columns from the left; false when there is none.
    bool FindBall(int& row, int& column) const;
    // The labyrinth's angle in degrees: 0, 90, 180 or 270.
    int GetAngle() const { return angle_; }
    // The offset of the board origin at the current angle: 0 (0, 0), 90 (3, 3), 180 (0, 6),
    // 270 (-3, 3).
    TVec2 GetOriginOffset() const;

    // A quarter turn of every cell about the grid's centre and of the angle.
    void Rotate(bool clockwise);
    // Where the ball falls after a turn; no move when it already rests on a wall or nothing
    // stops it.
    SMove Fall() const;
    // The ball block moved to the block at (column, row), then what lies below decides.
    SLanding Land(int column, int row, bool hitSound);
    // The labyrinth stands upright and one of the four exit cells holds the ball.
    bool IsAtExit() const;
    // The labyrinth turned back upright (clockwise quarter turns) and the ball put on its
    // start block.
    void Reset();

private:
    bool IsWall(int row, int column) const { return GetCell(row, column) == kWall; }
    bool IsRim(int row, int column) const { return GetCell(row, column) == kRim; }
    bool IsFree(int row, int column) const { return GetCell(row, column) == kEmpty; }
    // The ball block at the first ball cell cleared, the block at (column, row) set.
    void MoveBall(int column, int row);

    int grid_[kSize][kSize] = {};
    int angle_ = 0;
    int startColumn_ = 0;
    int startRow_ = 0;
    int exitColumn_ = 0;
    int exitRow_ = 0;
};

class CBallGameView;
class CVisual;
class TSpriteLight;

// The ball: its picture, and a flame drawn over it that flickers while the ball is in play. On
// the way out the flame goes out and the ball fades (0.5 s), travels hidden along its exit path
// and shows again before it arrives (1.5 s).
class CFireBall : public CMiniGameEntity {
    ENGINE_TYPE(CFireBall, CMiniGameEntity)
    // Owns both visuals (fire may be null); "pick" := "false".
    CFireBall(TXmlNode& element, CBallGameView* view, std::unique_ptr<CVisual> visual, std::unique_ptr<CVisual> fire,
              const TVec2& exitPoint);
    ~CFireBall() override;

    // The ball, then the flame.
    void Draw() override;
    void Update(float seconds) override;

    // The ball's picture and flame moved to the point; nothing once the ball is on its way out
    // (the exit path moves it then).
    void SetPosition(const TVec2& point);
    TVec2 GetPosition() const;
    // The flame goes out and the exit path starts from where the ball is; nothing when the ball
    // is already on its way out.
    void StartExit();
    bool IsExiting() const { return exiting_; }
    bool IsOut() const { return out_; }
    bool IsFaded() const { return faded_; }
    CVisual* GetFire() const { return fire_.get(); }

private:
    void Place(const TVec2& point);

    std::unique_ptr<CVisual> fire_;
    bool rising_ = false;
    bool out_ = false;
    bool exiting_ = false;
    bool faded_ = false;
    TVec2 exitPoint_;
    TSplineFunc<TVec2> exitPath_;
    float exitTime_ = 0.0f;
};

// The labyrinth's picture, turned by quarter turns.
class CRollBack : public CMiniGameEntity {
    ENGINE_TYPE(CRollBack, CMiniGameEntity)
    CRollBack(TXmlNode& element, CBallGameView* view, std::unique_ptr<CVisual> visual, const TVec2& baseOrigin);

    // A quarter turn of the angle (0, 90, 180, 270 degrees) and of the picture; origin := the
    // board origin at the new angle (0 (0, 0), 90 (3, 3), 180 (0, 6), 270 (-3, 3) from the base).
    void Turn(bool clockwise, TVec2& origin);
    int GetAngle() const { return angle_; }

private:
    int angle_ = 0;
    TVec2 baseOrigin_;
};

// A button of the labyrinth: "left", "right" or "reset". It glows under the mouse while the game
// can be played and shows its shadow picture while held down.
class CRollButton : public CMiniGameEntity {
    ENGINE_TYPE(CRollButton, CMiniGameEntity)
    // Owns both visuals (shadow may be null); "pick" := "false".
    CRollButton(TXmlNode& element, CBallGameView* view, std::unique_ptr<CVisual> visual, std::unique_ptr<CVisual> shadow);
    ~CRollButton() override;

    // On the picture's opaque part of a game in play: pressed, the view's button action, the
    // glow falls; true. Else false.
    bool Click(const TPoint& point) override;
    // The glow rises over the button of a game in play (not while pressed or once the ball is
    // out), else falls. Always true.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    // The button, then its shadow while pressed.
    void Draw() override;
    // The pictures and the glow; a pressed button is let go once the left button is up, and
    // glows again when the mouse is still over it.
    void Update(float seconds) override;

    const std::string& GetAction() const { return action_; }
    bool IsPressed() const { return pressed_; }
    const TSpriteLight& GetHighlight() const { return *highlight_; }

private:
    CBallGameView* game_;
    std::string action_;
    std::unique_ptr<TSpriteLight> highlight_;
    std::unique_ptr<CVisual> shadow_;
    bool pressed_ = false;
};

// A quarter turn of the labyrinth over 0.75 s: the picture turns, the ball turns with it about
// the picture's centre; at the end the grid turns and the ball falls.
class CRotateEffect : public CBaseEffect {
    ENGINE_TYPE(CRotateEffect, CBaseEffect)
    // angle: -kQuarterTurn (left) or +kQuarterTurn (right). The turn sound.
    CRotateEffect(CBallGameView* view, CFireBall* ball, CRollBack* labyrinth, float angle);

    void Update(float dt) override;
    // The grid's quarter turn (clockwise for a positive angle), with the fall; once.
    void OnFinish() override;

    static constexpr float kQuarterTurn = 1.570795f;
    static constexpr float kDuration = 0.75f;

private:
    CBallGameView* view_;
    CFireBall* ball_;
    CRollBack* labyrinth_;
    float angle_;
    float age_ = 0.0f;
    TVec2 ballOffset_;
    TSplineFunc<float> labyrinthAngle_;
    TSplineFunc<float> ballAngle_;
};

// A move of the ball to a block of the grid at 300 pixels per second: straight, or in rim mode
// (with the labyrinth) keeping its distance from the labyrinth's centre, at most 248 pixels, so
// that it rolls along the rim. At the end the view lands the ball there.
class CBallEffect : public CBaseEffect {
    ENGINE_TYPE(CBallEffect, CBaseEffect)
    // The move sound.
    CBallEffect(CBallGameView* view, CFireBall* ball, int column, int row, const TVec2& target, CRollBack* labyrinth,
                bool hitSound);

    void Update(float dt) override;
    // The ball on its target and the landing; once.
    void OnFinish() override;

    static constexpr float kSpeed = 300.0f;
    static constexpr float kRimRadius = 248.0f;

    int GetColumn() const { return column_; }
    int GetRow() const { return row_; }
    bool IsRimMode() const { return labyrinth_ != nullptr; }
    float GetDuration() const { return duration_; }

private:
    TVec2 PositionAt(float age) const;

    CBallGameView* view_;
    CFireBall* ball_;
    int column_;
    int row_;
    float age_ = 0.0f;
    float duration_ = 0.0f;
    TSplineFunc<TVec2> path_;
    CRollBack* labyrinth_;
    TVec2 start_;
    bool hitSound_;
};

class CBallGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CBallGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CBallGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "BALLGAMEVIEW", the attributes, the game started
    // (it needs no InitMiniGame), the pieces and grid rows of the definition, the ball on its
    // block, the sounds. A definition whose rows are not 28 cells, without exactly one ball block,
    // without its ball or labyrinth, with a start or exit outside the grid, a button of another
    // action or a picture missing from the layout is malformed.
    CBallGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CBallGameView() override;

    // The view; once the ball is out, the game is completed (once).
    void Update(float seconds) override;
    // The plain view's click, always taken.
    bool OnMouseDown(const TPoint& point) override;
    // The ball leaves the board from wherever it is and the game locks; false, so the view's
    // update completes the game once the ball is out.
    bool Skip() override;

    bool CanPlay() const { return IsInitialized() && !IsLocked(); }
    // A button's action, taken only while no turn or move runs and the game is in play: "left"
    // and "right" start a quarter turn; "reset" turns the labyrinth upright at once and puts the
    // ball on its start block.
    void OnButton(const std::string& action);
    // The grid's quarter turn, the labyrinth's picture and the board origin with it, the ball
    // placed on its block; then, unless noFall, the ball's fall starts.
    void RotateGrid(bool clockwise, bool noFall);
    // The ball landed on the block at (column, row): the landing's sound, the exit test and the
    // roll along the rim that may follow.
    void Land(int column, int row, bool hitSound);
    // The ball's picture on the block that the grid holds.
    void PlaceBall();
    // The ball block back on the start cell, and its picture there.
    void ResetBall();
    // Upright with the ball on an exit cell: the ball starts out and the game locks; true.
    bool CheckExit();

    // The screen point of the ball block whose top-left cell is (column, row): its centre.
    TVec2 BlockPoint(int column, int row) const;
    const CBallBoard& GetBoard() const { return board_; }
    CFireBall* GetBall() const { return ball_; }
    CRollBack* GetLabyrinth() const { return labyrinth_; }
    TVec2 GetOrigin() const { return origin_; }
    bool IsFinished() const { return finished_; }

    enum { kSoundRotate, kSoundMove, kSoundHit };

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    bool finished_ = false;
    CBallBoard board_;
    TVec2 origin_;
    TVec2 cellSize_;
    TVec2 ballOut_;
    CFireBall* ball_ = nullptr;
    CRollBack* labyrinth_ = nullptr;
};
