/*
 * Builds a task entry from its XML element, counts the items collected for it and writes what
 * remains back as XML. The constructor fills targets_ and entities_; Show marks the targets it
 * finds in the owner's quest and keeps their number in marked_, which Update compares with a fresh
 * search. Collect takes an accepted item out of targets_, lowers marked_ with it, and ends in Hide
 * once cur_ has reached count_. Show, Hide and Collect also call the script where it defines the
 * matching function.
 */
#include "screens/text_task.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "animation/animator.h"
#include "foundation/error_log.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "media/text_model.h"
#include "quest/lua_state_pool.h"
#include "quest/quest.h"
#include "scene/base_entity.h"
#include "scene/hog_item.h"
#include "screens/hog_task_list.h"

namespace {

// One line in the error log the first time a task names a target that no entity has.
void ReportUnknownTarget(const std::string& task, const std::string& id) {
    LogErrorOnce("The task " + QuoteLoggedName(task) + " names the target " + QuoteLoggedName(id) +
                 ", which no entity of the quest has");
}

// Inside the members the name GetText finds CTextTask::GetText, which takes no argument, so they
// reach the string table through this wrapper.
std::string Localised(const std::string& id) {
    return GetText(id);
}

}  // namespace

CTextTask::CTextTask(CHogContent* owner, const TXmlNode& element) : IVisualTask(element, false), hog_(owner) {
    owner_ = owner;
    complete_ = false;
    kind_ = "TEXT";
    animator_ = std::make_unique<CAnimator>();
    animator_->SetAssetMap(GetAssetMap());
    // Must come before ShowText below, which writes to the model named "text" and does nothing
    // when there is none.
    animator_->LoadFromFile("assets/effects/text_task.xml", false);
    label_ = element.GetAttribute("label");
    cur_ = StringToInt(element.GetAttribute("cur"));
    size_ = GetSize();

    anchor_ = TVec2(static_cast<float>(StringToInt(element.GetAttribute("x"))),
                    static_cast<float>(StringToInt(element.GetAttribute("y"))));
    // (0, 0) counts as no position. Otherwise half the size is taken off: a centre of (400, 50)
    // with the size 200 x 25 gives the corner (300, 37), the half pixel being cut.
    if (anchor_.x != 0.0f || anchor_.y != 0.0f) {
        // The anchor is the entry's centre.
        SetPosition(static_cast<int>(anchor_.x - size_.x / 2.0f), static_cast<int>(anchor_.y - size_.y / 2.0f));
    } else {
        const TPoint slot = owner != nullptr ? owner->GetTextSlot() : TPoint(0, 0);
        SetPosition(slot.x, slot.y);
    }
    name_ = element.GetAttribute("id");

    CQuest* current = CQuest::GetCurrent();
    // The element is const; its children are read from a copy.
    TXmlNode copy;
    CopyXmlNode(copy, element);
    TXmlNode* child = nullptr;
    while (copy.NextChild(child)) {
        if (child->IsName("SCRIPT")) {
            SetScript(owner != nullptr ? owner->GetQuest() : nullptr, child->GetContent());
        } else if (child->IsName("TARGET")) {
            targets_.push_back(child->GetAttribute("id"));
        } else if (child->IsName("TARGET_APPLY")) {
            const std::string id = child->GetAttribute("id");
            CBaseEntity* entity = !id.empty() && current != nullptr ? current->FindEntity(id) : nullptr;
            // An entity that is not found stays out of entities_, so it neither turns the default
            // colour red nor gets saved.
            if (entity == nullptr) {
                if (current != nullptr) ReportUnknownTarget(label_, id);
                continue;
            }
            entity->SetValue("pick", "false");
            entities_[id] = SNamedEntity{id, TSafePointer<CBaseEntity*>(entity)};
        }
    }
    applyState_ = entities_.empty() ? 0 : 1;
    if (!SetColor(element.GetAttribute("color"))) SetColor(applyState_ == 0 ? "white" : "red");

    // Taken before the "entity" target is appended, which keeps that target out of the count and
    // places it last in targets_; Save relies on that place.
    count_ = static_cast<int>(targets_.size());
    entityTarget_ = element.GetAttribute("entity");
    if (!entityTarget_.empty()) targets_.push_back(entityTarget_);
    ShowText(count_ - cur_, targets_.size() > 1 ? static_cast<int>(targets_.size()) : -1);
}

// With three targets left and a bracket of 3, the text of label_3 is tried first and used as it
// stands; only the plain label's text gets "(3)" added.
void CTextTask::ShowText(int remaining, int bracket) {
    std::string text = Localised(label_ + "_" + std::to_string(remaining));
    if (text.empty()) {
        text = Localised(label_);
        if (bracket >= 0) text += "(" + std::to_string(bracket) + ")";
    }
    // A label without a text of its own shows the label itself, also once items were counted.
    if (text.empty()) text = label_;
    if (auto* shown = DynamicCast<CText>(animator_->GetModel("text"))) shown->SetText(text);
}

std::string CTextTask::GetText() const {
    auto* shown = animator_ != nullptr ? DynamicCast<CText>(animator_->GetModel("text")) : nullptr;
    return shown != nullptr ? shown->GetText() : std::string();
}

bool CTextTask::HasTarget(const std::string& name) const {
    return std::find(targets_.begin(), targets_.end(), name) != targets_.end();
}

bool CTextTask::RunScript(const std::string& function, const std::string& argument) {
    if (scriptText_.empty() || script_ == nullptr || script_->GetState() == nullptr) return false;
    // Calling a name that is no function would end the process: the text must define it.
    if (!ScriptDefinesFunction(script_.get(), function)) return false;
    // Pushed only after the checks above, so that no argument is left on the Lua state without a
    // call to take it.
    if (!argument.empty()) script_->GetState()->PushArgument(argument);
    return script_->GetState()->CallFunction(function, true) == "true";
}

// Looks the ids up anew on each call and keeps no item pointers between frames. An id listed twice
// gives its item twice, in marked_ as well as in Update's comparison.
std::vector<CHogItem*> CTextTask::HogTargets() const {
    std::vector<CHogItem*> items;
    CQuest* quest = hog_ != nullptr ? hog_->GetQuest() : nullptr;
    if (quest == nullptr) return items;
    for (const std::string& id : targets_) {
        if (auto* item = DynamicCast<CHogItem>(quest->FindEntity(id))) items.push_back(item);
        else ReportUnknownTarget(label_, id);
    }
    return items;
}

void CTextTask::SetControlledPick(const std::string& value) {
    for (auto& [id, named] : entities_) {
        if (CBaseEntity* entity = named.entity.Get()) entity->SetValue("pick", value);
    }
}

// Update can call this again while the task is visible, so OnOpenTask may run more than once for
// one task.
void CTextTask::Show() {
    IVisualTask::Show();
    // Counted afresh on every show, so that a target that is no hidden-object item does not
    // make the task show again on every update.
    marked_ = 0;
    for (CHogItem* item : HogTargets()) {
        item->SetActive(true);
        ++marked_;
        if (!entities_.empty()) SetControlledPick("true");
    }
    RunScript("OnOpenTask", name_);
}

void CTextTask::Hide() {
    IVisualTask::Hide();
    for (CHogItem* item : HogTargets()) {
        item->SetActive(false);
        if (!entities_.empty()) SetControlledPick("false");
    }
    RunScript("OnCloseTask", name_);
}

void CTextTask::Update(float dt) {
    IVisualTask::Update(dt);
    // State 2 makes this happen once; a task that never controlled an entity stays at 0 and keeps
    // its colour.
    if (applyState_ == 1 && entities_.empty()) {
        applyState_ = 2;
        SetColor("white");
    }
    // If one of two targets is missing at first, marked_ is 1; when its item appears the search
    // finds 2 and Show marks both.
    if (visible_ && static_cast<int>(HogTargets().size()) != marked_) Show();
}

std::string CTextTask::Collect(const std::string& command) {
    if (command.find("collect") == std::string::npos) return std::string();
    std::string item = command;
    // Cuts out each "collect_", 8 characters long: "collect_lamp" becomes "lamp".
    for (std::size_t at = item.find("collect_"); at != std::string::npos; at = item.find("collect_", at))
        item.erase(at, 8);
    const auto target = std::find(targets_.begin(), targets_.end(), item);
    if (target == targets_.end()) return std::string();

    bool accepted = true;
    if (scriptText_.find("function OnCheck") != std::string::npos && script_ != nullptr &&
        script_->GetState() != nullptr && ScriptDefinesFunction(script_.get(), "OnCheck")) {
        script_->GetState()->PushArgument(item);
        const std::string answer = script_->GetState()->CallFunction("OnCheck", true);
        accepted = answer == "true";
        // A refusal leaves targets_, cur_ and marked_ as they were; the answer itself serves as
        // the colour name.
        if (!accepted) SetColor(answer);
    }
    if (accepted) {
        ++cur_;
        targets_.erase(target);
        // The "entity" target is the last entry of its id; once none is left it is gone.
        if (item == entityTarget_ && !HasTarget(item)) entityTarget_.clear();
        // Keeps marked_ level with the shortened list; otherwise the next Update would see a
        // difference and show the task again.
        --marked_;
    }
    if (cur_ >= count_) {
        // Set before Hide, so IsOpen already answers false while OnCloseTask runs.
        complete_ = true;
        Hide();
        return "true";
    }
    ShowText(count_ - cur_, count_ > 1 ? count_ - cur_ : -1);
    return "false";
}

void CTextTask::Save(TXmlNode& element) {
    element.SetAttribute("id", name_);
    element.SetAttribute("label", label_);
    element.SetAttribute("color", colorName_);
    // The centre is rounded, not truncated: a half-pixel centre would otherwise move the entry
    // up or left by a pixel with every save and reload.
    const TVec2 centre = GetVector("pos.h");
    // The entry placed from y 50 has its top at 37 and its centre at 49.5, which is written as 50
    // again.
    element.SetAttributeInt("x", static_cast<int>(std::floor(centre.x + 0.5f)));
    element.SetAttributeInt("y", static_cast<int>(std::floor(centre.y + 0.5f)));
    // The "entity" target goes back where it came from, so that a reload does not count it.
    if (!entityTarget_.empty()) element.SetAttribute("entity", entityTarget_);
    // The list's size matches no index, so without a pending "entity" target the loop skips
    // nothing.
    std::size_t entityAt = targets_.size();
    if (!entityTarget_.empty()) {
        const auto last = std::find(targets_.rbegin(), targets_.rend(), entityTarget_);
        // Turns the reverse position into an index: for the targets a, b, a and the entity target
        // a, the distance to rend is 3, giving 2. The first a is still written as a TARGET.
        if (last != targets_.rend()) entityAt = static_cast<std::size_t>(targets_.rend() - last) - 1;
    }
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        if (i == entityAt) continue;
        if (TXmlNode* child = element.AddChild("TARGET")) child->SetAttribute("id", targets_[i]);
    }
    for (const auto& [id, named] : entities_) {
        if (TXmlNode* child = element.AddChild("TARGET_APPLY")) child->SetAttribute("id", id);
    }
    if (!scriptText_.empty()) {
        if (TXmlNode* child = element.AddChild("SCRIPT")) child->SetContent(scriptText_);
    }
}
