/*
 * Keeps a row of shown tasks and a queue of waiting ones. Load fills both from XML, the mouse
 * methods offer each event to the shown tasks, and Update retires completed tasks and moves
 * waiting ones into their slots. The flag busy_ links these: a press or release taken by a task
 * sets it, and the end of Update clears it. Null slots in the shown list are skipped throughout.
 */
#include "screens/task_list.h"

#include "foundation/xml_node.h"
#include "scene/base_entity.h"

CStaticPanel::CStaticPanel(IPanel* panel) : ICollectPanel(panel) {}

CStaticPanel::~CStaticPanel() { Clear(); }

bool CStaticPanel::Accepts(CBaseEntity* entity) {
    return entity != nullptr && FindTask(entity->GetName()) != nullptr;
}

// Looks the task up by its own name, not by target as Accepts does. It is hidden when another task
// waits; with none waiting it stays as it is, and the answer is still true.
bool CStaticPanel::Remove(const std::string& name) {
    IVisualTask* task = FindShownTask(name);
    if (task == nullptr) return false;
    if (!waiting_.empty()) task->Hide();
    return true;
}

std::unique_ptr<CBaseEntity> CStaticPanel::TakeOut(CBaseEntity*) { return nullptr; }

// Entities are not kept here: the caller gets its entity back and still owns it.
std::unique_ptr<CBaseEntity> CStaticPanel::PutBack(std::unique_ptr<CBaseEntity> entity) { return entity; }

IVisualTask* CStaticPanel::CreateTask(TXmlNode&) { return nullptr; }

void CStaticPanel::Load(TXmlNode& element) {
    Clear();
    TXmlNode* child = nullptr;
    // Each task is made before the next child is fetched, since the child node is reused.
    std::vector<std::unique_ptr<TXmlNode>> cash;
    while (element.NextChild(child)) {
        // A "CASH" element is offered to CreateTask too, so that call must return null for it, or
        // the block itself would join the shown tasks. The list takes ownership of the task
        // returned.
        if (IVisualTask* task = CreateTask(*child)) shown_.emplace_back(task);
        if (child->IsName("CASH")) {
            auto copy = std::make_unique<TXmlNode>();
            CopyXmlNode(*copy, *child);
            cash.push_back(std::move(copy));
        }
    }
    for (auto& block : cash) {
        TXmlNode* waiting = nullptr;
        while (block->NextChild(waiting)) {
            if (IVisualTask* task = CreateTask(*waiting)) waiting_.emplace_back(task);
        }
    }
    // Swapped out first, so entities added to returned_ during the loop wait for the next Load and
    // do not upset the iteration. Those that have died meanwhile are skipped.
    std::vector<TSafePointer<CBaseEntity*>> returned;
    returned.swap(returned_);
    for (auto& entity : returned)
        if (CBaseEntity* alive = entity.Get()) PutBackShared(alive);
}

void CStaticPanel::AddReturnedEntity(CBaseEntity* entity) { returned_.emplace_back(entity); }

// Writes the shown tasks that are open; those still waiting are left out.
void CStaticPanel::Save(TXmlNode& element) {
    for (const auto& task : shown_) {
        if (task == nullptr || !task->IsOpen()) continue;
        if (TXmlNode* child = element.AddChild(task->GetKind())) task->Save(*child);
    }
}

bool CStaticPanel::OnMouseDown(const TPoint& point) {
    // One hit per frame: once busy_ is set, further presses and releases are refused until Update
    // has run.
    if (busy_ || panel_ == nullptr || !panel_->CanAccept(point)) return false;
    for (const auto& task : shown_) {
        if (task != nullptr && task->OnMouseDown(point)) {
            busy_ = true;
            return true;
        }
    }
    return false;
}

bool CStaticPanel::OnMouseMove(const TPoint& point) {
    for (const auto& task : shown_) {
        if (task != nullptr) task->OnMouseMove(point);
    }
    mouse_ = point;
    return true;
}

bool CStaticPanel::OnMouseUp(const TPoint& point) {
    if (busy_) return false;
    for (const auto& task : shown_) {
        if (task != nullptr && task->OnMouseUp(point)) {
            busy_ = true;
            break;
        }
    }
    return true;
}

void CStaticPanel::Draw() {
    for (const auto& task : shown_) {
        if (task != nullptr) task->Draw();
    }
}

void CStaticPanel::Update(float dt) {
    std::size_t i = 0;
    while (i < shown_.size()) {
        IVisualTask* task = shown_[i].get();
        if (task == nullptr) {
            ++i;
            continue;
        }
        task->Update(dt);
        if (!task->IsComplete() || task->IsAnimating() || !refill_) {
            ++i;
            continue;
        }
        // The first waiting task takes over both the slot and the position, so the order in the
        // row holds. The break allows one replacement per call.
        const TPoint position = task->GetPosition();
        shown_[i].reset();
        if (!waiting_.empty()) {
            shown_[i] = std::move(waiting_.front());
            waiting_.pop_front();
            shown_[i]->SetPosition(position.x, position.y);
            shown_[i]->Update(0.1f);
            shown_[i]->Update(0.1f);
            break;
        }
        shown_.erase(shown_.begin() + static_cast<std::ptrdiff_t>(i));
        // Keeps the count in step with the shorter list: 3 found of 3 becomes 2 of 2, so
        // IsAllFound still answers true.
        if (foundCount_ > 0) --foundCount_;
        i = 0;
    }
    busy_ = false;
}

IVisualTask* CStaticPanel::FindTask(const std::string& name) const {
    for (const auto& task : shown_) {
        if (task != nullptr && task->HasTarget(name)) return task.get();
    }
    return nullptr;
}

IVisualTask* CStaticPanel::FindShownTask(const std::string& name) const {
    for (const auto& task : shown_) {
        if (task != nullptr && task->GetName() == name) return task.get();
    }
    return nullptr;
}

bool CStaticPanel::IsAllFound() const {
    return shown_.empty() || foundCount_ >= static_cast<int>(shown_.size());
}

void CStaticPanel::Clear() {
    shown_.clear();
    waiting_.clear();
}

void CStaticPanel::ShowWaitingTask(const std::string& name) {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if ((*it)->GetName() != name) continue;
        std::unique_ptr<IVisualTask> task = std::move(*it);
        waiting_.erase(it);
        // Worked out before the task joins shown_, or the task would be placed next to itself.
        const TPoint p = NextPosition(task->GetSize());
        task->SetPosition(p.x, p.y);
        task->Show();
        shown_.push_back(std::move(task));
        return;
    }
}

// Places a task directly right of the last shown one, centred vertically. With a rectangle top of
// 60, a height of 65 and a task 40 high, y is 60 + 32.5 - 20 = 72.5, cut to 72; a last task at x =
// 248 and 100 wide gives x = 348.
TPoint CStaticPanel::NextPosition(const TVec2& size) const {
    const int y = static_cast<int>(static_cast<float>(rect_.top) + static_cast<float>(rect_.Height()) / 2.0f -
                                   size.y / 2.0f);
    const IVisualTask* last = nullptr;
    for (const auto& task : shown_) {
        if (task != nullptr) last = task.get();
    }
    if (last == nullptr) return TPoint(rect_.left, y);
    return TPoint(last->GetPosition().x + static_cast<int>(last->GetSize().x), y);
}

void CStaticPanel::AddShownTask(std::unique_ptr<IVisualTask> task) {
    if (task != nullptr) shown_.push_back(std::move(task));
}

// Joins the back of the queue while Update takes from the front, so tasks appear in the order
// added unless ShowWaitingTask picks one by name.
void CStaticPanel::AddWaitingTask(std::unique_ptr<IVisualTask> task) {
    if (task != nullptr) waiting_.push_back(std::move(task));
}
