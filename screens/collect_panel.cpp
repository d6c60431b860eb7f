#include "screens/collect_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "app/application.h"
#include "foundation/string_table.h"
#include "foundation/xml_node.h"
#include "media/sound_effect.h"
#include "media/texture_ref.h"
#include "quest/quest.h"
#include "scene/entity.h"
#include "scene/tutorial.h"
#include "scene/visual.h"

namespace {

TVec2 PictureSize(CBaseEntity* entity) {
    if (entity == nullptr) return TVec2();
    auto* visual = DynamicCast<CVisual>(entity->GetVisual());
    return visual != nullptr ? visual->GetSize() : TVec2();
}

int TruncHalf(float value) { return std::abs(static_cast<int>(std::trunc(value))) / 2; }

}  // namespace

CQuest* ICollectPanel::GetQuest() const { return panel_ != nullptr ? panel_->GetQuest() : nullptr; }

// ---- CEntityPlace ----

CEntityPlace::CEntityPlace(CActivePanel* content, CBaseEntity* entity) : IPanelTask(true), content_(content) {
    name_ = entity != nullptr ? entity->GetName() : std::string();
    const TVec2 picture = PictureSize(entity);
    scale_ = content_->GetItemScale(entity);
    position_ = content_->GetPlaceOrigin(entity, false);
    size_ = TVec2(picture.x * scale_, picture.y * scale_);
    if (size_.y > size_.x) size_.x = size_.y;

    animator_ = std::make_unique<CAnimator>();
    CQuest* quest = content_->GetQuest();
    (void)quest;
    auto* sprite = new CSpriteAnimModel(animator_.get(), "item", true, false);  // owned by the animator
    animator_->AddModel(sprite);
    if (auto* visual = entity != nullptr ? DynamicCast<CVisual>(entity->GetVisual()) : nullptr) {
        if (TTextureRef* texture = visual->GetEntityTexture()) {
            sprite->SetTexture(texture->GetTexture());
            const TRect source = texture->GetSourceRect();
            sprite->SetSourceRect(source.left, source.top, source.right, source.bottom);
        }
    }
    sprite->GetScale().Set(scale_);
    SetPosition(position_.x, position_.y);
}

CEntityPlace::~CEntityPlace() {
    CQuest* quest = content_ != nullptr ? content_->GetQuest() : nullptr;
    // An item in the hand is the hand's to keep; any other item goes with its place.
    if (entity_ != nullptr && (quest == nullptr || quest->GetHandEntity() != entity_)) delete entity_;
}

void CEntityPlace::SetPosition(int x, int y) {
    position_ = TPoint(x, y);
    if (auto* sprite = DynamicCast<CSpriteAnimModel>(animator_->GetModel("item"))) {
        sprite->GetPos().SetValue(TVec2(static_cast<float>(x) + size_.x / 2.0f, static_cast<float>(y) + size_.y / 2.0f));
    }
    animator_->Update(0.0f);
}

void CEntityPlace::Update(float dt) { animator_->Update(dt); }

void CEntityPlace::Draw() {
    if (entity_ != nullptr) animator_->Render();
}

bool CEntityPlace::HitTest(const TPoint& point) {
    return position_.x <= point.x && static_cast<float>(point.x) <= static_cast<float>(position_.x) + size_.x &&
           position_.y <= point.y && static_cast<float>(point.y) <= static_cast<float>(position_.y) + size_.y;
}

std::string CEntityPlace::GetLabel() const {
    std::string key = entity_ != nullptr ? entity_->GetValue("panel_str") : std::string();
    if (key.empty()) key = name_ + "_item";
    TStringTable* table = GetApplication() != nullptr ? GetApplication()->GetStringTable() : nullptr;
    return table != nullptr ? table->GetString(key) : std::string();
}

void CEntityPlace::SetEntity(CBaseEntity* entity) {
    entity_ = entity;
    awaitingFirstArrival_ = false;
}

// ---- CActivePanel ----

CActivePanel::CActivePanel(IPanel* panel) : ICollectPanel(panel) {}

CActivePanel::~CActivePanel() = default;

float CActivePanel::GetItemScale(CBaseEntity* entity) {
    const TVec2 size = PictureSize(entity);
    const float h = static_cast<float>(rect_.Height());
    float scale = 1.0f;
    if (size.x > 0.0f) scale = std::min(scale, h / size.x);
    if (size.y > 0.0f) scale = std::min(scale, h / size.y);
    return scale;
}

CEntityPlace* CActivePanel::FindEntityPlace(const std::string& name, bool includeEmpty) const {
    auto* mover = DynamicCast<TPlaceMover<CEntityPlace>>(strip_.FindPlace(name, includeEmpty));
    return mover != nullptr ? mover->GetTarget() : nullptr;
}

CEntityPlace* CActivePanel::FindPlaceOf(CBaseEntity* entity) const {
    if (entity == nullptr) return nullptr;
    if (CEntityPlace* place = FindEntityPlace(entity->GetName(), true)) return place;
    const std::string group = entity->GetValue("collector");
    return group.empty() ? nullptr : FindEntityPlace(group, true);
}

TPoint CActivePanel::GetPlaceOrigin(CBaseEntity* entity, bool lastVisible) {
    const TVec2 size = PictureSize(entity);
    const float s = GetItemScale(entity);
    const TPoint place = strip_.GetPlaceSize();
    const int h = rect_.Height();
    const int offset = strip_.GetNextPlaceOffset(lastVisible);
    const int x = rect_.left + offset + TruncHalf(static_cast<float>(place.x) - size.x * s);
    const int y = (h - place.y) / 2 + TruncHalf(static_cast<float>(place.y) - size.y * s) + rect_.top;
    return TPoint(x, y);
}

TPoint CActivePanel::GetDropTarget(CBaseEntity* entity) {
    // A collected part flies to its collector's place; collectors come with the gathered items.
    TPoint p = GetPlaceOrigin(entity, true);
    if (p.x > rect_.right) p.x = rect_.right;
    return p;
}

bool CActivePanel::TakeOut(CBaseEntity* entity) {
    if (entity == nullptr) return false;
    CEntityPlace* place = FindEntityPlace(entity->GetName(), false);
    if (place == nullptr) return false;
    place->ClearEntity();
    return true;
}

bool CActivePanel::PutBack(CBaseEntity* entity) {
    CEntityPlace* place = FindPlaceOf(entity);
    if (place == nullptr) return false;
    CQuest* quest = GetQuest();
    if (place->IsAwaitingFirstArrival() && !QuestLoadingFlag && quest != nullptr) {
        quest->AddEffect(std::make_unique<CSoundEffect>("item_in_panel4"));
    }
    place->SetEntity(entity);
    return true;
}

CBaseEntity* CActivePanel::GetEntity(const std::string& name) {
    CEntityPlace* place = FindEntityPlace(name, true);
    if (place == nullptr) return nullptr;
    if (place->GetEntity() != nullptr) return place->GetEntity();
    // The place is empty while its item is in the hand: the hand's entity, when it is that item.
    CQuest* quest = GetQuest();
    CBaseEntity* held = quest != nullptr ? quest->GetHandEntity() : nullptr;
    return held != nullptr && held->GetName() == name ? held : nullptr;
}

bool CActivePanel::Remove(const std::string& name) {
    CEntityPlace* place = FindEntityPlace(name, true);
    if (place == nullptr) return true;
    if (place->GetEntity() != nullptr) place->ClearEntity();
    strip_.RemovePlace(place->GetName());
    return true;
}

bool CActivePanel::Add(CBaseEntity* entity) {
    if (entity == nullptr || FindPlaceOf(entity) != nullptr) return true;
    auto place = std::make_unique<CEntityPlace>(this, entity);
    strip_.AddPlace(std::make_unique<TPlaceMover<CEntityPlace>>(std::move(place)));
    return true;
}

void CActivePanel::Save(TXmlNode& tree) {
    for (const auto& mover : strip_.GetPlaces()) {
        auto* placeMover = DynamicCast<TPlaceMover<CEntityPlace>>(mover.get());
        CEntityPlace* place = placeMover != nullptr ? placeMover->GetTarget() : nullptr;
        if (place == nullptr || place->GetEntity() == nullptr) continue;
        if (TXmlNode* child = tree.AddChild(place->GetEntity()->GetType())) place->GetEntity()->Save(*child);
    }
}

bool CActivePanel::OnMouseDown(const TPoint& point) {
    if (busy_ || !rect_.Contains(point.x, point.y)) return false;
    if (IsBlockedByTutorial("panel")) return false;
    CQuest* quest = GetQuest();
    TPanel::IPlaceMover* mover = strip_.PlaceAt(point);
    auto* placeMover = DynamicCast<TPlaceMover<CEntityPlace>>(mover);
    CEntityPlace* place = placeMover != nullptr ? placeMover->GetTarget() : nullptr;
    if (place == nullptr || place->IsTaken()) {
        if (quest != nullptr) quest->PushFromHand();
        return true;
    }
    busy_ = true;
    // Into the hand: the place lets the item go and the cursor carries it.
    CBaseEntity* entity = place->GetEntity();
    if (quest != nullptr && TakeOut(entity)) quest->SetHandEntity(entity);
    return true;
}

bool CActivePanel::OnMouseMove(const TPoint& point) {
    strip_.OnMouseMove(point);
    return true;
}

void CActivePanel::Update(float dt) {
    busy_ = false;
    strip_.Update(dt);
}

void CActivePanel::SetRect(const TRect& rect) {
    if (rect_.Width() != 0) {
        strip_.MoveAll(static_cast<float>(rect.left - rect_.left), static_cast<float>(rect.top - rect_.top));
    }
    rect_ = rect;
}

IPanelTask* CActivePanel::FindPlace(const std::string& name) { return FindEntityPlace(name, true); }

void CActivePanel::GetItemNames(std::vector<std::string>& names) {
    for (const auto& mover : strip_.GetPlaces()) {
        auto* placeMover = DynamicCast<TPlaceMover<CEntityPlace>>(mover.get());
        CEntityPlace* place = placeMover != nullptr ? placeMover->GetTarget() : nullptr;
        if (place != nullptr && place->GetEntity() != nullptr) names.push_back(place->GetEntity()->GetName());
    }
}

TPoint CActivePanel::PlacePoint(const std::string& name) const {
    for (const auto& mover : strip_.GetPlaces()) {
        if (mover->GetName() != name) continue;
        auto* placeMover = DynamicCast<TPlaceMover<CEntityPlace>>(mover.get());
        if (placeMover == nullptr || placeMover->GetTarget() == nullptr) continue;
        const TPoint p = placeMover->GetTarget()->GetPosition();
        const TVec2 extent = placeMover->GetTarget()->GetSize();
        return TPoint(p.x + static_cast<int>(extent.x / 2.0f), p.y + static_cast<int>(extent.y / 2.0f));
    }
    return TPoint(0, 0);
}

TPoint CActivePanel::GetTargetPoint(const std::string& name) {
    TPoint point = PlacePoint(name);
    CQuest* quest = GetQuest();
    if (quest != nullptr && quest->IsAutoHint()) return point;
    if (FindEntityPlace(name, true) == nullptr) return point;
    while (!rect_.Contains(point.x, point.y)) {
        const int left = strip_.GetHiddenLeft();
        const int right = strip_.GetHiddenRight();
        if (point.x < rect_.left) {
            strip_.Scroll(1);
        } else if (point.x > rect_.right) {
            strip_.Scroll(-1);
        }
        // A scroll that changed nothing cannot bring the place any closer.
        if (strip_.GetHiddenLeft() == left && strip_.GetHiddenRight() == right) break;
        point = PlacePoint(name);
    }
    return point;
}
