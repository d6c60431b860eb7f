// The symbol-sequence mini-game ("DRAGONGAMEVIEW"): the board shows a sequence of symbols one
// after another and the player clicks the same symbols in the same order. A sequence entered
// completely lights its star and the next sequence is shown; a wrong symbol plays the eyes'
// failure animation and shows the same sequence again. The last star lit wins the game.
//
// CSymbolSequences: the rules alone, on symbol numbers: the sequences, the phase, the current
// sequence and the count of symbols entered, the judgement of an entered symbol and the advance.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "minigames/mini_game.h"
#include "media/base_effect.h"
#include "scene/mini_game_entity.h"

class CSymbolSequences {
public:
    // Phases: -1 before the game starts (nothing shown, no click taken), 0 showing the current
    // sequence, 1 waiting for clicks, 2 judging the entry.
    enum class EEntry { Wait, Failure, Entered };

    void AddSequence(std::vector<int> symbols) { sequences_.push_back(std::move(symbols)); }
    int GetSequenceCount() const { return static_cast<int>(sequences_.size()); }
    const std::vector<int>& GetSequence(int index) const { return sequences_[index]; }
    int GetCurrent() const { return current_; }
    bool HasCurrent() const { return current_ < GetSequenceCount(); }
    int GetCount() const { return count_; }
    int GetPhase() const { return phase_; }

    // Phase 0: the count starts again. Phase 2 with a count of 0 is a failure.
    void SetPhase(int phase);
    // The symbol at the position of the count in the current sequence is this one.
    bool IsExpected(int symbol) const;
    // A symbol's entry was shown: the count grows; a symbol other than the one at its position
    // is a failure (count 0, phase 2), the last one of the sequence completes it (phase 2).
    EEntry Entered(int symbol);
    // The judged sequence was right: the next one becomes current; true when it was the last.
    bool Advance();

private:
    std::vector<std::vector<int>> sequences_;
    int current_ = 0;
    int count_ = 0;
    int phase_ = -1;
};

class CDragonGameView;
class TSpriteLight;

// A symbol of the board, or the star of a sequence: it fades in and out, and pulses while lit.
class CSymbol : public CMiniGameEntity {
    ENGINE_TYPE(CSymbol, CMiniGameEntity)
    CSymbol(TXmlNode& element, CDragonGameView* view, std::unique_ptr<CVisual> visual, bool isStar);
    ~CSymbol() override;

    bool Click(const TPoint& point) override;
    void Update(float seconds) override;

    void FadeIn();
    void FadeOut();
    void SetLit(bool on);
    bool IsLit() const { return lit_; }
    bool IsStar() const { return isStar_; }
    float GetOpacity() const { return opacity_; }
    const TSpriteLight& GetLight() const { return *light_; }

private:
    CDragonGameView* game_;
    std::unique_ptr<TSpriteLight> light_;
    bool isStar_;
    bool fadingIn_ = false;
    bool fadingOut_ = false;
    float opacity_ = 0.0f;
    bool lit_ = false;
};

// The eyes of a failure: they fade in, play "froze" from "froze.xml", stop and fade out over 3 s.
class CDragonEyes : public CMiniGameEntity {
    ENGINE_TYPE(CDragonEyes, CMiniGameEntity)
    CDragonEyes(TXmlNode& element, CDragonGameView* view, std::unique_ptr<CVisual> visual);
    ~CDragonEyes() override;

    void Draw() override;
    void Update(float seconds) override;
    void Start() { active_ = true; }
    bool IsActive() const { return active_; }

private:
    CDragonGameView* game_;
    float timer_ = 0.0f;
    CAnimator animator_;
    bool active_ = false;
    bool frozeStarted_ = false;
    bool stopStarted_ = false;
};

// Shows a list of symbols one after another: each fades in over 0.2 s, stays 0.75 s and fades
// out; at the end every symbol of the list is lit. At most one exists at a time.
class CSymbolEffect : public CBaseEffect {
    ENGINE_TYPE(CSymbolEffect, CBaseEffect)
    CSymbolEffect(CDragonGameView* view, std::vector<CSymbol*> symbols, CSymbol* star);
    ~CSymbolEffect() override;

    void Update(float seconds) override;
    void OnFinish() override;

    static CSymbolEffect* GetCurrent();

private:
    CDragonGameView* view_;
    std::vector<CSymbol*> symbols_;
    CSymbol* star_;
    std::size_t position_ = 0;
    int step_ = 0;
    float timer_ = 0.0f;
};

class CDragonGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CDragonGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CDragonGameView::TypeId || CMiniGame::IsKindOf(id); }

    CDragonGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CDragonGameView() override;

    void Draw() override;
    void Update(float seconds) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    void Init() override;

    void SetPhase(int phase);
    void OnSymbolClick(CSymbol* symbol);
    void OnSymbolEntered(CSymbol* symbol);

    const CSymbolSequences& GetRules() const { return rules_; }
    int GetPhase() const { return rules_.GetPhase(); }
    CSymbol* GetSymbol(int index) const { return symbols_[index]; }
    // The symbols of the sequence, in order.
    std::vector<CSymbol*> GetSequenceSymbols(int sequence) const;
    CSymbol* GetStar(int sequence) const { return stars_[sequence]; }
    CDragonEyes* GetEyes() const { return eyes_; }

    enum { kSoundRight, kSoundFire, kSoundSequence, kSoundShow };

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    int IndexOf(const CSymbol* symbol) const;

    CSymbolSequences rules_;
    bool solved_ = false;
    std::vector<CSymbol*> symbols_;
    // The star of each sequence, in the order of the sequences.
    std::vector<CSymbol*> stars_;
    CDragonEyes* eyes_ = nullptr;
};
