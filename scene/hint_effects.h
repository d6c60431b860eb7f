// The hint marks: the flight of sparks from the HUD medallion to the hinted point (CHintEffect),
// the sparkle over a hinted entity (CStarHint) and the sparkle burst on a light entity
// (CStarMark). Their animator files lie in "assets/effects/". A part of a file that is missing
// (a particle system "partN", a gizmo handle) is left out: the effect runs without it.
#pragma once

#include <memory>
#include <string>

#include "ambient/insect.h"
#include "animation/animator.h"
#include "foundation/vector.h"
#include "media/base_effect.h"
#include "scene/script_effect.h"

class CBaseEntity;
class CParticleSystem;
class CQuestPanel;

// Sparks fly along a curve from the medallion to the target for 1.5 s, then burst there (part3)
// and the effect ends when the burst's last particle is gone.
class CHintEffect : public CBaseEffect {
    ENGINE_TYPE(CHintEffect, CBaseEffect)
    static constexpr float kFlightTime = 1.5f;
    static constexpr const char* kFile = "assets/effects/hint_effect_single.xml";

    // A flight to a known screen point. With inPanel the point belongs to the inventory panel
    // of the current quest, in its shown layout, and follows the panel while it moves.
    CHintEffect(const TVec2& target, bool inPanel);
    // A flight to an entity: its hint point, else a point of its visual, on screen. An entity of
    // a view that is not on screen has that view opened first.
    explicit CHintEffect(CBaseEntity* entity);
    ~CHintEffect() override;

    void Draw() override;
    void Update(float dt) override;

    const TBezier& GetPath() const { return path_; }
    TVec2 GetTarget() const { return target_; }
    CQuestPanel* GetPanel() const { return panel_; }
    bool IsArrived() const { return arrived_; }
    float GetTime() const { return time_; }
    CAnimator* GetAnimator() const { return animator_.get(); }
    CParticleSystem* GetPart(int index) const;

private:
    void LoadAnimator();
    // P0..P3 from the medallion to the target, then the parts' gizmos and emissions.
    void BuildPath();
    void SetUpParts();

    std::unique_ptr<CAnimator> animator_;
    TBezier path_;
    TVec2 target_;
    float time_ = 0.0f;
    CParticleSystem* part1_ = nullptr;
    CParticleSystem* part2_ = nullptr;
    CParticleSystem* part3_ = nullptr;
    bool arrived_ = false;
    float savedEmission_ = 50.0f;
    // The inventory panel that a target in it follows (the quest owns it), and the target in
    // the panel's shown layout.
    CQuestPanel* panel_ = nullptr;
    TVec2 panelTarget_;
};

// A sparkle over a hinted entity's picture ("star_hint.xml") or over its area ("star_area.xml")
// for 2.8 s; it ends once its particles have appeared and are all gone again. Records the
// entity as hinted with its quest.
class CStarHint : public CScriptEffect {
    ENGINE_TYPE(CStarHint, CScriptEffect)
    static constexpr float kDuration = 2.8f;

    explicit CStarHint(CBaseEntity* entity);

    void Draw() override;
    void Update(float dt) override;

    float GetElapsed() const { return elapsed_; }
    bool HasSeenParticles() const { return particlesSeen_; }

private:
    float duration_ = kDuration;
    float elapsed_ = 0.0f;
    bool particlesSeen_ = false;
};

// The sparkle burst a light entity shows over its picture for 3 s ("shine.xml"); it ends when
// its particles are gone after the "stop" animation began. It has no type identity of its own:
// it answers as a CScriptEffect (so never DynamicCast to CStarMark).
class CStarMark : public CScriptEffect {
public:
    static constexpr float kDuration = 3.0f;

    explicit CStarMark(CBaseEntity* lightEntity);

    void Update(float dt) override;

    float GetElapsed() const { return elapsed_; }

private:
    float duration_ = kDuration;
    float elapsed_ = 0.0f;
};
