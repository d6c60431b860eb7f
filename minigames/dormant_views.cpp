/*
 * Runs a brick wall puzzle, a shuffled board of frogs and flasks, and a lift view. In the wall one
 * press picks a brick up and the next trades it with the brick under the mouse or puts it back;
 * places_ records which brick stands on each place and decides the win, while FinishHook and
 * Update let wall and bricks fall together. The frogs view only sets up its board here. The lift
 * puts its own steps before the plain view's mouse, hint and save handling, mainly to track the
 * stage container and its busy door.
 */
#include "minigames/dormant_views.h"

#include <cmath>
#include <cstdlib>

#include "animation/anim_function.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "quest/quest.h"
#include "scene/anim_entity.h"
#include "scene/visual.h"
#include "ui/cursor_manager.h"

namespace {

constexpr int kBrickLevel = 5;
constexpr int kHeldLevel = 6;
constexpr int kShadowLevel = 8;

TPoint PosOf(const CVisual* visual) { return visual != nullptr ? visual->GetPos() : TPoint(); }

}  // namespace

// ---- CBrickGameEntity --------------------------------------------------------------------------

CBrickGameEntity::CBrickGameEntity(TXmlNode& element, IView* view, std::unique_ptr<CVisual> visual,
                                   std::unique_ptr<CVisual> shadow)
    : CEntity(element, view, std::move(visual)), shadow_(std::move(shadow)) {}

CBrickGameEntity::~CBrickGameEntity() = default;

bool CBrickGameEntity::Click(const TPoint& point) {
    CVisual* visual = GetCVisual();
    return visual != nullptr && visual->HitTestPrecise(point);
}

void CBrickGameEntity::Draw() {
    CEntity::Draw();
    if (shadow_ != nullptr && IsDrawn()) shadow_->Draw();
}

void CBrickGameEntity::Update(float seconds) {
    CEntity::Update(seconds);
    if (shadow_ != nullptr) shadow_->Update(seconds);
}

void CBrickGameEntity::UpdateHover(const TPoint& point) {
    CVisual* visual = GetCVisual();
    SetHovered(visual != nullptr && visual->HitTestPrecise(point));
    // The shadow is a second visual of the same layer that shows only while the mouse is over the
    // brick.
    if (shadow_ != nullptr) shadow_->SetFloat("entity.trans", IsHovered() ? 1.0f : 0.0f);
}

void CBrickGameEntity::StoreBaseY() { baseY_ = GetPos().y; }

void CBrickGameEntity::SetPos(int x, int y) {
    if (CVisual* visual = GetCVisual()) visual->SetPos(x, y);
    if (shadow_ != nullptr) shadow_->SetPos(x, y);
}

// Measured from the stored height and not from the last position, so the cut to whole pixels does
// not add up: from 100, offsets 7.4 and 7.9 both give 107. StoreBaseY has to run first.
void CBrickGameEntity::SetFallOffset(float offset) { SetPos(GetPos().x, baseY_ + static_cast<int>(offset)); }

TPoint CBrickGameEntity::GetPos() const { return PosOf(GetCVisual()); }

// ---- CBrickGameView ----------------------------------------------------------------------------

CBrickGameView::CBrickGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("BRICKGAMEVIEW");
    if (TAssetMap* assets = TResourceManager::Get() != nullptr ? GetAssetMap() : nullptr) {
        const std::string put = definition.GetAttribute("sound");
        const std::string get = definition.GetAttribute("sound_get");
        if (!put.empty()) sound_.reset(assets->GetSound(put));
        if (!get.empty()) soundGet_.reset(assets->GetSound(get));
    }
    const std::string speed = definition.GetAttribute("fall_speed");
    if (!speed.empty()) fallSpeed_ = StringToFloat(speed);
    LoadChildren(definition);
    // Rounds of 50 swaps until the wall is mixed (a wall every round leaves in place is kept
    // after a bounded number of rounds).
    for (int round = 0; !IsComplete() && round < kSwapRounds && (round == 0 || IsInPlace()); ++round)
        for (int i = 0; i < kSwaps; ++i) RandomSwap();
    // Set only after the swaps: they go through OnMouseDown, which plays sounds and tests for the
    // win only with this on, so the mixing is silent and cannot complete the game by chance.
    soundsOn_ = true;
    SortEntities();
    if (RequireEntity("stena", "the wall")) wall_ = DynamicCast<CEntity>(FindEntity("stena"));
    if (RequireEntity("finger", "the entity")) finger_ = DynamicCast<CEntity>(FindEntity("finger"));
    wallStartY_ = wall_ != nullptr ? PosOf(wall_->GetCVisual()).y : 0;
    // A board that is already complete runs its fall at once; wall_ and wallStartY_ must be set by
    // now, as the fall moves the wall from them.
    if (IsComplete()) FinishHook(true);
}

CBrickGameView::~CBrickGameView() = default;

bool CBrickGameView::LoadElement(TXmlNode& element) {
    if (!element.IsName("BRICK")) return false;
    const std::string id = element.GetAttribute("id");
    RequireLayer(id, "the brick picture");
    std::unique_ptr<CVisual> owned = MakeLayerVisual(id, std::string());
    CVisual* visual = owned.get();
    std::unique_ptr<CVisual> shadow = MakeLayerVisual(id, std::string());
    shadow->SetLevel(kShadowLevel);
    shadow->SetFloat("entity.trans", 0.0f);
    auto brick = std::make_unique<CBrickGameEntity>(element, this, std::move(owned), std::move(shadow));
    visual->SetLevel(kBrickLevel);
    // "level" names a layer whose value becomes the picture's draw level, "sub_level" its
    // sub-level.
    const std::string level = element.GetAttribute("level");
    // A missing attribute, atlas or layer leaves the level at kBrickLevel.
    if (const TAtlasLayer* layer = !level.empty() && GetAtlas() != nullptr ? GetAtlas()->FindLayer(level) : nullptr) {
        visual->SetLevel(layer->index);
        visual->SetSubLevel(StringToInt(element.GetAttribute("sub_level")));
    }
    // bricks_ and names_ share their indexes, which RandomSwap relies on, so both grow together.
    // places_ starts with each brick on the place of its own name, the state IsInPlace looks for.
    bricks_.push_back(brick.get());
    names_.push_back(id);
    places_[id] = brick.get();
    AddEntity(std::move(brick));
    return true;
}

void CBrickGameView::RandomSwap() {
    const int n = static_cast<int>(names_.size());
    if (n == 0) return;
    const int a = static_cast<int>(static_cast<float>(n - 1) * static_cast<float>(std::rand()) / 32767.0f);
    const int b = static_cast<int>(static_cast<float>(n - 1) * static_cast<float>(std::rand()) / 32767.0f);
    if (a == b || places_.count(names_[a]) == 0 || places_.count(names_[b]) == 0) return;
    // The same two presses a player makes, so positions and places_ change together: the first is
    // to pick up brick a, the second to trade it with b.
    OnMouseDown(bricks_[a]->GetPos());
    OnMouseDown(bricks_[b]->GetPos());
}

void CBrickGameView::Restart(TSoundChannel* channel) {
    if (channel == nullptr) return;
    channel->Stop();
    channel->Play();
}

void CBrickGameView::Release(const TPoint& at) {
    held_->SetPos(at.x, at.y);
    if (CVisual* visual = held_->GetCVisual()) visual->SetLevel(kBrickLevel);
    held_ = nullptr;
    if (soundsOn_) Restart(sound_.get());
    SortEntities();
}

bool CBrickGameView::OnMouseDown(const TPoint& point) {
    CMiniGame::OnMouseDown(point);
    if (GetHandEntity() != nullptr && quest_ != nullptr) quest_->PushFromHand();
    if (IsComplete() || IsLocked()) return true;
    if (held_ == nullptr) {
        for (CBrickGameEntity* brick : bricks_) {
            if (!brick->Click(point)) continue;
            held_ = brick;
            heldFrom_ = brick->GetPos();
            if (CVisual* visual = brick->GetCVisual()) visual->SetLevel(kHeldLevel);
            if (soundsOn_) Restart(soundGet_.get());
            SortEntities();
            break;
        }
        return true;
    }
    for (CBrickGameEntity* other : bricks_) {
        // The held brick follows the mouse and could otherwise be hit itself.
        if (other == held_ || !other->Click(point)) continue;
        const TPoint there = other->GetPos();
        other->SetPos(heldFrom_.x, heldFrom_.y);
        // The two places trade their bricks.
        for (auto& [name, brick] : places_) {
            // The else matters: each entry changes at most once, so places a and b holding A and B
            // end up holding B and A. With two plain ifs the first entry would turn back to A.
            if (brick == held_) brick = other;
            else if (brick == other) brick = held_;
        }
        Release(there);
        if (soundsOn_ && IsInPlace()) {
            SetLocked();
            Complete();
        }
        return true;
    }
    // A press that hits no other brick returns the held one to where it was taken, and places_
    // stays as it was.
    Release(heldFrom_);
    return true;
}

bool CBrickGameView::OnMouseMove(const TPoint& point) {
    CMiniGame::OnMouseMove(point);
    if (IsComplete()) return true;
    for (CBrickGameEntity* brick : bricks_) brick->UpdateHover(point);
    if (held_ != nullptr) held_->SetPos(point.x, point.y);
    return true;
}

bool CBrickGameView::IsInPlace() const {
    for (const auto& [name, brick] : places_)
        if (brick == nullptr || brick->GetName() != name) return false;
    return true;
}

bool CBrickGameView::FinishHook(bool fromScript) {
    // The base heights must be taken before Update runs again, since falling_ makes it set each
    // brick from its base.
    for (CBrickGameEntity* brick : bricks_) brick->StoreBaseY();
    falling_ = true;
    // A finish from script does not wait for frames: ten steps of 0.5 s run 5 s of falling at
    // once.
    if (fromScript)
        for (int i = 0; i < 10; ++i) Update(0.5f);
    return true;
}

void CBrickGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (!falling_) return;
    fallOffset_ += seconds * fallSpeed_;
    if (CVisual* wall = wall_ != nullptr ? wall_->GetCVisual() : nullptr)
        wall->SetPos(wall->GetPos().x, wallStartY_ + static_cast<int>(fallOffset_));
    for (CBrickGameEntity* brick : bricks_) brick->SetFallOffset(fallOffset_);
    if (fallOffset_ >= kFallDistance) Complete();
}

// ---- CFrogsView --------------------------------------------------------------------------------

CFrogsView::CFrogsView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("FROGS");
    if (FindEntity("frogs_kolba1") == nullptr) return;
    CEntity* frogs[kFrogs] = {};
    CEntity* flasks[kFrogs] = {};
    bool complete = true;
    for (int i = 0; i < kFrogs; ++i) {
        const std::string frog = "frog" + std::to_string(i + 1);
        const std::string flask = "frogs_kolba" + std::to_string(i + 1);
        // RequireEntity stands before the && so that it still runs after an earlier miss, and
        // every frog and flask gets checked.
        complete = RequireEntity(frog, "the frog") && complete;
        complete = RequireEntity(flask, "the flask") && complete;
        frogs[i] = DynamicCast<CEntity>(FindEntity(frog));
        flasks[i] = DynamicCast<CEntity>(FindEntity(flask));
    }
    if (!complete) return;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Scaling to 4 and adding 0.5 before the cut gives 0 to 4: 0.3 becomes 1.7 and then 1, 1.0
        // becomes 4.5 and then 4. With even draws the two ends come up half as often as the middle
        // values.
        const int a = static_cast<int>(RandomFloat(0.0f, 1.0f) * 4.0f + 0.5f);
        const int b = static_cast<int>(RandomFloat(0.0f, 1.0f) * 4.0f + 0.5f);
        if (a == b) continue;
        if (flasks[a] != nullptr && frogs[a] != nullptr) flasks[a]->Click(PosOf(frogs[a]->GetCVisual()));
        if (flasks[b] != nullptr && frogs[b] != nullptr) flasks[b]->Click(PosOf(frogs[b]->GetCVisual()));
    }
    CView::Update(0.0f);
}

// ---- CStageContainer ---------------------------------------------------------------------------

CStageContainer::CStageContainer(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
    : CEntity(element, view, std::move(visual)) {
    stage_ = GetValue("stage");
    if (stage_.empty()) stage_ = "1";
}

void CStageContainer::Save(TXmlNode& element) {
    element.SetAttribute("id", id_);
    // values_ can still hold the stage read at load, so it is skipped here and stage_ is written
    // once after the loop.
    for (const auto& [key, value] : values_)
        if (key != "stage") element.SetAttribute(key, value);
    element.SetAttribute("stage", stage_);
}

// ---- CLift -------------------------------------------------------------------------------------

CLift::CLift(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CView(definition, quest, atlas) {
    SetKind("LIFT");
    stages_.Reset(FindEntity("stages"));
}

CStageContainer* CLift::GetStages() const {
    // The stored pointer is tried first: after a save the container sits in removedStages_,
    // outside the entity list, where the lookup by id no longer reaches it.
    CStageContainer* stages = DynamicCast<CStageContainer>(stages_.Get());
    if (stages == nullptr) stages = DynamicCast<CStageContainer>(FindEntity("stages"));
    return stages;
}

void CLift::OnOpen() {
    CView::OnOpen();
    // While the quest reports "_clickblok" as true, the stage entities and the values of
    // lift_knopki stay as they are.
    if (quest_ == nullptr || quest_->Exist("_clickblok") == "true") return;
    for (const char* value : {"stage1", "stage2", "stage3", "stage4"}) quest_->SetViewValue("lift_knopki", value, "");
    for (const char* entity : {"stage4", "stage3", "stage2", "stage1"}) quest_->SetValue(entity, "pick", "true");
}

void CLift::StoreHint() {
    CStageContainer* stages = GetStages();
    // Refreshed before each save and hint pick, so lift_knopki holds the current result of
    // ClickStage.
    if (quest_ != nullptr && stages != nullptr) quest_->SetViewValue("lift_knopki", "hint", stages->ClickStage());
}

void CLift::Save(TXmlNode& element) {
    StoreHint();
    if (CStageContainer* stages = GetStages()) {
        if (TXmlNode* saved = element.AddChild("STAGES")) stages->Save(*saved);
        // Out of the entity list, so the plain view's save does not write it a second time.
        if (std::unique_ptr<CBaseEntity> removed = RemoveEntity(stages)) removedStages_ = std::move(removed);
    }
    CView::Save(element);
}

bool CLift::DoorSwallows(const TPoint& point) const {
    auto* door = DynamicCast<CAnimEntity>(FindEntity("lift_door"));
    if (door == nullptr) return false;
    const CStageContainer* stages = GetStages();
    // A moving container or a playing door model alone makes the lift busy; even then only points
    // on the door are swallowed, and the rest go to the plain view.
    const bool busy = (stages != nullptr && stages->IsMoving()) || door->IsModelPlaying();
    return busy && door->HitTest(point);
}

bool CLift::OnMouseDown(const TPoint& point) {
    if (DoorSwallows(point)) return true;
    return CView::OnMouseDown(point);
}

bool CLift::OnMouseMove(const TPoint& point) {
    if (!DoorSwallows(point)) return CView::OnMouseMove(point);
    // The plain view does not see this move, so a hover or cursor left from the last one has to be
    // reset here.
    DropHover();
    SetCursorByName("default");
    return true;
}

bool CLift::OnHintPick(bool perform) {
    {
        // The braces end the scope object right after StoreHint, so the setting made here does not
        // reach into the plain view's hint pick below.
        auto pause = CQuest::ScopedDryRun(quest_, false);
        StoreHint();
    }
    return CView::OnHintPick(perform);
}
