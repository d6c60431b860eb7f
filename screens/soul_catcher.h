// CSoulCatcher: the medallion on the HUD. Once acquired it shows the medallion of
// "soul_catcher.xml" with one pearl per soul caught (at most 17) and a shine for every second
// pearl. A catch plays the soul animation of "soul.xml"; the end of its clip "soul" lights the
// next pearl. The player can take the medallion into the hand as an item (an entity with an icon,
// built on the first take and kept) and put it back. Saved in the player's entry "soulcatcher".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "animation/animator.h"
#include "foundation/call_back.h"

class CEntity;
class CQuest;
class TAtlas;

class CSoulCatcher : public ICallBack {
public:
    static constexpr int kMaxSouls = 17;
    // The icon shown when the icons atlas has no layer for the entity's own icon.
    static constexpr const char* kFallbackIcon = "09_toyStoreS_state_fruadkey_sta";

    // Both animators loaded (the medallion over the panel atlas), every pearl hidden, the soul
    // clip's end reported here.
    CSoulCatcher(CQuest* quest, TAtlas* atlas);
    ~CSoulCatcher() override;
    CSoulCatcher(const CSoulCatcher&) = delete;
    CSoulCatcher& operator=(const CSoulCatcher&) = delete;

    // Acquired; the pearls of the caught souls show.
    void Acquire();
    bool IsAcquired() const { return acquired_; }
    int GetSoulCount() const { return count_; }
    bool IsHolding() const { return holding_; }
    bool IsCatching() const { return catching_; }
    void SetEntityName(const std::string& name) { entityName_ = name; }
    const std::string& GetEntityName() const { return entityName_; }

    // Starts "soul_show", fast-forwarded; nothing before acquisition, with 17 souls, or while a
    // catch runs.
    void StartCatch();
    // The soul clip has ended: "soul_hide" starts and the next pearl (and every second shine)
    // lights. Only a running catch counts a soul, so a catch that a save has already counted is
    // not counted again when its clip ends later.
    void OnCallBack(std::intptr_t value) override;
    // The medallion's entity goes into the quest's hand; nothing before acquisition or while
    // it is held.
    void TakeToHand();
    // The hand is emptied and the medallion is back on the HUD.
    void ReleaseHand();

    // Both animators, always.
    void Update(float dt);
    // The medallion, then the soul, when acquired and not in the hand.
    void Render();
    // Root "SOULCATCHER": "pearl_cnt", "entity_name", "acquired". A running catch is counted
    // first.
    void Save();
    void Load();

    CAnimator& GetAnimator() { return animator_; }
    CAnimator& GetSoulAnimator() { return soulAnimator_; }
    // The hand entity once built, else null.
    CEntity* GetHandEntity() const { return handEntity_.get(); }

private:
    void InitPearls();
    void UpdatePearls();
    void SetVisible(const std::string& model, bool visible);
    // The entity with the icon of the icons atlas (entity name + "_ico", cut to 31 characters,
    // else the fallback icon) at that layer's draw level.
    void BuildHandEntity();

    CAnimator animator_;
    bool acquired_ = false;
    bool holding_ = false;
    int count_ = 0;
    TAtlas* atlas_;
    CQuest* quest_;
    std::string entityName_;
    std::unique_ptr<CEntity> handEntity_;
    CAnimator soulAnimator_;
    bool catching_ = false;
};
