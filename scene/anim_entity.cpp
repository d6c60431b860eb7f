/*
 * Plays an animated scene entity and keeps its progress in string values ("animation", "loop",
 * "finished", "reverse", "oncomplete_done") that Save writes out. The base class drives a mesh;
 * the complex one does the same in mesh mode and otherwise cross-fades two atlas pictures through
 * a list of states. Play sets playing_, Update advances the visual while it is set, and once the
 * model has stopped the completion step returns the held items, marks the run finished and runs
 * the OnComplete script. A blocking animation also raises its view's count, which has to come down
 * again once for that raise.
 */
#include "scene/anim_entity.h"

#include <algorithm>

#include "ambient/dynamic_object.h"
#include "animation/anim_function.h"
#include "animation/handle.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/sprite.h"
#include "media/texture.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/tutorial.h"
#include "scene/visual.h"
#include "ui/window_fader.h"

namespace {

const char kTrue[] = "true";

// A float of the element, 0.5 when it is empty.
float TimeOrHalf(TXmlNode& element, const char* name) {
    const std::string text = element.GetAttribute(name);
    return text.empty() ? 0.5f : StringToFloat(text);
}

// The second key point of the 1d function of the animation, or null.
TSplineFunc<float>::SKey* SecondKey(CAnimator::CAnim* animation, const std::string& function) {
    // The pointer leads into the curve's own keys, so a write through it changes the animation
    // itself; a missing animation, a curve of another type or fewer than two keys gives null.
    auto* curve = DynamicCast<CAnimFunction1D>(animation != nullptr ? animation->FindFunction(function) : nullptr);
    if (curve == nullptr || curve->GetPoints().GetKeys().size() < 2) return nullptr;
    return &curve->GetPoints().GetKeys()[1];
}

}  // namespace

TSafePointer<TTexture*> KeepRenderedPicture(const TSafePointer<TTexture*>& buffer, const TRect& rect,
                                            const std::string& name) {
    const int width = std::max(rect.Width(), 1);
    const int height = std::max(rect.Height(), 1);
    TSafePointer<TTexture*> own = CreateTexture(width, height, TTexture::kDynamic, name);
    TRenderer* renderer = GetRenderer();
    if (own.Get() == nullptr || buffer.Get() == nullptr || renderer == nullptr) return own;
    if (!renderer->BeginRenderToTexture(own)) return own;
    TSprite sprite;
    sprite.SetTexture(buffer);
    sprite.SetSourceRect(rect.left, rect.top, rect.left + width, rect.top + height);
    // The sprite is placed by its centre: a 200 x 100 picture goes to (100, 50) and fills the
    // texture exactly.
    sprite.SetPosition(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f);
    sprite.UpdateVertices();
    // A copy, not a blend: the texels (their alpha too) arrive as the buffer holds them.
    IDirect3DDevice9* device = GetDevice();
    if (device != nullptr) device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    sprite.Draw();
    if (device != nullptr) device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    renderer->EndRenderToTexture();
    return own;
}

// ---- CAnimEntity ----

CAnimEntity::CAnimEntity(const std::string& id, IView* view, std::unique_ptr<IVisual> visual)
    : CEntity(id, view, std::move(visual)) {
    type_ = "ANIM";
    quest_ = view != nullptr ? view->GetQuest() : nullptr;
}

CAnimEntity::~CAnimEntity() {
    // A deleted entity must not leave its view blocked.
    LowerViewCount();
    ownedItems_.clear();
    items_.clear();
}

CAnimVisual* CAnimEntity::GetAnimVisual() const { return DynamicCast<CAnimVisual>(GetVisual()); }

CDynamicObject* CAnimEntity::GetMeshModel() const {
    IVisual* visual = GetVisual();
    CAnimator* animator = visual != nullptr ? visual->GetAnimator() : nullptr;
    return animator != nullptr ? DynamicCast<CDynamicObject>(animator->GetModel("anim")) : nullptr;
}

void CAnimEntity::TakeMeshBounds() {
    // OnMouseMove tests these bounds first, so they have to be taken again when the animation
    // changes; without a mesh the former bounds stay.
    if (CDynamicObject* mesh = GetMeshModel()) bounds_ = mesh->GetObjectBounds(std::string(), false);
}

void CAnimEntity::RaiseViewCount() {
    // raisedCount_ pairs the calls: a second Play during a blocking run adds nothing, and the
    // count is lowered just as often as this entity raised it.
    if (raisedCount_ || GetView() == nullptr) return;
    GetView()->BeginAnimation();
    raisedCount_ = true;
}

void CAnimEntity::LowerViewCount() {
    if (!raisedCount_) return;
    // The flag falls before the call so that a callback from the view cannot lower the count a
    // second time.
    raisedCount_ = false;
    if (GetView() != nullptr) GetView()->EndAnimation();
}

bool CAnimEntity::IsModelPlaying() {
    CAnimVisual* visual = GetAnimVisual();
    return visual != nullptr && visual->IsPlaying();
}

void CAnimEntity::PlayMesh() {
    playing_ = true;
    CAnimVisual* visual = GetAnimVisual();
    const std::string speed = GetValue("speed");
    if (visual != nullptr && !speed.empty()) visual->SetSpeed(StringToFloat(speed));
    // The qualified call skips the override in the complex entity and its effects on the mesh, as
    // here the value just records what the visual is doing.
    CEntity::SetValue("loop", visual != nullptr && visual->IsLooping() ? "true" : "false");
}

void CAnimEntity::Play() {
    PlayMesh();
    if (GetValue("block_until_complete") == kTrue) RaiseViewCount();
}

void CAnimEntity::SetMeshAnimation(const std::string& name) {
    CAnimVisual* visual = GetAnimVisual();
    if (visual == nullptr || visual->IsLooping()) return;
    CDynamicObject* mesh = GetMeshModel();
    const SDynAnimation* current = mesh != nullptr ? mesh->GetCurrentAnimation() : nullptr;
    // A running animation that is cut short is completed first, so its items go back and its
    // OnComplete runs under the old name. This has to precede the resets below, or completion
    // would set "finished" and "oncomplete_done" to true for the new animation. One already asked
    // to stop is replaced without that step.
    if (playing_ && (current == nullptr || !current->stopRequested)) OnAnimationComplete();
    // playing_ is not set here: after a completion above, the new animation stands still until
    // something calls Play.
    visual->PlayAnimation(name, false);
    CEntity::SetValue("animation", visual->GetAnimationName());
    CEntity::SetValue("finished", "false");
    CEntity::SetValue("oncomplete_done", "false");
    visual->SetSpeed(StringToFloat(GetValue("speed")));
    visual->SetReverse(false);
    CEntity::SetValue("reverse", "");
    TakeMeshBounds();
    CEntity::SetValue("loop", visual->IsLooping() ? "true" : "false");
}

void CAnimEntity::SetAnimation(const std::string& name) { SetMeshAnimation(name); }

void CAnimEntity::Stop(bool finish) {
    if (CAnimVisual* visual = GetAnimVisual()) {
        // Without finish the current pass may run out. Completion is not reported here: Update
        // does that when the model no longer plays, while the view is unblocked at once.
        visual->StopAfterLoop();
        CEntity::SetValue("loop", "false");
        if (finish) visual->FinishAnimation();
    }
    LowerViewCount();
}

void CAnimEntity::ReportComplete(const std::string& name) {
    if (GetValue("oncomplete_done") == kTrue) return;
    // Marked before the script runs, so a script that brings the animation to its end again does
    // not start OnComplete anew. Being a value it is saved too, and a restored entity does not
    // repeat the report.
    CEntity::SetValue("oncomplete_done", kTrue);
    RunScript("OnComplete", name, std::string());
}

void CAnimEntity::CompleteMesh() {
    // The state changes come before the script: OnComplete already sees the animation stopped, the
    // items returned and "finished" set.
    playing_ = false;
    ReleaseItems(false);
    CEntity::SetValue("finished", kTrue);
    CAnimVisual* visual = GetAnimVisual();
    ReportComplete(visual != nullptr ? visual->GetAnimationName() : std::string());
    LowerViewCount();
}

void CAnimEntity::OnAnimationComplete() {
    CompleteMesh();
    RefreshHover();
}

// The picture under a still mouse may have changed with the animation, so a mouse move is sent to
// the view again to renew the cursor and the highlight.
void CAnimEntity::RefreshHover() {
    IView* view = GetView();
    if (view == nullptr) return;
    CQuest* current = CQuest::GetCurrent();
    // The view forgets this entity as the one it chose the cursor for, so the next move chooses
    // again.
    hovered_ = false;
    if (current != nullptr) {
        // With another view on screen, an open dialog or a window fader, a move sent now would
        // light things that the player is not pointing at; a null current view does not count as
        // another.
        IView* onScreen = current->GetCurrentView();
        if (onScreen != nullptr && onScreen != view) return;
        if (current->GetTopDialogFader() != nullptr) return;
    }
    if (GetTopWindowFader() != nullptr) return;
    view->OnMouseMove(view->ParentToLocal(GetMousePosition()));
}

void CAnimEntity::CheckAnimationEnd() {
    CAnimVisual* visual = GetAnimVisual();
    if (visual == nullptr || visual->IsLooping()) return;
    visual->FinishAnimation();
    OnAnimationComplete();
}

void CAnimEntity::Revert(const std::string& name) {
    CAnimVisual* visual = GetAnimVisual();
    if (visual == nullptr || GetValue("animation") != name) return;
    // A finished run is opened again so that it can play the other way. oncomplete_done stays as
    // it is, so running back after a reported completion does not run OnComplete again.
    if (GetValue("finished") == kTrue) CEntity::SetValue("finished", "false");
    if (GetValue("reverse").empty()) {
        visual->SetReverse(true);
        CEntity::SetValue("reverse", kTrue);
    } else {
        visual->SetReverse(false);
        CEntity::SetValue("reverse", "");
    }
    playing_ = true;
}

void CAnimEntity::LoadLight(TXmlNode& element) {
    CDynamicObject* mesh = GetMeshModel();
    if (mesh == nullptr || GetValue("light") != kTrue || GetValue("max_light").empty()) return;
    // light_ owns the light and the mesh gets a plain pointer, so the light must stay in place for
    // as long as the mesh may use it.
    light_ = std::make_unique<TSpriteLight>(StringToFloat(GetValue("max_light")), TimeOrHalf(element, "incr"),
                                            TimeOrHalf(element, "decr"));
    mesh->AttachLight(light_.get());
}

void CAnimEntity::InitAnimation() {
    CAnimVisual* visual = GetAnimVisual();
    if (visual == nullptr) return;
    if (GetValue("animation").empty()) CEntity::SetValue("animation", visual->GetAnimationName());
    visual->PlayAnimation(GetValue("animation"), true);
    if (GetValue("loop") == kTrue && GetValue("finished") != kTrue) Play();
    CEntity::SetValue("reverse", "");
    TakeMeshBounds();
}

bool CAnimEntity::CanBreak() {
    if (!playing_ || GetValue("allow_break") == kTrue) return true;
    CAnimVisual* visual = GetAnimVisual();
    return visual != nullptr && visual->IsLooping();
}

bool CAnimEntity::Click(const TPoint& point) {
    if (IsBlockedByTutorial(id_) || !CanBreak()) return false;
    return CEntity::Click(point);
}

bool CAnimEntity::OnMouseMove(const TPoint&, const TPoint& point) {
    // The mesh bounds decide when they are not empty and the entity has no "area" value; otherwise
    // HitTest does.
    const bool hovered = bounds_.Width() != 0 && bounds_.Height() != 0 && GetValue("area").empty()
                             ? bounds_.Contains(point.x, point.y)
                             : HitTest(point);
    hovered_ = hovered;
    UpdateHoverHighlight(hovered);
    // lit_ turns the stream of moves into enter and leave events, so the light is started once per
    // crossing. Entering during an animation sets lit_ without the light, which then stays off
    // until the mouse leaves and returns.
    if (hovered && !lit_) {
        lit_ = true;
        if (light_ != nullptr && !playing_) light_->Start(true);
    } else if (!hovered && lit_) {
        lit_ = false;
        if (light_ != nullptr) light_->Start(false);
    }
    return hovered;
}

void CAnimEntity::Update(float seconds) {
    UpdateEffectList(effects_, seconds);
    if (playing_) {
        if (IVisual* visual = GetVisual()) visual->Update(seconds);
        // Tested after the visual has moved, so Play on a model that is not running completes
        // within the next update.
        if (!IsModelPlaying()) OnAnimationComplete();
    }
    if (light_ != nullptr) light_->Update(seconds);
}

void CAnimEntity::ShowShine(bool on) {
    if (!on || !playing_) CEntity::ShowShine(on);
}

void CAnimEntity::ShowItem(const std::string& objectName, const std::string& show) {
    CAnimVisual* visual = GetAnimVisual();
    if (visual == nullptr) return;
    const bool visible = show == kTrue;
    visual->SetObjectVisible(objectName, visible);
    // Kept as "1" or "0" under "_" and the name so that the choice is saved: ShowItem("lamp",
    // "true") stores "_lamp" as "1", and a complex mesh entity shows the object again when
    // SetValue receives that key on loading.
    CEntity::SetValue("_" + objectName, visible ? "1" : "0");
}

void CAnimEntity::StopModelSounds() {
    if (CDynamicObject* mesh = GetMeshModel()) mesh->FadeOutSounds();
}

// ---- Items ----

void CAnimEntity::HoldItem(CBaseEntity* entity, std::unique_ptr<CBaseEntity> owned) {
    const std::string id = entity->GetName();
    // A second item under the same id replaces the first, which then goes back to its view.
    if (auto old = ownedItems_.find(id); old != ownedItems_.end() && old->second.get() != entity) {
        // Taken out of the map before the view is called. An item with no view to return to is
        // destroyed here with its pointer.
        std::unique_ptr<CBaseEntity> previous = std::move(old->second);
        ownedItems_.erase(old);
        if (IView* home = previous->GetView()) home->AddEntity(std::move(previous));
    }
    // An entity that its view did not hand over is listed in items_ without being owned. Linking
    // the same item again without an owner pointer keeps the ownership already held.
    if (owned != nullptr) ownedItems_[id] = std::move(owned);
    items_[id] = SNamedEntity{id, TSafePointer<CBaseEntity*>(entity)};
}

void CAnimEntity::LinkItem(CBaseEntity* entity) {
    if (entity == nullptr || entity == this) return;
    // heldItem_ remembers that the item came from the hand, so ReleaseItems can put it back there
    // as well as into its view.
    if (quest_ != nullptr && quest_->GetHandEntity() == entity) {
        heldItem_.Reset(entity);
        quest_->ClearHand();
    }
    std::unique_ptr<CBaseEntity> owned;
    if (IView* home = entity->GetView()) owned = home->RemoveEntity(entity);
    HoldItem(entity, std::move(owned));
    // Stored under the item's name: RunScript of the complex entity reads this mark to refuse the
    // same item a second time.
    CEntity::SetValue(entity->GetName(), "applied");
}

void CAnimEntity::ReleaseItems(bool pushToPanel) {
    // Taken out first: a released item's script or view may call back into this entity.
    std::map<std::string, SNamedEntity> items;
    items.swap(items_);
    std::map<std::string, std::unique_ptr<CBaseEntity>> owned;
    owned.swap(ownedItems_);
    CBaseEntity* held = heldItem_.Get();
    heldItem_.Reset();
    for (auto& [id, item] : items) {
        CBaseEntity* entity = item.entity.Get();
        if (entity == nullptr) continue;
        entity->SetValue("applied", kTrue);
        auto mine = owned.find(id);
        std::unique_ptr<CBaseEntity> taken;
        if (mine != owned.end() && mine->second.get() == entity) taken = std::move(mine->second);
        if (entity == held && quest_ != nullptr) {
            // The hand item goes back to the hand; its owner stays whoever owned it before.
            if (taken != nullptr) {
                if (IView* home = entity->GetView()) home->AddEntity(std::move(taken));
            }
            quest_->SetHandEntity(entity);
            if (pushToPanel) quest_->PushFromHand();
            continue;
        }
        if (taken == nullptr) continue;
        if (IView* home = taken->GetView()) home->AddEntity(std::move(taken));
    }
    // Whatever could not go back anywhere dies with the lists here.
}

// ---- Drawing into a texture ----

void CAnimEntity::RenderToTexture(TSafePointer<TTexture*>& texture, TRect& rect, TPoint& point,
                                  const std::string& objectName) {
    CDynamicObject* mesh = GetMeshModel();
    if (mesh == nullptr) return;
    TSafePointer<TTexture*> buffer;
    // The mesh draws into a buffer and sets rect and point; the copy gives the caller a texture of
    // its own, named "render!hall!door" for an entity "door" in a view "hall".
    mesh->RenderObjectsToTexture(buffer, rect, point, objectName);
    texture = KeepRenderedPicture(buffer, rect, "render!" + (GetView() != nullptr ? GetView()->GetName() : "") + "!" + id_);
}

// ---- Saving ----

void CAnimEntity::Save(TXmlNode& element) {
    element.SetAttribute("id", id_);
    if (playing_) {
        StopModelSounds();
        // Releasing before the values and children are written empties the item lists, so a
        // running entity does not write the returned items into its own ENTRY.
        ReleaseItems(true);
        // An interrupted animation is restored as finished.
        if (GetValue("loop") != kTrue) CEntity::SetValue("finished", kTrue);
    }
    for (const auto& [key, value] : values_) element.SetAttribute(key, value);
    if (const std::string* text = GetScriptText()) {
        if (TXmlNode* script = element.AddChild("SCRIPT")) script->SetContent(*text);
    }
    bool anyLive = false;
    for (const auto& [id, item] : items_) anyLive = anyLive || item.entity.Get() != nullptr;
    if (!anyLive) return;
    TXmlNode* entry = element.AddChild("ENTRY");
    if (entry == nullptr) return;
    for (const auto& [id, item] : items_) {
        CBaseEntity* entity = item.entity.Get();
        if (entity == nullptr) continue;
        if (TXmlNode* child = entry->AddChild(entity->GetType())) entity->Save(*child);
    }
}

// ---- CComplexAnimEntity ----

CComplexAnimEntity::CComplexAnimEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
    : CAnimEntity(element.GetAttribute("id"), view, std::move(visual)) {
    // Decided once and before any value is set, because SetValue passes "_" and "draw" keys to the
    // mesh in this mode.
    meshMode_ = GetAnimVisual() != nullptr;
    std::string name, value;
    element.ResetAttributes();
    while (element.NextAttribute(name, value))
        if (name != "id") CComplexAnimEntity::SetValue(name, value);
    const float elementSpeed = StringToFloat(element.GetAttribute("speed"));
    if (!meshMode_) SetFadeSpeed(elementSpeed);

    std::string defaultLayer = element.GetAttribute("level");
    if (defaultLayer.empty()) defaultLayer = id_;
    auto stateSpeed = [elementSpeed](float own) {
        // The state's own speed wins, then the element's, then 1: a STATE of speed 0 in an element
        // of speed 2 runs at 2.
        if (own > 0.0f) return own;
        return elementSpeed > 0.0f ? elementSpeed : 1.0f;
    };
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (child->IsName("ENTRY")) {
            ReadEntry(*child);
        } else if (child->IsName("STATE")) {
            SState state;
            state.name = child->GetAttribute("name");
            state.startLayer = child->GetAttribute("start_layer");
            state.finishLayer = child->GetAttribute("finish_layer");
            if (state.startLayer.empty()) state.startLayer = defaultLayer;
            if (state.finishLayer.empty()) state.finishLayer = defaultLayer;
            state.speed = stateSpeed(StringToFloat(child->GetAttribute("speed")));
            state.loop = child->GetAttribute("loop") == kTrue;
            states_.push_back(state);
        }
    }
    // With a single "default" state the code below can count on at least one entry; its start and
    // finish pictures are the same.
    if (states_.empty()) {
        SState state;
        state.name = "default";
        state.startLayer = defaultLayer;
        state.finishLayer = defaultLayer;
        state.speed = stateSpeed(0.0f);
        states_.push_back(state);
    }
    CComplexAnimEntity::InitAnimation();
    CComplexAnimEntity::LoadLight(element);
}

CComplexAnimEntity::~CComplexAnimEntity() = default;

void CComplexAnimEntity::ReadEntry(TXmlNode& entry) {
    IView* view = GetView();
    if (view == nullptr) return;
    TXmlNode* child = nullptr;
    while (entry.NextChild(child)) {
        const std::string id = child->GetAttribute("id");
        // The view's loader makes the item like any other entity, and the item is then taken out
        // of the view into this entity. It is not noted as coming from the hand, so a release
        // returns it to the view.
        view->Load(*child);
        CBaseEntity* made = view->FindEntity(id);
        if (made == nullptr || made == this) continue;
        std::unique_ptr<CBaseEntity> owned = view->RemoveEntity(made);
        if (owned != nullptr) HoldItem(made, std::move(owned));
    }
}

const CComplexAnimEntity::SState* CComplexAnimEntity::FindState(const std::string& name) const {
    for (const SState& state : states_)
        if (state.name == name) return &state;
    return nullptr;
}

const CComplexAnimEntity::SState* CComplexAnimEntity::NextState() const {
    const std::string current = GetValue("animation");
    // States follow in list order: with open, idle, close the one after idle is close, while close
    // itself or an unknown name gives null.
    for (std::size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == current) return i + 1 < states_.size() ? &states_[i + 1] : nullptr;
    return nullptr;
}

bool CComplexAnimEntity::IsModelPlaying() {
    if (meshMode_) return CAnimEntity::IsModelPlaying();
    CAnimator::CAnim* current = GetVisual() != nullptr ? GetVisual()->GetCurrentAnimation() : nullptr;
    return current != nullptr && current->IsPlaying();
}

void CComplexAnimEntity::Play() {
    ShowShine(false);
    if (meshMode_) {
        if (const SState* state = FindState(GetValue("animation"))) CEntity::SetValue("speed", FormatFloat(state->speed));
        PlayMesh();
    } else {
        playing_ = true;
        // A fade already chosen by SetAnimation goes on; with none running the first state starts,
        // whatever "animation" says.
        if (!IsModelPlaying() && !states_.empty()) {
            const SState first = states_.front();
            SetAnimation(first.name);
            if (first.loop) CEntity::SetValue("loop", kTrue);
        }
    }
    if (GetValue("block_until_complete") == kTrue) RaiseViewCount();
}

void CComplexAnimEntity::SetAnimation(const std::string& requested) {
    std::string name = requested;
    if (name.empty()) {
        const SState* next = NextState();
        if (next == nullptr) return;
        name = next->name;
    }
    const SState* found = FindState(name);
    if (found == nullptr) return;
    const SState state = *found;
    if (meshMode_) {
        CEntity::SetValue("speed", FormatFloat(state.speed));
        SetMeshAnimation(name);
        return;
    }
    // A looping state is not interrupted.
    if (GetValue("loop") == kTrue && IsModelPlaying()) return;
    // The fade leads from the "entity" picture to the "finish" one set below. playing_ is left to
    // the caller, and without it Update does not advance the fade.
    if (IVisual* visual = GetVisual()) visual->SetAnimation("fade");
    CEntity::SetValue("loop", state.loop ? kTrue : "");
    CEntity::SetValue("animation", name);
    CEntity::SetValue("finished", "false");
    CEntity::SetValue("oncomplete_done", "false");
    CEntity::SetValue("reverse", "");
    ShowLayerPicture(state.finishLayer, "finish");
    SetFadeSpeed(state.speed);
}

void CComplexAnimEntity::SetFadeSpeed(float speed) {
    if (!(speed > 0.0f)) return;
    CAnimator::CAnim* fade = GetVisual() != nullptr ? GetVisual()->FindAnimation("fade") : nullptr;
    if (GetValue("instant") == kTrue) {
        if (auto* key = SecondKey(fade, "second")) key->t = 0.1f / speed;
        return;
    }
    // The first curve reaches its second key in half the time of the second: speed 2 gives 0.25
    // and 0.5. In the instant form above the second curve's key moves alone, to 0.1 / 2 = 0.05.
    if (auto* key = SecondKey(fade, "first")) key->t = 0.5f / speed;
    if (auto* key = SecondKey(fade, "second")) key->t = 1.0f / speed;
}

void CComplexAnimEntity::ShowLayerPicture(const std::string& layoutItem, const std::string& attribute) {
    CVisual* visual = GetCVisual();
    IView* view = GetView();
    TAtlas* atlas = view != nullptr ? view->GetAtlas() : nullptr;
    if (visual == nullptr || atlas == nullptr) return;
    const TAtlasItem* item = atlas->FindItem(layoutItem);
    const TAtlasLayer* layer = atlas->FindLayer(layoutItem);
    if (item == nullptr && layer == nullptr) return;
    // The atlas item supplies the picture and the layer its place; either one may be missing, and
    // then that part stays as it was.
    if (item != nullptr) visual->SetTexture(item, view->GetName() + "!" + layoutItem, attribute);
    if (layer != nullptr) {
        const TRect& r = layer->rect;
        // The position is the layer's centre with whole-number halving: left 100 and width 51 give
        // 125.
        visual->SetVector(attribute + ".pos", TVec2(static_cast<float>(r.left + r.Width() / 2),
                                                    static_cast<float>(r.top + r.Height() / 2)));
        if (attribute == "entity")
            visual->SetVector("size", TVec2(static_cast<float>(r.Width()), static_cast<float>(r.Height())));
    }
    // The lighten effect re-reads its area here once it is attached to animated entities.
    visual->Update(0.0f);
}

void CComplexAnimEntity::Stop(bool finish) {
    if (meshMode_) {
        CAnimEntity::Stop(finish);
        return;
    }
    // The running fade is not cut: with "loop" off Update completes it at its end, and finish
    // makes no difference in this mode.
    CEntity::SetValue("loop", "false");
    LowerViewCount();
}

void CComplexAnimEntity::CheckAnimationEnd() {
    if (meshMode_) {
        CAnimEntity::CheckAnimationEnd();
        return;
    }
    if (GetValue("loop") != kTrue) OnAnimationComplete();
    // Read again, because completion may have chained into a state that set "loop" to "true" or to
    // nothing; the value ends up as "true" or "false".
    CEntity::SetValue("loop", GetValue("loop") == kTrue ? kTrue : "false");
}

void CComplexAnimEntity::OnAnimationComplete() {
    if (meshMode_) {
        CAnimEntity::OnAnimationComplete();
        return;
    }
    playing_ = false;
    LowerViewCount();
    const std::string name = GetValue("animation");
    ReleaseItems(false);
    CEntity::SetValue("finished", kTrue);
    // The finish picture becomes the base picture, so the next fade starts from the one this fade
    // ended on.
    if (const SState* state = FindState(name)) ShowLayerPicture(state->finishLayer, "entity");
    ReportComplete(name);
    if (GetValue("auto") != "false") {
        // Asked after OnComplete, so a state the script has chosen is where the chain goes on.
        // With "cycle" the last state leads to the first, and a single state repeats itself.
        const SState* next = NextState();
        if (next == nullptr && GetValue("cycle") == kTrue && !states_.empty()) next = &states_.front();
        if (next != nullptr) {
            const std::string chained = next->name;
            // Set directly instead of through Play, so a chained state does not raise the view's
            // count again.
            playing_ = true;
            SetAnimation(chained);
        }
    }
    RefreshHover();
}

void CComplexAnimEntity::Revert(const std::string& name) {
    if (meshMode_) CAnimEntity::Revert(name);
}

void CComplexAnimEntity::LoadLight(TXmlNode& element) {
    if (meshMode_) {
        CAnimEntity::LoadLight(element);
        return;
    }
    if (GetValue("max_light").empty() || GetVisual() == nullptr) return;
    auto* sprite = DynamicCast<CSpriteAnimModel>(GetVisual()->GetHandle("entity"));
    if (sprite == nullptr) return;
    light_ = std::make_unique<TSpriteLight>(StringToFloat(GetValue("max_light")), TimeOrHalf(element, "incr"),
                                            TimeOrHalf(element, "decr"));
    sprite->SetLight(light_.get());
}

void CComplexAnimEntity::InitAnimation() {
    if (meshMode_) {
        CAnimEntity::InitAnimation();
        return;
    }
    if (GetValue("animation").empty() && !states_.empty()) CEntity::SetValue("animation", states_.front().name);
    if (const SState* state = FindState(GetValue("animation"))) ShowLayerPicture(state->startLayer, "entity");
    else if (!states_.empty()) ShowLayerPicture(states_.front().startLayer, "entity");
    if (GetValue("loop") == kTrue) Play();
    CEntity::SetValue("reverse", "");
}

bool CComplexAnimEntity::CanBreak() {
    if (meshMode_) return CAnimEntity::CanBreak();
    return !playing_ || GetValue("loop") == kTrue || GetValue("allow_break") == kTrue;
}

void CComplexAnimEntity::CloseAnimation() {
    if (meshMode_ || GetVisual() == nullptr) return;
    for (const char* path : {"entity.trans", "finish.trans"}) {
        auto* handle = DynamicCast<CFloatHandle>(GetVisual()->GetHandle(path));
        if (handle == nullptr) continue;
        handle->ReleaseSafePointers();
        // Puts the fade back to its resting look: the "entity" value at 1 and the "finish" value
        // at 0.
        handle->Set(path[0] == 'e' ? 1.0f : 0.0f);
    }
}

void CComplexAnimEntity::RenderToTexture(TSafePointer<TTexture*>& texture, TRect& rect, TPoint& point,
                                         const std::string& objectName) {
    if (meshMode_) {
        CAnimEntity::RenderToTexture(texture, rect, point, objectName);
        return;
    }
    const CVisual* visual = GetCVisual();
    if (visual == nullptr) return;
    const TRect drawn = visual->GetRect();
    TSafePointer<TTexture*> buffer = CreateTexture(1024, 768, TTexture::kRenderTarget, "buffer");
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->BeginRenderToTexture(buffer)) {
        TMatrix view = renderer->GetTransform(1);
        // Moves the picture's corner to the origin of the buffer: drawn at (300, 200) with a size
        // of 200 x 100, it fills (0, 0) to (200, 100), and point below becomes its former centre,
        // (400, 250).
        view.Translate(static_cast<float>(-drawn.left), static_cast<float>(-drawn.top));
        renderer->SetTransforms(renderer->GetTransform(0), view, renderer->GetTransform(2));
        Draw();
        renderer->EndRenderToTexture();
    }
    rect = TRect(0, 0, drawn.Width(), drawn.Height());
    point = TPoint(drawn.left + drawn.Width() / 2, drawn.top + drawn.Height() / 2);
    texture = KeepRenderedPicture(buffer, rect, "render!" + (GetView() != nullptr ? GetView()->GetName() : "") + "!" + id_);
}

// ---- Scripts and values ----

bool CComplexAnimEntity::RunScript(const std::string& name, const std::string& argument1,
                                   const std::string& argument2) {
    if (CQuest* current = CQuest::GetCurrent()) current->ClearScriptCallContextKeepingAcquire();
    CQuest* viewQuest = GetView() != nullptr ? GetView()->GetQuest() : nullptr;
    const bool pickable = GetValue("pick") != "false";

    if (GetScriptText() == nullptr) {
        // Without a script a Pick is obeyed whatever "pick" says, while an Apply picks the entity
        // up unless "pick" is "false"; an empty value counts as pickable.
        const bool picks = name == "Pick" || (name == "Apply" && pickable);
        if (!picks || viewQuest == nullptr) return false;
        viewQuest->PickObj(id_, std::string(), std::string());
        return true;
    }
    if (!DefinesFunction(name)) {
        // An item dropped on a pickable entity with no Apply of its own picks the entity up,
        // unless the script catches items itself.
        const bool dryRun = viewQuest != nullptr && viewQuest->IsDryRun();
        if (name != "Apply" || !pickable || dryRun || FindInScript("CatchObj") >= 0) return false;
        if (!DefinesFunction("Pick")) return false;
        return CallScriptFunction("Pick", std::string(), std::string());
    }
    // An item the entity already holds is not applied again.
    if (GetValue(argument1) == "applied") return false;
    return CallScriptFunction(name, argument1, argument2);
}

void CComplexAnimEntity::Draw() { CEntity::Draw(); }

void CComplexAnimEntity::Update(float seconds) {
    UpdateEffectList(effects_, seconds);
    if (playing_) {
        if (IVisual* visual = GetVisual()) visual->Update(seconds);
        if (!IsModelPlaying()) {
            // A looping fade starts over without completion, so OnComplete and the release of
            // items wait until "loop" is cleared, as Stop does.
            if (!meshMode_ && GetValue("loop") == kTrue) {
                if (IVisual* visual = GetVisual()) visual->SetAnimation("fade");
            } else {
                OnAnimationComplete();
            }
        }
    }
    if (light_ != nullptr) light_->Update(seconds);
}

void CComplexAnimEntity::SetValue(const std::string& key, const std::string& value) {
    CEntity::SetValue(key, value);
    if (!meshMode_) return;
    CDynamicObject* mesh = GetMeshModel();
    if (mesh == nullptr) return;
    // "_lamp" set to "1" shows the object "lamp" and another value hides it; a lone "_" names no
    // object and is just stored.
    if (key.size() > 1 && key[0] == '_') {
        if (value == "1") mesh->ShowObject(key.substr(1));
        else mesh->HideObject(key.substr(1));
        return;
    }
    if (key != "draw") return;
    if (value == kTrue && GetValue("appear") == kTrue) {
        mesh->GetTrans().Set(0.0f);
        mesh->StartAppear(2.0f, 1.0f);
        // Update leaves the visual alone while nothing plays, so the starting transparency is put
        // on here.
        if (GetVisual() != nullptr) GetVisual()->Update(0.0f);
    } else if (value != kTrue && GetValue("fade") == kTrue) {
        mesh->GetTrans().Set(1.0f);
        mesh->StartFade(2.0f, 0.0f);
        if (GetVisual() != nullptr) GetVisual()->Update(0.0f);
    }
}

void CComplexAnimEntity::Save(TXmlNode& element) {
    CAnimEntity::Save(element);
    for (const SState& state : states_) {
        TXmlNode* child = element.AddChild("STATE");
        if (child == nullptr) return;
        child->SetAttribute("name", state.name);
        child->SetAttribute("start_layer", state.startLayer);
        child->SetAttribute("finish_layer", state.finishLayer);
        // The speed written is the resolved one, so a state that took the element's speed comes
        // back with it as its own.
        child->SetAttribute("speed", FormatFloat(state.speed));
        child->SetAttribute("loop", state.loop ? kTrue : "");
    }
}
