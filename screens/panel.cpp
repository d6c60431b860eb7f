/*
 * Keeps a row of item places and a window that slides in and out with its buttons and content. The
 * row is laid out by shifting its places; adding, removing and scrolling keep the two hidden
 * counts together equal to the number of live places beyond seven. Removal has two stages: a mark,
 * which closes the gap at once, and a deletion in Update once the place is at rest. The window
 * moves through the animations "go" and "back", whose end points come from BuildMoveEffect, and it
 * passes mouse input on to its buttons, its content and the quest's HUD.
 */
#include "screens/panel.h"

#include <algorithm>
#include <cmath>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/handle.h"
#include "media/atlas.h"
#include "quest/quest.h"
#include "scene/base_entity.h"
#include "screens/collect_panel.h"
#include "screens/panel_mover.h"
#include "screens/panel_button.h"
#include "screens/quest_hud.h"
#include "ui/cursor_manager.h"

// ---- TPanel ----

TPanel::TPanel() {
    // The strip's mover holds the strip as its target; the destructor takes it back before the
    // mover goes, so the strip is never deleted through it.
    stripMover_ = std::make_unique<TSimpleMover<TPanel>>(std::unique_ptr<TPanel>(this));
}

TPanel::~TPanel() {
    if (auto* mover = DynamicCast<TSimpleMover<TPanel>>(stripMover_.get())) mover->ClearTarget();
    stripMover_.reset();
    places_.clear();
}

void TPanel::AddPlace(std::unique_ptr<IPlaceMover> mover) {
    if (mover == nullptr) return;
    ++count_;
    // The eighth place raises hiddenRight_ to 1. Nothing positions the place here, so its offset
    // has to be taken from GetNextPlaceOffset before count_ goes up.
    if (count_ > static_cast<unsigned>(kVisiblePlaces)) ++hiddenRight_;
    places_.push_back(std::move(mover));
}

// The strip keeps ownership; the pointer is good until Update deletes the place.
TPanel::IPlaceMover* TPanel::FindPlace(const std::string& name, bool includeEmpty) const {
    for (const auto& mover : places_) {
        if (mover->IsMarkedForRemoval()) continue;
        if (!mover->Matches(name)) continue;
        if (!includeEmpty && mover->IsTaken()) continue;
        return mover.get();
    }
    return nullptr;
}

void TPanel::RemovePlace(const std::string& name) {
    std::size_t index = places_.size();
    for (std::size_t i = 0; i < places_.size(); ++i) {
        if (!places_[i]->IsMarkedForRemoval() && places_[i]->GetName() == name) {
            index = i;
            break;
        }
    }
    if (index == places_.size()) return;
    // The place stays in places_ until Update deletes it, while count_ drops below at once, so the
    // two can differ for some frames.
    places_[index]->MarkForRemoval();
    const float step = static_cast<float>(GetStep());
    // Of nine places with two hidden at the right, removing index 3 shifts 3 to 8 by -100 and
    // leaves one hidden. With the two hidden at the left instead, removing index 5 shifts 0 to 4
    // by +100, so the right end stays filled.
    if (hiddenRight_ > 0 || count_ <= static_cast<unsigned>(kVisiblePlaces)) {
        if (hiddenRight_ > 0) --hiddenRight_;
        for (std::size_t i = index; i < places_.size(); ++i) places_[i]->ShiftBy(-step, 0.0f);
    } else {
        if (hiddenLeft_ > 0) --hiddenLeft_;
        for (std::size_t i = 0; i < index; ++i) places_[i]->ShiftBy(step, 0.0f);
    }
    if (count_ > 0) --count_;
}

void TPanel::Scroll(int direction) {
    // Set even when no place can move; from then on SetOffsetIfScrolling takes effect.
    scrolling_ = true;
    const float step = static_cast<float>(GetStep());
    if (direction == -1 && hiddenRight_ > 0) {
        --hiddenRight_;
        ++hiddenLeft_;
        MoveAll(-step, 0.0f);
    } else if (direction == 1 && hiddenLeft_ > 0) {
        --hiddenLeft_;
        ++hiddenRight_;
        MoveAll(step, 0.0f);
    }
}

void TPanel::ScrollToEnd() {
    if (hiddenRight_ <= 0) return;
    // The shift needs the old count: three places hidden at the right move the row by -300, and
    // hiddenLeft_ then grows by 3.
    MoveAll(-static_cast<float>(hiddenRight_ * GetStep()), 0.0f);
    hiddenLeft_ += hiddenRight_;
    hiddenRight_ = 0;
}

TPanel::IPlaceMover* TPanel::PlaceAt(const TPoint& point) const {
    // Draw adds the offset to the stored positions, so it is taken off the point before the test.
    const TPoint local(point.x - offset_.x, point.y - offset_.y);
    for (const auto& mover : places_) {
        if (mover->HitTest(local)) return mover.get();
    }
    return nullptr;
}

bool TPanel::OnMouseMove(const TPoint& point) {
    // There is no early exit, so a place that answers false does not keep the move from the
    // others. An empty strip answers true.
    bool all = true;
    for (const auto& mover : places_) {
        if (!mover->OnMouseMove(point)) all = false;
    }
    return all;
}

void TPanel::Draw() {
    for (const auto& mover : places_) {
        if (offset_.x == 0 && offset_.y == 0) {
            mover->Draw();
            continue;
        }
        // Positions are stored without the scroll offset. It is added for drawing alone and then
        // taken back, or it would pile up frame after frame.
        const TPoint p = mover->GetPosition();
        mover->SetPosition(p.x + offset_.x, p.y + offset_.y);
        mover->Draw();
        mover->SetPosition(p.x, p.y);
    }
}

void TPanel::Update(float dt) {
    for (std::size_t i = 0; i < places_.size(); ++i) {
        IPlaceMover* mover = places_[i].get();
        // A marked place that still moves goes on being updated until it rests. Deleting shifts
        // the indices, so the walk stops there and a second marked place waits for the next frame.
        if (mover->IsMarkedForRemoval() && !mover->IsMoving()) {
            mover->Release();
            places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        mover->Update(dt);
    }
    if (stripMover_ != nullptr) stripMover_->Update(dt);
}

void TPanel::MoveAll(float dx, float dy) {
    for (const auto& mover : places_) mover->ShiftBy(dx, dy);
}

int TPanel::GetNextPlaceOffset(bool lastVisible) const {
    const int step = GetStep();
    // With a step of 100, three places give 300. For nine places with two hidden at the left, the
    // result is 600, the seventh visible slot, when lastVisible is set and 700, just past it, when
    // not.
    if (count_ < static_cast<unsigned>(kVisiblePlaces)) return step * static_cast<int>(count_);
    if (lastVisible) return step * (kVisiblePlaces - 1);
    return step * (static_cast<int>(count_) - hiddenLeft_);
}

// ---- IPanel ----

namespace {

// The slide function "move" of a panel animation, or null.
CAnimFunction2D* FindMoveFunction(CAnimator& animator, const std::string& animation) {
    CAnimator::CAnim* anim = animator.FindAnimation(animation);
    if (anim == nullptr) return nullptr;
    return DynamicCast<CAnimFunction2D>(anim->FindFunction("move"));
}

void SetEnds(CAnimFunction2D* function, const TVec2& first, const TVec2& last) {
    if (function == nullptr) return;
    auto& keys = function->GetPoints().GetKeys();
    if (keys.empty()) return;
    // Only the end values change; the keys between them stay. With a single key, front and back
    // are the same and last wins.
    keys.front().value = first;
    keys.back().value = last;
}

}  // namespace

IPanel::IPanel(CQuest* quest) : quest_(quest) {}

IPanel::~IPanel() {
    content_.reset();
    buttons_.clear();
}

void IPanel::SetContent(std::unique_ptr<ICollectPanel> content) { content_ = std::move(content); }

bool IPanel::IsMoving() const {
    CAnimator::CAnim* current = const_cast<IPanel*>(this)->GetLayers().GetCurrentAnimation();
    return current != nullptr && current->IsPlaying();
}

float IPanel::GetItemScale(float width, float height) const {
    const float h = static_cast<float>(GetLocalRect().Height());
    float scale = 1.0f;
    // Both sides are measured against the panel's height, and the scale does not exceed 1, so
    // small items are not enlarged. At height 80, an item of 160 by 100 gives 0.5 and 0.8, hence
    // 0.5. A side of zero is skipped to avoid dividing by it.
    if (width > 0.0f) scale = std::min(scale, h / width);
    if (height > 0.0f) scale = std::min(scale, h / height);
    return scale;
}

void IPanel::BuildMoveEffect() {
    const TPoint p = GetPosition();
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    const float h = static_cast<float>(GetLocalRect().Height());
    // The current position becomes the resting place of the shown panel, so call this while the
    // panel stands there. At y 500 and height 100, "go" runs from 600 to 500 and "back" the other
    // way.
    SetEnds(FindMoveFunction(GetLayers(), "go"), TVec2(x, y + h), TVec2(x, y));
    SetEnds(FindMoveFunction(GetLayers(), "back"), TVec2(x, y), TVec2(x, y + h));
}

void IPanel::Show() {
    // A request made during a slide is dropped, not queued. shown_ changes when a slide starts, so
    // it does not tell that the panel has arrived.
    if (!showAllowed_ || IsMoving() || shown_) return;
    GetLayers().StopAnimation();
    GetLayers().SetAnimation("go");
    shown_ = true;
    // Takes a first small step now, so the position follows the slide without waiting for the next
    // frame.
    Update(0.01f);
}

void IPanel::Hide() {
    if (IsMoving() || !shown_) return;
    GetLayers().StopAnimation();
    GetLayers().SetAnimation("back");
    shown_ = false;
}

void IPanel::Update(float seconds) {
    CAnimator& animator = GetLayers();
    animator.Update(seconds);
    // Without a current animation the position is left alone. A slide drives y only, cut toward
    // zero: 599.7 becomes 599.
    if (animator.GetCurrentAnimation() != nullptr) {
        if (auto* pos = DynamicCast<CVectorHandle>(animator.GetHandle("pos"))) {
            const TVec2 value = pos->GetValue();
            SetPosition(GetPosition().x, static_cast<int>(std::trunc(value.y)));
        }
    }
    if (content_ != nullptr) content_->Update(seconds);
    for (const auto& button : buttons_) button->Update(seconds);
}

void IPanel::Draw() {
    if (!drawEnabled_) return;
    GetLayers().Render();
    for (const auto& button : buttons_) button->Draw();
    if (content_ != nullptr) content_->Draw();
}

bool IPanel::OnMouseDown(const TPoint& point) {
    // The buttons' answers are ignored, so one press can reach a button, the content and the HUD.
    for (const auto& button : buttons_) button->OnMouseDown(point);
    if (content_ != nullptr) content_->OnMouseDown(point);
    PassMouseDownToHud(LocalToParent(point));
    return CanAccept(point);
}

bool IPanel::OnMouseUp(const TPoint& point) {
    for (const auto& button : buttons_) button->OnMouseUp(point);
    if (content_ != nullptr) content_->OnMouseUp(point);
    PassMouseUpToHud(LocalToParent(point));
    return true;
}

bool IPanel::OnMouseMove(const TPoint& point) {
    // The HUD chooses its cursor first, so the choice made below has the last word.
    PassMouseMoveToHud(LocalToParent(point));
    for (const auto& button : buttons_) button->OnMouseMove(point);
    if (content_ != nullptr) content_->OnMouseMove(point);
    if (GetCursorManager() == nullptr) return true;
    CBaseEntity* held = quest_ != nullptr ? quest_->GetHandEntity() : nullptr;
    const std::string cursor = held != nullptr ? held->GetValue("cursor") : std::string();
    // A held item whose cursor is empty or "default" is treated like an empty hand.
    if (!cursor.empty() && cursor != "default") {
        SetCursorByName(cursor);
        return true;
    }
    const std::string current = GetCursorName();
    if (current != "default" && current != "arrow_down") SetCursorByName("default");
    return true;
}

void IPanel::PassMouseDownToHud(const TPoint& point) {
    if (CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr) hud->OnMouseDown(point);
}

void IPanel::PassMouseUpToHud(const TPoint& point) {
    if (CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr) hud->OnMouseUp(point);
}

void IPanel::PassMouseMoveToHud(const TPoint& point) {
    if (CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr) hud->ChooseCursor(point);
}

IButton* IPanel::AddButton(const std::string& name, const std::string& layout, const std::string& image,
                           const std::string& soundLetters, const std::vector<std::string>& sounds) {
    const std::string picture = image.empty() ? name : image;
    auto button = std::make_unique<CButton<IPanel>>(this, FindAtlas("assets/buttons/"), name, picture, true,
                                                    std::string());
    // The HUD's layout places the button: its layer's top-left, in the panel's coordinates.
    const CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr;
    TAtlas* hudAtlas = hud != nullptr ? hud->GetAtlas() : nullptr;
    // Without a HUD atlas or a matching layer the button is still added, at the position it was
    // built with.
    if (const TAtlasLayer* layer = hudAtlas != nullptr ? hudAtlas->FindLayer(layout.empty() ? name : layout) : nullptr) {
        const TPoint at = ParentToLocal(TPoint(layer->rect.left, layer->rect.top));
        button->SetPosition(at.x, at.y);
    }
    button->SetHandler(&IPanel::OnButton);
    if (!soundLetters.empty() && !sounds.empty()) ApplyButtonSounds<IPanel>(button.get(), soundLetters, sounds);
    // Growing the vector moves the owning pointers and not the buttons, so the returned pointer
    // stays valid until the panel is destroyed.
    buttons_.push_back(std::move(button));
    return buttons_.back().get();
}
