// The movers of the inventory strip. A mover owns its target (a strip place, or the strip
// itself, whose position is its scroll offset) and owns the target's position: every frame it
// writes its "pos" value into the target. It shifts the target at once (ShiftBy,
// SetPositionNow) or glides it (MoveBy) over one second along a curve that eases in and out, and
// a place mover passes the strip's mouse, drawing and lookup calls on to its place.
//
// The glide lives in the mover's own animator, built in code: the vector model "pos" and the
// animation "go" with one "2d" function "moving" that drives "pos" from its first key point
// (time 0, the glide's start) to its second (time 1, the glide's end).
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/common_handle_models.h"
#include "foundation/rect.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"
#include "screens/panel.h"
#include "screens/panel_task.h"

// Where a mover reads and writes its target's position: a place's own position, the strip's
// scroll offset.
inline TPoint GetMoverTargetPosition(const IPanelTask& place) { return place.GetPosition(); }
inline void SetMoverTargetPosition(IPanelTask& place, int x, int y) { place.SetPosition(x, y); }
inline TPoint GetMoverTargetPosition(const TPanel& strip) { return strip.GetOffset(); }
inline void SetMoverTargetPosition(TPanel& strip, int x, int y) { strip.SetOffsetIfScrolling(x, y); }

template <class T>
class TSimpleMover : public TPanel::IPlaceMover {
    ENGINE_TYPE(TSimpleMover, TPanel::IPlaceMover)
    static constexpr float kGlideSeconds = 1.0f;

    // At rest at the target's position.
    explicit TSimpleMover(std::unique_ptr<T> target) : target_(std::move(target)) {
        const TVec2 start = TargetPosition();
        pos_ = animator_.AddModel(std::make_unique<CVectorAnimModel>(&animator_, "pos"));
        pos_->SetValue(start);
        CAnimator::CAnim* go = animator_.AddAnimation("go");
        glide_ = static_cast<CAnimFunction2D*>(go->AddFunction("2d", "moving"));  // owned by "go"
        glide_->SetHandlePath("pos");
        from_ = to_ = start;
        glide_->GetPoints().AddKey(0.0f, from_, 0.0f);
        glide_->GetPoints().AddKey(kGlideSeconds, to_, 0.5f);
    }
    // The target goes with the mover unless it was released or cleared before.
    ~TSimpleMover() override = default;

    // Once the glide has ended the mover is at rest where the target is; the "pos" value is
    // written into the target, then the glide advances.
    void Update(float dt) override {
        if (!glide_->IsActive()) {
            from_ = TargetPosition();
            FirstKey().value = from_;
            moving_ = false;
        }
        const TVec2 value = pos_->GetValue();
        SetTargetPosition(value.x, value.y);
        animator_.Update(dt);
    }
    void Draw() override {}

    // Glides by (dx, dy) from where the target is to the current aim plus (dx, dy); a glide
    // under way is taken over from the point it has reached.
    void MoveBy(float dx, float dy) override {
        to_ = to_ + TVec2(dx, dy);
        from_ = TargetPosition();
        FirstKey().value = from_;
        LastKey().value = to_;
        animator_.SetAnimation("go");
        animator_.Update(0.01f);
        moving_ = true;
    }

    // At rest: the target lands (dx, dy) further at once. During a glide the whole glide moves
    // by (dx, dy), so a place gliding into its slot still reaches that slot after the strip has
    // scrolled under it.
    void ShiftBy(float dx, float dy) override {
        const TVec2 d(dx, dy);
        if (moving_ && glide_->IsActive()) {
            from_ = from_ + d;
            to_ = to_ + d;
            FirstKey().value = FirstKey().value + d;
            LastKey().value = LastKey().value + d;
            pos_->SetValue(pos_->GetValue() + d);
            const TVec2 p = TargetPosition() + d;
            SetTargetPosition(p.x, p.y);
            return;
        }
        const TVec2 p = TargetPosition();
        SetPositionNow(p.x + dx, p.y + dy);
    }

    // The target is at (x, y) at once and the mover at rest there.
    void SetPositionNow(float x, float y) override {
        const TVec2 p(x, y);
        pos_->SetValue(p);
        to_ = p;
        from_ = to_;
        SetTargetPosition(x, y);
        FirstKey().value = from_;
        LastKey().value = to_;
        animator_.Update(0.01f);
    }

    // (0, 0) once the target has been released.
    TPoint GetPosition() const override {
        return target_ != nullptr ? GetMoverTargetPosition(*target_) : TPoint(0, 0);
    }
    // The target's position only: the mover's next update writes its own value back.
    void SetPosition(int x, int y) override {
        if (target_ != nullptr) SetMoverTargetPosition(*target_, x, y);
    }
    void Release() override { target_.reset(); }
    bool IsMoving() const override { return moving_; }

    T* GetTarget() const { return target_.get(); }
    // Forgets the target without deleting it (the strip's own mover, whose target is the strip).
    void ClearTarget() { static_cast<void>(target_.release()); }

protected:
    TVec2 TargetPosition() const {
        const TPoint p = GetPosition();
        return TVec2(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    void SetTargetPosition(float x, float y) {
        SetPosition(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)));
    }

private:
    typename TSplineFunc<TVec2>::SKey& FirstKey() { return glide_->GetPoints().GetKeys().front(); }
    typename TSplineFunc<TVec2>::SKey& LastKey() { return glide_->GetPoints().GetKeys().back(); }

    std::unique_ptr<T> target_;
    bool moving_ = false;
    CAnimator animator_;
    CVectorAnimModel* pos_ = nullptr;     // owned by the animator
    CAnimFunction2D* glide_ = nullptr;    // owned by the animation "go"
};

// The mover of one strip place (CEntityPlace or a kind of it): its name and size are the
// place's, and the strip's calls reach the place.
template <class T>
class TPlaceMover : public TSimpleMover<T> {
    ENGINE_TYPE(TPlaceMover, TSimpleMover<T>)
    explicit TPlaceMover(std::unique_ptr<T> place) : TSimpleMover<T>(std::move(place)) {
        if (T* target = this->GetTarget()) {
            this->name_ = target->GetName();
            this->size_ = target->GetSize();
        }
    }

    void Update(float dt) override {
        TSimpleMover<T>::Update(dt);
        if (T* place = this->GetTarget()) place->Update(dt);
    }
    void Draw() override {
        if (T* place = this->GetTarget()) place->Draw();
    }
    // The place empties (an item it still owns is disposed of), then it is deleted.
    void Release() override {
        if (T* place = this->GetTarget()) place->ClearEntity();
        TSimpleMover<T>::Release();
    }
    bool Matches(const std::string& name) const override {
        T* place = this->GetTarget();
        return place != nullptr && place->HasTarget(name);
    }
    bool OnMouseDown(const TPoint& point) override {
        T* place = this->GetTarget();
        return place != nullptr && place->OnMouseDown(point);
    }
    bool OnMouseUp(const TPoint& point) override {
        T* place = this->GetTarget();
        return place != nullptr && place->OnMouseUp(point);
    }
    bool OnMouseMove(const TPoint& point) override {
        T* place = this->GetTarget();
        return place != nullptr && place->OnMouseMove(point);
    }
    bool HitTest(const TPoint& point) const override {
        T* place = this->GetTarget();
        return place != nullptr && place->HitTest(point);
    }
    // A released place counts as taken: it holds nothing to give.
    bool IsTaken() const override {
        T* place = this->GetTarget();
        return place == nullptr || place->IsTaken();
    }
};
