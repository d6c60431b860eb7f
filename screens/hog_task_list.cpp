/*
 * Builds the tasks of a hidden-object scene from XML, counts collected items and keeps the visible
 * places filled. Load passes each child element to CreateTask, which appends the new task to the
 * list that owns it. Command then sends collects to the tasks and reads their text answers, where
 * "true" means finished. A counted task does not hide at that moment: its own next Update notices
 * the reached count, marks it complete and starts the hiding.
 */
#include "screens/hog_task_list.h"

#include <memory>

#include "animation/animator.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "media/text_model.h"
#include "screens/text_task.h"

namespace {

// At most this many tasks are shown at a time.
constexpr std::size_t kShownTasks = 6;

std::string Localised(const std::string& id) {
    return GetText(id);
}

void SetText(CAnimator* animator, const char* model, const std::string& text) {
    if (animator == nullptr) return;
    if (auto* shown = DynamicCast<CText>(animator->GetModel(model))) shown->SetText(text);
}

}  // namespace

// ---- CHiddenTask ----

CHiddenTask::CHiddenTask(const TXmlNode& element, bool visible) : IVisualTask(element, visible) {
    animator_ = std::make_unique<CAnimator>();
    animator_->SetAssetMap(GetAssetMap());
    animator_->LoadFromFile("assets/effects/hog_task.xml", false);
    cur_ = StringToInt(element.GetAttribute("cur"));
    kind_ = "HEAP";
    itemName_ = element.GetAttribute("name");
    count_ = StringToInt(element.GetAttribute("count"));
    SetText(animator_.get(), "text", Localised(itemName_));
    // Needs cur_ and count_, so it follows both reads.
    ShowCounter();
    // Holds even for a task loaded as 5/5; its first Update then completes and hides it.
    complete_ = false;
    size_ = GetSize();
}

void CHiddenTask::ShowCounter() {
    SetText(animator_.get(), "counter", std::to_string(cur_) + "/" + std::to_string(count_));
}

void CHiddenTask::Update(float dt) {
    IVisualTask::Update(dt);
    // complete_ makes Hide run once, though the count stays reached in later updates.
    if (cur_ >= count_ && !complete_) {
        complete_ = true;
        Hide();
    }
}

void CHiddenTask::Save(TXmlNode& element) {
    element.SetAttribute("name", itemName_);
    element.SetAttributeInt("count", count_);
    element.SetAttributeInt("cur", cur_);
}

std::string CHiddenTask::Collect(const std::string& command) {
    if (command.find("collect") == std::string::npos) return std::string();
    ++cur_;
    ShowCounter();
    // Example: at 2/3 one more collect shows "3/3" and answers "true".
    return cur_ < count_ ? "false" : "true";
}

// ---- CHogContent ----

IVisualTask* CHogContent::CreateTask(TXmlNode& element) {
    // Counted before the new task is added, hidden ones included: the sixth task finds five and is
    // shown, the seventh finds six and waits.
    const bool room = GetShownTasks().size() < kShownTasks;
    if (element.IsName("HEAP")) {
        // Made hidden when it has to wait (a task made visible and then cleared is the same).
        auto task = std::make_unique<CHiddenTask>(element, room);
        task->SetPosition(rect_.left + rect_.Width() / 2, rect_.top + rect_.Height() / 2);
        if (room) task->Show();
        // Taken before the move, which empties the local pointer; the list owns the task from then
        // on.
        IVisualTask* raw = task.get();
        AddShownTask(std::move(task));
        return raw;
    }
    if (element.IsName("TEXT")) {
        auto task = std::make_unique<CTextTask>(this, element);
        if (room) task->Show();
        AddShownTask(std::move(task));
    }
    return nullptr;
}

void CHogContent::Load(TXmlNode& element) {
    // Comes first because CreateTask judges the room by the tasks already listed.
    Clear();
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) CreateTask(*child);
}

std::string CHogContent::Command(const std::string& taskName, const std::string& command) {
    // Walked by index: a task's script may reach the list while it counts.
    if (!taskName.empty()) {
        IVisualTask* task = FindShownTask(taskName);
        return task != nullptr ? task->Collect(command) : std::string();
    }
    for (std::size_t i = 0; i < GetShownTasks().size(); ++i) {
        IVisualTask* task = GetShownTasks()[i].get();
        if (task == nullptr || task->Collect(command) != "true") continue;
        // With seven tasks, the third one finishing lets the hidden seventh move to its position
        // and appear. The break keeps it to one newcomer per finished task. A newcomer further
        // down the list still gets this same command when the outer loop reaches it.
        const TPoint slot = task->GetPosition();
        for (std::size_t j = 0; j < GetShownTasks().size(); ++j) {
            IVisualTask* waiting = GetShownTasks()[j].get();
            if (waiting == nullptr || waiting->IsVisible() || waiting->IsComplete()) continue;
            waiting->SetPosition(slot.x, slot.y);
            waiting->Show();
            break;
        }
    }
    return std::string();
}

TVec2 CHogContent::GetTaskPoint(const std::string& itemName) const {
    IVisualTask* task = FindTask(itemName);
    if (task == nullptr) return TVec2();
    if (DynamicCast<CTextTask>(task) != nullptr) {
        const TVec2 gab = task->GetVector("text.gab");
        const TVec2 real = task->GetVector("text.real");
        const TVec2 pos = task->GetVector("text.pos");
        // Takes pos as the middle of the gab box and the text as starting at its top left corner.
        // With pos.x 400, gab.x 200 and real.x 120 the result is 400 - 100 + 60 = 360.
        return TVec2(pos.x - gab.x / 2.0f + real.x / 2.0f, pos.y - gab.y / 2.0f + real.y / 2.0f);
    }
    return task->GetVector("counter.pos");
}

bool CHogContent::HasOpenTask() const {
    for (const auto& task : GetShownTasks()) {
        if (task != nullptr) return true;
    }
    return false;
}

TPoint CHogContent::GetTextSlot() const {
    // The offsets shrink by 60 per column, so each one starts at y 65 and has its second row at
    // 95: n = 2 gives (400, 65), n = 3 gives (400, 95). From six on the place is (0, 0), and
    // Command positions a waiting task when it shows it.
    const int n = static_cast<int>(GetShownTasks().size());
    if (n <= 1) return TPoint(140, 30 * n + 65);
    if (n <= 3) return TPoint(400, 30 * n + 5);
    if (n <= 5) return TPoint(620, 30 * n - 55);
    return TPoint(0, 0);
}
