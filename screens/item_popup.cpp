#include "screens/item_popup.h"

#include <algorithm>
#include <memory>

#include "animation/animator_values.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "media/sound_effect.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/item_movers.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/panel.h"
#include "ui/cursor_manager.h"
#include "ui/window_fader.h"

const char* const kItemPopupFolder = "assets/dialogs/item/";

namespace {

// The icon is shrunk to fit this square and never enlarged.
constexpr float kIconBox = 150.0f;
constexpr std::size_t kIconIdLength = 31;

}  // namespace

std::string CGetItem::IconId(const std::string& item) { return (item + "_ico").substr(0, kIconIdLength); }

CGetItem::CGetItem(CQuest* quest, const std::string& item, const std::string& collector)
    : TDialog(kItemPopupFolder), quest_(quest), itemName_(item), collectorName_(collector) {
    // The item's entity leaves the scene and cannot be picked again.
    IView* view = nullptr;
    CEntity* entity = quest_ != nullptr ? DynamicCast<CEntity>(quest_->FindEntityOrVisual(item, view)) : nullptr;
    itemEntity_.Reset(entity);
    if (view != nullptr && entity != nullptr) {
        entity->SetValue("draw", "false");
        entity->SetValue("pick", "false");
    }

    // The icon from the icons atlas, else the item's own picture in its view's layout.
    const std::string iconId = IconId(item);
    TAtlas* icons = quest_ != nullptr ? quest_->FindAtlas(kIconsFolder) : nullptr;
    TAtlas* viewAtlas = view != nullptr ? view->GetAtlas() : nullptr;
    if (icons != nullptr) iconPicture_ = icons->GetItem(iconId);
    if (iconPicture_.id.empty() && viewAtlas != nullptr) iconPicture_ = viewAtlas->GetItem(item);
    if (icons != nullptr) iconLayer_ = icons->GetLayer(iconId);
    if (iconLayer_.name.empty() && viewAtlas != nullptr) iconLayer_ = viewAtlas->GetLayer(item);

    CAnimator& layers = GetLayers();
    if (auto* sprite = DynamicCast<CSpriteAnimModel>(layers.GetModel("item"))) {
        sprite->SetTexture(iconPicture_.texture);
        const TRect& rect = iconPicture_.rect;
        sprite->SetSourceRect(rect.left, rect.top, rect.right, rect.bottom);
    }
    const float width = static_cast<float>(iconPicture_.rect.Width());
    const float height = static_cast<float>(iconPicture_.rect.Height());
    // An empty picture keeps the scale 1.
    float scale = 1.0f;
    if (width > 0.0f && height > 0.0f) scale = std::min({kIconBox / width, kIconBox / height, 1.0f});
    SetFloat(layers, "item.scale", scale);

    SetLayerText("label", item + "_item", false, false, "panel_items");
    layers.MoveModelToBack("item");
    layers.MoveModelToBack("label");
    SetFloat(layers, "label.scale", 1.1f);
    layers.Update(0.0f);

    if (quest_ != nullptr) quest_->AddEffect(std::make_unique<CSoundEffect>("take_item1"));
    if (GetCursorManager() != nullptr) SetCursorByName("default");
}

CGetItem::~CGetItem() {
    // Deleted before it was hidden (a view change deletes the open menu at once): the item is
    // acquired all the same. A quest that is going (it is no longer the current quest) has
    // recorded the item already, or can no longer take it.
    if (!itemName_.empty() && quest_ != nullptr && CQuest::GetCurrent() == quest_) Fly();
}

bool CGetItem::OnMouseDown(const TPoint&) {
    RequestFaderHide();
    clicked_ = true;
    return true;
}

bool CGetItem::OnMouseMove(const TPoint&) {
    if (GetCursorManager() != nullptr) SetCursorByName("default");
    return true;
}

void CGetItem::OnCommand(const std::string& name) {
    if (name == "ok") RequestFaderHide();
}

void CGetItem::OnShow() {
    // Hidden without a click counts as the click: the item is acquired, not lost.
    if (!itemName_.empty()) Fly();
}

void CGetItem::RequestFaderHide() {
    if (auto* fader = DynamicCast<TWindowFader>(GetParent())) fader->RequestHide();
}

void CGetItem::PostPendingAcquire() {
    if (itemName_.empty() || quest_ == nullptr) return;
    SQuestEvent event;
    event.type = "show_acquire";
    event.params.push_back(itemName_);
    if (!collectorName_.empty()) event.params.push_back(collectorName_);
    quest_->PostEvent(event, 0);
    // The event carries the acquisition from now on.
    itemName_.clear();
}

void CGetItem::Fly() {
    CAnimator& layers = GetLayers();
    const std::string item = itemName_;
    const std::string iconId = IconId(item);

    // The flying picture: the icon of the icons atlas, else the kept picture and layout.
    auto visual = std::make_unique<CVisual>();
    visual->CreateEntitySprite();
    TAtlas* icons = quest_->FindAtlas(kIconsFolder);
    const TAtlasLayer* found = icons != nullptr ? icons->FindLayer(iconId) : nullptr;
    TAtlasLayer layer = iconLayer_;
    if (found != nullptr) {
        visual->SetTexture(icons->FindItem(iconId), "icon!" + item, "entity");
        layer = *found;
    } else {
        visual->SetTexture(&iconPicture_, item, "entity");
    }
    visual->SetLevel(layer.index);
    const TPoint position = GetPosition();
    visual->SetVector("entity.pos", TVec2(static_cast<float>(position.x), static_cast<float>(position.y)) +
                                        layers.GetVector("item.pos"));
    visual->SetVector("size", TVec2(static_cast<float>(layer.rect.Width()), static_cast<float>(layer.rect.Height())));
    // The icon leaves the popup.
    SetFloat(layers, "item.trans", 0.0f);

    auto entity = std::make_unique<CEntity>(item, nullptr, std::move(visual));
    CBaseEntity* source = itemEntity_.Get();
    if (source != nullptr) source->CopyValuesTo(*entity);
    if (!collectorName_.empty()) entity->SetValue("collector", collectorName_);
    entity->SetValue("scale_effect", FormatFloat(layers.GetFloat("item.scale")));

    // Into the inventory strip, which shows itself; the item flies there.
    entity->SetView(quest_->GetActiveView());
    const TVec2 size = entity->GetCVisual()->GetSize();
    auto mover = std::make_unique<CEntityMover>(quest_, entity.get(), size.x, size.y);
    auto* panel = DynamicCast<IPanel>(quest_->GetQuestPanel());
    ICollectPanel* content = panel != nullptr ? panel->GetContent() : nullptr;
    if (content != nullptr) {
        content->Add(entity.get());
        content->ScrollToEnd();
        panel->Show();
    }
    entity->SetView(nullptr);

    // The acquisition: at once for an item whose entity still lies in a scene, else when the
    // item lands.
    auto* sourceEntity = DynamicCast<CEntity>(itemEntity_.Get());
    if (sourceEntity != nullptr && sourceEntity->GetView() != nullptr && sourceEntity->FindInScript("OnAcquireItem") != 0) {
        SQuestEvent event;
        event.type = "acquire";
        event.params.push_back(item);
        if (CQuest* current = CQuest::GetCurrent()) current->PostEvent(event, 2);
    } else {
        entity->SetValue("acquire", "true");
    }
    // The quest keeps the item during its flight; the mover hands it to its place at the end.
    // A mover the quest refuses (while a view opens) lands the item at once.
    CBaseEntity* flying = quest_->KeepEntity(std::move(entity));
    if (!quest_->AddEffect(std::move(mover))) quest_->ReceivePickedItem(flying);

    itemName_.clear();
    quest_->AddEffect(std::make_unique<CSoundEffect>("click_mini_wnd"));
}
