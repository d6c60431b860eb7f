/*
 * Loads flying creatures from XML and drives their flight as a small state machine: stay, fly
 * along a Bezier curve, perhaps walk to an idle spot, and now and then leave the screen and
 * return. The loaders fill the time ranges, pictures and scale; SetFlightArea then places the
 * insect and switches on the flight part of Update. A new leg takes a target, then a duration from
 * RandomFlyTime, then a curve from LayPath, and timer_ runs against phaseTime_. Beside this,
 * countdown_ serves both the wait before leaving and the time away. The butterfly overrides only
 * the target and the duration.
 */
#include "ambient/insect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animation/anim_function.h"
#include "foundation/random.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/sprite.h"

// ---- TBezier ---------------------------------------------------------------------------------

TVec2 TBezier::GetPoint(float t) const {
    const float u = 1.0f - t;
    const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
    return TVec2(a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y);
}

// Uses only the first two control points, as a straight line: t = 0 gives p[0] and t = 1 gives
// p[1].
TVec2 TBezier::Lerp(float t) const {
    return TVec2(p[0].x + (p[1].x - p[0].x) * t, p[0].y + (p[1].y - p[0].y) * t);
}

// ---- CInsect ---------------------------------------------------------------------------------

CInsect::CInsect(CAnimator* animator, const std::string& id) : CSpriteAnimModel(animator, id, true, false) {}

void CInsect::ReadCommon(TXmlNode& node) {
    leaveDelayMin_ = 10.0f;
    leaveDelayMax_ = 15.0f;
    awayMin_ = 3.0f;
    awayMax_ = 5.0f;
    // Drawn from the range just set, so a kind that wants another first wait must assign
    // countdown_ after this call, as LoadButterfly does.
    countdown_ = Between(leaveDelayMin_, leaveDelayMax_);
    auto channel = [&node](const char* name) {
        const std::string text = node.GetAttribute(name);
        return text.empty() ? 1.0f : StringToFloat(text);
    };
    GetSprite()->SetColor(channel("r"), channel("g"), channel("b"), channel("a"));
}

void CInsect::ReadTimes(TXmlNode& node) {
    // An absent attribute leaves the member as it was, so the defaults survive. The order of a
    // pair is not checked; Between covers the same span when minimum and maximum are swapped.
    auto read = [&node](const char* name, float& value) {
        const std::string text = node.GetAttribute(name);
        if (!text.empty()) value = StringToFloat(text);
    };
    read("max_time_stay", stayMax_);
    read("min_time_stay", stayMin_);
    read("max_time_fly", flyMax_);
    read("min_time_fly", flyMin_);
    read("max_time_idle", idleMax_);
    read("min_time_idle", idleMin_);
    read("chance_idle", chanceIdle_);
}

void CInsect::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    ReadCommon(node);
    ReadTimes(node);
    // In this loader "flip" = "true" sets the flag; the dragonfly and butterfly set-ups take
    // "false" for it, as their pictures face the other way.
    flip_ = node.GetAttribute("flip") == "true";
    // Kept apart because Update swaps the sprite's picture for the idle one and needs this one to
    // go back to.
    flyTexture_ = GetTexture();
    const std::string distance = node.GetAttribute("distance");
    if (!distance.empty()) distance_ = StringToFloat(distance);
    // A far insect is drawn smaller; a distance of 0 would make the scale infinite.
    if (distance_ != 1.0f && distance_ != 0.0f) scale_.Set(scale_.Get() / distance_);
    const std::string idle = node.GetAttribute("texture_idle");
    TAssetMap* map = GetAssetMap();
    idleTexture_ = !idle.empty() && map != nullptr ? map->GetTexture(idle) : TSafePointer<TTexture*>();
    // The qualified call runs the sprite's own update with no time passing and leaves the flight
    // logic of CInsect::Update out.
    CSpriteAnimModel::Update(0.0f);
}

void CInsect::ReadKindCommon(TXmlNode& node) {
    ReadCommon(node);
    const std::string distance = node.GetAttribute("distance");
    if (!distance.empty()) distance_ = StringToFloat(distance);
    // Divides whatever scale is already set, so a kind's own scale must come first if distance is
    // to shrink it: 0.5 at distance 2 becomes 0.25.
    if (distance_ != 1.0f && distance_ != 0.0f) scale_.Set(scale_.Get() / distance_);
    ease_.p[0] = TVec2(0.0f, 0.0f);
    ease_.p[1] = TVec2(0.7f, 0.0f);
    ease_.p[2] = TVec2(0.3f, 1.0f);
    ease_.p[3] = TVec2(1.0f, 1.0f);
}

void CInsect::ReadIdleTexture(TXmlNode& node, const std::string& fallback) {
    std::string idle = node.GetAttribute("texture_idle");
    // With both names empty the idle picture stays null, and Update then never chooses the walk to
    // an idle spot.
    if (idle.empty()) idle = fallback;
    TAssetMap* map = GetAssetMap();
    idleTexture_ = !idle.empty() && map != nullptr ? map->GetTexture(idle) : TSafePointer<TTexture*>();
}

void CInsect::LoadDragonfly(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    const std::string scale = node.GetAttribute("scale");
    // A scale of 0 counts as missing. The random scale lies between 0.4 and 0.6 and is set before
    // ReadKindCommon, which divides it by the distance.
    if (scale.empty() || StringToFloat(scale) == 0.0f) {
        scale_.Set(0.4f + 0.2f * RandomFloat(0.0f, 1.0f));
    } else {
        scale_.Set(StringToFloat(scale));
    }
    ReadKindCommon(node);
    // Any type other than "magenta" gets the green picture. This must precede the next assignment,
    // which records the picture to fly with.
    if (node.GetAttribute("texture").empty())
        SetTextureByName(node.GetAttribute("type") == "magenta" ? "strekoza_magenta.apng" : "strekoza_green.apng");
    flyTexture_ = GetTexture();
    ReadTimes(node);
    // The dragonfly's pictures face the other way from a plain insect's: here "flip" = "false"
    // sets the mirroring flag (the plain loader takes "true").
    flip_ = node.GetAttribute("flip") == "false";
    ReadIdleTexture(node, std::string());
    CSpriteAnimModel::Update(0.0f);
}

void CInsect::LoadButterfly(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    ReadKindCommon(node);
    // A butterfly waits 30 seconds before it first leaves and stays away 5 to 30 seconds
    // (the away range runs from 30 down to 5).
    countdown_ = 30.0f;
    awayMin_ = 30.0f;
    // Cuts the random number to a whole one and folds it into 1 to 5: 17.4 gives 17, 17 % 5 is 2,
    // so the variant is 3. The name also supplies the idle picture below, even when "texture" is
    // given.
    const int variant = static_cast<int>(RandomFloat(0.0f, 30.0f)) % 5 + 1;
    const std::string name = "butt" + std::to_string(variant);
    if (node.GetAttribute("texture").empty()) SetTextureByName(name + ".apng");
    flyTexture_ = GetTexture();
    // Set after the shared set-up: a butterfly's distance slows its flight but does not shrink it.
    const std::string scale = node.GetAttribute("scale");
    if (scale.empty() || StringToFloat(scale) == 0.0f) {
        const float height = static_cast<float>(GetHeight());
        // The wanted height is 51.2 to 64 pixels. A picture 128 high is scaled by 0.4 to 0.5,
        // while one 40 high would need more than 1 and stays at its own size.
        const float fit = (RandomFloat(0.0f, 1.0f) * 0.2f + 0.8f) * 64.0f;
        // Without a picture (height 0) the quotient is unbounded and the minimum gives 1.
        scale_.Set(height > 0.0f ? std::min(1.0f, fit / height) : 1.0f);
    } else {
        scale_.Set(StringToFloat(scale));
    }
    const std::string step = node.GetAttribute("len_step");
    lenStep_ = step.empty() ? 100.0f : StringToFloat(step);
    ReadTimes(node);
    // As for the dragonfly, "flip" = "false" sets the mirroring flag.
    flip_ = node.GetAttribute("flip") == "false";
    ReadIdleTexture(node, name + "_idle.apng");
    CSpriteAnimModel::Update(0.0f);
}

void CInsect::Render() { CSpriteAnimModel::Render(); }

TVec2 CInsect::PickTarget() {
    return TVec2(areaMin_.x + RandomUnit() * (areaMax_.x - areaMin_.x), areaMin_.y + RandomUnit() * (areaMax_.y - areaMin_.y));
}

float CInsect::RandomFlyTime(const TVec2&, const TVec2&) { return Between(flyMin_, flyMax_); }

float CInsect::RandomIdleTime() { return Between(idleMin_, idleMax_); }

// Update skips the flight until this has set active_. The insect starts with a stay at x = -100,
// the same x that Leave uses for a left exit, so its first flight brings it in from there.
void CInsect::SetFlightArea(int x0, int y0, int x1, int y1) {
    leaving_ = false;
    active_ = true;
    areaMin_ = TVec2(static_cast<float>(x0), static_cast<float>(y0));
    areaMax_ = TVec2(static_cast<float>(x1), static_cast<float>(y1));
    state_ = kStaying;
    phaseTime_ = Between(stayMin_, stayMax_);
    pos_.SetValue(TVec2(-100.0f, Between(static_cast<float>(y0), static_cast<float>(y1))));
    // Only the y of this curve is read, which works out as 3t² - 2t³: a slow start and a slow end.
    // A quarter of the time covers about 0.16 of the path parameter, half of it 0.5.
    ease_.p[0] = TVec2(0.0f, 0.0f);
    ease_.p[1] = TVec2(0.7f, 0.0f);
    ease_.p[2] = TVec2(0.3f, 1.0f);
    ease_.p[3] = TVec2(1.0f, 1.0f);
}

// Areas add up and are picked with equal chance whatever their size; a rectangle added twice is
// picked twice as often.
void CInsect::AddIdleArea(const TRect& rect) { idleAreas_.push_back(rect); }

void CInsect::ResetTimer() {
    // Makes the elapsed time equal to the stay, so the >= test in Update passes. A flight or walk
    // is left alone.
    if (state_ == kStaying) timer_ = phaseTime_;
}

TVec2 CInsect::RandomIdlePoint() const {
    if (idleAreas_.empty()) return TVec2(-1.0f, -1.0f);
    std::size_t index = static_cast<std::size_t>(RandomUnit() * static_cast<float>(idleAreas_.size()));
    // The product can reach the size itself if the random number is 1 or rounds up to it; the
    // first area is then taken instead of reading past the end.
    if (index >= idleAreas_.size()) index = 0;
    const TRect& r = idleAreas_[index];
    return TVec2(Between(static_cast<float>(r.left), static_cast<float>(r.right)),
                 Between(static_cast<float>(r.top), static_cast<float>(r.bottom)));
}

void CInsect::LayPath(const TVec2& from, const TVec2& to) {
    path_.p[0] = from;
    path_.p[3] = to;
    // The inner control points keep the height of their own end, so the curve starts and ends
    // level. For x from 100 to 500 and a draw of 0.25, p[1] lies at x = 200. With equal x both
    // offsets are 0.
    const float dx = std::fabs(from.x - to.x);
    const float a = RandomUnit() * dx;
    const float b = RandomUnit() * dx;
    // "flip" says which way the picture faces: mirrored when flying right with it set, or
    // flying left without it.
    if (to.x > from.x) {
        SetFlip(flip_);
        path_.p[1] = TVec2(from.x + a, from.y);
        path_.p[2] = TVec2(to.x - b, to.y);
    } else {
        SetFlip(!flip_);
        path_.p[1] = TVec2(from.x - a, from.y);
        path_.p[2] = TVec2(to.x + b, to.y);
    }
}

void CInsect::Leave() {
    leaving_ = true;
    SetTexture(flyTexture_);
    timer_ = 0.0f;
    state_ = kFlying;
    const TVec2 from = pos_.GetValue();
    TVec2 target = PickTarget();
    // Keeps the picked height but sends the insect out by the side chosen at x = 600. This comes
    // before RandomFlyTime because the butterfly's duration depends on the distance to the final
    // target.
    target.x = from.x >= 600.0f ? 1400.0f : -100.0f;
    phaseTime_ = RandomFlyTime(from, target);
    LayPath(from, target);
}

void CInsect::Update(float dt) {
    CSpriteAnimModel::Update(dt);
    if (!active_) return;
    // Flight time passes more slowly for a far insect; a distance of 0 counts as 1.
    const float distance = distance_ != 0.0f ? distance_ : 1.0f;

    countdown_ -= dt;
    // Leaving can interrupt a stay, a flight or a walk; the new path starts at the current
    // position, so there is no jump. started_ keeps it from triggering again until the insect has
    // come back.
    if (!started_ && countdown_ <= 0.0f) {
        started_ = true;
        Leave();
    }
    if (state_ == kStaying) {
        timer_ += dt;
        if (timer_ >= phaseTime_) {
            SetTexture(flyTexture_);
            OnStateChange();
            timer_ = 0.0f;
            state_ = kFlying;
            const TVec2 from = pos_.GetValue();
            const TVec2 target = PickTarget();
            phaseTime_ = RandomFlyTime(from, target);
            LayPath(from, target);
        }
    }
    if (state_ == kFlying) {
        timer_ += dt / distance;
        // Also guards the division: a phase of length 0 fails this test and goes straight to its
        // end.
        if (timer_ < phaseTime_) {
            pos_.SetValue(path_.GetPoint(ease_.GetPoint(timer_ / phaseTime_).y));
        } else if (leaving_) {
            OnStateChange();
            state_ = kAway;
            countdown_ = Between(awayMin_, awayMax_);
            return;
        } else {
            timer_ = 0.0f;
            pos_.SetValue(path_.p[3]);
            // A walk needs an area to go to and a picture to show there. The flying picture stays
            // on during the walk and is replaced on arrival.
            if (RandomUnit() <= chanceIdle_ && !idleAreas_.empty() && idleTexture_.Get() != nullptr) {
                OnStateChange();
                state_ = kWalking;
                const TVec2 from = pos_.GetValue();
                const TVec2 target = RandomIdlePoint();
                phaseTime_ = RandomFlyTime(from, target);
                LayPath(from, target);
            } else {
                state_ = kStaying;
                phaseTime_ = Between(stayMin_, stayMax_);
            }
        }
    }
    if (state_ == kWalking) {
        timer_ += dt / distance;
        if (timer_ < phaseTime_) {
            pos_.SetValue(path_.GetPoint(ease_.GetPoint(timer_ / phaseTime_).y));
        } else {
            timer_ = 0.0f;
            state_ = kStaying;
            pos_.SetValue(path_.p[3]);
            // The rest is an ordinary stay with the idle range as its length, so the kStaying
            // branch ends it and restores the flying picture.
            phaseTime_ = Between(idleMin_, idleMax_);
            SetTexture(idleTexture_);
            OnIdleStart();
        }
    }
    if (state_ == kAway && countdown_ <= 0.0f) {
        started_ = false;
        countdown_ = Between(leaveDelayMin_, leaveDelayMax_);
        leaving_ = false;
        state_ = kStaying;
        // A stay of no length: the next update starts a flight back into the area from the place
        // where the insect left.
        phaseTime_ = 0.0f;
        OnStateChange();
    }
}

// ---- CInsectButterfly ------------------------------------------------------------------------

TVec2 CInsectButterfly::PickTarget() {
    const TVec2 q = CInsect::PickTarget();
    const TVec2 from = pos_.GetValue();
    const float dx = q.x - from.x;
    const float dy = q.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A random point on the position itself gives no direction: the butterfly stays put.
    if (length == 0.0f) return from;
    // Scales the direction to exactly one step: from (100, 100) toward (400, 500) the length is
    // 500, so a step of 100 ends at (160, 180). A nearer point is overshot.
    return TVec2(from.x + dx / length * lenStep_, from.y + dy / length * lenStep_);
}

float CInsectButterfly::RandomFlyTime(const TVec2& from, const TVec2& to) {
    // A step length of 0 would make every flight endless; such a flight takes no time.
    if (lenStep_ == 0.0f) return 0.0f;
    // An ordinary step thus lasts flyMin_, while longer legs take proportionally more: 300 pixels
    // at a step of 100 and flyMin_ 0.5 take 1.5.
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    return std::fabs(std::sqrt(dx * dx + dy * dy) / lenStep_) * flyMin_;
}
