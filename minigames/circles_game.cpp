/*
 * Turns mouse drags into circle angles and circle angles into lit channel parts. The view builds
 * channels and circles from the definition and scrambles the circles; a press reaches a circle's
 * Click, which reports back through GrabCircle. Mouse moves then turn the grabbed circle, while
 * Update notices the release, snaps an upright circle and has the board checked. The check only
 * flags a win, which Update then completes. The view keeps plain pointers to pieces whose
 * ownership passed to AddEntity.
 */
#include "minigames/circles_game.h"

#include <cmath>

#include "animation/anim_function.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "minigames/piece_readers.h"
#include "quest/quest.h"
#include "scene/visual.h"
#include "ui/window_manager.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kLightTime = 0.25f;
constexpr float kDarkTime = 0.1f;
// The dragging loop stops once the mouse has rested this long.
constexpr std::uint32_t kRotateQuietMs = 100;

}  // namespace

// ---- CKnifeBoard -----------------------------------------------------------------------------

float CKnifeBoard::Turn(float angle, float delta) {
    // One wrap is enough only while the angle is within 0 to 2π and delta is no longer than a
    // turn: 6.0 + 0.5 gives 6.5 and comes back as about 0.217.
    angle += delta;
    if (angle > kTwoPi) angle -= kTwoPi;
    else if (angle < 0.0f) angle += kTwoPi;
    return angle;
}

bool CKnifeBoard::IsUpright(float angle) {
    // Two tests, since a circle just short of a full turn is as upright as one just past 0: 6.25
    // is 0.033 away from 2π and counts, 6.2 is 0.083 away and does not.
    return std::fabs(angle) < kUpright || std::fabs(angle - kTwoPi) < kUpright;
}

float CKnifeBoard::PointAngle(const TVec2& d) {
    // Keeps dy / dx from dividing by zero; a mouse exactly on the centre counts as straight down.
    if (d.x == 0.0f) return d.y >= 0.0f ? kPi / 2.0f : 4.712389f;
    // The arctangent cannot tell opposite directions apart, hence the half turn: (-1, 1) gives
    // -π/4 - π = -5π/4, the same direction as 3π/4.
    if (d.x < 0.0f) return std::atan(d.y / d.x) - kPi;
    return std::atan(d.y / d.x);
}

float CKnifeBoard::Sweep(const TVec2& centre, const TVec2& from, const TVec2& to) {
    return PointAngle(to - centre) - PointAngle(from - centre);
}

std::array<CKnifeBoard::EPart, CKnifeBoard::kParts> CKnifeBoard::ChannelStep(const std::array<bool, kParts>& lit,
                                                                             int order, bool on) {
    std::array<EPart, kParts> step{};
    step.fill(EPart::Keep);
    for (int i = 0; i < kParts; ++i) {
        // With parts 1 and 2 lit, order 3 switched on lights part 3; with only part 1 lit the loop
        // stops at part 2 and nothing changes. Order 2 switched off with parts 1 to 3 lit darkens
        // 2 and 3.
        if (i < order - 1 && !lit[i]) break;
        if (i == order - 1) step[i] = on ? EPart::Light : EPart::Darken;
        else if (i > order - 1 && !on && lit[i]) step[i] = EPart::Darken;
    }
    return step;
}

float CKnifeBoard::Scramble(float angle) {
    do {
        // The turns run before the first test, so an upright start is mixed too, and each delta is
        // at most half a turn, within what Turn can wrap.
        for (int i = 0; i < kScrambleTurns; ++i) angle = Turn(angle, RandomFloat(-kPi, kPi));
    } while (IsUpright(angle));
    return angle;
}

// ---- Pieces ----------------------------------------------------------------------------------

CKnifeCircle::CKnifeCircle(const std::string& id, CKnifeGameView* view, std::unique_ptr<CVisual> visual, int order)
    : CMiniGameEntity(id, view, std::move(visual)), game_(view), order_(order) {
    // The view writes the definition's own element back instead.
    saved_ = false;
    SetValue("pick", "false");
}

bool CKnifeCircle::Click(const TPoint& point) {
    if (!HitTest(point)) return false;
    if (game_ != nullptr) game_->GrabCircle(this, static_cast<float>(point.x), static_cast<float>(point.y));
    return true;
}

void CKnifeCircle::SetAngle(float angle) {
    angle_ = angle;
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.angle", angle_);
}

void CKnifeCircle::Rotate(float delta) { SetAngle(CKnifeBoard::Turn(angle_, delta)); }

void CKnifeCircle::Snap() { SetAngle(0.0f); }

CChannelPart::CChannelPart(const std::string& id, CKnifeGameView* view, std::unique_ptr<CVisual> visual)
    : CMiniGameEntity(id, view, std::move(visual)) {
    saved_ = false;
    SetValue("pick", "false");
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.trans", 0.0f);
}

void CChannelPart::FadeIn(float seconds) {
    fadeTime_ = seconds;
    // The part counts as on from this moment, so the next circle can light its own part in the
    // same CheckSolved pass. The opacity is not reset: from 0.4 with a time of 0.25 s the rest
    // takes 0.15 s.
    fadingIn_ = true;
    fadingOut_ = false;
}

void CChannelPart::FadeOut(float seconds) {
    fadeTime_ = seconds;
    fadingIn_ = false;
    fadingOut_ = true;
}

void CChannelPart::Update(float seconds) {
    CEntity::Update(seconds);
    if (fadingIn_ && fadeTime_ > 0.0f) {
        opacity_ += seconds / fadeTime_;
        // IsOn compares with exactly 1, which this clamp provides.
        if (opacity_ > 1.0f) opacity_ = 1.0f;
    } else if (fadingOut_ && fadeTime_ > 0.0f) {
        opacity_ -= seconds / fadeTime_;
        if (opacity_ < 0.0f) opacity_ = 0.0f;
    }
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.trans", opacity_);
}

CChannel::CChannel(const std::string& id, CKnifeGameView* view, std::unique_ptr<CVisual> visual)
    : CMiniGameEntity(id, view, std::move(visual)), game_(view) {
    saved_ = false;
    SetValue("pick", "false");
}

CChannelPart* CChannel::GetPart(int i) const {
    return i >= 1 && i <= GetPartCount() ? parts_[static_cast<std::size_t>(i - 1)] : nullptr;
}

void CChannel::UpdateForCircle(const CKnifeCircle& circle, bool on) {
    std::array<bool, CKnifeBoard::kParts> lit{};
    // Read before any fade starts, so the whole step is worked out from one state; a part the
    // channel lacks counts as dark.
    for (int i = 0; i < CKnifeBoard::kParts && i < GetPartCount(); ++i) lit[i] = parts_[i]->IsOn();
    const auto step = CKnifeBoard::ChannelStep(lit, circle.GetOrder(), on);
    for (int i = 0; i < CKnifeBoard::kParts && i < GetPartCount(); ++i) {
        if (step[i] == CKnifeBoard::EPart::Light) {
            if (game_ != nullptr) game_->PlaySound(CKnifeGameView::kSoundEnergy, 0);
            parts_[i]->FadeIn(kLightTime);
        } else if (step[i] == CKnifeBoard::EPart::Darken) {
            parts_[i]->FadeOut(kDarkTime);
        }
    }
}

// ---- CKnifeGameView --------------------------------------------------------------------------

CKnifeGameView::CKnifeGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("KNIFEGAMEVIEW");
    LoadChildren(definition);
    if (circles_.size() != CKnifeBoard::kCircles)
        MarkMalformed("it has " + std::to_string(circles_.size()) + " CIRCLE elements instead of 4");
    if (RequireLayer(kCentreItem, "the centre of rotation")) centre_ = atlas_->FindLayer(kCentreItem)->GetCenter();
    if (!IsMalformed())
        for (CKnifeCircle* circle : circles_) circle->SetAngle(CKnifeBoard::Scramble(circle->GetAngle()));
    AddSound(kSoundEnergy, "35_mi_energy_on_loop");
}

CKnifeGameView::~CKnifeGameView() = default;

bool CKnifeGameView::LoadElement(TXmlNode& element) {
    const std::string id = element.GetAttribute("id");
    if (element.IsName("LINE")) {
        const std::string model = AttributeOr(element, "model", id);
        auto channel = std::make_unique<CChannel>(id, this, MakeLayerVisual(model + "0"));
        CChannel* line = channel.get();
        channels_.push_back(line);
        AddEntity(std::move(channel));
        for (int i = 1; i <= CKnifeBoard::kParts; ++i) {
            auto part = std::make_unique<CChannelPart>(id + std::to_string(i), this, MakeLayerVisual(model + std::to_string(i)));
            line->AddPart(part.get());
            AddEntity(std::move(part));
        }
    } else if (element.IsName("CIRCLE")) {
        const int order = WholeAttribute(element, "order");
        if (order < 1 || order > CKnifeBoard::kParts)
            MarkMalformed("circle \"" + id + "\" has the order \"" + element.GetAttribute("order") + "\", not 1 to 4");
        auto circle = std::make_unique<CKnifeCircle>(id, this, MakeLayerVisual(AttributeOr(element, "defModel", id)), order);
        circles_.push_back(circle.get());
        AddEntity(std::move(circle));
    } else {
        return false;
    }
    return true;
}

void CKnifeGameView::GrabCircle(CKnifeCircle* circle, float x, float y) {
    if (!CanPlay()) return;
    grabbed_ = circle;
    // The first move measures its sweep from here, so the circle does not jump when it is grabbed.
    lastMouse_ = TVec2(x, y);
}

bool CKnifeGameView::OnMouseDown(const TPoint& point) {
    CMiniGame::OnMouseDown(point);
    return true;
}

bool CKnifeGameView::OnMouseMove(const TPoint& point) {
    CMiniGame::OnMouseMove(point);
    if (grabbed_ == nullptr || !CanPlay()) return true;
    const TVec2 mouse(static_cast<float>(point.x), static_cast<float>(point.y));
    // Must come before the turn, while the circle still counts as upright. Nothing lights during a
    // drag, not even when the circle passes upright; that waits for the release.
    if (grabbed_->IsAligned()) SetChannels(*grabbed_, false);
    grabbed_->Rotate(CKnifeBoard::Sweep(centre_, lastMouse_, mouse));
    if ((mouse - lastMouse_).Length() > 1.0f) {
        if (quest_ != nullptr) quest_->AddLoopSound("main", kRotateLoop, std::string(), std::string());
        rotateSoundTime_ = GetTimeMs();
    }
    lastMouse_ = mouse;
    return true;
}

void CKnifeGameView::StopRotateLoop() {
    if (quest_ != nullptr) quest_->StopLoopSound("main", kRotateLoop, "false");
}

void CKnifeGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (grabbed_ != nullptr && GetTimeMs() - rotateSoundTime_ > kRotateQuietMs) StopRotateLoop();
    const TWindowManager* windows = GetWindowManager();
    // The release is found by polling the button here, not by a mouse-up handler; without a window
    // manager the button counts as up.
    if (grabbed_ != nullptr && (windows == nullptr || !windows->IsLeftButtonDown())) {
        if (grabbed_->IsAligned()) {
            grabbed_->Snap();
            CheckSolved();
        } else {
            SetChannels(*grabbed_, false);
        }
        grabbed_ = nullptr;
        StopRotateLoop();
    }
    if (solved_) {
        // Cleared before Complete so that this block runs once; the lock then keeps CanPlay false
        // in its place.
        solved_ = false;
        SetLocked();
        Complete();
    }
}

void CKnifeGameView::CheckSolved() {
    for (CKnifeCircle* circle : circles_) {
        if (!circle->IsAligned()) return;
        SetChannels(*circle, true);
    }
    // With no circles the loop above would pass without a test, so the count is checked too.
    if (circles_.size() == CKnifeBoard::kCircles) solved_ = true;
}

void CKnifeGameView::SetChannels(const CKnifeCircle& circle, bool on) {
    for (CChannel* channel : channels_) channel->UpdateForCircle(circle, on);
}
