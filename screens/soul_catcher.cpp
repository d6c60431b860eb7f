#include "screens/soul_catcher.h"

#include <cstdlib>
#include <memory>

#include "animation/sprite_models.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "quest/quest.h"

CSoulCatcher::CSoulCatcher(CQuest* quest, TAtlas* atlas) : atlas_(atlas), quest_(quest) {
    animator_.SetAtlas(atlas);
    animator_.SetAssetMap(atlas != nullptr ? atlas->GetAssetMap() : nullptr);
    animator_.LoadFromFile("assets/effects/soul_catcher.xml", false);
    InitPearls();
}

void CSoulCatcher::SetVisible(const std::string& model, bool visible) {
    if (auto* sprite = DynamicCast<CSpriteAnimModel>(animator_.GetModel(model))) sprite->SetVisible(visible);
}

void CSoulCatcher::InitPearls() {
    for (int i = 1; i <= kMaxSouls; ++i) {
        SetVisible("pearl" + std::to_string(i), false);
        if (i % 2 == 0) SetVisible("shine" + std::to_string(i / 2), false);
    }
    SetVisible("medalion", false);
}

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

void CSoulCatcher::ReleaseHand() {
    if (quest_ != nullptr) quest_->ClearHand();
    holding_ = false;
}

void CSoulCatcher::Update(float dt) { animator_.Update(dt); }

void CSoulCatcher::Render() {
    if (acquired_ && !holding_) animator_.Render();
}

void CSoulCatcher::Save() {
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
    std::unique_ptr<std::uint8_t, decltype(&std::free)> bytes(
        settings->GetBinary("soulcatcher", size, settings->GetCurrentUser()), &std::free);
    if (bytes == nullptr || size < 2) return;
    TXmlNode root;
    root.Attach(bytes.get(), size);
    if (!root.HasRecord()) return;
    count_ = StringToInt(root.GetAttribute("pearl_cnt"));
    if (count_ < 0) count_ = 0;
    if (count_ > kMaxSouls) count_ = kMaxSouls;
    entityName_ = root.GetAttribute("entity_name");
    if (root.GetAttribute("acquired") == "true") Acquire();
}
