// CInsect: a small flying creature (model type "insect_strekoza"). Loaded from an animator file
// it is a still sprite coloured, scaled and textured by its attributes; its flight (stay, fly
// along curved paths inside an area, walk to an idle spot, leave the screen and come back)
// starts only once a flight area is given.
#pragma once

#include <string>
#include <vector>

#include "animation/sprite_models.h"
#include "foundation/random.h"
#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "foundation/vector.h"

class TTexture;

// A cubic Bezier curve over four control points.
struct TBezier {
    TVec2 p[4];
    TVec2 GetPoint(float t) const;
    TVec2 Lerp(float t) const;
};

class CInsect : public CSpriteAnimModel {
    ENGINE_TYPE(CInsect, CSpriteAnimModel)
    enum EState { kNone = -1, kStaying = 0, kFlying = 1, kWalking = 2, kAway = 3 };

    CInsect(CAnimator* animator, const std::string& id);

    // The sprite attributes; the colour "r", "g", "b", "a" (1 when absent); the phase times
    // "max_time_stay", "min_time_stay", "max_time_fly", "min_time_fly", "max_time_idle",
    // "min_time_idle" and "chance_idle", each when present; "flip"; "distance" (the scale is
    // divided by it); "texture_idle".
    void LoadXml(TXmlNode& node) override;
    void Render() override;
    // The sprite update; the flight runs only once a flight area was given.
    void Update(float dt) override;

    virtual TVec2 PickTarget();
    virtual void OnIdleStart() {}
    virtual void OnStateChange() {}
    virtual float RandomFlyTime(const TVec2& from, const TVec2& to);
    virtual float RandomIdleTime();

    // Starts the flight inside the area from off the left edge.
    void SetFlightArea(int x0, int y0, int x1, int y1);
    void AddIdleArea(const TRect& rect);
    // Ends a stay at the next update.
    void ResetTimer();

    // The set-ups of the two kinds (see CInsectDragonfly and CInsectButterfly); each reads the
    // element into this insect, which should be of that kind.
    void LoadDragonfly(TXmlNode& node);
    void LoadButterfly(TXmlNode& node);

    int GetState() const { return state_; }
    bool IsActive() const { return active_; }
    float GetDistance() const { return distance_; }
    const TSafePointer<TTexture*>& GetIdleTexture() const { return idleTexture_; }
    const TBezier& GetPath() const { return path_; }
    float GetCountdown() const { return countdown_; }
    float GetAwayMin() const { return awayMin_; }
    bool GetFlipFlag() const { return flip_; }
    const TSafePointer<TTexture*>& GetFlyTexture() const { return flyTexture_; }

protected:
    static float Between(float lo, float hi) { return lo + RandomUnit() * (hi - lo); }
    TVec2 RandomIdlePoint() const;
    void LayPath(const TVec2& from, const TVec2& to);
    void Leave();
    // The shared reading of the colour and distance, the leave and away ranges.
    void ReadCommon(TXmlNode& node);
    void ReadTimes(TXmlNode& node);
    // The set-up both kinds share: ReadCommon, "distance" dividing the scale, and the easing
    // curve of the flight.
    void ReadKindCommon(TXmlNode& node);
    // The idle picture named by "texture_idle", else the one named by fallback (none when empty).
    void ReadIdleTexture(TXmlNode& node, const std::string& fallback);

    TSafePointer<TTexture*> flyTexture_;
    TSafePointer<TTexture*> idleTexture_;
    std::vector<TRect> idleAreas_;
    TVec2 areaMin_;
    TVec2 areaMax_;
    float timer_ = 0.0f;
    float stayMax_ = 1.5f, stayMin_ = 0.5f;
    float flyMax_ = 1.5f, flyMin_ = 0.5f;
    float idleMax_ = 5.0f, idleMin_ = 3.0f;
    float leaveDelayMin_ = 10.0f, leaveDelayMax_ = 15.0f;
    float awayMin_ = 3.0f, awayMax_ = 5.0f;
    float phaseTime_ = 0.0f;
    float chanceIdle_ = 0.5f;
    float countdown_ = 0.0f;
    float distance_ = 1.0f;
    int state_ = kNone;
    TBezier path_;
    TBezier ease_;
    bool active_ = false;
    bool flip_ = false;
    bool started_ = false;
    bool leaving_ = false;
    // The butterfly's step length.
    float lenStep_ = 100.0f;
};

// A dragonfly: set up by LoadDragonfly with a random scale and a green or magenta picture.
class CInsectDragonfly : public CInsect {
    ENGINE_TYPE(CInsectDragonfly, CInsect)
    explicit CInsectDragonfly(CAnimator* animator, const std::string& id = "dragon") : CInsect(animator, id) {}
};

// A butterfly: set up by LoadButterfly with one of five pictures; it flies in steps of
// "len_step" pixels toward random points of its area, each step taking longer the longer it is.
class CInsectButterfly : public CInsect {
    ENGINE_TYPE(CInsectButterfly, CInsect)
    explicit CInsectButterfly(CAnimator* animator, const std::string& id = "butter") : CInsect(animator, id) {}

    // The current position moved one step toward a random point of the area.
    TVec2 PickTarget() override;
    // |to - from| / step length x the shortest fly time.
    float RandomFlyTime(const TVec2& from, const TVec2& to) override;

    float GetStepLength() const { return lenStep_; }
};
