/*
 * Flies a copy of an entity's picture across the screen and does the real change when it lands.
 * Constructors write the start, end, scale and picture into an animator loaded from a file; Update
 * runs its "move" animation and calls OnFinish when that stops, and the effect ends once its
 * particles are gone. The versions of OnFinish differ in what landing means: giving the item to
 * the quest, putting it into a view, adding a diary page, or running a script and a callback.
 * done_ makes each landing happen once, as Update calls OnFinish in each frame until the effect
 * ends.
 */
#include "scene/item_movers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "ambient/dynamic_object.h"
#include "animation/anim_function.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "quest/quest.h"
#include "quest/quest_event.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/panel.h"
#include "ui/window.h"

namespace {

const char kEntityFlyFile[] = "assets/effects/entity_fly.xml";
const char kHogFlyFile[] = "assets/effects/hog_fly.xml";
const char kDiaryFlyFile[] = "assets/effects/diary_fly.xml";

// The movers alive; a plain counter of the main thread.
int liveMovers = 0;

TVec2 ToVec(const TPoint& p) { return TVec2(static_cast<float>(p.x), static_cast<float>(p.y)); }

// A point of the entity's view in screen coordinates (unchanged without a view).
TPoint ViewToScreen(const IView* view, const TPoint& point) {
    return view != nullptr ? view->LocalToParent(point) : point;
}

CAnimFunction2D* Moving(CAnimator& animator) {
    CAnimator::CAnim* move = animator.FindAnimation("move");
    // Null when the animation or the function is missing or of another type; the flight then keeps
    // the points of the file.
    return move != nullptr ? DynamicCast<CAnimFunction2D>(move->FindFunction("moving")) : nullptr;
}

CAnimFunction1D* Scaling(CAnimator& animator) {
    CAnimator::CAnim* move = animator.FindAnimation("move");
    return move != nullptr ? DynamicCast<CAnimFunction1D>(move->FindFunction("scaling")) : nullptr;
}

void SetFlightPoints(CAnimator& animator, const TPoint& from, const TPoint& to) {
    CAnimFunction2D* moving = Moving(animator);
    // An empty key list has to be refused, since front() and back() on it are undefined.
    if (moving == nullptr || moving->GetPoints().GetKeys().empty()) return;
    auto& keys = moving->GetPoints().GetKeys();
    // The first and last keys change; keys between them keep the file's values. If there is a
    // single key it is both, and ends as the landing point.
    keys.front().value = ToVec(from);
    keys.back().value = ToVec(to);
}

void SetScaleKey(CAnimator& animator, bool first, float scale) {
    CAnimFunction1D* scaling = Scaling(animator);
    if (scaling == nullptr || scaling->GetPoints().GetKeys().empty()) return;
    auto& keys = scaling->GetPoints().GetKeys();
    (first ? keys.front() : keys.back()).value = scale;
}

void SetSpritePicture(CAnimator& animator, const TSafePointer<TTexture*>& texture, const TRect& source) {
    auto* sprite = DynamicCast<CSpriteAnimModel>(animator.GetModel("entity"));
    if (sprite == nullptr) return;
    sprite->SetTexture(texture);
    sprite->SetSourceRect(source.left, source.top, source.right, source.bottom);
}

void TakeEntityPicture(CAnimator& animator, CBaseEntity* entity) {
    auto* visual = entity != nullptr ? DynamicCast<CVisual>(entity->GetVisual()) : nullptr;
    TTextureRef* picture = visual != nullptr ? visual->GetEntityTexture() : nullptr;
    // An entity without a picture leaves the sprite with the one its file gave it.
    if (picture == nullptr) return;
    SetSpritePicture(animator, picture->GetTexture(), picture->GetSourceRect());
}

// Hides the flying sprite.
void HideSprite(CAnimator& animator) {
    if (auto* trans = DynamicCast<CFloatHandle>(animator.GetHandle("entity.trans"))) trans->Set(0.0f);
}

// The flight's update shared by the counted movers and the HUD mover: true once "move" has
// stopped playing.
bool FlightEnded(CAnimator& animator, float dt) {
    animator.Update(dt);
    CAnimator::CAnim* current = animator.GetCurrentAnimation();
    // An animator without a current animation answers false, so a landing needs an animation that
    // has stopped.
    return current != nullptr && !current->IsPlaying();
}

IPanel* PanelOf(TWindow* window) { return DynamicCast<IPanel>(window); }

// The landing point of an item of picture size k: the content's drop target in the current
// panel's rectangle, moved by half the picture.
TPoint DropPoint(CQuest* quest, ICollectPanel* content, CBaseEntity* entity, const TVec2& k) {
    TPoint d = content != nullptr ? content->GetDropTarget(entity) : TPoint(0, 0);
    if (IPanel* panel = quest != nullptr ? PanelOf(quest->GetPanel()) : nullptr) {
        const TRect rect = panel->GetPanelRect();
        d.x += rect.left;
        d.y += rect.top;
    }
    // A drop target of (300, 20) in a panel at (0, 650), with a picture of 80 by 60, gives (340,
    // 700).
    return TPoint(static_cast<int>(k.x / 2.0f + static_cast<float>(d.x)),
                  static_cast<int>(k.y / 2.0f + static_cast<float>(d.y)));
}

// The model "anim" of the entity's visual as a mesh, or null.
CDynamicObject* MeshOf(CBaseEntity* entity) {
    IVisual* visual = entity != nullptr ? entity->GetVisual() : nullptr;
    CAnimator* animator = visual != nullptr ? visual->GetAnimator() : nullptr;
    return animator != nullptr ? DynamicCast<CDynamicObject>(animator->GetModel("anim")) : nullptr;
}

}  // namespace

// ---- CEntityMover ----

CEntityMover::CEntityMover(CQuest* quest, const std::string& path) : CScriptEffect(path, "move"), quest_(quest) {
    // The other constructors, here and in the derived movers, all pass through this one, so each
    // mover is counted once and the destructor takes it off again.
    ++liveMovers;
}

CEntityMover::CEntityMover(CQuest* quest, CEntity* entity, float width, float height)
    : CEntityMover(quest, kEntityFlyFile) {
    // A weak pointer, so an entity deleted during the flight is noticed at the landing.
    entity_.Reset(entity);
    if (entity == nullptr) return;
    ICollectPanel* content = quest != nullptr ? quest->GetInventoryContent() : nullptr;
    CVisual* visual = entity->GetCVisual();

    const float scale = content != nullptr ? content->GetItemScale(entity) : 1.0f;
    TVec2 k = visual != nullptr ? visual->GetSize() : TVec2();
    k = TVec2(k.x * scale, k.y * scale);
    // A narrow picture is treated as at least as wide as high: 40 by 100 at scale 0.5 gives 20 by
    // 50, then 50 by 50, which moves the landing point right by 25 instead of 10.
    k.x = std::max(k.x, k.y);

    TPoint p = ViewToScreen(entity->GetView(), visual != nullptr ? visual->GetPos() : TPoint(0, 0));
    const float startScale = StringToFloat(entity->GetValue("scale_effect"));
    // A positive "scale_effect" gives the starting size and keeps the start at the visual; the
    // mouse is then not looked at.
    if (startScale > 0.0f) {
        SetStartScale(startScale);
    } else {
        const TPoint mouse = GetMousePosition();
        // The flight starts at the mouse when the visual is too far from it. With width 200 and
        // height 100 that means more than 100 pixels sideways or more than 50 up or down.
        if (static_cast<float>(std::abs(mouse.x - p.x)) > width / 2.0f ||
            static_cast<float>(std::abs(mouse.y - p.y)) > height / 2.0f)
            p = mouse;
    }
    SetFlight(p, DropPoint(quest, content, entity, k));
    SetEndScale(scale);
    TakePicture(entity);
    // A step of zero time carries the new keys into the functions and from there into the models,
    // in that order, so the first Draw already shows the start of the flight.
    animator_->UpdateFunctions(0.0f);
    animator_->UpdateModels(0.0f);
}

CEntityMover::CEntityMover(CQuest* quest, CEntity* entity, CEntity* source, const std::string& objectName)
    : CEntityMover(quest, kEntityFlyFile) {
    entity_.Reset(entity);
    objectName_ = objectName;
    // Keeps the name instead of a pointer; Draw looks the source up again, as it may be gone by
    // then.
    if (source != nullptr) sourceName_ = source->GetName();
    if (entity == nullptr) return;
    TRect bounds(0, 0, 0, 0);
    TSafePointer<TTexture*> texture;
    TRect source_rect(0, 0, 0, 0);
    if (CDynamicObject* mesh = MeshOf(source)) {
        bounds = mesh->GetObjectBounds(objectName, false);
        TPoint centre;
        // Fills in the texture and its rectangle. Without a mesh both stay empty, as do the
        // bounds.
        mesh->RenderObjectsToTexture(texture, source_rect, centre, objectName);
    }
    ICollectPanel* content = quest != nullptr ? quest->GetCurrentContent() : nullptr;
    // The strip's scale for a picture of the bounds' size.
    float scale = 1.0f;
    // The larger side must fit the strip's height, and the picture is not enlarged: a strip 80
    // high and bounds of 160 by 100 give 0.5, the smaller of 0.5 and 0.8. Sides of zero are
    // skipped to avoid dividing by them.
    if (content != nullptr) {
        const float h = static_cast<float>(content->GetRect().Height());
        if (bounds.Width() > 0) scale = std::min(scale, h / static_cast<float>(bounds.Width()));
        if (bounds.Height() > 0) scale = std::min(scale, h / static_cast<float>(bounds.Height()));
    }
    CVisual* visual = entity->GetCVisual();
    TVec2 k = visual != nullptr ? visual->GetSize() : TVec2();
    // The landing offset uses the size of the entity's own visual, while the scale comes from the
    // mesh bounds.
    k = TVec2(k.x * scale, k.y * scale);
    // Bounds are in the coordinates of the source's view, so that view converts them. Left 100 and
    // width 60 give the centre 130.
    const TPoint p = ViewToScreen(source != nullptr ? source->GetView() : entity->GetView(),
                                  TPoint(bounds.left + bounds.Width() / 2, bounds.top + bounds.Height() / 2));
    SetFlight(p, DropPoint(quest, content, entity, k));
    SetEndScale(scale);
    SetSpritePicture(*animator_, texture, source_rect);
    animator_->UpdateFunctions(0.0f);
    animator_->UpdateModels(0.0f);
}

CEntityMover::~CEntityMover() { --liveMovers; }

// Counts CEntityMover and the classes derived from it; CEntityMoverExt has another base and is not
// included.
int CEntityMover::GetLiveCount() { return liveMovers; }

void CEntityMover::SetFlight(const TPoint& from, const TPoint& to) { SetFlightPoints(*animator_, from, to); }
void CEntityMover::SetStartScale(float scale) { SetScaleKey(*animator_, true, scale); }
void CEntityMover::SetEndScale(float scale) { SetScaleKey(*animator_, false, scale); }
void CEntityMover::TakePicture(CBaseEntity* entity) { TakeEntityPicture(*animator_, entity); }

// True on the first call alone, which also hides the sprite, so that just the particles remain
// visible after the landing.
bool CEntityMover::BeginFinish() {
    if (done_) return false;
    HideSprite(*animator_);
    done_ = true;
    return true;
}

void CEntityMover::Draw() {
    if (IsFinished()) return;
    animator_->Render();
    if (sourceName_.empty()) return;
    // The mesh object leaves the animated picture in the frame its copy first shows.
    CBaseEntity* source = quest_ != nullptr ? quest_->FindEntity(sourceName_) : nullptr;
    // Hidden after the render above, so there is no frame in which both the object and its copy
    // are missing.
    if (CDynamicObject* mesh = MeshOf(source)) mesh->HideObject(objectName_);
    // Clearing the name makes this a one-time step, even when the source was not found.
    sourceName_.clear();
}

void CEntityMover::Update(float dt) {
    if (!FlightEnded(*animator_, dt)) return;
    // A virtual call, so a derived mover lands in its own way. It repeats while particles are
    // still alive, and done_ makes the repeats do nothing.
    OnFinish();
    if (!animator_->HasLiveParticles()) SetFinished(true);
}

void CEntityMover::OnFinish() {
    if (!BeginFinish()) return;
    CBaseEntity* entity = entity_.Get();
    if (entity == nullptr) return;
    // Let go before the quest takes the entity, so this mover no longer refers to it whatever the
    // quest does with it.
    entity_.Reset();
    if (quest_ != nullptr) quest_->ReceivePickedItem(entity);
}

// ---- CHogMover ----

CHogMover::CHogMover(CQuest* quest, CEntity* entity) : CEntityMover(quest, kHogFlyFile) {
    entity_.Reset(entity);
    IView* view = nullptr;
    if (quest != nullptr) {
        // The current view comes first, the active one serves when there is none. Its name is
        // stored, and OnFinish finds the view again by it.
        view = quest->GetCurrentView();
        if (view == nullptr) view = quest->GetActiveView();
    }
    if (view != nullptr) viewName_ = view->GetName();
    if (entity == nullptr) return;
    CVisual* visual = entity->GetCVisual();
    const TPoint p = ViewToScreen(view, visual != nullptr ? visual->GetPos() : TPoint(0, 0));

    std::string name = entity->GetValue("defModel");
    if (name.empty()) {
        name = entity->GetName();
    } else if (const std::size_t bang = name.find('!'); bang != std::string::npos) {
        // Drops the part up to the first "!": "attic!cup_small" looks for the layout item
        // "cup_small".
        name = name.substr(bang + 1);
    }
    // Without the view's layout item the item lands where it starts.
    TPoint t = p;
    TAtlas* atlas = view != nullptr ? view->GetAtlas() : nullptr;
    if (const TAtlasLayer* layer = atlas != nullptr ? atlas->FindLayer(name) : nullptr) {
        const TVec2 centre = layer->GetCenter();
        t = ViewToScreen(view, TPoint(static_cast<int>(centre.x), static_cast<int>(centre.y)));
    }
    SetFlight(p, t);
    TakePicture(entity);
    // No time passes here, but an animation that is not playing would already lead to OnFinish;
    // during construction that call reaches the version of this class.
    CEntityMover::Update(0.0f);
    CEntityMover::Update(0.0f);
}

void CHogMover::OnFinish() {
    if (!BeginFinish()) return;
    auto* entity = DynamicCast<CEntity>(entity_.Get());
    IView* view = quest_ != nullptr ? quest_->FindView(viewName_) : nullptr;
    // If the entity or the view has gone there is nothing to put, and the landing ends with the
    // sprite hidden.
    if (entity == nullptr || view == nullptr) return;
    entity_.Reset();
    std::string model = entity->GetValue("defModel");
    // An entity "cup" landing in the view "attic" gets the model name "attic!cup".
    if (model.empty()) model = view->GetName() + "!" + entity->GetName();
    const std::string name = entity->GetName();
    // The name is copied and the entity watched by a weak pointer, because it may not survive the
    // two quest calls below; OnPush runs just if it did.
    TSafePointer<CBaseEntity*> alive(entity);
    quest_->PutEntity(entity, view, "");
    quest_->SetModel(name, model);
    if (alive.Get() != nullptr) entity->RunScript("OnPush", "", "");
    view->SortEntities();
}

// ---- CDiaryMover ----

CDiaryMover::CDiaryMover(CQuest* quest, CEntity* entity, const std::string& page)
    : CEntityMover(quest, kDiaryFlyFile), page_(page) {
    entity_.Reset(entity);
    if (entity == nullptr) return;
    CVisual* visual = entity->GetCVisual();
    const TPoint p = ViewToScreen(entity->GetView(), visual != nullptr ? visual->GetPos() : TPoint(0, 0));
    // This file takes its position through a vector handle, not through the keys of a "moving"
    // function.
    if (auto* position = DynamicCast<CVectorHandle>(animator_->GetHandle("pos.h"))) position->SetValue(ToVec(p));
    TakePicture(entity);
    // Calls this class's Update, so the entity's transparency already follows the animation before
    // the first frame.
    Update(0.0f);
    Update(0.0f);
}

void CDiaryMover::Update(float dt) {
    CEntityMover::Update(dt);
    // Read after the base update, which may have landed the flight and disposed of the entity;
    // entity_ is empty by then and the copying is skipped.
    auto* entity = DynamicCast<CEntity>(entity_.Get());
    CVisual* visual = entity != nullptr ? entity->GetCVisual() : nullptr;
    // The real entity takes the transparency of its flying copy each frame.
    if (visual != nullptr) visual->SetFloat("entity.trans", animator_->GetFloat("entity.trans"));
}

void CDiaryMover::OnFinish() {
    if (done_) return;
    done_ = true;
    if (CBaseEntity* entity = entity_.Get()) {
        // Emptied before the entity is destroyed, so that Update does not touch it afterwards.
        entity_.Reset();
        // The entity is taken out of the quest first, and what DetachEntity returns is then
        // disposed of.
        if (quest_ != nullptr) quest_->DisposeEntity(quest_->DetachEntity(entity));
    }
    // The page is the player's progress: it is added even when the entity went during the flight.
    if (quest_ != nullptr) quest_->AddPage(page_, "true");
}

// ---- CEntityMoverExt ----

CEntityMoverExt::CEntityMoverExt(CQuest* quest, CEntity* entity, const TPoint& start, const TPoint& end)
    : CScriptEffect(kEntityFlyFile, "move"), quest_(quest), entity_(entity) {
    // The start is in the coordinates of the entity's view and is converted; the end is used as
    // given, so callers pass it in screen coordinates.
    const TPoint s = ViewToScreen(entity != nullptr ? entity->GetView() : nullptr, start);
    SetFlightPoints(*animator_, s, end);
    // The flight ends at full size, with no strip scale applied.
    SetScaleKey(*animator_, false, 1.0f);
    TakeEntityPicture(*animator_, entity);
    animator_->UpdateFunctions(0.0f);
    animator_->UpdateModels(0.0f);
}

void CEntityMoverExt::Draw() {
    if (!IsFinished()) animator_->Render();
}

void CEntityMoverExt::Update(float dt) {
    if (!FlightEnded(*animator_, dt)) return;
    OnFinish();
    // The effect lives on after the landing until its last particle is gone.
    if (!animator_->HasLiveParticles()) SetFinished(true);
}

void CEntityMoverExt::OnFinish() {
    if (done_) return;
    HideSprite(*animator_);
    done_ = true;
    // Skipped if the entity went during the flight; the callback below still runs.
    if (CBaseEntity* entity = entity_.Get()) entity->RunScript("OnAcquireItem", entity->GetName(), "");
    // A member function of the quest, called after the entity's script, so it sees what that
    // script did.
    if (quest_ != nullptr && callback_ != nullptr) (quest_->*callback_)();
}
