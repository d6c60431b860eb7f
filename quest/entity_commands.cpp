// The script commands on entities, the hand and the inventory, the two hand operations that the
// strip, the views and the HUD call directly, and the quest's keeping of entities that belong to
// no view and no place.
//
// Who owns an entity: a view owns the entities of its list, a panel's place the item handed to
// it; everything else (a caught object, an item taken from its place into the hand, an item in
// flight to the strip) is kept by the quest until a view or a place takes it again. A tool that
// both panels show is owned by one place and only shown by the other. The hand and the movers
// only point at their entity. Deleting goes through DisposeEntity, which frees at the start of
// the next update, because the entity deleted is often the one whose script runs.
#include <algorithm>
#include <memory>
#include <string>

#include "foundation/error_log.h"
#include "media/atlas.h"
#include "quest/quest.h"
#include "quest/quest_event.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/item_movers.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/hidden_panel.h"
#include "screens/panel.h"
#include "screens/quest_hud.h"
#include "screens/soul_catcher.h"
#include "ui/cursor_manager.h"
#include "ui/window.h"

namespace {

// The icon that the icons atlas has for a picked item.
const char kFallbackIcon[] = "09_toyStoreS_state_fruadkey_sta";

ICollectPanel* ContentOf(TWindow* window) {
    auto* panel = DynamicCast<IPanel>(window);
    return panel != nullptr ? panel->GetContent() : nullptr;
}

void SetCursorUnlessCurrent(const std::string& name) {
    if (GetCursorManager() != nullptr && GetCursorName() != name) SetCursorByName(name);
}

// The held entity follows the mouse: its visual at the mouse position, one update by 0.
void PlaceAtMouse(CBaseEntity* entity) {
    if (IVisual* visual = entity->GetVisual()) {
        const TPoint mouse = GetMousePosition();
        visual->SetPos(mouse.x, mouse.y);
    }
    entity->Update(0.0f);
}

// The part after the first '!' of a texture name (all of it without one).
std::string IconKey(const std::string& textureName) {
    const std::size_t bang = textureName.find('!');
    return bang == std::string::npos ? textureName : textureName.substr(bang + 1);
}

}  // namespace

// ---- The panels ----

// A quest without an inventory panel of its own uses the current panel's content.
ICollectPanel* CQuest::GetInventoryContent() const {
    ICollectPanel* content = ContentOf(GetQuestPanel());
    return content != nullptr ? content : ContentOf(GetPanel());
}
ICollectPanel* CQuest::GetCurrentContent() const { return ContentOf(GetPanel()); }
ICollectPanel* CQuest::GetHiddenContent() const { return ContentOf(GetHiddenPanel()); }

// ---- Keeping ----

CBaseEntity* CQuest::KeepEntity(std::unique_ptr<CBaseEntity> entity) {
    if (entity == nullptr) return nullptr;
    keptEntities_.push_back(std::move(entity));
    return keptEntities_.back().get();
}

bool CQuest::IsKept(const CBaseEntity* entity) const {
    return entity != nullptr && std::any_of(keptEntities_.begin(), keptEntities_.end(),
                                            [entity](const auto& kept) { return kept.get() == entity; });
}

std::unique_ptr<CBaseEntity> CQuest::DetachEntity(CBaseEntity* entity) {
    if (entity == nullptr) return nullptr;
    const auto kept = std::find_if(keptEntities_.begin(), keptEntities_.end(),
                                   [entity](const auto& owned) { return owned.get() == entity; });
    if (kept != keptEntities_.end()) {
        std::unique_ptr<CBaseEntity> taken = std::move(*kept);
        keptEntities_.erase(kept);
        return taken;
    }
    if (IView* view = entity->GetView())
        if (std::unique_ptr<CBaseEntity> taken = view->RemoveEntity(entity)) return taken;
    // An item in the place that owns it: the place hands it over. A place that only shows it
    // keeps showing it.
    for (ICollectPanel* content : {GetInventoryContent(), GetHiddenContent()}) {
        auto* place = content != nullptr ? DynamicCast<CEntityPlace>(content->FindPlace(entity->GetName())) : nullptr;
        if (place != nullptr && place->OwnsEntity(entity)) return content->TakeOut(entity);
    }
    return nullptr;
}

void CQuest::DisposeEntity(std::unique_ptr<CBaseEntity> entity) {
    if (entity == nullptr) return;
    if (hand_.Get() == entity.get()) ClearHand();
    // Gone for everyone at once (movers, hover, the hand); only the memory waits.
    entity->GetSafePointerInterface().ReleaseAll();
    disposedEntities_.push_back(std::move(entity));
}

// ---- The hand ----

bool CQuest::PutIntoPlace(ICollectPanel* content, CBaseEntity* entity) {
    if (content == nullptr || entity == nullptr) return false;
    const auto kept = std::find_if(keptEntities_.begin(), keptEntities_.end(),
                                   [entity](const auto& owned) { return owned.get() == entity; });
    if (kept == keptEntities_.end()) return content->PutBackShared(entity);
    const auto index = kept - keptEntities_.begin();
    std::unique_ptr<CBaseEntity> refused = content->PutBack(std::move(*kept));
    if (refused != nullptr) {
        keptEntities_[static_cast<std::size_t>(index)] = std::move(refused);
        return false;
    }
    keptEntities_.erase(keptEntities_.begin() + index);
    return true;
}

void CQuest::TakeToHand(CBaseEntity* entity) {
    if (entity == nullptr) return;
    ICollectPanel* content = GetCurrentContent();
    if (CBaseEntity* held = hand_.Get(); held != nullptr && held != entity) {
        if (!PutIntoPlace(content, held)) {
            PushFromHand();
            return;
        }
        hand_.Reset();
    }
    // Out of its place into the hand: the quest keeps an item that its place owned.
    if (content != nullptr) KeepEntity(content->TakeOut(entity));
    hand_.Reset(entity);
    SetCursorUnlessCurrent("apply");
    PlaceAtMouse(entity);
}

void CQuest::PushFromHand() {
    CBaseEntity* held = hand_.Get();
    if (IsDryRun() || held == nullptr) return;
    ICollectPanel* content = GetCurrentContent();
    if (content != nullptr && content->GetEntity(held->GetName()) != nullptr) {
        // A place that refuses the item leaves it in the hand rather than nowhere.
        if (!PutIntoPlace(content, held)) return;
        ClearHand();
        return;
    }
    // The medallion in the hand goes back to the soul catcher; any other item stays in the hand.
    CQuestHud* hud = GetHud();
    CSoulCatcher* catcher = hud != nullptr ? hud->GetSoulCatcher() : nullptr;
    if (catcher != nullptr && catcher->IsHolding()) catcher->ReleaseHand();
}

void CQuest::DestroyHand() {
    CBaseEntity* held = hand_.Get();
    if (held == nullptr) return;
    std::unique_ptr<CBaseEntity> owned = DetachEntity(held);
    ClearHand();
    DisposeEntity(std::move(owned));
}

std::string CQuest::GetHandName() {
    const CBaseEntity* held = hand_.Get();
    return held != nullptr ? held->GetName() : std::string();
}

void CQuest::ReturnHeldItem(CBaseEntity* held) {
    ICollectPanel* content = GetCurrentContent();
    if (content != nullptr && content->GetEntity(held->GetName()) != nullptr && PutIntoPlace(content, held)) {
        hand_.Reset();
        return;
    }
    // A caught object flies back to its layout place in its view, as a click elsewhere in a
    // hidden-object view sends it.
    auto* caught = DynamicCast<CEntity>(held);
    IView* view = caught != nullptr ? caught->GetView() : nullptr;
    hand_.Reset();
    if (view != nullptr) view->AddEffect(std::make_unique<CHogMover>(this, caught), true);
    // Otherwise it stays kept by the quest.
}

// ---- The commands ----

void CQuest::PutToCont(const std::string&, const std::string&) {}

std::string CQuest::Exist(const std::string& name) {
    const auto* entity = DynamicCast<CEntity>(FindEntity(name));
    return entity != nullptr && entity->GetValue("del") != "true" ? "true" : "false";
}

void CQuest::PickObj(const std::string& entityName, const std::string& source, const std::string& object) {
    pickMarker_ = "true";
    if (IsDryRun()) return;
    IView* foundIn = nullptr;
    auto* entity = DynamicCast<CEntity>(FindEntityOrVisual(entityName, foundIn));
    if (entity == nullptr) return;
    CVisual* visual = entity->GetCVisual();
    const TVec2 size = visual != nullptr ? visual->GetSize() : TVec2();

    // Out of its view (or its place): the quest keeps it during the flight.
    if (!IsKept(entity)) KeepEntity(DetachEntity(entity));

    // The item's icon from the icons atlas, when it has one.
    if (TAtlas* icons = FindAtlas(kIconsFolder); icons != nullptr && visual != nullptr) {
        const TTextureRef* picture = visual->GetEntityTexture();
        const std::string key = IconKey(picture != nullptr ? picture->GetName() : std::string());
        const std::string& name = entity->GetName();
        for (const std::string& candidate : {key, key + "_c", name, name + "_c", std::string(kFallbackIcon)}) {
            if (candidate.empty()) continue;
            if (const TAtlasItem* item = icons->FindItem(candidate)) {
                visual->SetTexture(item, "icon!" + item->id, "entity");
                break;
            }
        }
    }

    std::unique_ptr<CEntityMover> mover;
    if (!source.empty())
        mover = std::make_unique<CEntityMover>(this, entity, DynamicCast<CEntity>(FindEntity(source)), object);
    else
        mover = std::make_unique<CEntityMover>(this, entity, size.x, size.y);
    if (GetCursorManager() != nullptr && GetCursorName() == "hand") SetCursorByName("default");
    entity->ClearEffects();

    // The place exists from now on and receives the item when the flight ends.
    if (ICollectPanel* inventory = GetInventoryContent()) inventory->Add(entity);
    IPanel* panel = DynamicCast<IPanel>(GetQuestPanel());
    if (panel == nullptr) panel = DynamicCast<IPanel>(GetPanel());
    if (panel != nullptr && panel->IsShowAllowed()) panel->Show();
    const std::string sound = entity->GetValue("custom_sound");
    PlaySound(sound.empty() ? "pick_obj1" : sound);
    entity->SetView(nullptr);

    // An item already applied goes straight into the strip.
    if (entity->GetValue("applied") == "true") {
        mover->OnFinish();
        mover->SetFinished(true);
    }
    CEntityMover* flight = mover.get();
    const bool arrived = flight->IsDone();
    // A refused mover (while a location loads or a view opens) is destroyed unfinished: its
    // item arrives at once instead of staying nowhere.
    if (!AddEffect(std::move(mover)) && !arrived) ReceivePickedItem(entity);
}

void CQuest::ReceivePickedItem(CBaseEntity* entity) {
    if (entity == nullptr) return;
    TSafePointer<CBaseEntity*> alive(entity);
    entity->SetValue("draw", "true");
    entity->SetValue("pick", "true");
    // The place owns the item now; an item no place takes stays kept by the quest.
    if (!PutIntoPlace(GetInventoryContent(), entity)) PutIntoPlace(GetHiddenContent(), entity);
    if (alive.Get() == nullptr) return;
    entity->RunScript("OnPicked", "", "");
    if (alive.Get() == nullptr || entity->GetValue("acquire").empty()) return;
    SQuestEvent event;
    event.type = "acquire";
    event.params.push_back(entity->GetName());
    if (CQuest* current = GetCurrent()) current->PostEvent(event, 2);
}

void CQuest::ToDiary(const std::string& entityName, const std::string& page) {
    pickMarker_ = "true";
    if (IsDryRun()) return;
    IView* foundIn = nullptr;
    auto* entity = DynamicCast<CEntity>(FindEntityOrVisual(entityName, foundIn));
    if (entity == nullptr) return;
    entity->SetValue("pick", "false");
    AddEffect(std::make_unique<CDiaryMover>(this, entity, page));
}

void CQuest::CatchObj(const std::string& entityName) {
    pickMarker_ = "true";
    catchMarker_ = "true";
    if (IsDryRun()) return;
    IView* foundIn = nullptr;
    auto* entity = DynamicCast<CEntity>(FindEntityOrVisual(entityName, foundIn));
    if (entity == nullptr) return;
    // The item held so far does not vanish: it goes back to its place, or a caught object to
    // its view. The new one takes the hand, which the hidden-object view's catch rule relies on.
    if (CBaseEntity* held = hand_.Get(); held != nullptr && held != entity) ReturnHeldItem(held);
    if (!IsKept(entity)) {
        std::unique_ptr<CBaseEntity> taken;
        IView* view = foundIn != nullptr ? foundIn : GetViewUnderConstruction();
        if (view != nullptr) taken = view->RemoveEntity(entity);
        if (taken == nullptr) taken = DetachEntity(entity);
        KeepEntity(std::move(taken));
    }
    hand_.Reset(entity);
    entity->ClearEffects();
    SetCursorUnlessCurrent("apply");
    PlaceAtMouse(entity);
}

void CQuest::PutObj(const std::string& entityName, const std::string& viewName, const std::string& layer) {
    if (IsDryRun()) return;
    if (auto* entity = DynamicCast<CEntity>(FindEntity(entityName))) {
        PutEntity(entity, FindView(viewName), layer);
        return;
    }
    CBaseEntity* held = hand_.Get();
    if (held == nullptr || held->GetName() == entityName) ClearHand();
}

void CQuest::PutEntity(CEntity* entity, IView* view, const std::string& layer) {
    if (entity == nullptr) return;
    if (view != nullptr) {
        if (TAtlas* atlas = view->GetAtlas(); atlas != nullptr && !layer.empty()) {
            if (const TAtlasLayer* place = atlas->FindLayer(layer)) {
                const TRect& r = place->rect;
                if (CVisual* visual = entity->GetCVisual()) {
                    visual->SetVector("entity.pos", TVec2(static_cast<float>(r.left + r.Width() / 2),
                                                          static_cast<float>(r.top + r.Height() / 2)));
                    visual->SetLevel(place->index);
                }
                entity->Update(0.0f);
            } else {
                LogErrorOnce("The layer " + QuoteLoggedName(layer) + " that " + QuoteLoggedName(entity->GetName()) +
                             " is put on is not in the atlas of the view " + QuoteLoggedName(view->GetName()));
            }
        }
        // Taken from its owner before the panel forgets its place, so the panel cannot drop it.
        std::unique_ptr<CBaseEntity> owned = DetachEntity(entity);
        if (ICollectPanel* content = GetCurrentContent()) content->Remove(entity->GetName());
        if (owned != nullptr) {
            view->AddEntity(std::move(owned));
            entity->SetView(view);
        }
    }
    CBaseEntity* held = hand_.Get();
    if (held != nullptr && held->GetName() != entity->GetName()) return;
    ClearHand();
    if (entity->HitTest(GetMousePosition())) {
        const std::string cursor = GetEntityCursor(entity);
        if (!cursor.empty()) SetCursorUnlessCurrent(cursor);
    }
}

void CQuest::DeleteObj(const std::string& name) { DeleteObject(name); }

void CQuest::DeleteObject(const std::string& name) {
    if (IsDryRun()) return;
    auto* entity = DynamicCast<CEntity>(FindEntity(name));
    if (entity == nullptr) return;
    TSafePointer<CBaseEntity*> alive(entity);
    const bool held = hand_.Get() == entity;
    IView* view = entity->GetView();
    const bool listed = view != nullptr && view->FindEntity(name) == entity;
    // Anything but an entity of a view's list is taken from its owner first (the quest's
    // keeping, its place in the strip), so that removing its place leaves it to no one.
    std::unique_ptr<CBaseEntity> owned = listed ? nullptr : DetachEntity(entity);
    if (ICollectPanel* inventory = GetInventoryContent()) inventory->Remove(name);
    if (ICollectPanel* hidden = GetHiddenContent(); hidden != nullptr && alive.Get() != nullptr) hidden->Remove(name);
    if (alive.Get() == nullptr) return;
    // Out of the view's list at once, deleted at the view's next update.
    if (listed) view->DeleteEntity(entity);
    if (held) ClearHand();
    DisposeEntity(std::move(owned));
}

void CQuest::AddItem(const std::string& entityName) {
    auto* entity = DynamicCast<CEntity>(FindEntity(entityName));
    ICollectPanel* inventory = GetInventoryContent();
    if (entity == nullptr || inventory == nullptr) return;
    IView* view = entity->GetView();
    const bool listed = view != nullptr && view->FindEntity(entityName) == entity;
    std::unique_ptr<CBaseEntity> owned = DetachEntity(entity);
    // An entity whose owner is not known here is left where it is.
    if (owned == nullptr) return;
    if (listed) entity->SetView(nullptr);
    inventory->Add(entity);
    // An item the strip refuses stays kept by the quest.
    KeepEntity(inventory->PutBack(std::move(owned)));
}
