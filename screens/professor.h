// Professor: the full-screen companion window. The mesh character "professor" arrives (the
// animation "show"), speaks its queue of phrases one at a time in a speech bubble, each moved
// on by a click, leaves (the animation "hide"), and then hands the player its item. The quest
// HUD holds the window, forwards the phrases to it, drives its update and takes it out of the
// quest once it reports finished.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "animation/animator.h"
#include "ui/window.h"

class CCharacterEffect;
class CDynamicObject;
class CQuest;

class Professor : public TWindow {
public:
    ENGINE_TYPE(Professor, TWindow)
    // "professor.xml" and "character.xml" of the effects folder; finished until shown.
    explicit Professor(CQuest* quest);
    ~Professor() override;

    // Queues the phrase, keeps the item and its second argument, chooses the pose by the item
    // and starts the arrival.
    void Show(const std::string& text, const std::string& item, const std::string& extra);
    void AddPhrase(const std::string& text);

    // After the arrival, the next phrase whenever the bubble is hidden, then the departure;
    // after the departure the view's "OnProfTalk" runs and the item is handed over.
    void Update(float seconds) override;
    // The character, then the bubble.
    void Draw() override;
    // A click closes a fully shown bubble; every click is taken.
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;

    // The events a quest could run instead of the direct calls: "prof_talk", and "show_acquire"
    // with the item (and its second argument when there is one) while an item is held.
    void QueueTalkEvents();

    bool IsFinished() const { return finished_; }
    const std::deque<std::string>& GetPhrases() const { return phrases_; }
    const std::string& GetItem() const { return item_; }
    const std::string& GetExtra() const { return extra_; }
    CAnimator& GetAnimator() { return animator_; }
    CCharacterEffect* GetCharacterEffect() const { return character_.get(); }
    // The model "professor" when it is a mesh, else null.
    CDynamicObject* GetModel() const;

private:
    // Whether the named animation is current and no longer plays.
    bool HasEnded(const char* animation);

    std::deque<std::string> phrases_;
    std::string item_;
    std::string extra_;
    CAnimator animator_;
    std::unique_ptr<CCharacterEffect> character_;
    bool finished_ = true;
    CQuest* quest_;
};
