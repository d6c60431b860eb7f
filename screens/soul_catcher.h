// CSoulCatcher: the medallion on the HUD, as far as the HUD needs it so far: the medallion and
// its pearls from "soul_catcher.xml", the acquired flag, the soul count, the hand flag and the
// entity name, saved in the player's entry "soulcatcher". Catching souls and taking the
// medallion into the hand come with the medallion itself.
#pragma once

#include <string>

#include "animation/animator.h"

class CQuest;
class TAtlas;

class CSoulCatcher {
public:
    static constexpr int kMaxSouls = 17;

    CSoulCatcher(CQuest* quest, TAtlas* atlas);
    CSoulCatcher(const CSoulCatcher&) = delete;
    CSoulCatcher& operator=(const CSoulCatcher&) = delete;

    // Acquired; the pearls of the caught souls show.
    void Acquire();
    bool IsAcquired() const { return acquired_; }
    int GetSoulCount() const { return count_; }
    bool IsHolding() const { return holding_; }
    void SetEntityName(const std::string& name) { entityName_ = name; }
    const std::string& GetEntityName() const { return entityName_; }

    // Nothing yet: the soul animation comes with the medallion.
    void StartCatch() {}
    // Nothing yet: the medallion's hand entity comes with the medallion.
    void TakeToHand() {}
    // The hand is emptied and the medallion is back on the HUD.
    void ReleaseHand();

    void Update(float dt);
    // The medallion, when acquired and not in the hand.
    void Render();
    // Root "SOULCATCHER": "pearl_cnt", "entity_name", "acquired".
    void Save();
    void Load();

    CAnimator& GetAnimator() { return animator_; }

private:
    void InitPearls();
    void UpdatePearls();
    void SetVisible(const std::string& model, bool visible);

    CAnimator animator_;
    bool acquired_ = false;
    bool holding_ = false;
    int count_ = 0;
    TAtlas* atlas_;
    CQuest* quest_;
    std::string entityName_;
};
