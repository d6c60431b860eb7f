// CHogSpriteModel: the picture of a hidden object (model type "hog_sprite") that, when its
// animation says so, splits into a strip and dissolves while a particle system sprays particles
// from points of the picture. Its animations drive the child handles "state" (0 normal, 1 start
// the split, 2 and above splitting) and "progress" (0..1, how far the split has gone).
#pragma once

#include <memory>
#include <string>

#include "ambient/spawn_gizmo.h"
#include "animation/sprite_models.h"

class CParticleSystem;
class THogSprite;

// The spawn shape that puts the emitter's particles on random opaque points of the picture.
class CParticleGizmoHogPoint : public CParticleGizmo {
    ENGINE_TYPE(CParticleGizmoHogPoint, CParticleGizmo)
    CParticleGizmoHogPoint(const std::string& name, CAnimator* owner, THogSprite* sprite)
        : CParticleGizmo(name, owner), sprite_(sprite) {}

    void LoadXml(TXmlNode&) override {}
    TVec2 RandomPoint() override;
    void DrawDebug() override {}

private:
    THogSprite* sprite_;  // the model's picture, which outlives the particle system
};

class CHogSpriteModel : public CSpriteAnimModel {
    ENGINE_TYPE(CHogSpriteModel, CSpriteAnimModel)
    CHogSpriteModel(CAnimator* animator, const std::string& id);
    ~CHogSpriteModel() override;

    // The sprite attributes, "particle_texture" and "emiter_script" (the XML document whose
    // first element describes the emitter).
    void LoadXml(TXmlNode& node) override;
    // The picture; while "state" is exactly 2, the particles over it.
    void Render() override;
    // State 0 keeps the picture in step with its handles. State 1 splits the picture and starts
    // the particle system (then state 2). From state 2 on the picture follows "progress", the
    // emission stops once it reaches 1, and the particles move. A state of 2 or more reached
    // without passing 1 has no particle system: only the picture follows the progress.
    void Update(float dt) override;

    TVec2 GetAnchorPoint() const;
    // True when no particle is alive (or there is no particle system).
    bool IsParticlesDone() const;

    THogSprite* GetHogSprite() const;
    CParticleSystem* GetParticleSystem() const { return particleSystem_.get(); }
    CFloatHandle& GetState() { return state_; }
    CFloatHandle& GetProgress() { return progress_; }

private:
    void StartSplit();

    std::unique_ptr<CParticleSystem> particleSystem_;
    std::string particleTexture_;
    std::string emitterScript_;
    CFloatHandle state_{"state"};
    CFloatHandle progress_{"progress"};
};
