// The stone game ("STONEGAMEVIEW"): four stones lie on four places. Each stone shows one of
// eight pictures in a fixed cycle; a click on a stone turns it on by two pictures with
// cross-fades. Swap buttons between two places glow under the mouse and, when clicked, exchange
// the stones of their places in a one-second flight that turns each stone to the angle its new
// place gives it. A sign glows over every place whose own stone lies on it in its right picture;
// with all four right the game locks and completes.
//
// CStoneBoard: the rules alone: which stone lies on which place, each stone's picture and turn,
// the right-place test, the swap and the angle table. CStoneGameView is the view; CStone,
// CStonePlace, CStoneHelper (the signs) and CStoneButton its pieces; CStoneEffect the swap.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/spline_func.h"
#include "minigames/mini_game.h"
#include "media/base_effect.h"
#include "scene/mini_game_entity.h"

class CStoneBoard {
public:
    static constexpr int kPictures = 8;
    // The picture (numbered 1 to 8) a stone rests in when it is loaded.
    static constexpr int kRestPicture = 2;

    struct SStone {
        std::string id;
        // The id of the stone's own place.
        std::string number;
        // The right picture, 1 to 8.
        int correct = 0;
        // The picture shown, 1 to 8, and the one fading in during a turn (0 when not turning).
        int picture = kRestPicture;
        int next = 0;
        // Transitions done in the current turn (0 or 1).
        int phase = 0;
    };
    enum class EStep { None, Middle, End };

    // A stone in its rest picture, and a new place (id = number) that it lies on; the index of
    // both.
    int AddStone(const std::string& id, const std::string& number, int correct);
    int GetCount() const { return static_cast<int>(stones_.size()); }
    const SStone& GetStone(int stone) const { return stones_[stone]; }
    const std::string& GetPlaceId(int place) const { return places_[place].id; }
    // The stone on the place, -1 for none.
    int GetStoneOn(int place) const { return places_[place].stone; }
    // The first place of that id, -1 for none.
    int FindPlace(const std::string& id) const;

    // The picture after this one in the cycle (after 8 comes 1).
    static int NextPicture(int picture) { return picture % kPictures + 1; }
    bool IsTurning(int stone) const { return stones_[stone].next != 0; }
    // A quarter turn starts: the next picture fades in. False (nothing changes) while the stone
    // turns already.
    bool StartTurn(int stone);
    // The cross-fade of a turning stone has ended: after the first of its two transitions the
    // next picture is shown and the one after it fades in (Middle; the board is then checked),
    // after the second the turn is over (End). None for a stone that is not turning.
    EStep EndTransition(int stone);

    // The shown or the incoming picture is the right one.
    bool IsRight(int stone) const;
    // The place holds its own stone, and the stone is right.
    bool IsCorrect(int place) const;
    bool IsSolved() const;

    // Both places exist and neither stone is turning.
    bool CanSwap(int a, int b) const;
    // The two places exchange their stones.
    void Swap(int a, int b);

    // The angle in degrees of a stone on a place ("stone1" to "stone4" on "1" to "4"); 0 for any
    // other combination.
    static int AngleFor(const std::string& stone, const std::string& place);
    static float AngleRadians(const std::string& stone, const std::string& place);

private:
    struct SPlace {
        std::string id;
        int stone = -1;
    };
    std::vector<SStone> stones_;
    std::vector<SPlace> places_;
};

class CStoneGameView;
class CVisual;

// A stone: eight pictures in turning order, the shown one and, during a turn, the one fading in.
// It is drawn and hit-tested through its place; the view's entity list keeps its draw order by
// the shown picture's level.
class CStone : public CMiniGameEntity {
    ENGINE_TYPE(CStone, CMiniGameEntity)
    CStone(TXmlNode& element, CStoneGameView* view, int index);
    ~CStone() override;

    // The shown picture, then the incoming one, while the draw flag is set.
    void Draw() override;
    // Both pictures; during a turn the cross-fade runs at 2 per second (the shown picture's
    // opacity is the fade, the incoming one's the square root of its complement).
    void Update(float seconds) override;
    int GetLevel() const override;
    int GetSubLevel() const override;

    void AddPicture(std::unique_ptr<CVisual> picture);
    // The sound, then the board's turn; nothing while the stone turns.
    void StartTurn();
    bool IsTurning() const;
    bool IsRight() const;
    // Every picture's "entity.angle" (radians) or "entity.pos".
    void SetAngle(float radians);
    void SetPosition(const TVec2& position);
    int GetIndex() const { return index_; }
    // The picture numbered 1 to 8, or null.
    CVisual* GetPicture(int number) const;
    CVisual* GetCurrent() const;
    CVisual* GetNext() const;
    float GetCrossFade() const { return crossFade_; }
    // Toggles the flip flags and applies them to every picture; nothing calls it.
    void SetFlip(bool flipX, bool flipY);

private:
    CStoneGameView* game_;
    int index_;
    std::vector<std::unique_ptr<CVisual>> pictures_;
    float crossFade_ = 1.0f;
    bool flipX_ = false;
    bool flipY_ = false;
};

// A place: an invisible copy of its stone's rest picture that takes the clicks on the stone.
class CStonePlace : public CMiniGameEntity {
    ENGINE_TYPE(CStonePlace, CMiniGameEntity)
    CStonePlace(const std::string& id, CStoneGameView* view, std::unique_ptr<CVisual> visual, int index);

    // On the picture's opaque texels while the game can be played: the stone on the place turns
    // (a right place's sign goes out first).
    bool Click(const TPoint& point) override;
    bool IsCorrect() const;
    CStone* GetStone() const;
    int GetIndex() const { return index_; }
    TVec2 GetPosition() const;

private:
    CStoneGameView* game_;
    int index_;
};

// A glowing picture: a sign over a place (glow up to 0.5, additive), and the base of the swap
// buttons (up to 1.0). The glow rises and falls at 4 per second.
class CStoneHelper : public CMiniGameEntity {
    ENGINE_TYPE(CStoneHelper, CMiniGameEntity)
    CStoneHelper(TXmlNode& element, CStoneGameView* view, std::unique_ptr<CVisual> visual, float maximum);

    void Update(float seconds) override;
    void Show();
    void Hide();
    float GetGlow() const { return glow_; }
    bool IsShowing() const { return showing_; }
    bool IsHiding() const { return hiding_; }

protected:
    CStoneGameView* game_;
    bool button_ = false;

private:
    bool showing_ = false;
    bool hiding_ = false;
    float glow_ = 0.0f;
    float maximum_;
    bool fadedOut_ = true;
};

// A swap button between two places.
class CStoneButton : public CStoneHelper {
    ENGINE_TYPE(CStoneButton, CStoneHelper)
    CStoneButton(TXmlNode& element, CStoneGameView* view, std::unique_ptr<CVisual> visual);

    // In the picture's bounds, with the game in play and the glow above 0.2: the swap.
    bool Click(const TPoint& point) override;
    // In the bounds with the game in play the glow rises (true), else it falls.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    const std::string& GetFirst() const { return first_; }
    const std::string& GetSecond() const { return second_; }

private:
    std::string first_;
    std::string second_;
};

// The swap of the stones of two places over one second: both shrink and fade out for half a
// second on their way, change places (and angles), and grow and fade in for the other half.
class CStoneEffect : public CBaseEffect {
    ENGINE_TYPE(CStoneEffect, CBaseEffect)
    CStoneEffect(CStoneGameView* view, CStonePlace* first, CStonePlace* second);

    void Update(float dt) override;
    // Ends the swap: one cut short (the view's effects are flushed when it is saved) is first
    // carried to its end, so the stones are exchanged and stand whole on their new places; then
    // the board is checked.
    void OnFinish() override;

    static constexpr float kDuration = 1.0f;

private:
    void Apply();
    void Exchange();

    CStoneGameView* game_;
    CStonePlace* first_;
    CStonePlace* second_;
    float time_ = 0.0f;
    bool exchanged_ = false;
    TSplineFunc<TVec2> forward_;
    TSplineFunc<TVec2> back_;
};

class CStoneGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CStoneGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CStoneGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "STONEGAMEVIEW", the pieces of the definition, Init
    // when the game was initialised, then the sounds. A definition without the stones "stone1"
    // to "stone4", a sign for every place, a right picture from 1 to 8 for every stone, or whose
    // pictures are missing from the layout, is malformed.
    CStoneGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CStoneGameView() override;

    // The framework's start, then the four stones are drawn.
    void Init() override;
    // The view, then a solved board locks the game and completes it once.
    void Update(float seconds) override;

    // Initialised, not complete, not locked, not solved, and no swap running.
    bool CanPlay();
    // Lights the sign of every right place; every place right sets the solved flag.
    void CheckSolved();
    // The swap of the stones of two places (ids): nothing unless both exist, neither stone
    // turns and the game can be played.
    void SwapStones(const std::string& first, const std::string& second);

    CStoneBoard& GetBoard() { return board_; }
    const CStoneBoard& GetBoard() const { return board_; }
    CStone* GetStone(int index) const { return stones_[index]; }
    CStonePlace* GetPlace(int index) const { return places_[index]; }
    CStonePlace* FindPlace(const std::string& id) const;
    CStoneHelper* GetSign(const std::string& placeId) const;
    const std::vector<CStone*>& GetStones() const { return stones_; }
    const std::vector<CStonePlace*>& GetPlaces() const { return places_; }
    bool IsSolved() const { return solved_; }

    enum { kSoundTurn, kSoundSwap, kSoundHover };

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    void HideSign(const std::string& placeId);

    bool solved_ = false;
    CStoneBoard board_;
    std::vector<CStone*> stones_;
    std::vector<CStonePlace*> places_;
};
