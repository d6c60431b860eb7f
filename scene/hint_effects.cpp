/*
 * Shows the player where to look: sparks flying along a cubic curve to a target, a sparkle over an
 * entity, and a burst on a light entity. Both flight constructors settle target_ first, build the
 * path from it, then place the particle systems on that path; the order matters because each step
 * reads the result of the one before. Update feeds time_ through the path and then switches from
 * the two trailing systems to the burst. The star effects use the animator_ of CScriptEffect and
 * go from "start" to "stop" once elapsed_ passes duration_.
 */
#include "scene/hint_effects.h"

#include <cmath>

#include "ambient/particle_emitter.h"
#include "ambient/particle_system.h"
#include "ambient/spawn_gizmo.h"
#include "animation/animator_values.h"
#include "animation/handle.h"
#include "foundation/renderer.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/base_entity.h"
#include "scene/visual.h"
#include "screens/quest_hud.h"
#include "screens/quest_panel.h"
#include "ui/window.h"

namespace {

// The point the hint flight starts from: the medallion of the current quest's HUD, else the
// screen's origin.
TVec2 MedallionPoint() {
    const CQuest* quest = CQuest::GetCurrent();
    const CQuestHud* hud = quest != nullptr ? quest->GetHud() : nullptr;
    return hud != nullptr ? hud->GetMedallionPoint() : TVec2(0.0f, 0.0f);
}

// The offset from a point of the inventory panel's shown layout to the screen: the panel's
// top-left now minus its drop point.
TVec2 PanelOffset(const CQuestPanel* panel) {
    const TPoint at = panel->GetPosition();
    const TPoint drop = panel->GetDropPoint();
    // For example, a panel with drop point (0, 600) that now stands at (0, 680) gives (0, 80), so
    // a target at y 620 in the shown layout is at y 700 on screen.
    return TVec2(static_cast<float>(at.x - drop.x), static_cast<float>(at.y - drop.y));
}

// Null for a missing system or for an emitter of another kind, so callers test the result before
// they touch the scale or the emission.
CParticleEmitterSimple* SimpleEmitter(CParticleSystem* system) {
    return system != nullptr ? DynamicCast<CParticleEmitterSimple>(system->GetEmitter()) : nullptr;
}

// Moves the point the particles start from. A missing system, emitter or source gizmo is skipped,
// which lets Update pass its part pointers unchecked.
void SetSourcePos(CParticleSystem* system, const TVec2& p) {
    if (system == nullptr || system->GetEmitter() == nullptr) return;
    if (CParticleGizmo* source = system->GetEmitter()->GetSource()) source->SetPos(p.x, p.y);
}

void SetDestPos(CParticleSystem* system, const TVec2& p) {
    if (system == nullptr || system->GetEmitter() == nullptr) return;
    if (CParticleGizmo* dest = system->GetEmitter()->GetDest()) dest->SetPos(p.x, p.y);
}

CQuest* QuestOf(CBaseEntity* entity) {
    IView* view = entity != nullptr ? entity->GetView() : nullptr;
    // The current quest answers just for an entity without a view (or no entity); a view's own
    // answer is used as it is, even when it is null.
    return view != nullptr ? view->GetQuest() : CQuest::GetCurrent();
}

// The centre of the view's layout item of that name, or half the view's size without one.
TVec2 AreaCentre(IView* view, const std::string& area) {
    if (view == nullptr) return TVec2();
    if (TAtlas* atlas = view->GetAtlas())
        if (const TAtlasLayer* layer = atlas->FindLayer(area)) return layer->GetCenter();
    const TVec2 size = view->GetSize();
    return TVec2(size.x / 2.0f, size.y / 2.0f);
}

}  // namespace

// ---- CHintEffect ------------------------------------------------------------------------------

CHintEffect::CHintEffect(const TVec2& target, bool inPanel) : target_(target) {
    // The animator must exist before SetUpParts, which looks up the particle systems in it.
    LoadAnimator();
    // A target in the inventory panel follows the panel while it slides.
    if (inPanel) {
        CQuest* quest = CQuest::GetCurrent();
        panel_ = quest != nullptr ? DynamicCast<CQuestPanel>(quest->GetPanel()) : nullptr;
        // Without such a panel panel_ stays null and the target is used as a fixed screen point.
        if (panel_ != nullptr) {
            panelTarget_ = target;
            // panelTarget_ keeps the shown-layout point, because Update adds a fresh offset to it
            // each frame; adding offsets to target_ itself would pile them up.
            target_ = panelTarget_ + PanelOffset(panel_);
        }
    }
    BuildPath();
    SetUpParts();
}

CHintEffect::CHintEffect(CBaseEntity* entity) {
    CQuest* quest = QuestOf(entity);
    IView* view = entity != nullptr ? entity->GetView() : nullptr;
    const std::string area = entity != nullptr ? entity->GetValue("area") : std::string();
    auto* visual = entity != nullptr ? DynamicCast<CVisual>(entity->GetVisual()) : nullptr;

    TVec2 point;
    if (quest != nullptr && entity != nullptr) {
        // The key is "view:entity", or "view:entity:area" with an area: view "hall", entity "door"
        // and area "left" give "hall:door:left". Without a view it starts at the entity's name.
        std::string key = view != nullptr ? view->GetName() + ":" : std::string();
        key += entity->GetName();
        if (!area.empty()) key += ":" + area;
        point = quest->GetHintPoint(key);
    }
    // A zero-length point stands for "no hint point". The fallbacks then go in order: the position
    // of a visual that has a picture, the centre of the named area, the position of a visual
    // without a picture. With none of them the point stays at zero.
    if (point.Length() == 0.0f) {
        if (visual != nullptr && visual->GetEntityTexture() != nullptr)
            point = visual->GetPosition();
        else if (!area.empty())
            point = AreaCentre(view, area);
        else if (visual != nullptr)
            point = visual->GetPosition();
    }
    // LocalToParent works on whole points, so the fraction is cut off here, with or without a
    // view.
    TPoint screen(static_cast<int>(point.x), static_cast<int>(point.y));
    if (view != nullptr) screen = view->LocalToParent(screen);
    target_ = TVec2(static_cast<float>(screen.x), static_cast<float>(screen.y));

    // The flight points into a view that is not on screen: that view opens (for real, not as
    // part of the dry run) and the dry run goes on as it was.
    if (quest != nullptr && view != nullptr && view != quest->GetActiveView() && view != quest->GetCurrentView()) {
        // The guard needs its name: an unnamed result would be destroyed at the end of this
        // statement, before OpenView runs.
        auto pause = CQuest::ScopedDryRun(quest, false);
        quest->OpenView(view->GetName(), std::string());
    }

    LoadAnimator();

    // With black bars the target stays on the back buffer: at most two steps of a quarter of the
    // visual's width towards it.
    const int left = GetViewportRect().left;
    if (left != 0) {
        // Target coordinates count from the viewport's left edge, so the back buffer reaches from
        // -left to its width minus left. With a width of 1280 and left 128 that is -128 to 1152.
        const float lower = static_cast<float>(-left);
        const float upper = static_cast<float>(static_cast<int>(GetBackBufferSize().x - static_cast<float>(left)));
        // A visual 200 wide gives steps of 50: a target at x -200 goes to -150, then -100, and is
        // inside -128. One at -300 stops at -200, still outside. Without a visual the step is 0
        // and the target stays.
        const float step = (visual != nullptr ? visual->GetSize().x : 0.0f) / 4.0f;
        for (int i = 0; i < 2 && target_.x < lower; ++i) target_.x += step;
        for (int i = 0; i < 2 && target_.x > upper; ++i) target_.x -= step;
    }
    BuildPath();
    SetUpParts();
}

CHintEffect::~CHintEffect() = default;

void CHintEffect::LoadAnimator() {
    animator_ = std::make_unique<CAnimator>();
    animator_->SetAssetMap(GetAssetMap());
    animator_->LoadFromFile(kFile, false);
    animator_->SetAnimation("done");
}

void CHintEffect::BuildPath() {
    // With the medallion at (100, 700), a screen scale of 1, a viewport 768 high and the target at
    // (600, 300), the points are (100, 700), (100, 580), (600, 384) and (600, 300): the sparks
    // leave straight up and come in along the target's vertical line.
    path_.p[0] = MedallionPoint();
    path_.p[1] = TVec2(path_.p[0].x, path_.p[0].y - 120.0f * GetScreenScale().y);
    path_.p[2] = TVec2(target_.x, static_cast<float>(GetViewportRect().Height() / 2));
    path_.p[3] = target_;
}

void CHintEffect::SetUpParts() {
    // These are plain pointers to models of animator_, valid as long as that animator is kept.
    // Each may be null.
    part1_ = DynamicCast<CParticleSystem>(animator_->GetModel("part1"));
    part2_ = DynamicCast<CParticleSystem>(animator_->GetModel("part2"));
    part3_ = DynamicCast<CParticleSystem>(animator_->GetModel("part3"));
    for (CParticleSystem* part : {part1_, part2_}) {
        SetSourcePos(part, path_.p[0]);
        if (CParticleEmitterSimple* emitter = SimpleEmitter(part)) emitter->GetScaleMult().Set(0.0f);
    }
    SetSourcePos(part3_, path_.p[3]);
    // Source and destination are both the target, so the burst starts and ends at one place.
    SetDestPos(part3_, path_.p[3]);
    if (CParticleEmitterSimple* emitter = SimpleEmitter(part3_)) {
        // The file's emission is saved before it is set to zero. The burst thus stays silent
        // during the flight, and Update gives the saved value back on arrival.
        savedEmission_ = emitter->GetEmission().Get();
        emitter->SetEmission(0.0f);
    }
}

CParticleSystem* CHintEffect::GetPart(int index) const {
    switch (index) {
        case 1: return part1_;
        case 2: return part2_;
        case 3: return part3_;
        default: return nullptr;
    }
}

void CHintEffect::Draw() { animator_->Render(); }

void CHintEffect::Update(float dt) {
    // A running flight keeps the inventory panel up.
    if (CQuest* quest = CQuest::GetCurrent())
        if (auto* strip = DynamicCast<CQuestPanel>(quest->GetQuestPanel())) strip->MarkActivity();
    if (panel_ != nullptr) {
        // The panel may have moved since the last frame, so the whole curve is rebuilt; this also
        // reads the medallion's point again.
        target_ = panelTarget_ + PanelOffset(panel_);
        BuildPath();
    }
    // The end test comes after this update and before the arrival code below. The burst switched
    // on in one frame is therefore updated once more before its emptiness can end the effect.
    animator_->Update(dt);
    // A missing burst counts as one whose last particle is gone.
    if (arrived_ && (part3_ == nullptr || part3_->IsEmpty())) SetFinished(true);
    if (time_ <= kFlightTime) {
        // The path parameter runs from 0 to 1: at 0.75 s it is 0.5.
        const TVec2 p = path_.GetPoint(time_ / kFlightTime);
        SetSourcePos(part1_, p);
        SetSourcePos(part2_, p);
    } else {
        // The trails are stopped but not waited for; the end of the effect depends on part3_
        // alone.
        if (part1_ != nullptr) part1_->StopEmission();
        if (part2_ != nullptr) part2_->StopEmission();
        if (!arrived_) {
            SetSourcePos(part3_, path_.GetPoint(time_ / kFlightTime));
            if (CParticleEmitterSimple* emitter = SimpleEmitter(part3_)) emitter->SetEmission(savedEmission_);
            OnFinish();
            // Set once, so the burst, OnFinish and the HUD's notice happen a single time although
            // this branch runs each frame after the flight.
            arrived_ = true;
            if (panel_ != nullptr)
                if (CQuest* quest = CQuest::GetCurrent(); quest != nullptr && quest->GetHud() != nullptr)
                    quest->GetHud()->OnItemArrived();
        }
    }
    // Time advances last, so the first Update still places the sparks at the start of the curve.
    time_ += dt;
}

// ---- CStarHint --------------------------------------------------------------------------------

namespace {

// The picture form unless the entity has a visual without an "entity" picture (an area).
std::string StarHintFile(CBaseEntity* entity) {
    auto* visual = entity != nullptr ? DynamicCast<CVisual>(entity->GetVisual()) : nullptr;
    // The constructor below makes the same test to choose which handles to fill; the two must
    // agree, or the handles would not match the loaded file.
    const bool area = visual != nullptr && visual->GetEntityTexture() == nullptr;
    return area ? "assets/effects/star_area.xml" : "assets/effects/star_hint.xml";
}

}  // namespace

// The file name comes from a free function because it is needed before the base class, and with it
// animator_, exists.
CStarHint::CStarHint(CBaseEntity* entity) : CScriptEffect(StarHintFile(entity), "start") {
    CQuest* quest = QuestOf(entity);
    IView* view = entity != nullptr ? entity->GetView() : nullptr;
    TVec2 hintPoint;
    if (quest != nullptr && entity != nullptr) {
        hintPoint = quest->GetHintPoint((view != nullptr ? view->GetName() : std::string()) + ":" + entity->GetName());
        // Recorded before the picture is looked for, so an entity whose effect ends at once below
        // still counts as hinted.
        quest->AddHintedTarget(entity);
    }
    auto* visual = entity != nullptr ? DynamicCast<CVisual>(entity->GetVisual()) : nullptr;
    if (visual != nullptr && visual->GetEntityTexture() == nullptr) {
        TVec2 centre = visual->GetPosition();
        TVec2 size = visual->GetSize();
        if (hintPoint.Length() != 0.0f) {
            centre = hintPoint;
            // A hint point replaces the visual's area by a 1 by 1 square around that point.
            size = TVec2(1.0f, 1.0f);
        }
        // The position is taken as the centre: (400, 300) with size (80, 40) gives the corners
        // (360, 280) and (440, 320).
        SetVector(*animator_, "part.src.top_left", TVec2(centre.x - size.x / 2.0f, centre.y - size.y / 2.0f));
        SetVector(*animator_, "part.src.bot_right", TVec2(centre.x + size.x / 2.0f, centre.y + size.y / 2.0f));
    } else {
        auto* gizmo = DynamicCast<CParticleGizmoTexture>(animator_->GetHandle("part.src"));
        if (gizmo == nullptr || visual == nullptr) {
            // With no picture to sparkle over the effect is born finished, and both Draw and
            // Update then do nothing.
            SetFinished(true);
            return;
        }
        // The picture cannot be null here: a visual without one took the branch above, and a
        // missing visual has just returned.
        gizmo->GetTexture().Assign(*visual->GetEntityTexture());
        const TVec2 pos = hintPoint.Length() != 0.0f ? hintPoint : visual->GetPosition();
        SetVector(*animator_, "part.src.pos", pos);
    }
    animator_->SetAnimation("start");
    duration_ = kDuration;
}

void CStarHint::Draw() {
    if (!IsFinished()) animator_->Render();
}

void CStarHint::Update(float dt) {
    if (IsFinished()) return;
    // Remembers that particles have appeared, so the empty time before the first one is not taken
    // for the end.
    if (!particlesSeen_ && animator_->HasLiveParticles()) particlesSeen_ = true;
    animator_->Update(dt);
    elapsed_ += dt;
    if (elapsed_ > duration_) {
        // The name test keeps "stop" from being started again each frame.
        if (animator_->GetCurrentAnimationName() != "stop") animator_->SetAnimation("stop");
        if (particlesSeen_ && !animator_->HasLiveParticles()) SetFinished(true);
    }
}

// ---- CStarMark --------------------------------------------------------------------------------

CStarMark::CStarMark(CBaseEntity* lightEntity) : CScriptEffect("assets/effects/shine.xml", "start") {
    auto* visual = lightEntity != nullptr ? DynamicCast<CVisual>(lightEntity->GetVisual()) : nullptr;
    auto* gizmo = DynamicCast<CParticleGizmoTexture>(animator_->GetHandle("part.src"));
    // The effect is not finished here: it plays with the file's own picture and position and ends
    // by time.
    if (gizmo == nullptr || visual == nullptr) return;
    if (const TTextureRef* picture = visual->GetEntityTexture()) gizmo->GetTexture().Assign(*picture);
    const TVec2 pos = visual->GetPosition();
    // Fractions are cut towards zero, so 120.7 becomes 120 and -3.5 becomes -3.
    SetVector(*animator_, "pos.h", TVec2(std::trunc(pos.x), std::trunc(pos.y)));
}

void CStarMark::Update(float dt) {
    animator_->Update(dt);
    elapsed_ += dt;
    if (elapsed_ > duration_) {
        if (animator_->GetCurrentAnimationName() != "stop") animator_->SetAnimation("stop");
        // Unlike CStarHint, this does not ask whether particles were ever seen: a mark that has
        // none ends in the first frame past duration_.
        if (!animator_->HasLiveParticles()) SetFinished(true);
    }
}
