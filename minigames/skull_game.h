// The skull mini-game ("SKULLGAMEVIEW"): twenty-five skulls in a 5 x 5 grid and twenty buttons
// at the ends of the rows and columns. A button shifts its row or column by one cell,
// cyclically: the skull pushed off one end slides in at the other while a fading copy of it
// slides out. The board is solved when every row holds only its own skulls, in any order.
// Before the game is initialised the skull "ch00" is not drawn, and a click on its place asks
// the view script's "PutSkull" with the item in the hand.
//
// CSkullBoard: the rules alone, on skull numbers (row * 5 + column of the skull's own place):
// the cyclic shifts, the solved test and the shuffle. CSkullGameView is the view, CSkullButton a
// button and CSkullEffect the slide of one skull during a shift.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/spline_func.h"
#include "foundation/safe_pointer.h"
#include "foundation/vector.h"
#include "minigames/mini_game.h"
#include "media/base_effect.h"
#include "scene/mini_game_entity.h"

class CSkullBoard {
public:
    static constexpr int kSize = 5;
    static constexpr int kButtons = 20;
    static constexpr int kShuffleMoves = 20;
    // Shuffles of 20 moves tried before a board that every shuffle leaves solved is kept.
    static constexpr int kShuffleRounds = 100;

    // A line of the grid and the way it shifts: towards zero every skull moves to the cell of
    // the next lower index and the one at index 0 goes round to index 4; otherwise the other
    // way.
    struct SLine {
        bool column = false;
        int index = 0;
        bool towardsZero = false;
        bool operator==(const SLine&) const = default;
    };
    enum class ELineRead { None, Line, Bad };

    // The line a button moves, from its values "i" and "j" and its id. A row button (non-empty
    // "i") whose id contains "left" pushes its row to the right, any other row button to the
    // left; a column button (empty "i", non-empty "j") whose id contains "top" pushes its column
    // down, any other up. None when both values are empty; Bad when the index, read as a whole
    // number, lies outside 0 to 4.
    static ELineRead ReadLine(const std::string& i, const std::string& j, const std::string& id, SLine& line);

    // Every skull on its own place.
    CSkullBoard();

    // The cyclic shift of one line.
    void Shift(const SLine& line);
    // The number of the skull at the place.
    int GetSkull(int row, int column) const { return grid_[row][column]; }
    void SetSkull(int row, int column, int skull) { grid_[row][column] = skull; }
    // Every row holds only skulls of that row.
    bool IsSolved() const;
    // The skulls row by row as "rc" pairs separated by spaces, for messages and tests.
    std::string ToString() const;

    // The button of one shuffle move: the whole part of RandomFloat (0, 19.99).
    static int PickButton();
    // Rounds of 20 random button presses (each index into the buttons' lines; a button that
    // names no line moves nothing) until the board is no longer solved, at most kShuffleRounds
    // rounds; the buttons pressed, in order. The list must hold kButtons entries.
    std::vector<int> Shuffle(const std::vector<std::optional<SLine>>& buttons);

private:
    std::array<std::array<int, kSize>, kSize> grid_{};
};

class CEntity;
class CSkullGameView;

// A button at the end of a row or column: its picture is its glow, which rises under the mouse
// (the hover sound when it is full, once per hover) and fades when the mouse leaves.
class CSkullButton : public CMiniGameEntity {
    ENGINE_TYPE(CSkullButton, CMiniGameEntity)
    CSkullButton(TXmlNode& element, CSkullGameView* view, std::unique_ptr<IVisual> visual);

    // Shifts the button's line (animated) when the button is enabled and its picture is hit.
    bool Click(const TPoint& point) override;
    // Hovered := the picture's precise test; false when disabled or the game is not
    // initialised.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    // The glow follows the hover at 5 a second and is the picture's opacity.
    void Update(float seconds) override;
    // No more clicks or hover; the glow fades.
    void Disable();

    bool IsDisabled() const { return disabled_; }
    float GetGlow() const { return glow_; }
    bool IsSoundArmed() const { return soundArmed_; }
    // The line the button moves; empty for a button with neither "i" nor "j".
    const std::optional<CSkullBoard::SLine>& GetLine() const { return line_; }
    void SetLine(const std::optional<CSkullBoard::SLine>& line) { line_ = line; }

private:
    CSkullGameView* game_;
    std::optional<CSkullBoard::SLine> line_;
    bool disabled_ = false;
    float glow_ = 0.0f;
    bool soundArmed_ = true;
};

// The slide of one skull by one cell over 0.5 s. The skull that goes round enters from one cell
// outside the far end, fading in, while a copy of it leaves from where it stood, fading out.
class CSkullEffect : public CBaseEffect {
    ENGINE_TYPE(CSkullEffect, CBaseEffect)
    // The skull, its step and the cell it goes to (outside the grid for the skull that goes
    // round; the wrap rule brings it back in).
    CSkullEffect(CSkullGameView* view, CEntity* skull, const TVec2& step, int row, int column);

    // The copy that leaves, for the skull that goes round only.
    void Draw() override;
    void Update(float dt) override;
    // The skull is put at the end of its slide; the skull that goes round shifts the grid.
    void OnFinish() override;

    bool IsWrapping() const { return wrapRow_ || wrapColumn_; }

    static constexpr float kDuration = 0.5f;

private:
    CSkullGameView* view_;
    TSafePointer<CBaseEntity*> skull_;
    float time_ = 0.0f;
    int row_;
    int column_;
    bool wrapRow_ = false;
    bool wrapColumn_ = false;
    bool towardsZero_ = false;
    TVec2 wrapOffset_;
    TSplineFunc<TVec2> position_;
    TSplineFunc<float> fadeIn_;
    TSplineFunc<float> fadeOut_;
};

class CSkullGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CSkullGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CSkullGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "SKULLGAMEVIEW", the pieces, the grid from the
    // skulls ch00 to ch44 (drawn by the view itself), the shuffle when the game is not
    // complete (silent: the sounds are registered after it). A definition without every grid
    // skull, without exactly twenty buttons (on a game not complete), with a button index
    // outside 0 to 4 or with a picture missing from the layout is malformed: no shuffle.
    CSkullGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CSkullGameView() override;

    // The entities, then every button once more (its glow).
    void Draw() override;
    // The grid's skulls in row order ("ch00" only once initialised), then the effects.
    void DrawAfterChildren() override;
    // The view, then a solved board locks the game, disables the buttons and completes it once.
    void Update(float seconds) override;
    // Once initialised, the plain view's click; before, only a hit on "ch00", which calls the
    // view script's "PutSkull" with the name of the item in the hand ("" with an empty hand)
    // and is taken.
    bool OnMouseDown(const TPoint& point) override;
    // Locks the game and disables the buttons; the board is left as it is.
    bool Skip() override;

    // Shifts the button's line: at once, or through a slide of each skull. Nothing when the game
    // is complete or locked, while a shift is under way, or for a button that names no line.
    void MoveLine(CSkullButton* button, bool immediate);
    // Moves the skull by the step to the cell (the wrap rule applies); the skull that goes
    // round shifts the grid.
    void PlaceSkull(CEntity* skull, const TVec2& step, int row, int column);
    // The end of a shift: the moving flag is cleared, the line's grid places take their new
    // skulls, and the solved test runs.
    void ShiftGrid(bool column, int index, bool towardsZero);
    // Solved := every grid place holds a skull of its row.
    void CheckSolved();

    bool IsMoving() const { return moving_; }
    CEntity* GetSkull(int row, int column) const { return grid_[row][column]; }
    const std::vector<CSkullButton*>& GetButtons() const { return buttons_; }
    // The grid as a board of skull numbers (each skull's own place, from its id).
    CSkullBoard GetBoard() const;
    TVec2 GetStep() const { return step_; }

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    bool solved_ = false;
    bool moving_ = false;
    TVec2 step_;
    std::array<std::array<CEntity*, CSkullBoard::kSize>, CSkullBoard::kSize> grid_{};
    std::vector<CSkullButton*> buttons_;
};

// The wrap rule of a slide: a target index above 4 becomes 0 and one below 0 becomes 4; wrapped
// tells whether it did, towardsZero whether it went below 0.
int WrapSkullIndex(int index, bool& wrapped, bool& towardsZero);
