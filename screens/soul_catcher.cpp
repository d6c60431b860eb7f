/*
 * Counts caught souls, shows them as pearls and lends the medallion to the hand as an item.
 * StartCatch raises a flag and plays the soul's clip; when the clip reports its end, OnCallBack
 * drops the flag, adds one soul and lights its pearl. Catching, taking and drawing all wait for
 * acquisition. Load restores the count before it calls Acquire, which then lights the stored
 * pearls in one go.
 */
#include "screens/soul_catcher.h"

#include <cstdlib>
#include <memory>

#include "animation/clip_anim_model.h"
#include "animation/sprite_models.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "quest/quest.h"
#include "scene/entity.h"
#include "scene/visual.h"

namespace {

const char* const kSoulCatcherFile = "assets/effects/soul_catcher.xml";
const char* const kSoulFile = "assets/effects/soul.xml";
// Icon names are kept to the 31 characters of the atlas's names.
constexpr std::size_t kIconNameLength = 31;

}  // namespace

CSoulCatcher::CSoulCatcher(CQuest* quest, TAtlas* atlas) : atlas_(atlas), quest_(quest) {
    TAssetMap* map = atlas != nullptr ? atlas->GetAssetMap() : nullptr;
    animator_.SetAtlas(atlas);
    animator_.SetAssetMap(map);
    animator_.LoadFromFile(kSoulCatcherFile, false);
    soulAnimator_.SetAssetMap(map);
    soulAnimator_.LoadFromFile(kSoulFile, false);
    InitPearls();
    if (auto* soul = DynamicCast<CClipAnimModel>(soulAnimator_.GetModel("soul"))) soul->SetCallBack(this);
}

// The hand only points at the entity; it empties itself when the entity goes.
CSoulCatcher::~CSoulCatcher() = default;

void CSoulCatcher::SetVisible(const std::string& model, bool visible) {
    if (auto* sprite = DynamicCast<CSpriteAnimModel>(animator_.GetModel(model))) sprite->SetVisible(visible);
}

// Shines pair with even pearls: pearl16 goes with shine8, and pearl17 has no shine.
void CSoulCatcher::InitPearls() {
    for (int i = 1; i <= kMaxSouls; ++i) {
        SetVisible("pearl" + std::to_string(i), false);
        if (i % 2 == 0) SetVisible("shine" + std::to_string(i / 2), false);
    }
    SetVisible("medalion", false);
}

// Turns models on and hides none, so it relies on InitPearls having hidden them first.
void CSoulCatcher::UpdatePearls() {
    if (!acquired_) return;
    for (int i = 1; i <= count_; ++i) {
        SetVisible("pearl" + std::to_string(i), true);
        if (i % 2 == 0) SetVisible("shine" + std::to_string(i / 2), true);
    }
    SetVisible("medalion", true);
}

void CSoulCatcher::Acquire() {
    acquired_ = true;
    UpdatePearls();
}

void CSoulCatcher::StartCatch() {
    if (!acquired_ || count_ > kMaxSouls - 1 || catching_) return;
    // Raised before the animation is touched: OnCallBack ignores a clip end while the flag is
    // down, so an end reported during the fast-forward would otherwise be lost.
    catching_ = true;
    soulAnimator_.SetAnimation("soul_show");
    soulAnimator_.FastForward();
    soulAnimator_.Update(0.0f);
}

void CSoulCatcher::OnCallBack(std::intptr_t) {
    if (!catching_) return;
    catching_ = false;
    soulAnimator_.SetAnimation("soul_hide");
    // StartCatch lets a catch begin with at most 16 souls, so this step ends at 17 at the latest.
    // The fourth soul lights pearl4 and shine2.
    ++count_;
    SetVisible("pearl" + std::to_string(count_), true);
    if (count_ % 2 == 0) SetVisible("shine" + std::to_string(count_ / 2), true);
}

void CSoulCatcher::BuildHandEntity() {
    auto visual = std::make_unique<CVisual>();
    visual->CreateEntitySprite();
    TAtlas* icons = quest_ != nullptr ? quest_->FindAtlas(kIconsFolder) : nullptr;
    // A name of up to 27 characters keeps the whole suffix; one of 28 comes to 32 and loses the
    // final "o".
    std::string icon = (entityName_ + "_ico").substr(0, kIconNameLength);
    TAtlasLayer* layer = icons != nullptr ? icons->FindLayer(icon) : nullptr;
    if (layer == nullptr) {
        icon = kFallbackIcon;
        layer = icons != nullptr ? icons->FindLayer(icon) : nullptr;
    }
    visual->SetTexture(icons != nullptr ? icons->FindItem(icon) : nullptr, "icon!" + entityName_, "entity");
    visual->SetLevel(layer != nullptr ? layer->index : 0);
    // TakeToHand builds the entity once, so it keeps the name it gets here; a later SetEntityName
    // does not reach it.
    handEntity_ = std::make_unique<CEntity>(entityName_, nullptr, std::move(visual));
}

void CSoulCatcher::TakeToHand() {
    if (!acquired_ || holding_ || quest_ == nullptr) return;
    if (handEntity_ == nullptr) BuildHandEntity();
    // The catcher keeps the entity; the hand only points at it.
    quest_->TakeToHand(handEntity_.get());
    holding_ = true;
}

void CSoulCatcher::ReleaseHand() {
    // Runs without a look at holding_, so the quest's hand is cleared even when the medallion is
    // not in it.
    if (quest_ != nullptr) quest_->ClearHand();
    holding_ = false;
}

void CSoulCatcher::Update(float dt) {
    animator_.Update(dt);
    soulAnimator_.Update(dt);
}

void CSoulCatcher::Render() {
    if (!acquired_ || holding_) return;
    animator_.Render();
    soulAnimator_.Render();
}

void CSoulCatcher::Save() {
    if (catching_) OnCallBack(0);
    TSettings* settings = GetSettings();
    if (settings == nullptr) return;
    TXmlNode root("SOULCATCHER");
    root.SetAttribute("pearl_cnt", std::to_string(count_));
    root.SetAttribute("entity_name", entityName_);
    root.SetAttribute("acquired", acquired_ ? "true" : "false");
    root.Finalize();
    std::uint8_t* bytes = nullptr;
    root.CopyTo(bytes);
    if (bytes != nullptr) settings->SetBinary("soulcatcher", bytes, root.GetDataSize(), settings->GetCurrentUser());
    std::free(bytes);
}

void CSoulCatcher::Load() {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return;
    std::uint32_t size = 0;
    // Declared before root and so destroyed after it: a node still pointing into the buffer cannot
    // outlive it.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> bytes(
        settings->GetBinary("soulcatcher", size, settings->GetCurrentUser()), &std::free);
    if (bytes == nullptr || size < 2) return;
    TXmlNode root;
    root.Attach(bytes.get(), size);
    if (!root.HasRecord()) return;
    count_ = StringToInt(root.GetAttribute("pearl_cnt"));
    // The stored count is held between 0 and 17 (-3 becomes 0, 40 becomes 17), so the pearl names
    // built from it stay within those InitPearls uses.
    if (count_ < 0) count_ = 0;
    if (count_ > kMaxSouls) count_ = kMaxSouls;
    entityName_ = root.GetAttribute("entity_name");
    if (root.GetAttribute("acquired") == "true") Acquire();
}
