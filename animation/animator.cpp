#include "animation/animator.h"

#include <algorithm>

#include "ambient/particle_system.h"
#include "animation/anim_event.h"
#include "animation/anim_function.h"
#include "animation/anim_model.h"
#include "animation/common_handle_models.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "scene/base_entity.h"

namespace {

constexpr int kFastForwardSteps = 21;
constexpr float kFastForwardStep = 0.5f;

}  // namespace

// ---- CAnimator::CAnim ------------------------------------------------------------------------

CAnimator::CAnim::CAnim(CAnimator* owner, const std::string& name) : owner_(owner), name_(name) {}

CAnimator::CAnim::~CAnim() { Clear(); }

void CAnimator::CAnim::Start() {
    for (CAnimEvent* event : events_) event->SetDone(false);
    time_ = 0.0f;
    activeFunction_ = activeFuncName_.empty() ? nullptr : FindFunction(activeFuncName_);
    playing_ = true;
}

void CAnimator::CAnim::Stop() {
    activeFunction_ = nullptr;
    playing_ = false;
}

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
                                        return std::find(functions_.begin(), functions_.end(),
                                                         function) != functions_.end();
                                    }),
                     active.end());
    }
    for (CAnimFunction* function : functions_) delete function;
    functions_.clear();
    for (CAnimEvent* event : events_) delete event;
    events_.clear();
}

CAnimFunction* CAnimator::CAnim::AddFunction(const std::string& type, const std::string& name) {
    CAnimFunction* function = CreateAnimFunction(owner_, type, name);
    if (function != nullptr) functions_.push_back(function);
    return function;
}

CAnimEvent* CAnimator::CAnim::AddEvent() {
    events_.push_back(new CAnimEvent());
    return events_.back();
}

CAnimFunction* CAnimator::CAnim::FindFunction(const std::string& name) const {
    for (CAnimFunction* function : functions_) {
        if (function->GetName() == name) return function;
    }
    return nullptr;
}

void CAnimator::CAnim::SortEvents() {
    std::stable_sort(events_.begin(), events_.end(), [](const CAnimEvent* a, const CAnimEvent* b) {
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
        if (CAnimModel* model = DynamicCast<CAnimModel>(models_[i])) model->Update(dt);
    }
}

void CAnimator::UpdateFunctions(float dt) {
    for (std::size_t i = 0; i < active_.size(); ++i) active_[i]->Update(dt);

    if (current_ != nullptr) {
        const float old = current_->time_;
        current_->time_ = old + dt;
        // After every firing the scan starts again at the head of the current animation's list,
        // which an action may have replaced by another animation's.
        for (;;) {
            CAnim* animation = current_;
            if (animation == nullptr) break;
            const float now = animation->time_;
            CAnimEvent* due = nullptr;
            for (CAnimEvent* event : animation->events_) {
                if (!event->IsDone() && old <= event->GetTime() && event->GetTime() <= now) {
                    due = event;
                    break;
                }
            }
            if (due == nullptr) break;
            FireEvent(*animation, *due);
        }
    }

    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [](CAnimFunction* function) { return !function->IsActive(); }),
                  active_.end());
}

void CAnimator::UpdateEntities(float dt) {
    for (std::size_t i = 0; i < entities_.size(); ++i) entities_[i]->Update(dt);
}

void CAnimator::Render() {
    for (std::size_t i = 0; i < models_.size(); ++i) {
        if (CAnimModel* model = DynamicCast<CAnimModel>(models_[i])) model->Render();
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
    if (next > event.GetTime()) {
        event.SetTime(next);
        animation.SortEvents();
    } else {
        event.SetDone(true);  // a period too small to move on fires once
    }
}

void CAnimator::BeginAnimation(CAnim& animation) {
    for (CAnimFunction* function : animation.functions_) {
        if (!IsFunctionActive(function)) active_.push_back(function);
        function->Reset();
        function->Start();
    }
    animation.starting_ = true;
    for (;;) {
        CAnimEvent* due = nullptr;
        for (CAnimEvent* event : animation.events_) {
            if (!event->IsDone() && event->GetTime() == 0.0f) {
                due = event;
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
    if (animation->noSetCurrent_) {
        StartAnimation(name);
        return;
    }
    if (current_ != nullptr) current_->Stop();
    animation->Start();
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
    SetAnimation(current_->name_);
    Update(0.0f);
    if (current_ != nullptr) current_->Stop();
    current_ = nullptr;
    active_.clear();
}

CAnimator::CAnim* CAnimator::FindAnimation(const std::string& name) {
    const auto found = animations_.find(name);
    return found != animations_.end() ? &found->second : nullptr;
}

CAnimator::CAnim* CAnimator::AddAnimation(const std::string& name) {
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
    for (std::size_t i = 0; i < models_.size(); ++i) {
        if (models_[i]->GetName() == name) return static_cast<int>(i);
    }
    return -1;
}

void CAnimator::AddModel(CHandle* model) {
    if (model != nullptr) models_.push_back(model);
}

void CAnimator::AddModelFront(CHandle* model) {
    if (model != nullptr) models_.insert(models_.begin(), model);
}

void CAnimator::RemoveModel(const std::string& name, bool destroy) {
    const int index = FindModelIndex(name);
    if (index < 0) return;
    CHandle* model = models_[index];
    models_.erase(models_.begin() + index);
    if (destroy) delete model;
}

void CAnimator::MoveModelToFront(const std::string& name) {
    const int index = FindModelIndex(name);
    if (index < 0) return;
    CHandle* model = models_[index];
    models_.erase(models_.begin() + index);
    models_.insert(models_.begin(), model);
}

void CAnimator::MoveModelToBack(const std::string& name) {
    const int index = FindModelIndex(name);
    if (index < 0) return;
    CHandle* model = models_[index];
    models_.erase(models_.begin() + index);
    models_.push_back(model);
}

void CAnimator::SortSpriteModels() {
    std::vector<CHandle*> sprites;
    std::vector<CHandle*> others;
    for (CHandle* model : models_) {
        (DynamicCast<CSpriteTransformModel>(model) != nullptr ? sprites : others).push_back(model);
    }
    std::stable_sort(sprites.begin(), sprites.end(), [](CHandle* a, CHandle* b) {
        return static_cast<CSpriteTransformModel*>(a)->GetLayer() <
               static_cast<CSpriteTransformModel*>(b)->GetLayer();
    });
    others.insert(others.end(), sprites.begin(), sprites.end());
    models_.swap(others);
}

void CAnimator::MoveCommonModelsFirst() {
    std::vector<CHandle*> common;
    std::vector<CHandle*> others;
    for (CHandle* model : models_) {
        const bool moves = DynamicCast<CCommonFloatHandle>(model) != nullptr ||
                           DynamicCast<CCommonVectorHandle>(model) != nullptr ||
                           DynamicCast<CCommonShiftModel<TVec2, CVectorHandle>>(model) != nullptr;
        (moves ? common : others).push_back(model);
    }
    // Each in turn goes to the front, so they end up in the reverse of their order.
    models_.assign(common.rbegin(), common.rend());
    models_.insert(models_.end(), others.begin(), others.end());
}

CAnimModel* CAnimator::GetModel(const std::string& name) const {
    const int index = FindModelIndex(name);
    return index < 0 ? nullptr : DynamicCast<CAnimModel>(models_[index]);
}

CHandle* CAnimator::GetHandle(const std::string& path) const {
    std::string rest;
    const std::string head = SplitPathHead(path, rest);
    for (CHandle* model : models_) {
        if (model->GetName() == head) return rest.empty() ? model : model->GetChild(rest);
    }
    for (CAnimFunction* function : active_) {
        if (function->GetName() == head) return rest.empty() ? function : function->GetChild(rest);
    }
    return nullptr;
}

float CAnimator::GetFloat(const std::string& path) const {
    const CFloatHandle* handle = DynamicCast<CFloatHandle>(GetHandle(path));
    return handle != nullptr ? handle->Get() : 0.0f;
}

TVec2 CAnimator::GetVector(const std::string& path) const {
    const CVectorHandle* handle = DynamicCast<CVectorHandle>(GetHandle(path));
    return handle != nullptr ? handle->GetValue() : TVec2();
}

bool CAnimator::HasLiveParticles() const {
    for (CHandle* model : models_) {
        const CParticleSystem* system = DynamicCast<CParticleSystem>(model);
        if (system != nullptr && !system->IsEmpty()) return true;
    }
    return false;
}

// The lists are taken out before anything is deleted, so that a model's destructor that asks
// the animator finds it empty.
void CAnimator::Clear() {
    std::vector<CHandle*> models;
    models.swap(models_);
    for (CHandle* model : models) delete model;
    entities_.clear();
    current_ = nullptr;
    active_.clear();
    for (auto& entry : animations_) entry.second.Clear();
    animations_.clear();
}
