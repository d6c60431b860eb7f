#include "minigames/laser_line.h"

#include <string>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "media/atlas.h"
#include "minigames/laser_game.h"

namespace {

constexpr const char* kLinePicture = "08_toystore_miniigra_lych2";

}  // namespace

CLaserLine::CLaserLine(CLaserGameView* view, CLaserEmit* emitter) : emitter_(emitter), view_(view) {}

CLaserLine::~CLaserLine() {
    // The mirrors' weak pointers first, while the segments still exist.
    registry_.ReleaseAll();
    segments_.clear();
}

void CLaserLine::PlaySound(int index) {
    if (view_ != nullptr) view_->PlaySound(index, 0);
}

void CLaserLine::AddSegment(CLaserMirror* mirror, const TVec2& start, const TVec2& end) {
    SSegment segment;
    segment.mirror = mirror;
    segment.animator = std::make_unique<CAnimator>();
    CAnimator& animator = *segment.animator;
    TAtlas* atlas = view_ != nullptr ? view_->GetAtlas() : nullptr;
    animator.SetAtlas(atlas);
    const std::string name = "line" + std::to_string(counter_++);
    auto line = std::make_unique<CLineSprite>(&animator, name);
    if (const TAtlasItem* item = atlas != nullptr ? atlas->FindItem(kLinePicture) : nullptr) {
        line->SetTexture(item->texture);
        line->SetSourceRect(item->rect.left, item->rect.top, item->rect.right, item->rect.bottom);
    }
    line->GetP1().SetValue(start);
    line->GetP2().SetValue(start);
    animator.AddModel(std::move(line));

    // "move" carries the line's end from the start to the end at the beam's speed, and plays
    // while it does.
    if (CAnimator::CAnim* move = animator.AddAnimation("move")) {
        if (auto* grow = DynamicCast<CAnimFunction2D>(move->AddFunction("2d", "move"))) {
            grow->SetHandlePath(name + ".p2");
            grow->GetPoints().AddKey(0.0f, start, 1.0f);
            grow->GetPoints().AddKey((end - start).Length() / kSpeed, end, 0.0f);
        }
        move->SetActiveFunctionName("move");
    }
    // "tusk" dims the settled beam to half opacity.
    if (CAnimator::CAnim* tusk = animator.AddAnimation("tusk")) {
        if (auto* dim = DynamicCast<CAnimFunction1D>(tusk->AddFunction("1d", "rise"))) {
            dim->SetHandlePath(name + ".trans");
            dim->GetPoints().AddKey(0.0f, 1.0f, 1.0f);
            dim->GetPoints().AddKey(kDimTime, 0.5f, 0.0f);
        }
    }
    animator.Update(0.0f);
    segments_.push_back(std::move(segment));
}

void CLaserLine::Start() {
    current_ = 0;
    if (!segments_.empty()) segments_.front().animator->SetAnimation("move");
    PlaySound(CLaserGameView::kSoundLightOn);
    if (emitter_ != nullptr) emitter_->ShowFired();
}

void CLaserLine::Update(float dt) {
    for (auto& segment : segments_) segment.animator->Update(dt);
    // A beam put out reaches nothing more while it waits for the view to delete it.
    if (stopped_) return;
    while (current_ < segments_.size()) {
        CAnimator::CAnim* animation = segments_[current_].animator->GetCurrentAnimation();
        if (animation == nullptr || animation->IsPlaying()) return;
        if (CLaserMirror* mirror = segments_[current_].mirror) {
            mirror->OnBeamHit();
            PlaySound(CLaserGameView::kSoundHitMirror);
        }
        ++current_;
        if (current_ < segments_.size()) segments_[current_].animator->SetAnimation("move");
    }
    if (segments_.empty() || finished_) return;
    if (collector_ != nullptr) {
        for (auto& segment : segments_) segment.animator->SetAnimation("tusk");
        finished_ = true;
        collector_->SetHit();
        PlaySound(CLaserGameView::kSoundHitTarget);
    } else {
        Stop();
    }
}

void CLaserLine::Draw() {
    for (auto& segment : segments_) segment.animator->Render();
    for (std::size_t i = 0; i < current_ && i < segments_.size(); ++i)
        if (CLaserMirror* mirror = segments_[i].mirror) mirror->DrawGlow();
}

void CLaserLine::Stop() {
    // A beam is put out once: a second flip before the view deletes it takes nothing more.
    if (stopped_) return;
    stopped_ = true;
    PlaySound(CLaserGameView::kSoundLightOff);
    if (emitter_ != nullptr) emitter_->HideFired();
    if (collector_ != nullptr) collector_->ClearHit();
    // The mirrors the beam has reached lose its hit; those it had not reached yet never had it.
    for (std::size_t i = 0; i < current_ && i < segments_.size(); ++i)
        if (CLaserMirror* mirror = segments_[i].mirror) mirror->OnBeamGone();
}
