// The pipe game ("TRUBAGAMEVIEW"): a grid of at most 8 x 8 pipe pieces, each turned a quarter
// turn clockwise by a click; gas enters the source pipe from its left side and floods every
// piece connected to it, and the game is won when the gas fills the end pipe.
//
// CPipeGameView is the view and CPipe a piece. CPipeBoard: the rules alone, on the grid: the pieces of the "cells" text, their turns, the
// flood from the source and the random turns of a new board.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/spline_func.h"
#include "minigames/mini_game.h"
#include "scene/mini_game_entity.h"

class CEntity;
class CPipeGameView;
class CVisual;

class CPipeBoard {
public:
    static constexpr int kSize = 8;
    static constexpr int kCellCount = kSize * kSize;
    // Rounds of random turns tried before a board that every round leaves solved is kept.
    static constexpr int kScrambleRounds = 100;

    // Directions: 0 right (column + 1), 1 down (row + 1), 2 left (column - 1), 3 up (row - 1).
    static int Opposite(int direction) { return (direction + 2) % 4; }
    static int RowStep(int direction) { return direction == 1 ? 1 : (direction == 3 ? -1 : 0); }
    static int ColumnStep(int direction) { return direction == 0 ? 1 : (direction == 2 ? -1 : 0); }

    struct SCell {
        // 'y' elbow, 'x' straight, 's' the source, 'e' the end (both straight); 0 no piece.
        char kind = 0;
        int endA = 0;
        int endB = 0;
        int step = 0;
        bool full = false;
        // The direction in which the gas travelled to reach the piece.
        int arrival = 0;
        // The cell index of the piece that filled this one; -1 for none and for the source.
        int source = -1;
        bool visited = false;

        bool IsPipe() const { return kind != 0; }
        bool IsElbow() const { return kind == 'y'; }
        bool HasEnd(int direction) const { return endA == direction || endB == direction; }
    };

    // The pieces of "cells", one character per cell, row by row: at most 64 characters are
    // read, the rest is ignored. Every piece starts at step 0: a straight pipe with its ends
    // left and right (2, 0), an elbow left and down (2, 1).
    void Load(const std::string& cells);
    // Exactly one source and one end among the cells read.
    bool IsWellFormed() const;

    const SCell& GetCell(int index) const { return cells_[index]; }
    const SCell& GetCell(int row, int column) const { return cells_[row * kSize + column]; }
    int GetSource() const { return source_; }
    int GetEnd() const { return end_; }
    static bool IsInside(int row, int column) { return row >= 0 && row < kSize && column >= 0 && column < kSize; }

    // A quarter turn clockwise: both ends and the step advance by one (3 wraps to 0).
    void Rotate(int index);
    // The flood from the source: the visited marks cleared; the source filled when it has a left
    // end (entering travelling right), else emptied; from a full source, depth first, each
    // neighbour in directions 0 to 3 that connects and is not yet visited is filled; every full
    // piece that was not visited is emptied.
    void RecomputeFlow();
    // p has an end towards q and q the opposite end.
    static bool ConnectsTo(const SCell& p, const SCell& q, int direction) {
        return p.HasEnd(direction) && q.HasEnd(Opposite(direction));
    }
    // The gas reaches the end pipe from the source as the pieces stand (flow marks untouched).
    bool IsSolved() const;

    // The random turns of a new board: every piece but a source turns n times, n the whole
    // part of RandomFloat (0, 5), in cell order; more rounds while the board is solved (at most
    // kScrambleRounds rounds).
    void Scramble();

private:
    void FillFrom(int index);
    void SetFull(int index, bool full, int arrival, int source);

    SCell cells_[kCellCount];
    int source_ = -1;
    int end_ = -1;
    int sourceCount_ = 0;
    int endCount_ = 0;
};

// A pipe piece: the empty picture as its own visual, the full picture revealed by a line that
// sweeps from the side where the gas enters to the side where it leaves. Its ends and turns are
// the board's cell of its index.
class CPipe : public CMiniGameEntity {
    ENGINE_TYPE(CPipe, CMiniGameEntity)
    CPipe(TXmlNode& element, CPipeGameView* view, std::unique_ptr<IVisual> empty, std::unique_ptr<CVisual> full, int index);
    ~CPipe() override;

    // A hit on the empty picture's bounds while the game is initialised and neither locked nor
    // done: a quarter turn, then the flood again.
    bool Click(const TPoint& point) override;
    // The empty picture; the full one over it while full, clipped by the reveal line while it
    // runs.
    void Draw() override;
    // The reveal advances while the gas is in the piece, but waits while the piece that filled
    // it is still flowing.
    void Update(float seconds) override;

    // The board's quarter turn, the turn sound and both pictures turned.
    void Rotate();
    // full: the gas reached the piece travelling in the direction; the reveal starts from the
    // entry side (a piece that stays full keeps its fill time). Not full: emptied at once.
    void SetFull(bool full, int direction);
    bool IsFull() const { return full_; }
    // The reveal runs and has not yet reached the far side (0.43 s).
    bool IsFlowing() const { return animating_ && fillTime_ <= 0.43f; }
    bool IsAnimating() const { return animating_; }
    float GetFillTime() const { return fillTime_; }
    int GetIndex() const { return index_; }
    void SetSource(CPipe* source) { source_ = source; }
    CPipe* GetSource() const { return source_; }
    CVisual* GetFullVisual() const { return full_visual_.get(); }

private:
    CPipeGameView* game_;
    std::unique_ptr<CVisual> full_visual_;
    int index_;
    bool full_ = false;
    bool animating_ = false;
    float fillTime_ = 0.0f;
    TSplineFunc<TVec2> reveal1_;
    TSplineFunc<TVec2> reveal2_;
    CPipe* source_ = nullptr;
};

class CPipeGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CPipeGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CPipeGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "TRUBAGAMEVIEW", the board of "cells" with its
    // random turns and one piece per pipe cell (ids "pipe" + cell index), the view's own
    // children, Init again for a game already initialised, and the turn sound. A board without
    // exactly one source and one end, without the entity "ends" or without the pictures of its
    // pieces is malformed: no random turns, and the game cannot be played.
    CPipeGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CPipeGameView() override;

    // The gas loop sound follows the flowing pieces; once the gas has filled the end pipe,
    // "ends" shows "done" and 0.4 s later the game completes once.
    void Update(float seconds) override;
    // Swallowed once the end pipe is full.
    bool OnMouseDown(const TPoint& point) override;
    // The framework's Init, the source shown, every pipe pickable, the first flood.
    void Init() override;
    // Locked, "ends" shows "done"; true, so the framework completes the game.
    bool Skip() override;

    // The board's flood, then every piece takes its new state.
    void RecomputeFlow();
    TVec2 GetDirection(int index) const {
        return TVec2(static_cast<float>(CPipeBoard::RowStep(index)), static_cast<float>(CPipeBoard::ColumnStep(index)));
    }

    CPipeBoard& GetBoard() { return board_; }
    CPipe* GetPipe(int index) const { return pipes_[index]; }
    CPipe* GetSourcePipe() const { return board_.GetSource() >= 0 ? pipes_[board_.GetSource()] : nullptr; }
    CPipe* GetEndPipe() const { return board_.GetEnd() >= 0 ? pipes_[board_.GetEnd()] : nullptr; }
    float GetCompletionTime() const { return completionTime_; }
    bool IsGasMoving() const { return gasMoving_; }

private:
    CPipeBoard board_;
    TVec2 offset_;
    TVec2 cellSize_;
    bool completed_ = false;
    CPipe* pipes_[CPipeBoard::kCellCount] = {};
    float completionTime_ = 0.0f;
    CEntity* ends_ = nullptr;
    bool gasMoving_ = false;
};
