/*
 * Runs a view of the quest: it owns the entities, layers, effects and script, updates and draws
 * them, routes the mouse to them, saves them to XML and answers hint searches. IView holds the
 * shared state and the entity list, kept in draw order, so drawing walks it forwards and CView's
 * mouse handling walks it backwards to reach the topmost entity first. Scripts may change that
 * list in the middle of a walk, which is why loops go by index, deletions are queued and entities
 * are held through weak pointers. Hint queries and saving ask the entities' own Pick and Apply
 * scripts what they would do, which needs the quest's dry-run flag set so that asking changes
 * nothing. The quest supplies the hand, the HUD and the active view, and the code copes with a
 * view that has no quest.
 */
#include "quest/view.h"

#include <algorithm>

#include "animation/anim_function.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/screen_size.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/texture.h"
#include "media/music_player.h"
#include "quest/hint_search.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "scene/anim_entity.h"
#include "scene/clip_entity.h"
#include "scene/entity.h"
#include "scene/hint_effects.h"
#include "scene/tutorial.h"
#include "scene/view_effect.h"
#include "scene/view_effects.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/quest_hud.h"
#include "screens/quest_panel.h"
#include "ui/cursor_manager.h"

// Orders by level, then by sub-level: (1, 5) comes before (2, 0). Null entries sort to the end,
// and two nulls count as equal, which keeps the strict ordering that the sort requires.
bool CompareEntityDrawOrder(const CBaseEntity* a, const CBaseEntity* b) {
    if (a == nullptr) return false;
    if (b == nullptr) return true;
    if (a->GetLevel() != b->GetLevel()) return a->GetLevel() < b->GetLevel();
    return a->GetSubLevel() < b->GetSubLevel();
}

// ---- IView ----

IView::IView() { values_["loaded"] = "true"; }

// Fixes the order of teardown instead of leaving it to member order: effects first, then entities
// waiting for deletion, live entities and the script, with the registry released last.
IView::~IView() {
    effects_.clear();
    pendingDeletions_.clear();
    entities_.clear();
    script_.reset();
    registry_.ReleaseAll();
}

// Without a current view effect nothing is frozen. An effect that forbids activity stops entity
// updates, entity drawing and clicks for as long as it is current.
bool IView::IsSceneFrozen() {
    CViewEffect* effect = CViewEffect::GetCurrent();
    return effect != nullptr && !effect->AllowsViewActivity();
}

// The script object is given the address of scriptText_, so the old one is dropped before the text
// under it changes. Without a quest only the text is kept, and Save still writes it.
void IView::SetScript(const std::string& text, CQuest* quest) {
    script_.reset();
    scriptText_ = text;
    if (quest != nullptr) script_ = std::make_unique<TMScript<CQuest>>(quest, &scriptText_, 2);
}

// A missing value and an empty one look the same to the caller, so tests compare with "true" or
// "false" explicitly.
std::string IView::GetValue(const std::string& name) const {
    const auto found = values_.find(name);
    return found != values_.end() ? found->second : std::string();
}

void IView::SetValue(const std::string& name, const std::string& value) { values_[name] = value; }

// The "loaded" mark set by the constructor is written along with the rest; CQuest::GetViewValue
// looks for it when it reads values from a saved definition.
void IView::SaveValues(TXmlNode& element) {
    for (const auto& [name, value] : values_) element.SetAttribute(name, value);
}

// The view takes ownership and hands back a borrowed pointer. Sorting on each insertion keeps the
// draw order that drawing and click search depend on.
CBaseEntity* IView::AddEntity(std::unique_ptr<CBaseEntity> entity) {
    if (entity == nullptr) return nullptr;
    CBaseEntity* added = entity.get();
    entities_.push_back(std::move(entity));
    SortEntities();
    return added;
}

// With duplicate names the first in draw order wins, which is the one with the lowest level.
CBaseEntity* IView::FindEntity(const std::string& name) const {
    for (const auto& entity : entities_)
        if (entity != nullptr && entity->GetName() == name) return entity.get();
    return nullptr;
}

// Passes ownership to the caller. The null test keeps a null argument from matching an empty slot,
// and the changed flag tells a running Update that its indices have shifted.
std::unique_ptr<CBaseEntity> IView::RemoveEntity(CBaseEntity* entity) {
    const auto found = std::find_if(entities_.begin(), entities_.end(),
                                    [entity](const auto& owned) { return owned.get() == entity; });
    if (entity == nullptr || found == entities_.end()) return nullptr;
    std::unique_ptr<CBaseEntity> taken = std::move(*found);
    entities_.erase(found);
    entityListChanged_ = true;
    return taken;
}

// The entity leaves the list at once but is destroyed in a later Update, so a script may delete
// the very entity it is running for.
void IView::DeleteEntity(CBaseEntity* entity) {
    if (std::unique_ptr<CBaseEntity> taken = RemoveEntity(entity)) pendingDeletions_.push_back(std::move(taken));
}

// A held entity is only let go from the hand: nothing leaves the list, and the caller gets null,
// just as for an entity that this view does not have.
std::unique_ptr<CBaseEntity> IView::RemoveEntityOrHand(CBaseEntity* entity) {
    CQuest* quest = GetQuest();
    if (quest != nullptr && entity != nullptr && quest->GetHandEntity() == entity) {
        quest->ClearHand();
        return nullptr;
    }
    return RemoveEntity(entity);
}

void IView::DeleteEntityOrHand(CBaseEntity* entity) {
    CQuest* quest = GetQuest();
    // The hand does not own what it holds yet: the held entity is emptied from the hand and
    // deleted by the view that owns it.
    if (quest != nullptr && entity != nullptr && quest->GetHandEntity() == entity) quest->ClearHand();
    // If another view owns the entity, the search in this list fails and nothing is queued here.
    DeleteEntity(entity);
}

// Stable, so entities of equal level and sub-level keep their relative order, and one added later
// draws over the earlier one.
void IView::SortEntities() {
    std::stable_sort(entities_.begin(), entities_.end(),
                     [](const auto& a, const auto& b) { return CompareEntityDrawOrder(a.get(), b.get()); });
}

bool IView::RunScript(const std::string& name, const std::string& argument1, const std::string& argument2) {
    // A name the text only mentions (a comment, a string) is not called: calling a function the
    // script does not define would end the process.
    if (scriptText_.empty() || !ScriptMentionsFunction(script_.get(), name)) return false;
    CLuaStatePool* pool = script_->GetState();
    if (pool == nullptr) return false;
    // Empty arguments are not pushed, so positions can shift: with argument1 empty and argument2
    // "key", the function receives "key" as its first parameter.
    if (!argument1.empty()) pool->PushArgument(argument1);
    if (!argument2.empty()) pool->PushArgument(argument2);
    // Anything but the exact text "true" counts as a refusal.
    return pool->CallFunction(name, true) == "true";
}

void IView::OnOpen() { RunScript("OnOpen", std::string(), std::string()); }
void IView::OnClose() { RunScript("OnClose", std::string(), std::string()); }

// Collected first: a completion's script may change the entity list.
void IView::CheckFinished() {
    std::vector<TSafePointer<CBaseEntity*>> finished;
    for (const auto& entity : entities_)
        if ((DynamicCast<CAnimEntity>(entity.get()) != nullptr || DynamicCast<CClipEntity>(entity.get()) != nullptr) &&
            entity->GetValue("finished") == "true")
            finished.emplace_back(entity.get());
    for (auto& weak : finished) {
        // Null when an earlier completion in this loop has destroyed the entity; neither branch
        // then applies.
        CBaseEntity* entity = weak.Get();
        if (auto* anim = DynamicCast<CAnimEntity>(entity)) {
            anim->CheckAnimationEnd();
        } else if (auto* clip = DynamicCast<CClipEntity>(entity)) {
            clip->ShowLastFrame();
            // A step of zero seconds lets the clip react to the jump to its last frame without
            // advancing time.
            clip->Update(0.0f);
        }
    }
}

void IView::Update(float seconds) {
    layers_.Update(seconds);
    // Recomputed in each update, which also lifts the block that CView::OnMouseDown sets after a
    // press.
    inputBlocked_ = HasPlayingClips() || HasPlayingAnimations();
    if (!IsSceneFrozen()) {
        // Entities deleted since the last active frame are destroyed here, before any entity is
        // updated and so outside their own scripts. While the scene is frozen they wait.
        pendingDeletions_.clear();
        // Indexed: an entity's script may add entities to the view.
        for (std::size_t i = 0; i < entities_.size(); ++i) {
            if (entities_[i] != nullptr) entities_[i]->Update(seconds);
            // A removal moves later entities to lower indices. The walk stops instead of skipping
            // one, and the rest are updated again from the next frame on.
            if (entityListChanged_) break;
        }
        entityListChanged_ = false;
    }
    // Outside the freeze test, so effects keep running while the entities stand still.
    UpdateEffectList(effects_, seconds);
}

void IView::Draw() { DrawEntities(); }

// Effects of a base view are drawn here, after the child windows, and so appear above them. Views
// of another type draw nothing at this point.
void IView::DrawAfterChildren() {
    if (GetValue("type") == "base") DrawEffects();
}

void IView::DrawEffects() { DrawEffectList(effects_); }

// The layers are drawn once, between the entities at or below backgroundLevel_ and those above it.
// With a background level of 2 and entities at 1, 2 and 5, the order is 1, 2, layers, 5.
void IView::DrawEntities() {
    if (IsSceneFrozen()) return;
    bool layersDrawn = false;
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        CBaseEntity* entity = entities_[i].get();
        if (entity == nullptr) continue;
        if (!layersDrawn && entity->GetLevel() > backgroundLevel_) {
            layers_.Render();
            layersDrawn = true;
        }
        // Tested after the layer step, so a hidden entity can still mark the place where the
        // layers belong. Entities marked "outofborder" are left to DrawOutOfBorder.
        if (entity->GetValue("to_hide") == "true" || entity->GetValue("outofborder") == "true") continue;
        entity->Draw();
    }
    // No entity lay above the background level, or there were none, so the layers have not been
    // drawn yet.
    if (!layersDrawn) layers_.Render();
}

void IView::DrawOutOfBorder() {
    for (std::size_t i = 0; i < entities_.size(); ++i)
        if (entities_[i] != nullptr && entities_[i]->GetValue("outofborder") == "true") entities_[i]->Draw();
}

bool IView::OnMouseUp(const TPoint&) { return true; }

// ---- CView: the running view ----

CView::CView(CQuest* quest, TAtlas* atlas) {
    SetName("load_icon");
    // OnMouseUp and OnClose branch on this type, "base" or "child".
    type_ = "base";
    quest_ = quest;
    atlas_ = atlas;
}

CView::~CView() {
    hovered_.Reset();
    linkedViews_.clear();
    applyIds_.clear();
    paths_.clear();
}

// The hand belongs to the quest, not to the view, so the held entity may come from another view.
CBaseEntity* CView::GetHandEntity() const { return quest_ != nullptr ? quest_->GetHandEntity() : nullptr; }

// The view's own effects end with the view, in OnClose or Save, while the quest's list is
// independent of it. Without a quest, an effect meant for the quest is destroyed here.
void CView::AddEffect(std::unique_ptr<CBaseEffect> effect, bool toView) {
    if (effect == nullptr) return;
    if (toView) effects_.push_back(std::move(effect));
    else if (quest_ != nullptr) quest_->AddEffect(std::move(effect));
}

// The hovered entity is held weakly: if it is gone, only the reference is cleared.
void CView::DropHover() {
    if (CBaseEntity* hovered = hovered_.Get()) hovered->SetHovered(false);
    hovered_.Reset();
}

void CView::Update(float seconds) {
    IView::Update(seconds);
    const TPoint p = LocalToParent(GetMousePosition());
    const IView* faderView = quest_ != nullptr ? quest_->GetCurrentView() : nullptr;
    // Hover ends when the pointer leaves the view, when the quest's current view is another one,
    // or while the "arrow_down" cursor is showing.
    if (!HitTest(p) || (faderView != nullptr && faderView != this) || GetCursorName() == "arrow_down") DropHover();
    // The start animation of the view's own layer animation has run out: the camera goes and
    // the background stays alone.
    CAnimator::CAnim* current = layers_.GetCurrentAnimation();
    if (current != nullptr && !current->IsPlaying()) {
        // The camera handles are detached before the models are removed below.
        SetCameraHandles(nullptr, nullptr, nullptr);
        std::vector<std::string> others;
        for (const auto& model : layers_.GetModels())
            if (model.get() != backgroundModel_) others.push_back(model->GetName());
        // Removing by name takes the first model of a name: the background, first in the list,
        // is moved out of the way of a layer model that shares its name.
        std::unique_ptr<CHandle> background;
        if (backgroundModel_ != nullptr) background = layers_.TakeModel(backgroundModel_->GetName());
        // Clears what is left after the background was taken out. The same background object goes
        // back in, so backgroundModel_ keeps pointing at a live model.
        layers_.Clear();
        layers_.AddModel(std::move(background));
    }
}

bool CView::OnMouseDown(const TPoint& point) {
    if (inputBlocked_) return true;
    // At most one press is handled between two updates: further presses are swallowed until Update
    // recomputes the flag.
    inputBlocked_ = true;
    // The HUD's turn comes first.
    if (CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr)
        if (hud->OnMouseDown(LocalToScreen(point))) return true;
    if (IsSceneFrozen()) return true;
    mouseHeld_ = true;
    LastAppliedEntityId.clear();
    // Returns the held item when a press lands elsewhere or on nothing. An entity that this very
    // click has put into the hand equals the clicked one and stays there; "notPushFromHand"
    // exempts an item altogether.
    auto pushHandBack = [this](const CBaseEntity* clicked) {
        CBaseEntity* held = GetHandEntity();
        if (held != nullptr && held != clicked && held->GetValue("notPushFromHand") != "true" && quest_ != nullptr)
            quest_->PushFromHand();
    };
    // Backwards through the draw order, so the topmost entity gets the press first.
    for (std::size_t i = entities_.size(); i-- > 0;) {
        if (i >= entities_.size()) continue;  // a click's script shortened the list
        CBaseEntity* entity = entities_[i].get();
        if (entity == nullptr) continue;
        if (entity->GetType() == "BLOCKER") {
            CEntity* blocker = DynamicCast<CEntity>(entity);
            // A blocker under the pointer ends the search: nothing below it can be clicked, and
            // the press counts as a press on nothing.
            if (blocker != nullptr && blocker->HitTest(point)) break;
        }
        // The click's script may delete the entity, so it is compared afterwards through a weak
        // pointer.
        TSafePointer<CBaseEntity*> clicked(entity);
        if (entity->Click(point)) {
            pushHandBack(clicked.Get());
            return true;
        }
    }
    pushHandBack(nullptr);
    return true;
}

bool CView::OnMouseMove(const TPoint& point) {
    if (CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr) hud->ChooseCursor(LocalToScreen(point));
    // The held item follows the pointer even while the scene is frozen, because this comes before
    // the freeze test.
    if (CBaseEntity* held = GetHandEntity())
        if (IVisual* visual = held->GetVisual()) visual->SetPos(point.x, point.y);
    if (IsSceneFrozen()) return true;
    bool handled = false;
    for (std::size_t i = entities_.size(); i-- > 0;) {
        if (i >= entities_.size()) continue;
        CBaseEntity* entity = entities_[i].get();
        if (entity == nullptr || !entity->TracksMouse()) continue;
        const bool wasHovered = entity->IsHovered();
        const bool hit = entity->OnMouseMove(lastMousePoint_, point);
        // A blocker under the pointer shields the entities below it from hover as it does from
        // clicks.
        if (hit && entity->GetType() == "BLOCKER") break;
        // With an item in the hand or the "arrow_down" cursor, entities still receive the move,
        // but none of them chooses the cursor.
        if (!hit || GetHandEntity() != nullptr || GetCursorName() == "arrow_down") continue;
        // Still over the same entity: the cursor stands, and the quest is not asked for it again.
        if (wasHovered && hovered_.Get() == entity) {
            lastMousePoint_ = point;
            handled = true;
            continue;
        }
        const std::string cursor = quest_ != nullptr ? quest_->GetEntityCursor(entity) : std::string();
        // No cursor means the entity offers nothing to do, so the search goes on below it.
        if (cursor.empty()) continue;
        const IView* faderView = quest_ != nullptr ? quest_->GetCurrentView() : nullptr;
        // When the quest's current view is another one, the hover is recorded but the visible
        // cursor is left alone.
        if (cursor != GetCursorName() && (faderView == nullptr || faderView == this)) SetCursorByName(cursor);
        lastMousePoint_ = point;
        hovered_.Reset(entity);
        handled = true;
    }
    // Nothing claimed the pointer: an item in the hand shows "apply", an empty hand "default".
    // "arrow_down" is not replaced by "default".
    if (!handled) {
        if (GetHandEntity() != nullptr) {
            if (GetCursorName() != "apply") SetCursorByName("apply");
        } else if (GetCursorName() != "default" && GetCursorName() != "arrow_down") {
            SetCursorByName("default");
        }
    }
    lastMousePoint_ = point;
    return true;
}

bool CView::OnMouseUp(const TPoint& point) {
    if (CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr) hud->OnMouseUp(LocalToScreen(point));
    mouseHeld_ = false;
    // A base view consumes the release; a view of another type reports it as unhandled.
    return type_ == "base";
}

bool CView::OnRightMouseDown(const TPoint&) {
    if (quest_ != nullptr) quest_->PushFromHand();
    return true;
}

// The OnOpen script runs first, since it may change the entities. The simulated move then sets
// hover and cursor for what lies under a pointer that has not moved.
void CView::OnOpen() {
    IView::OnOpen();
    DropHover();
    OnMouseMove(LocalToParent(GetMousePosition()));
}

// Finishes what is still running before the OnClose script, which comes last and so sees the
// results of ended animations and effects.
void CView::OnClose() {
    if (type_ == "base") {
        const IView* active = quest_ != nullptr ? quest_->GetActiveView() : nullptr;
        // The event name comes from the view that is active now, not from the closing one: an
        // active view named "hall" plays "hall_events".
        if (CMusicPlayer* player = GetMusicPlayer(); player != nullptr && active != nullptr)
            player->PlayEvents(active->GetName() + "_events");
    }
    if (type_ == "child") {
        // Gathered weakly before any is ended, because ending an animation may change the entity
        // list.
        std::vector<TSafePointer<CBaseEntity*>> running;
        for (const auto& entity : entities_)
            if (auto* anim = DynamicCast<CAnimEntity>(entity.get()); anim != nullptr && anim->IsAnimationRunning())
                running.emplace_back(entity.get());
        for (auto& weak : running)
            if (auto* anim = DynamicCast<CAnimEntity>(weak.Get())) {
                anim->StopModelSounds();
                anim->CheckAnimationEnd();
            }
    }
    // The view that is now active gets a move at once, so its hover and cursor are right before
    // the mouse moves again.
    if (quest_ != nullptr)
        if (IView* current = quest_->GetActiveView(); current != nullptr && current != this)
            current->OnMouseMove(GetMousePosition());
    TEffectList flushed;
    // The list is swapped out first: an OnFinish that adds an effect to this view then does not
    // alter the list being walked.
    flushed.swap(effects_);
    for (auto& effect : flushed) effect->OnFinish();
    flushed.clear();
    IView::OnClose();
}

void CView::CenterBackground(int width, int height) {
    // Integer halves: a width of 1025 gives 512. Without a "background.pos" vector handle the
    // position stays as it is.
    if (auto* position = DynamicCast<CVectorHandle>(layers_.GetHandle("background.pos")))
        position->SetValue(TVec2(static_cast<float>(width / 2), static_cast<float>(height / 2)));
    // A step of zero seconds updates the layers with the new position without advancing their
    // animation.
    layers_.Update(0.0f);
}

void CView::StartDizzyEffect(const std::string&, const std::string&, bool) {
    const TSafePointer<TTexture*> front = CreateTexture(1024, 768, TTexture::kRenderTarget, "view_effect1");
    const TSafePointer<TTexture*> back = CreateTexture(1024, 768, TTexture::kRenderTarget, "view_effect2");
    if (TRenderer* renderer = GetRenderer()) {
        renderer->SetFilter(1);
        // The view's window tree is rendered into the two textures only if the snapshot could be
        // started; the effect is added either way.
        if (renderer->BeginSnapshot(front, back)) {
            renderer->RenderWindowTree(this, true);
            renderer->EndSnapshot();
        }
    }
    // Keeps its default value when the background is not a sprite transform model.
    TVec2 position;
    if (auto* background = DynamicCast<CSpriteTransformModel>(backgroundModel_)) position = background->GetPos().GetValue();
    // Goes into the view's own list, so closing or saving the view finishes it.
    AddEffect(std::make_unique<CCameraDizzyEffect>(front, back, position.x, position.y), true);
}

void CView::AttachEntityTo(const std::string& layerReference, CVisual* visual, const std::string& model) {
    if (visual == nullptr) return;
    TAtlas* atlas = atlas_;
    std::string owner = GetName();
    std::string layerName = layerReference;
    // A reference with '!' names another view and its layer, so "hall!lamp" looks for "lamp" in
    // the atlas of "hall". Without '!' the view's own atlas and name apply.
    if (layerReference.find('!') != std::string::npos) {
        CVisual::SplitAnimationPath(layerReference, owner, layerName);
        atlas = quest_ != nullptr ? quest_->FindAtlas(owner) : nullptr;
    }
    // The icon atlas stands in when neither the view nor the named owner has one. If the layer is
    // not found there either, the visual stays unchanged.
    if (atlas == nullptr && quest_ != nullptr) atlas = quest_->FindAtlas("assets/images/icons/");
    const TAtlasLayer* layer = atlas != nullptr ? atlas->FindLayer(layerName) : nullptr;
    if (layer == nullptr) return;
    // A layer whose name starts with '_' only gives level, position and size; the visual keeps its
    // texture.
    if (layerName.empty() || layerName[0] != '_') {
        std::string itemName = layerName;
        // The part from '#' on tells apart layers that share a picture: "lamp#2" uses the item
        // "lamp". A leading '#' is kept, since cutting there would leave an empty name.
        const std::size_t hash = itemName.find('#');
        if (hash != std::string::npos && hash > 0) itemName.resize(hash);
        visual->SetTexture(atlas->FindItem(itemName), owner + "!" + itemName, model.empty() ? "entity" : model);
    }
    // The layer's index becomes the level, so the visual takes that layer's depth in the draw
    // order.
    visual->SetLevel(layer->index);
    // Layers carry no flag byte in this engine's layout files: every layer places by its centre.
    const TVec2 position(static_cast<float>(layer->rect.left) + static_cast<float>(layer->rect.Width()) / 2.0f,
                         static_cast<float>(layer->rect.top) + static_cast<float>(layer->rect.Height()) / 2.0f);
    // A position given explicitly as "entity.pos" wins over the layer. Otherwise the centre goes
    // to the "pos.h" handle if there is one, then to the named model, then to the entity.
    if (!visual->HasAttribute("entity.pos")) {
        if (visual->GetHandle("pos.h") != nullptr) visual->SetVector("pos.h", position);
        else if (!model.empty()) visual->SetVector(model + ".pos", position);
        else visual->SetVector("entity.pos", position);
    }
    // The layer's size is a default for the plain entity model, and an explicit "size" attribute
    // overrides it.
    if (model.empty() && !visual->HasAttribute("size"))
        visual->SetVector("size", TVec2(static_cast<float>(layer->rect.Width()), static_cast<float>(layer->rect.Height())));
}

// ---- Links and saving ----

void CView::SaveLinks(TXmlNode& element) {
    for (const std::string& name : linkedViews_) element.AddChild("VIEW")->SetAttribute("name", name);
}

std::vector<CBaseEntity*> CView::CollectBlockers() const {
    std::vector<CBaseEntity*> blockers;
    for (const auto& entity : entities_)
        if (entity != nullptr && entity->GetType() == "BLOCKER") blockers.push_back(entity.get());
    return blockers;
}

// Edges may touch: a rectangle contains one of the same size and position.
bool RectContains(const TRect& outer, const TRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

bool CView::IsEntityUncovered(CBaseEntity* entity, const std::vector<CBaseEntity*>& blockers) const {
    const CEntity* target = DynamicCast<CEntity>(entity);
    const CVisual* targetVisual = target != nullptr ? target->GetCVisual() : nullptr;
    // Without a visual there is nothing to cover, and animated visuals are exempt from the test.
    if (targetVisual == nullptr || DynamicCast<CAnimVisual>(targetVisual) != nullptr) return true;
    const TVec2 size = GetSize();
    const TVec2 p = targetVisual->GetPosition();
    const TVec2 s = targetVisual->GetSize();
    // Positions are centres: centre (100, 100) with size (40, 20) gives left 80, top 90, right
    // 120, bottom 110.
    TRect rect(static_cast<int>(p.x - s.x / 2.0f), static_cast<int>(p.y - s.y / 2.0f),
               static_cast<int>(p.x + s.x / 2.0f), static_cast<int>(p.y + s.y / 2.0f));
    // Clipped to the view, so a part that sticks out of it does not have to be covered.
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, static_cast<int>(size.x));
    rect.bottom = std::min(rect.bottom, static_cast<int>(size.y));
    for (CBaseEntity* blocker : blockers) {
        const CEntity* b = DynamicCast<CEntity>(blocker);
        const CVisual* bv = b != nullptr ? b->GetCVisual() : nullptr;
        if (bv == nullptr) continue;
        TVec2 bs = bv->GetSize();
        // A blocker using the background model takes its size from its area, or the full screen
        // when no area is set, not from its visual.
        if (b->GetValue("defModel") == "background") {
            bs = b->GetValue("area").empty() ? TVec2(kScreenWidth, kScreenHeight)
                                             : TVec2(static_cast<float>(b->GetArea().Width()),
                                                     static_cast<float>(b->GetArea().Height()));
        }
        const TVec2 bp = bv->GetPosition();
        const TRect br(static_cast<int>(bp.x - bs.x / 2.0f), static_cast<int>(bp.y - bs.y / 2.0f),
                       static_cast<int>(bp.x + bs.x / 2.0f), static_cast<int>(bp.y + bs.y / 2.0f));
        // One blocker has to cover the whole rectangle; two that cover half each do not count. It
        // must also lie on a strictly higher level.
        if (RectContains(br, rect) && blocker->GetLevel() > entity->GetLevel()) return false;
    }
    return true;
}

namespace {
// A script answer that counts for the hint rules: true, and the view the call would open (if
// any) has something to do, with that view's reason. lastAsked, when given, gets the answer of
// every view that was asked (a deleted view is not asked).
SHintAnswer Answers(CQuest* quest, CBaseEntity* entity, const std::string& function, const std::string& argument,
                    SHintAnswer* lastAsked = nullptr) {
    if (!entity->RunScript(function, argument, std::string())) return {};
    if (quest == nullptr) return SHintAnswer{true};
    // The script names the view it would open instead of opening it, because OpenView records it
    // during a dry run.
    const std::string opened = quest->GetLastOpenedView();
    if (opened.empty()) return SHintAnswer{true};
    SHintAnswer active = quest->IsNodeActive(opened);
    if (lastAsked != nullptr && !quest->IsViewDeleted(opened)) *lastAsked = active;
    return active;
}
}  // namespace

void CView::Save(TXmlNode& element) {
    if (quest_ != nullptr && quest_->IsViewInFader(this))
        quest_->PushMessage(GetName(), "RunGlobalView(" + QuoteLuaString(GetName()) + ",'OnClose')");
    // Effects are finished before anything is written, so their final changes are part of the
    // save.
    TEffectList flushed;
    flushed.swap(effects_);
    for (auto& effect : flushed) effect->OnFinish();
    flushed.clear();

    element.SetAttribute("name", GetName());
    TXmlNode* links = element.AddChild("LINKS");
    SaveLinks(*links);

    const std::vector<CBaseEntity*> blockers = CollectBlockers();
    // Covers the script queries up to Restore below: Pick and Apply run here only for their
    // answers.
    auto dryRun = CQuest::ScopedDryRun(quest_);
    std::vector<std::string> slots(applyIds_.size());
    bool pickable = false;
    std::string pickObject;
    // The pick object is the reason of the view that was asked last in this walk, also for an
    // apply slot; without one, the entity's id.
    SHintAnswer lastAsked;
    // Indexed with a weak pointer: a script run in the dry run must not change the list, but
    // a script that does must not make the walk read a dead entity.
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        TSafePointer<CBaseEntity*> guard(entities_[i].get());
        if (guard.Get() == nullptr) continue;
        // The first entity in draw order that accepts an apply id fills its slot. Filled slots are
        // not asked again, and the weak pointer is tested before each query because a script may
        // have removed the entity.
        for (std::size_t a = 0; a < applyIds_.size() && guard.Get() != nullptr; ++a)
            if (slots[a].empty() && guard.Get()->IsSaved() &&
                Answers(quest_, guard.Get(), "Apply", applyIds_[a], &lastAsked))
                slots[a] = guard.Get()->GetName();
        CBaseEntity* entity = guard.Get();
        // The first pickable entity settles the pick, but the walk goes on for apply slots still
        // open.
        if (pickable || entity == nullptr) continue;
        // The tests that need no script come first, so covered, unsaved or unpickable entities are
        // not asked.
        if (IsEntityUncovered(entity, blockers) && entity->IsSaved() && entity->GetValue("pick") != "false" &&
            Answers(quest_, entity, "Pick", std::string(), &lastAsked)) {
            pickable = true;
            pickObject = !lastAsked.subject.empty() ? lastAsked.subject + lastAsked.reason
                         : guard.Get() != nullptr   ? guard.Get()->GetName()
                                                    : "";
        }
    }
    for (std::size_t a = 0; a < applyIds_.size(); ++a) {
        TXmlNode* apply = links->AddChild("APPLY");
        apply->SetAttribute("id", applyIds_[a]);
        apply->SetAttribute("active", slots[a].empty() ? "false" : "true");
        apply->SetAttribute("obj", slots[a]);
    }
    for (const auto& [name, source] : paths_) {
        bool active = false;
        // Searched through the quest, so the source of a path may lie in another view.
        if (CBaseEntity* entity = quest_ != nullptr ? quest_->FindEntity(source) : nullptr) {
            const bool accepts = entity->GetValue("pick") != "false"
                                     ? entity->RunScript("Pick", std::string(), std::string())
                                     : entity->RunScript("Apply", std::string(), std::string());
            // The path is active only if the accepted script would open exactly this view; opening
            // a different one does not count.
            active = accepts && quest_->GetLastOpenedView() == name;
        }
        TXmlNode* path = links->AddChild("PATH");
        path->SetAttribute("name", name);
        path->SetAttribute("source", source);
        path->SetAttribute("active", active ? "true" : "false");
    }
    // The queries are over: the flag is put back before entities are saved, since their saving may
    // really change things.
    dryRun.Restore();

    element.SetAttribute("pickable", pickable ? "true" : "false");
    element.SetAttribute("pickable_obj", pickable ? pickObject : std::string());
    SaveValues(element);
    if (!scriptText_.empty()) element.AddChild("SCRIPT")->SetContent(scriptText_);
    // An entity's save may give entities back to the view (an animated entity returns its held
    // items), which reorders the list: the walk starts over and skips what it has written.
    std::vector<const CBaseEntity*> written;
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        CBaseEntity* entity = entities_[i].get();
        if (entity == nullptr || std::find(written.begin(), written.end(), entity) != written.end()) continue;
        written.push_back(entity);
        const std::size_t count = entities_.size();
        if (entity->IsSaved()) entity->Save(*element.AddChild(entity->GetType()));
        // Wraps round to 0 with the loop's increment, so the walk restarts at the first entity;
        // the written list stops it from saving one twice.
        if (entities_.size() != count) i = static_cast<std::size_t>(-1);
    }
}

// ---- Hint queries ----

SHintAnswer CView::HasHintTarget() {
    if (IsMiniViewPlayable(this)) return SHintAnswer{true, "minigame " + GetName() + ":", "IsInit"};
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        CBaseEntity* entity = entities_[i].get();
        if (DynamicCast<CEntity>(entity) == nullptr || entity->GetValue("pick") == "false" || !entity->IsSaved())
            continue;
        // Copied before the script runs, so the reason text does not depend on the entity
        // surviving it.
        const std::string id = entity->GetName();
        SHintAnswer answer = Answers(quest_, entity, "Pick", std::string());
        if (!answer) continue;
        // The view the pick would open explains it when it has a reason of its own.
        if (answer.subject.empty()) answer = SHintAnswer{true, "view " + GetName() + ":", "object " + id + " pick=true"};
        return answer;
    }
    return {};
}

// The counterpart of HasHintTarget for using an item: for "key" accepted by "door" the reason
// reads "apply key on door", unless the view it would open has its own.
SHintAnswer CView::ExplainApply(const std::string& itemId) {
    if (IsMiniViewPlayable(this)) return SHintAnswer{true, "minigame " + GetName() + ":", "IsInit"};
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        CBaseEntity* entity = entities_[i].get();
        // Entities whose script has no Apply function are passed over without a call; a search
        // result of 0 or less counts as absent.
        if (DynamicCast<CEntity>(entity) == nullptr || !entity->IsSaved() || entity->FindInScript("function Apply") <= 0)
            continue;
        const std::string id = entity->GetName();
        SHintAnswer answer = Answers(quest_, entity, "Apply", itemId);
        if (!answer) continue;
        if (answer.subject.empty()) answer = SHintAnswer{true, "view " + GetName() + ":", "apply " + itemId + " on " + id};
        return answer;
    }
    return {};
}

// The mark of a hinted entity: a sparkle in the view for the automatic hint, else a hint flight
// in the quest's list.
void CView::MarkHintTarget(CBaseEntity* entity) {
    if (quest_ != nullptr && quest_->IsAutoHint())
        AddEffect(std::make_unique<CStarHint>(entity), true);
    else if (quest_ != nullptr)
        quest_->AddEffect(std::make_unique<CHintEffect>(entity));
}

// Gathers the uncovered entities that would accept a pick, then either clicks them all (perform)
// or marks one at random. False means there was no candidate, so the caller can try elsewhere.
bool CView::OnHintPick(bool perform) {
    const std::vector<CBaseEntity*> blockers = CollectBlockers();
    std::vector<TSafePointer<CBaseEntity*>> candidates;
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        CBaseEntity* entity = entities_[i].get();
        if (DynamicCast<CEntity>(entity) == nullptr || entity->GetValue("pick") == "false") continue;
        if (!IsEntityUncovered(entity, blockers) || !entity->IsSaved()) continue;
        if (quest_ != nullptr && !quest_->IsNotYetHinted(entity)) continue;
        TSafePointer<CBaseEntity*> guard(entity);
        if (Answers(quest_, entity, "Pick", std::string()) && guard.Get() != nullptr) candidates.push_back(guard);
    }
    if (candidates.empty()) return false;
    if (perform) {
        // Suspends the dry run until the return below, so the clicks take real effect. Each
        // candidate is fetched anew, since an earlier click may have deleted it.
        auto pause = CQuest::ScopedDryRun(quest_, false);
        for (auto& candidate : candidates)
            if (CBaseEntity* entity = candidate.Get())
                if (IVisual* visual = entity->GetVisual()) entity->Click(visual->GetPos());
        return true;
    }
    // Truncation gives each candidate an equal share: with three, 2.7 becomes 2. The upper clamp
    // covers a draw of exactly 3.0.
    const int index = std::min(static_cast<int>(RandomFloat(0.0f, static_cast<float>(candidates.size()))),
                               static_cast<int>(candidates.size()) - 1);
    CBaseEntity* chosen = candidates[static_cast<std::size_t>(index)].Get();
    if (chosen == nullptr) return true;
    TSafePointer<CBaseEntity*> guard(chosen);
    const std::string id = chosen->GetName();
    MarkHintTarget(chosen);
    chosen = guard.Get();
    if (chosen == nullptr) return true;
    // Asked again because the candidate search left behind the markers of other entities. If the
    // pick would put the object into the hand, the hint also shows where to apply it.
    if (chosen->RunScript("Pick", std::string(), std::string()) && quest_ != nullptr &&
        !quest_->GetCatchMarker().empty())
        ApplyHand(id, false);
    // ApplyHand runs other scripts, so the chosen Pick is run once more to make the last opened
    // view its own before the delay reads it.
    if (CBaseEntity* again = guard.Get()) again->RunScript("Pick", std::string(), std::string());
    // Spent: quickly recharged when the target only opens the way to a view.
    if (CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr)
        hud->StartHintDelay(!quest_->GetLastOpenedView().empty());
    return true;
}

// Marks where an item can be used. As in OnHintPick, the scripts answer under the caller's dry
// run, and false means that no target was marked.
bool CView::ApplyHand(const std::string& itemId, bool markAll) {
    std::vector<TSafePointer<CBaseEntity*>> candidates;
    for (std::size_t i = 0; i < entities_.size(); ++i) {
        CBaseEntity* entity = entities_[i].get();
        if (DynamicCast<CEntity>(entity) == nullptr || !entity->IsSaved() || entity->FindInScript("function Apply") <= 0)
            continue;
        if (quest_ != nullptr && !quest_->IsNotYetHinted(entity)) continue;
        TSafePointer<CBaseEntity*> guard(entity);
        if (Answers(quest_, entity, "Apply", itemId) && guard.Get() != nullptr) candidates.push_back(guard);
    }
    if (candidates.empty()) return false;
    // Marks every candidate with a flight in the quest's list, without a random choice and without
    // starting the hint delay.
    if (markAll) {
        for (auto& candidate : candidates)
            if (CBaseEntity* entity = candidate.Get(); entity != nullptr && quest_ != nullptr)
                quest_->AddEffect(std::make_unique<CHintEffect>(entity));
        return true;
    }
    // Drawn from all but the last candidate: with two or more the last one is never chosen.
    const int index = static_cast<int>(RandomFloat(0.0f, static_cast<float>(candidates.size() - 1)));
    CBaseEntity* chosen = candidates[static_cast<std::size_t>(index)].Get();
    if (chosen == nullptr) return true;
    // Tested before anything is marked: a target held back by the tutorial is reported as no
    // target.
    if (IsBlockedByTutorial(chosen->GetName())) return false;
    TSafePointer<CBaseEntity*> guard(chosen);
    MarkHintTarget(chosen);
    // Run again for the chosen entity, so the last opened view read for the delay belongs to it
    // and not to the last candidate asked.
    if (CBaseEntity* again = guard.Get()) again->RunScript("Apply", itemId, std::string());
    if (CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr)
        hud->StartHintDelay(!quest_->GetLastOpenedView().empty());
    // A second flight to the item's place in the strip, so the player sees what to use.
    CQuestPanel* panel = quest_ != nullptr ? quest_->GetInventoryPanel() : nullptr;
    CActivePanel* strip = panel != nullptr ? panel->GetStrip() : nullptr;
    CBaseEntity* item = strip != nullptr ? strip->GetEntity(itemId) : nullptr;
    // An item already in the hand needs no pointer to the strip, and the automatic hint leaves
    // this flight out. A found item implies a quest, since the strip was reached through it.
    if (item != nullptr && item != quest_->GetHandEntity() && !quest_->IsAutoHint()) {
        // The strip's point is relative to the panel's drop point, so the two are added: (30, 5)
        // and (400, 700) give (430, 705).
        const TPoint place = strip->GetTargetPoint(item->GetName());
        const TPoint drop = panel->GetDropPoint();
        quest_->AddEffect(std::make_unique<CHintEffect>(
            TVec2(static_cast<float>(place.x + drop.x), static_cast<float>(place.y + drop.y)), false));
    }
    return true;
}
