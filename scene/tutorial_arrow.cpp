/*
 * Places one tutorial arrow and plays its animations. The constructors load the animator, start
 * "show" and set a position, either from coordinates or beside a target entity's rectangle. An
 * arrow whose target is not there yet waits at its offset until AttachTo brings the entity, which
 * then owns the arrow. Update moves arrows tied to a panel item or an interface model along with
 * it before advancing the animator, and SetState and IsHidden let the tutorial entity start the
 * hiding and wait for its end.
 */
#include "scene/tutorial_arrow.h"

#include "ambient/dynamic_object.h"
#include "animation/animator_values.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "media/resource_manager.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/tutorial.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/panel.h"
#include "screens/panel_task.h"
#include "screens/quest_hud.h"

namespace {

constexpr float kPi = 3.14159265f;

// When set, it replaces the search in the HUD altogether: a name it does not find is not looked up
// there. Null brings the HUD search back.
TTutorInterfaceLookup interfaceLookup = nullptr;

// The shift of the arrow's animated part for the four attached directions.
TVec2 PartShift(const std::string& angle) {
    // The shift points away from the target: a "90" arrow stands to its left and moves its part 20
    // further left. The text must match exactly, so "90.0" gives no shift.
    if (angle == "90") return TVec2(-20.0f, 0.0f);
    if (angle == "-90") return TVec2(20.0f, 0.0f);
    if (angle == "180") return TVec2(0.0f, -20.0f);
    if (angle == "0") return TVec2(0.0f, 20.0f);
    return TVec2(0.0f, 0.0f);
}

// The angle of a positioned arrow gives a shift only when it is one of the four exactly.
std::string ExactAngleText(float degrees) {
    if (degrees == 90.0f) return "90";
    if (degrees == -90.0f) return "-90";
    if (degrees == 180.0f) return "180";
    if (degrees == 0.0f) return "0";
    return std::string();
}

}  // namespace

void SetTutorInterfaceLookup(TTutorInterfaceLookup lookup) { interfaceLookup = lookup; }

// Null is an ordinary answer, for an empty name, no quest or HUD, or a model that is not a sprite,
// and callers must check for it.
CSpriteAnimModel* FindTutorInterfaceModel(const std::string& name) {
    if (name.empty()) return nullptr;
    if (interfaceLookup != nullptr) return DynamicCast<CSpriteAnimModel>(interfaceLookup(name));
    CQuest* quest = CQuest::GetCurrent();
    CQuestHud* hud = quest != nullptr ? quest->GetHud() : nullptr;
    return hud != nullptr ? DynamicCast<CSpriteAnimModel>(hud->GetModel(name)) : nullptr;
}

// On false the rectangle is left as it was, so it may be used only after true.
bool GetTutorTargetRect(CBaseEntity* entity, TRect& rect) {
    if (entity == nullptr) return false;
    auto* visual = DynamicCast<CVisual>(entity->GetVisual());
    if (visual == nullptr) return false;
    // An animated entity in mesh mode points by its mesh's current frame.
    if (DynamicCast<CAnimVisual>(visual) != nullptr && visual->HasAnimator()) {
        if (auto* mesh = DynamicCast<CDynamicObject>(visual->GetHandle("anim"))) {
            rect = mesh->GetObjectBounds(std::string(), false);
            return true;
        }
    }
    // The position is the middle of the picture: (200, 100) with size (50, 30) gives a rectangle
    // from (175, 85) to (225, 115).
    const TVec2 position = visual->GetPosition();
    const TVec2 half = visual->GetSize() * 0.5f;
    rect = TRect(TruncToInt(position.x - half.x), TruncToInt(position.y - half.y), TruncToInt(position.x + half.x),
                 TruncToInt(position.y + half.y));
    return true;
}

CTutorArrow::CTutorArrow(int x, int y, float angleDegrees) {
    LoadAnimator(angleDegrees);
    SetVector(animator_, "pos.h", TVec2(static_cast<float>(x), static_cast<float>(y)));
    // No attach name is set at this point, so SetState starts the animation and returns without
    // looking for an entity.
    SetState("show");
    if (auto* model = DynamicCast<CSpriteTransformModel>(animator_.GetModel("arrow")))
        size_ = TVec2(static_cast<float>(model->GetWidth()), static_cast<float>(model->GetHeight()));
    SetVector(animator_, "part.shift", PartShift(ExactAngleText(angleDegrees)));
    // Zero seconds puts the position in effect without moving the animation on.
    Update(0.0f);
}

// The size is a fixed 40 by 40 here, not read from the model; PlaceBeside uses half of it as the
// distance from the target's edge.
CTutorArrow::CTutorArrow(const std::string& attachName, const std::string& angleText, const TVec2& offset)
    : size_(40.0f, 40.0f), offset_(offset), attachName_(attachName), angleText_(angleText) {
    LoadAnimator(StringToFloat(angleText));
    SetState("show");
    CQuest* quest = CQuest::GetCurrent();
    TRect target;
    if (GetTutorTargetRect(quest != nullptr ? quest->FindEntity(attachName) : nullptr, target)) {
        PlaceBeside(target);
    } else {
        // No rectangle to stand beside yet: the arrow waits at its offset.
        waitsForTarget_ = true;
        SetVector(animator_, "pos.h", offset_);
        SetVector(animator_, "part.shift", PartShift(angleText_));
    }
    Update(0.0f);
}

CTutorArrow::~CTutorArrow() {
    // The entity keeps a plain pointer to this arrow, which must go before the arrow does. The
    // cast holds because SetOwner takes nothing but a CTutorEntity.
    if (auto* owner = static_cast<CTutorEntity*>(owner_.Get())) owner->ForgetArrow(this);
}

void CTutorArrow::SetOwner(CTutorEntity* owner) { owner_.Reset(owner); }

void CTutorArrow::LoadAnimator(float angleDegrees) {
    animator_.SetAssetMap(GetAssetMap());
    animator_.LoadFromFile(kArrowFile, false);
    // The handle takes radians: 90 degrees becomes about 1.571.
    if (auto* angle = DynamicCast<CFloatHandle>(animator_.GetHandle("arrow.angle"))) angle->Set(angleDegrees * kPi / 180.0f);
}

TVec2 CTutorArrow::GetPosition() const { return animator_.GetVector("pos.h"); }

// For a target from (100, 100) to (200, 160) and the angle "90", a 40 by 40 arrow gets x = 100 -
// 20 = 80 and y = 100 + 30 = 130, and then the offset is added. An angle text other than the four
// leaves (0, 0), so the arrow stands at its bare offset.
void CTutorArrow::PlaceBeside(const TRect& target) {
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    const float left = static_cast<float>(target.left);
    const float top = static_cast<float>(target.top);
    const float right = static_cast<float>(target.right);
    const float bottom = static_cast<float>(target.bottom);
    // Halved as whole numbers: a width of 51 gives 25.
    const float halfWidth = static_cast<float>(width / 2);
    const float halfHeight = static_cast<float>(height / 2);
    TVec2 position(0.0f, 0.0f);
    if (angleText_ == "90") position = TVec2(left - size_.x / 2, top + halfHeight);
    else if (angleText_ == "-90") position = TVec2(right + size_.x / 2, top + halfHeight);
    else if (angleText_ == "180") position = TVec2(left + halfWidth, top - size_.y / 2);
    else if (angleText_ == "0") position = TVec2(left + halfWidth, bottom + size_.y / 2);
    SetVector(animator_, "pos.h", position + offset_);
    SetVector(animator_, "part.shift", PartShift(angleText_));
}

void CTutorArrow::AttachToPanelItem(const std::string& itemName) {
    panelItem_ = itemName;
    // Moves the arrow to the item now, so it is not drawn at its first position until the next
    // update.
    Update(0.0f);
}

void CTutorArrow::AttachToInterface(const std::string& modelName) {
    interfaceModel_ = modelName;
    Update(0.0f);
}

void CTutorArrow::AttachTo(CBaseEntity* entity, std::unique_ptr<CTutorArrow> self) {
    if (entity == nullptr || self.get() != this) return;
    attached_ = true;
    // Second chance for an arrow built before its target had a rectangle. If there is still none,
    // it stays at its offset.
    if (waitsForTarget_) {
        TRect target;
        if (GetTutorTargetRect(entity, target)) {
            waitsForTarget_ = false;
            PlaceBeside(target);
            Update(0.0f);
        }
    }
    // Comes last, because from here the entity owns the arrow and decides how long it lives.
    entity->AddEffect(std::move(self));
}

void CTutorArrow::Draw() {
    // An overall arrow is left to the tutorial window, which draws it through DrawOverallArrows;
    // drawing it here too would show it twice.
    if (!overall_) animator_.Render();
}

void CTutorArrow::Update(float seconds) {
    // A hiding arrow stays where it is, even if its panel item moves or disappears meanwhile.
    if (animator_.GetCurrentAnimationName() != "hide") {
        CQuest* quest = CQuest::GetCurrent();
        if (!panelItem_.empty() && quest != nullptr) {
            auto* panel = DynamicCast<IPanel>(quest->GetQuestPanel());
            ICollectPanel* content = panel != nullptr ? panel->GetContent() : nullptr;
            auto* place = content != nullptr ? DynamicCast<CEntityPlace>(content->FindPlace(panelItem_)) : nullptr;
            // Without a place for the item the arrow keeps its last position.
            if (place != nullptr) {
                TPoint p = place->GetPosition();
                p.x += TruncToInt(offset_.x);
                p.y += TruncToInt(offset_.y);
                const TVec2 extent = place->GetSize();
                p.x = TruncToInt(static_cast<float>(p.x) + extent.x / 2);
                p.y = TruncToInt(static_cast<float>(p.y) + extent.y / 2);
                // The sum so far is in the panel's own coordinates. A place at (10, 20) of size
                // (60, 40) with offset (5, 0) gives (45, 40); if the panel lies 500 lower, that
                // becomes (45, 540), and the arrow stands 50 above it at (45, 490).
                p = panel->LocalToParent(p);
                SetVector(animator_, "pos.h", TVec2(static_cast<float>(p.x), static_cast<float>(p.y - 50)));
            }
        }
        // Runs after the panel item, so an arrow tied to both follows the interface model.
        if (!interfaceModel_.empty()) {
            if (CSpriteAnimModel* sprite = FindTutorInterfaceModel(interfaceModel_)) {
                // A model at (400, 700) with no offset puts the arrow at (400, 670).
                const TVec2 q = sprite->GetPos().GetValue() + offset_;
                SetVector(animator_, "pos.h", TVec2(q.x, q.y - 30.0f));
            }
        }
    }
    // Last, so the position set above counts in this same update.
    animator_.Update(seconds);
}

void CTutorArrow::SetState(const std::string& animation) {
    if (animation == "hide") hideAsked_ = true;
    // A state that is already current is not started again, so repeated calls do not throw "hide"
    // back to its start.
    if (animator_.GetCurrentAnimationName() != animation) animator_.SetAnimation(animation);
    CQuest* quest = CQuest::GetCurrent();
    if (quest == nullptr || attachName_.empty()) return;
    CBaseEntity* entity = quest->FindEntity(attachName_);
    auto* view = entity != nullptr ? DynamicCast<CView>(entity->GetView()) : nullptr;
    // Arrows on entities in other kinds of view play the animation at normal speed.
    if (view == nullptr || view->GetType() != "child") return;
    // In a close-up that is already open (or not in the opening frame), the arrow shows or hides
    // at once; while the frame still opens that close-up, the animation plays.
    if (!quest->IsFaderIdle() && quest->GetCurrentView() == view) return;
    // Runs the animation one second ahead in a single call.
    Update(1.0f);
}

// CTutorEntity::Update asks this of its listed arrows before it clears a step, so one false answer
// holds the next step back.
bool CTutorArrow::IsHidden() {
    CAnimator::CAnim* current = animator_.GetCurrentAnimation();
    if (current != nullptr && current->GetName() == "hide") return !current->IsPlaying();
    // An arrow file without "hide" cannot play it: asked to hide, the arrow counts as hidden, so
    // that the step change does not wait for it forever.
    return hideAsked_ && animator_.FindAnimation("hide") == nullptr;
}
