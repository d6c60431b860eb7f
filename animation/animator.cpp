/*
 * Plays named animations over one ordered list of models. Update advances the models, then the
 * active functions, then the clock and events of the current animation, and last the entities, so
 * a model's Update sees the curve values written by the update before. Animations own their
 * functions and events, while the active list and the current animation are plain pointers that
 * must be dropped before their targets are deleted. Event actions may call back into the animator
 * and switch animations, so the event loops look up their state again after each firing.
 */
#include "animation/animator.h"

#include <algorithm>

#include "ambient/particle_system.h"
#include "animation/anim_event.h"
#include "animation/anim_function.h"
#include "animation/anim_model.h"
#include "animation/attached_entity.h"
#include "animation/common_handle_models.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"

namespace {

// FastForward covers at most 21 × 0.5 = 10.5 units of time; the limit makes it end even for an
// animation that never stops playing.
constexpr int kFastForwardSteps = 21;
constexpr float kFastForwardStep = 0.5f;

}  // namespace

// ---- CAnimator::CAnim ------------------------------------------------------------------------

CAnimator::CAnim::CAnim(CAnimator* owner, const std::string& name) : owner_(owner), name_(name) {}

// Clear reaches into the owner's active list, so the animator must still be alive here.
CAnimator::CAnim::~CAnim() { Clear(); }

void CAnimator::CAnim::Start() {
    for (const auto& event : events_) event->SetDone(false);
    time_ = 0.0f;
    // With no name, or one that matches no function, the animation counts as playing until Stop is
    // called.
    activeFunction_ = activeFuncName_.empty() ? nullptr : FindFunction(activeFuncName_);
    playing_ = true;
}

void CAnimator::CAnim::Stop() {
    activeFunction_ = nullptr;
    playing_ = false;
}

// Asking can change the state: the first call after the active function has let its handle go ends
// the playing. Start alone does not bind that function, BeginAnimation does.
bool CAnimator::CAnim::IsPlaying() {
    if (activeFunction_ == nullptr) return playing_;
    if (activeFunction_->IsActive()) return true;
    activeFunction_ = nullptr;
    playing_ = false;
    return false;
}

// The functions leave the owner's active list before they are deleted, so that it never holds
// a deleted function.
void CAnimator::CAnim::Clear() {
    playing_ = false;
    activeFunction_ = nullptr;
    if (owner_ != nullptr) {
        std::vector<CAnimFunction*>& active = owner_->active_;
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [this](CAnimFunction* function) {
                                        return std::any_of(functions_.begin(), functions_.end(),
                                                           [function](const auto& owned) {
                                                               return owned.get() == function;
                                                           });
                                    }),
                     active.end());
    }
    functions_.clear();
    events_.clear();
}

CAnimFunction* CAnimator::CAnim::AddFunction(const std::string& type, const std::string& name) {
    std::unique_ptr<CAnimFunction> function(CreateAnimFunction(owner_, type, name));
    if (function == nullptr) return nullptr;
    functions_.push_back(std::move(function));
    return functions_.back().get();
}

// The new event goes to the end with time 0, so SortEvents is needed once its time is set. The
// returned pointer survives sorting and growth, as only the unique_ptrs move.
CAnimEvent* CAnimator::CAnim::AddEvent() {
    events_.push_back(std::make_unique<CAnimEvent>());
    return events_.back().get();
}

CAnimFunction* CAnimator::CAnim::FindFunction(const std::string& name) const {
    for (const auto& function : functions_) {
        if (function->GetName() == name) return function.get();
    }
    return nullptr;
}

void CAnimator::CAnim::SortEvents() {
    // The order among equal times is the firing order, so the sort must be stable. A cyclic event
    // moved from 1 to 3 passes one at 2 but stays ahead of another at 3.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const std::unique_ptr<CAnimEvent>& a, const std::unique_ptr<CAnimEvent>& b) {
                         return a->GetTime() < b->GetTime();
                     });
}

// ---- CAnimator: frame ------------------------------------------------------------------------

CAnimator::CAnimator() = default;

CAnimator::~CAnimator() { Clear(); }

void CAnimator::Update(float dt) {
    UpdateModels(dt);
    UpdateFunctions(dt);
    UpdateEntities(dt);
}

// The loops below go by index and re-read the list's size, since models, functions and
// entities may change the animator while it walks them.
void CAnimator::UpdateModels(float dt) {
    for (std::size_t i = 0; i < models_.size(); ++i) {
        if (CAnimModel* model = DynamicCast<CAnimModel>(models_[i].get())) model->Update(dt);
    }
}

void CAnimator::UpdateFunctions(float dt) {
    // Curves write before events fire, so a value set by an event is not overwritten by them until
    // the next update.
    for (std::size_t i = 0; i < active_.size(); ++i) active_[i]->Update(dt);

    if (current_ != nullptr) {
        const float old = current_->time_;
        current_->time_ = old + dt;
        // After every firing the scan starts again at the head of the current animation's list,
        // which an action may have replaced by another animation's.
        for (;;) {
            CAnim* animation = current_;
            if (animation == nullptr) break;
            // The window from old to now includes both ends, and the done flag keeps an event on
            // the border from firing in two updates. From 1.0 to 1.5, a cyclic event at 1.0 with
            // period 0.25 fires at 1.0, 1.25 and 1.5, then waits at 1.75. After a switch, now is 0
            // while old still belongs to the earlier animation, so the new one's later events wait
            // for the next update.
            const float now = animation->time_;
            CAnimEvent* due = nullptr;
            for (const auto& event : animation->events_) {
                if (!event->IsDone() && old <= event->GetTime() && event->GetTime() <= now) {
                    // One event is picked per scan and fired outside this loop, because firing may
                    // sort the list under the iterator.
                    due = event.get();
                    break;
                }
            }
            if (due == nullptr) break;
            FireEvent(*animation, *due);
        }
    }

    // This also drops functions whose Start found no handle. They stay owned by their animation,
    // and BeginAnimation lists them again.
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [](CAnimFunction* function) { return !function->IsActive(); }),
                  active_.end());
}

void CAnimator::UpdateEntities(float dt) {
    for (std::size_t i = 0; i < entities_.size(); ++i) entities_[i]->Update(dt);
}

void CAnimator::Render() {
    for (std::size_t i = 0; i < models_.size(); ++i) {
        if (CAnimModel* model = DynamicCast<CAnimModel>(models_[i].get())) model->Render();
    }
    for (std::size_t i = 0; i < entities_.size(); ++i) entities_[i]->Draw();
}

void CAnimator::RenderModel(const std::string& name) {
    if (CAnimModel* model = GetModel(name)) model->Render();
}

void CAnimator::FastForward() {
    for (int step = 0; step < kFastForwardSteps; ++step) {
        if (current_ == nullptr || !current_->IsPlaying()) return;
        Update(kFastForwardStep);
    }
}

// ---- CAnimator: animations -------------------------------------------------------------------

void CAnimator::FireEvent(CAnim& animation, CAnimEvent& event) {
    event.ExecuteItems(*this);
    if (!event.IsCyclic()) {
        event.SetDone(true);
        return;
    }
    const float next = event.GetTime() + event.GetCycleTime();
    // A float can swallow a small period: 16777216 + 0.5 is 16777216 again. An event that did not
    // move would stay due, and the scan in UpdateFunctions would never end.
    if (next > event.GetTime()) {
        event.SetTime(next);
        animation.SortEvents();
    } else {
        event.SetDone(true);  // a period too small to move on fires once
    }
}

void CAnimator::BeginAnimation(CAnim& animation) {
    for (const auto& function : animation.functions_) {
        // A function listed twice would advance twice in each update.
        if (!IsFunctionActive(function.get())) active_.push_back(function.get());
        function->Reset();
        function->Start();
    }
    // While this is set, SetAnimation and StartAnimation ignore this animation. Otherwise an event
    // at time 0 that starts its own animation would recurse without end, since it is marked done
    // only after its actions have run.
    animation.starting_ = true;
    for (;;) {
        CAnimEvent* due = nullptr;
        for (const auto& event : animation.events_) {
            // A cyclic event at 0 with period 2 moves to 2 and so drops out of this loop.
            if (!event->IsDone() && event->GetTime() == 0.0f) {
                due = event.get();
                break;
            }
        }
        if (due == nullptr) break;
        FireEvent(animation, *due);
    }
    animation.starting_ = false;
}

void CAnimator::SetAnimation(const std::string& name) {
    CAnim* animation = FindAnimation(name);
    if (animation == nullptr || animation->starting_) return;
    // Such an animation runs beside the current one: its functions are updated, but its clock
    // stands still, so only its events at time 0 fire.
    if (animation->noSetCurrent_) {
        StartAnimation(name);
        return;
    }
    // If the animation is already current, stopping it after Start would clear the playing flag
    // just set.
    if (current_ != nullptr) current_->Stop();
    animation->Start();
    // Set before BeginAnimation, so that a switch made by an event at time 0 is not overwritten.
    current_ = animation;
    BeginAnimation(*animation);
}

void CAnimator::StartAnimation(const std::string& name) {
    CAnim* animation = FindAnimation(name);
    if (animation == nullptr || animation->starting_) return;
    animation->Start();
    BeginAnimation(*animation);
}

void CAnimator::StopAnimation() {
    if (current_ == nullptr) return;
    // Restarting and updating by 0 writes the curves' starting values, so the models rest in the
    // first frame. Events fired on the way may change the current animation, hence the second null
    // check.
    SetAnimation(current_->name_);
    Update(0.0f);
    if (current_ != nullptr) current_->Stop();
    current_ = nullptr;
    active_.clear();
}

void CAnimator::StopAnimationKeepingFrame() {
    if (current_ == nullptr) return;
    // Without a restart the handles keep the values last written.
    current_->Stop();
    current_ = nullptr;
    active_.clear();
}

CAnimator::CAnim* CAnimator::FindAnimation(const std::string& name) {
    const auto found = animations_.find(name);
    return found != animations_.end() ? &found->second : nullptr;
}

CAnimator::CAnim* CAnimator::AddAnimation(const std::string& name) {
    // A name already taken gives null and leaves the existing animation as it is.
    const auto [entry, added] = animations_.try_emplace(name, this, name);
    return added ? &entry->second : nullptr;
}

std::string CAnimator::GetCurrentAnimationName() const {
    return current_ != nullptr ? current_->name_ : std::string();
}

bool CAnimator::IsFunctionActive(const CAnimFunction* function) const {
    return std::find(active_.begin(), active_.end(), function) != active_.end();
}

// ---- CAnimator: models and properties --------------------------------------------------------

int CAnimator::FindModelIndex(const std::string& name) const {
    // With duplicate names the one nearest the head of the list is used.
    for (std::size_t i = 0; i < models_.size(); ++i) {
        if (models_[i]->GetName() == name) return static_cast<int>(i);
    }
    return -1;
}

CHandle* CAnimator::AddModel(std::unique_ptr<CHandle> model) {
    CHandle* added = model.get();
    if (model != nullptr) models_.push_back(std::move(model));
    return added;
}

CHandle* CAnimator::AddModelFront(std::unique_ptr<CHandle> model) {
    CHandle* added = model.get();
    if (model != nullptr) models_.insert(models_.begin(), std::move(model));
    return added;
}

void CAnimator::RemoveModel(const std::string& name) { TakeModel(name).reset(); }

std::unique_ptr<CHandle> CAnimator::TakeModel(const std::string& name) {
    const int index = FindModelIndex(name);
    if (index < 0) return nullptr;
    std::unique_ptr<CHandle> model = std::move(models_[index]);
    // The emptied slot must go, as the loops over the list use its pointers without a null check.
    models_.erase(models_.begin() + index);
    return model;
}

void CAnimator::MoveModelToFront(const std::string& name) {
    const int index = FindModelIndex(name);
    if (index < 0) return;
    // With index 2, A B C D becomes C A B D.
    std::rotate(models_.begin(), models_.begin() + index, models_.begin() + index + 1);
}

void CAnimator::MoveModelToBack(const std::string& name) {
    const int index = FindModelIndex(name);
    if (index < 0) return;
    // With index 1, A B C D becomes A C D B.
    std::rotate(models_.begin() + index, models_.begin() + index + 1, models_.end());
}

void CAnimator::SortSpriteModels() {
    // The sprites go behind the others (both keeping their order), then sort among themselves.
    const auto sprites = std::stable_partition(models_.begin(), models_.end(), [](const auto& model) {
        return DynamicCast<CSpriteTransformModel>(model.get()) == nullptr;
    });
    // The static_casts rely on the partition having left only sprites in this range. Layers 2 and
    // 1 in A, s2, B, s1 give A, B, s1, s2.
    std::stable_sort(sprites, models_.end(), [](const auto& a, const auto& b) {
        return static_cast<CSpriteTransformModel*>(a.get())->GetLayer() <
               static_cast<CSpriteTransformModel*>(b.get())->GetLayer();
    });
}

void CAnimator::MoveCommonModelsFirst() {
    // For plain models m and common ones c, the list m1, c1, m2, c2 ends as c2, c1, m1, m2.
    const auto others = std::stable_partition(models_.begin(), models_.end(), [](const auto& owned) {
        const CHandle* model = owned.get();
        return DynamicCast<CCommonFloatHandle>(model) != nullptr ||
               DynamicCast<CCommonVectorHandle>(model) != nullptr ||
               DynamicCast<CCommonShiftModel<TVec2, CVectorHandle>>(model) != nullptr;
    });
    // Each in turn goes to the front, so they end up in the reverse of their order.
    std::reverse(models_.begin(), others);
}

CAnimModel* CAnimator::GetModel(const std::string& name) const {
    const int index = FindModelIndex(name);
    return index < 0 ? nullptr : DynamicCast<CAnimModel>(models_[index].get());
}

CHandle* CAnimator::GetHandle(const std::string& path) const {
    std::string rest;
    const std::string head = SplitPathHead(path, rest);
    for (const auto& model : models_) {
        // A model hides an active function of the same name: once the head matches, a missing
        // child gives null and the search ends.
        if (model->GetName() == head) return rest.empty() ? model.get() : model->GetChild(rest);
    }
    for (CAnimFunction* function : active_) {
        if (function->GetName() == head) return rest.empty() ? function : function->GetChild(rest);
    }
    return nullptr;
}

float CAnimator::GetFloat(const std::string& path) const {
    // A missing handle and one of another kind both read as 0, so the caller cannot tell them from
    // a real 0.
    const CFloatHandle* handle = DynamicCast<CFloatHandle>(GetHandle(path));
    return handle != nullptr ? handle->Get() : 0.0f;
}

TVec2 CAnimator::GetVector(const std::string& path) const {
    const CVectorHandle* handle = DynamicCast<CVectorHandle>(GetHandle(path));
    return handle != nullptr ? handle->GetValue() : TVec2();
}

bool CAnimator::HasLiveParticles() const {
    for (const auto& model : models_) {
        const CParticleSystem* system = DynamicCast<CParticleSystem>(model.get());
        if (system != nullptr && !system->IsEmpty()) return true;
    }
    return false;
}

// The lists are taken out before anything is deleted, so that a model's destructor that asks
// the animator finds it empty.
void CAnimator::Clear() {
    std::vector<std::unique_ptr<CHandle>> models;
    models.swap(models_);
    models.clear();
    entities_.clear();
    // Both this and the active list point into the animations, so they are emptied before those
    // are destroyed.
    current_ = nullptr;
    active_.clear();
    for (auto& entry : animations_) entry.second.Clear();
    animations_.clear();
}
