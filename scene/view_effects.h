// The effects that belong to a view or to an entity of a view.
//
// CCameraDizzyEffect: the swirl of a view's picture. The view captures itself into two textures
// and hands them over; the effect's background models ("background", "background2",
// "background3" of "camera_dizzy_effect.xml") show that picture, and three segments move and
// fade two of them along short curves about the screen centre, while the view itself stands
// still: views neither draw nor update their entities nor take mouse input for the first 2.3
// seconds of wall-clock time.
//
// CLightenEffect: the hover shine of an entity ("closeup_shine.xml"): the view's layout item
// "shine" + the entity's area name lit over the entity, faded in as the mouse enters and out as
// it leaves. The entity owns it among its attached effects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ambient/insect.h"
#include "animation/animator.h"
#include "foundation/safe_pointer.h"
#include "scene/script_effect.h"
#include "scene/view_effect.h"

class CBackSpriteAnimModel;
class CBaseEntity;
class TTexture;

// One motion of a background layer: along the curve for its duration from its start, fading
// in to 0.4 over the first fifth and out over the rest.
struct SDizzySegment {
    CBackSpriteAnimModel* model = nullptr;  // not owned; null when the file lacks it
    float start = 0.0f;
    float duration = 1.0f;
    bool done = false;
    TBezier path;

    // now: seconds since the effect began. Past the end the segment is done and stays at its
    // last point with its alpha 0.
    void Update(float now);
};

class CCameraDizzyEffect : public CViewEffect {
    ENGINE_TYPE(CCameraDizzyEffect, CViewEffect)
    static constexpr float kTotalSeconds = 2.3f;
    static constexpr unsigned kFrozenMs = 2300;

    // Becomes the current view effect. Each background model the file has gets both textures
    // (front, back), its right edge nudged in and its position (x, y).
    CCameraDizzyEffect(const TSafePointer<TTexture*>& front, const TSafePointer<TTexture*>& back, float x, float y);
    ~CCameraDizzyEffect() override;

    // Runs the segments that have begun on the summed frame time; finished once that sum
    // reaches 2.3 seconds.
    void Update(float dt) override;
    void Draw() override;
    // False until more than 2.3 seconds of wall-clock time have passed since construction, so
    // the view comes back even when the capped frame times lag behind.
    bool AllowsViewActivity() override;

    CAnimator& GetAnimator() { return animator_; }
    const std::vector<SDizzySegment>& GetSegments() const { return segments_; }
    float GetElapsed() const { return elapsed_; }

private:
    CAnimator animator_;
    std::vector<SDizzySegment> segments_;
    CBackSpriteAnimModel* background_ = nullptr;
    CBackSpriteAnimModel* background2_ = nullptr;
    CBackSpriteAnimModel* background3_ = nullptr;
    float elapsed_ = 0.0f;
    float total_ = kTotalSeconds;
    std::uint32_t start_ = 0;
};

class CLightenEffect : public CScriptEffect {
    ENGINE_TYPE(CLightenEffect, CScriptEffect)
    // The shine of the entity, drawn with its view's atlas.
    explicit CLightenEffect(CBaseEntity* entity);

    // Reads the area name again (value "area", else "shine", else the entity's name); when it
    // changed, the layout item "shine" + name (when the view's atlas has it) becomes the
    // sprite "entity" and the centre "pos.h".
    void Refresh();
    // Fades the shine in from where it stands, once per hover (the entity's value "show").
    void Show();
    // Fades it out from where it stands, once per hover (value "hide"); a shine that is not lit
    // is not animated.
    void Hide();
    // The animator only: the shine never finishes by itself.
    void Update(float dt) override;

    const std::string& GetShineName() const { return shineName_; }

private:
    TSafePointer<CBaseEntity*> entity_;
    std::string shineName_;
};
