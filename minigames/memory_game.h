// The crystal memory mini-game ("CRYSTALGAMEVIEW"): a sliding panel shows a pattern of eight
// coloured triangles; the player pulls a lever (the panel slides away), swaps pairs of the eight
// crystals until their colours repeat the pattern, and pulls the lever again (the panel comes
// back and judges: blue eyes and the win, or red eyes, and the next pull shuffles the pattern
// for a new try).
//
// CCrystalMemory: the rules alone, on places 0 to 7: the colours of the crystals and of the
// pattern, the three phases, selecting and swapping, the judgement and the shuffle.
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "animation/spline_func.h"
#include "foundation/call_back.h"
#include "minigames/mini_game.h"
#include "scene/mini_game_entity.h"

class CCrystalMemory {
public:
    static constexpr int kPlaces = 8;
    static constexpr int kShuffleSwaps = 16;
    // Shuffles of 16 swaps tried before a pattern that every shuffle leaves solved is kept.
    static constexpr int kShuffleRounds = 100;

    // Phases: 0 the pattern is shown (memorise), 1 the panel is away (swap crystals), 2 the
    // panel is back (judged).
    enum class ESelect { Refused, Selected, Swapped };
    enum class EEyes { None, BlueHide, BlueShow, RedShow, RedHide };

    void SetCrystalColor(int place, int color) { crystals_[place] = color; }
    void SetTriangleColor(int place, int color) { triangles_[place] = color; }
    int GetCrystalColor(int place) const { return crystals_[place]; }
    int GetTriangleColor(int place) const { return triangles_[place]; }

    int GetPhase() const { return phase_; }
    void SetPhase(int phase) { phase_ = phase; }
    int GetSelected() const { return selected_; }

    // Every crystal has the colour of the triangle of its place.
    bool IsSolved() const;

    // A click on the crystal of a place. Refused outside phase 1 (or with an initialised flag
    // clear) and for the crystal already selected; the first crystal becomes the selected one;
    // a second one swaps places with it (the colours swap) and nothing is selected any more.
    ESelect Select(int place, bool initialised);
    // Swaps two places of the pattern.
    void SwapTriangles(int a, int b) { std::swap(triangles_[a], triangles_[b]); }

    // The next phase of the check cycle (0 -> 1 -> 2 -> 0), with the eyes it shows or hides in
    // order. redShown: the red eyes' animation is "show" (read before the step out of phase 2).
    std::vector<EEyes> NextPhase(bool redShown);

    // The places of one shuffle swap: the whole parts of two RandomFloat draws from 0 to 7.999.
    static std::pair<int, int> PickSwap();
    // Rounds of 16 random swaps of the pattern until it no longer matches the crystals (at most
    // kShuffleRounds rounds); the swaps made, in order.
    std::vector<std::pair<int, int>> Shuffle();

private:
    std::array<int, kPlaces> crystals_{};
    std::array<int, kPlaces> triangles_{};
    int phase_ = 2;
    int selected_ = -1;
};

class CCrystalGameView;
class CVisual;
class TSpriteLight;

// A triangle of the pattern (and the base of the crystals): two pictures, the second placed at
// a fixed offset from the first; a move to another piece's place flips it when the place lies
// more than 10 pixels higher or lower.
class CCrystal : public CMiniGameEntity {
    ENGINE_TYPE(CCrystal, CMiniGameEntity)
    // Owns both visuals; "pick" := "false".
    CCrystal(const std::string& id, CCrystalGameView* view, std::unique_ptr<CVisual> visual, std::unique_ptr<CVisual> second);
    ~CCrystal() override;

    // A click on the piece is taken, so clicks on the pattern go no further.
    bool Click(const TPoint& point) override { return HitTest(point); }
    // The second picture only, moved with the panel.
    void Draw() override;
    void Update(float seconds) override;
    // The target := the other piece's picture position (flipping when it is more than 10
    // pixels away vertically); the move happens in the next update.
    virtual void SetTarget(const CCrystal& other);

    TVec2 GetPicturePos() const;
    int GetColor() const { return color_; }
    void SetColor(int color) { color_ = color; }
    bool IsFlipped() const { return flipped_; }
    CVisual* GetSecond() const { return second_.get(); }

protected:
    CCrystalGameView* game_;
    std::unique_ptr<CVisual> second_;
    TVec2 offset_;
    bool flipped_ = false;
    int color_ = 0;
    TVec2 target_;
    bool movePending_ = false;
};

// A crystal the player swaps: it flies along an arc to its new place; it glows under the mouse
// in phase 1 and shows its "_light" picture while selected.
class CCrystalBall : public CCrystal, public ICallBack {
    ENGINE_TYPE(CCrystalBall, CCrystal)
    CCrystalBall(const std::string& id, CCrystalGameView* view, std::unique_ptr<CVisual> visual, std::unique_ptr<CVisual> second);
    ~CCrystalBall() override;

    bool Click(const TPoint& point) override;
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    void Draw() override;
    void Update(float seconds) override;
    // The highlight reached its full level.
    void OnCallBack(std::intptr_t value) override;

    // The arc from here to the other crystal's place over 0.75 s, lifted 50 pixels halfway.
    void StartMove(const CCrystalBall& other, bool arrivalSound);
    bool IsMoving() const { return movePending_; }
    bool IsSelected() const { return selected_; }
    void SetSelected(bool selected) { selected_ = selected; }

private:
    bool selected_ = false;
    TSplineFunc<TVec2> path_;
    float moveTime_ = 0.0f;
    std::unique_ptr<TSpriteLight> highlight_;
    bool arrivalSound_ = false;
};

// The lever: a pull cross-fades it into its pulled picture and back over 0.7 s, then moves the
// check cycle on.
class CCrystalLever : public CMiniGameEntity {
    ENGINE_TYPE(CCrystalLever, CMiniGameEntity)
    CCrystalLever(const std::string& id, CCrystalGameView* view, std::unique_ptr<CVisual> visual,
                  std::unique_ptr<CVisual> second);
    ~CCrystalLever() override;

    bool Click(const TPoint& point) override;
    void Draw() override;
    void Update(float seconds) override;
    bool IsPulling() const { return pulling_; }

private:
    CCrystalGameView* game_;
    std::unique_ptr<CVisual> second_;
    float time_ = 0.0f;
    bool pulling_ = false;
    TSplineFunc<float> opacity_;
};

// The panel's cover picture, moved with the panel.
class CCrystalFront : public CMiniGameEntity {
    ENGINE_TYPE(CCrystalFront, CMiniGameEntity)
    CCrystalFront(const std::string& id, CCrystalGameView* view, std::unique_ptr<CVisual> visual);
    void Draw() override;

private:
    CCrystalGameView* game_;
};

class CCrystalGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CCrystalGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CCrystalGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The pieces, the panel curves, the first check cycle run to its hidden point (the pattern
    // shuffled silently), Init when the game was initialised (else the lever and "yellow_ball"
    // hidden), then the sounds.
    CCrystalGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CCrystalGameView() override;

    void Init() override;
    void Update(float seconds) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;

    bool IsSolved() const { return rules_.IsSolved(); }
    bool CanPullLever() const { return !panelMoving_ && IsInitialized() && !IsLocked(); }
    bool SelectCrystal(CCrystalBall* crystal);
    int IndexOf(const CCrystalBall* crystal) const;
    // The check cycle's next phase (the lever, and once the constructor).
    void NextPhase();
    // Renderer state saved, and the world moved by the panel offset; restored.
    void PushPanelTransform();
    void PopPanelTransform();

    int GetPhase() const { return rules_.GetPhase(); }
    bool IsPanelMoving() const { return panelMoving_; }
    TVec2 GetPanelOffset() const { return panelOffset_; }
    const CCrystalMemory& GetRules() const { return rules_; }
    CCrystalBall* GetCrystal(int place) const { return crystals_[place]; }
    CCrystal* GetTriangle(int place) const { return triangles_[place]; }
    CCrystalLever* GetLever() const { return lever_; }

    // Sound indices.
    enum { kSoundSwap, kSoundSelect, kSoundArrive, kSoundHighlight, kSoundLever, kSoundPanel, kSoundWrong };

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    void Shuffle();

    CCrystalMemory rules_;
    CCrystalLever* lever_ = nullptr;
    CCrystalBall* selected_ = nullptr;
    std::vector<CCrystalBall*> crystals_;
    std::vector<CCrystal*> triangles_;
    bool solved_ = false;
    bool panelMoving_ = false;
    TVec2 panelOffset_;
    TSplineFunc<TVec2> cycle_;
    TSplineFunc<TVec2> hide_;
    TSplineFunc<TVec2> show_;
    TSplineFunc<TVec2>* curve_ = nullptr;
    float panelTime_ = 0.0f;
    bool shuffled_ = false;
    // The constructor's first check cycle runs as if the game were initialised.
    bool warmup_ = false;
};
