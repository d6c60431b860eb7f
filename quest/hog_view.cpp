/*
 * A hidden-object scene turns the task group named by the value "curTask" into live tasks in its
 * list and watches that list until no task is open. ActivateTasks fills the list from the scene's
 * copy of TASKS, then applies the visibility rule to the scene and its registered close-ups.
 * Update polls the list and hands a finished group to CompleteGroup, whose script callback may
 * activate the next one. Save writes the live list back in a shape that the constructor can
 * activate again. Scene and close-up can be destroyed in either order: the close-up holds a safe
 * pointer to the scene and removes its raw pointer from the registry as it goes.
 */
#include "quest/hog_view.h"

#include <memory>
#include <vector>

#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "platform/win32_window.h"
#include "quest/quest.h"
#include "scene/entity.h"
#include "scene/item_movers.h"
#include "screens/hidden_panel.h"
#include "screens/hog_task_list.h"
#include "screens/quest_hud.h"

namespace {

bool CheatSwitchOn() {
    return GetText("enable_cheats") == "yes";
}

bool IsTaskElement(const TXmlNode& element) { return element.IsName("HEAP") || element.IsName("TEXT"); }

}  // namespace

// ---- CHogView ----

CHogView::CHogView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CView(definition, quest, atlas) {
    SetKind("HOG");
    CHiddenPanel* panel = quest != nullptr ? quest->GetHiddenPanel() : nullptr;
    hogContent_ = std::make_unique<CHogContent>(panel);
    hogContent_->SetRect(TRect(150, 25, 500, 112));

    TXmlNode* child = nullptr;
    while (definition.NextChild(child)) {
        if (child->IsName("TASKS")) {
            // A second TASKS replaces the first.
            tasks_ = std::make_unique<TXmlNode>();
            // The scene needs a copy of its own because ActivateTasks and Save read the groups
            // long after construction.
            CopyXmlNode(*tasks_, *child);
        } else if (child->IsName("LINKS")) {
            CHogView::LoadLinks(*child);
        }
    }

    // This waits until the loop is over, since ActivateTasks creates no tasks while tasks_ is
    // null, wherever TASKS stands among the children.
    const std::string current = GetValue("curTask");
    // The text tasks look their targets up through the quest, which still has the view as the
    // one under construction.
    if (!current.empty()) ActivateTasks(current);
}

CHogView::~CHogView() {
    if (quest_ != nullptr)
        if (CHiddenPanel* panel = quest_->GetHiddenPanel(); panel != nullptr && panel->GetHogList() == hogContent_.get())
            panel->SetHogList(nullptr);
    // The list's text tasks refer to the view's entities, which the base deletes later.
    hogContent_.reset();
    tasks_.reset();
}

void CHogView::LoadLinks(TXmlNode& element) {
    if (!element.IsName("LINKS")) return;
    TXmlNode* child = nullptr;
    // Names are appended without a check for duplicates, so a name listed twice is also saved
    // twice.
    while (element.NextChild(child))
        if (child->IsName("HOGCHILD")) linkedViews_.push_back(child->GetAttribute("name"));
}

void CHogView::SaveLinks(TXmlNode& element) {
    for (const std::string& name : linkedViews_) element.AddChild("HOGCHILD")->SetAttribute("name", name);
}

// New tasks are added to what the list already holds; nothing here empties it first.
void CHogView::ActivateTasks(const std::string& group) {
    if (tasks_ != nullptr) {
        TXmlNode* child = nullptr;
        while (tasks_->NextChild(child)) {
            // The search goes on after a match, so several children with the same name all add
            // their tasks.
            if (child->GetAttribute("name") != group) continue;
            if (child->IsName("GROUP")) {
                TXmlNode* task = nullptr;
                while (child->NextChild(task))
                    if (IsTaskElement(*task)) hogContent_->CreateTask(*task);
            } else if (IsTaskElement(*child)) {
                hogContent_->CreateTask(*child);
            }
        }
        SetValue("curTask", group);
    }
    // The value is read back because without TASKS it was not set: the rule then runs again with
    // the old group, not with the requested one.
    const std::string current = GetValue("curTask");
    ApplyVisibility(*this, current);
    for (const auto& [name, close] : childViews_)
        if (close != nullptr) close->ApplyTask(current);
}

void CHogView::ApplyVisibility(IView& view, const std::string& group) {
    const bool parallel = view.GetValue("paralel") == "true";
    const auto& entities = view.GetEntities();
    for (std::size_t i = entities.size(); i-- > 0;) {
        auto* entity = DynamicCast<CEntity>(entities[i].get());
        if (entity == nullptr) continue;
        const bool deleted = entity->GetValue("del") == "true";
        // An entity of the current group that is not yet found keeps its "draw" as it is.
        if (entity->GetValue("hog") == group) {
            if (deleted) entity->SetValue("draw", "false");
        } else if (parallel) {
            // With "del" = "true" and "draw" = "false" the entity is shown again; with "draw" =
            // "false" alone it stays hidden.
            if (deleted || entity->GetValue("draw") != "false") entity->SetValue("draw", "true");
        } else {
            entity->SetValue("draw", "false");
        }
    }
}

void CHogView::RegisterChildView(const std::string& name, CHogChildView* child) { childViews_[name] = child; }

void CHogView::UnregisterChildView(CHogChildView* child) {
    for (auto it = childViews_.begin(); it != childViews_.end();) {
        // The match is by pointer, not by name: if a newer close-up has registered under the same
        // name, the older one's destructor leaves that entry alone.
        if (it->second == child) it = childViews_.erase(it);
        else ++it;
    }
}

void CHogView::CompleteGroup() {
    // The name is copied before the script runs. If OnHogComplete for "A" activates "B", the
    // values differ and "B" is kept. Clearing the value does not rerun the visibility rule.
    const std::string group = GetValue("curTask");
    if (group.empty()) return;
    RunScript("OnHogComplete", group, std::string());
    // A group that the callback made current stays current.
    if (GetValue("curTask") == group) SetValue("curTask", "");
}

void CHogView::Update(float seconds) {
    CView::Update(seconds);
    // A current group that produced no tasks also counts as complete here.
    if (hogContent_ != nullptr && !hogContent_->HasOpenTask() && !GetValue("curTask").empty()) CompleteGroup();
}

bool CHogView::OnMouseDown(const TPoint& point) {
    if (inputBlocked_) return true;
    // Set before any script can run, so a press arriving while this one is handled is swallowed
    // too.
    inputBlocked_ = true;
    // The HUD's turn comes first; a press it takes lets the next talk line through.
    CQuestHud* hud = quest_ != nullptr ? quest_->GetHud() : nullptr;
    if (hud != nullptr && hud->OnMouseDown(LocalToScreen(point))) {
        quest_->ClearTalkShown();
        return true;
    }
    // Tested after the HUD, so the HUD still gets its press while the scene is frozen.
    if (IsSceneFrozen()) return true;
    if (quest_ != nullptr) quest_->ClearTalkShown();
    mouseHeld_ = true;
    // Recorded before any click, so that an item picked up from an empty hand by this very press
    // is not sent straight back.
    const bool heldBefore = GetHandEntity() != nullptr;

    // A held item that a script caught from this scene flies back to its place in the scene.
    const auto catchRule = [this, heldBefore] {
        auto* held = DynamicCast<CEntity>(GetHandEntity());
        // An item that belongs to another view stays in the hand.
        if (held == nullptr || !heldBefore || held->GetView() != this || quest_ == nullptr) return;
        auto mover = std::make_unique<CHogMover>(quest_, held);
        quest_->ClearHand();
        AddEffect(std::move(mover), true);
    };

    // An index survives changes to the list where an iterator would not. If handling index 4 of
    // five leaves two entities, indices 3 and 2 are skipped and the walk resumes at 1.
    for (std::size_t i = entities_.size(); i-- > 0;) {
        if (i >= entities_.size()) continue;  // a click's script shortened the list
        CBaseEntity* entity = entities_[i].get();
        if (entity == nullptr) continue;
        TSafePointer<CBaseEntity*> guard(entity);
        // The cursor probe fills the last-opened view name of the entity's script.
        if (quest_ != nullptr) quest_->GetEntityCursor(entity);
        // The entity may be gone after the probe; the guard then reads null and the raw pointer
        // must not be used.
        if (guard.Get() == nullptr) continue;
        // Read right after the probe, before the next entity's probe can replace it.
        const std::string opens = quest_ != nullptr ? quest_->GetLastOpenedView() : std::string();
        if (opens.empty()) {
            if (entity->Click(point)) {
                catchRule();
                if (quest_ != nullptr) quest_->ClearTalkShown();
                return true;
            }
        } else if (GetHandEntity() == nullptr) {
            // A close-up entrance does not end the press.
            entity->Click(point);
            if (quest_ != nullptr) quest_->ClearTalkShown();
        }
    }
    // Reached when no click ended the press, so an item of this scene held since before the press
    // flies back on a miss as well.
    catchRule();
    return true;
}

bool CHogView::OnKeyDown(int key) {
    if (key == VK_F7) {
        if ((CheatSwitchOn() || IsDeveloperMode()) && quest_ != nullptr && quest_->GetHud() != nullptr)
            quest_->GetHud()->CheatFillAll();
    } else if (key == VK_F11 && CheatSwitchOn()) {
        // Open tasks are not consulted, and this call does not remove them from the list.
        CompleteGroup();
    }
    return true;
}

bool CHogView::IsBusy() { return !effects_.empty(); }

void CHogView::OnOpen() {
    if (GetValue("curTask").empty()) CView::OnOpen();
    if (quest_ != nullptr)
        if (CHiddenPanel* panel = quest_->GetHiddenPanel()) panel->SetHogList(hogContent_.get());
}

void CHogView::OnClose() {
    CView::OnClose();
    if (quest_ != nullptr)
        if (CHiddenPanel* panel = quest_->GetHiddenPanel(); panel != nullptr && panel->GetHogList() == hogContent_.get())
            panel->SetHogList(nullptr);
}

void CHogView::Save(TXmlNode& element) {
    CView::Save(element);
    TXmlNode* saved = element.AddChild("TASKS");
    if (saved == nullptr) return;
    const std::string current = GetValue("curTask");
    bool written = false;
    if (tasks_ != nullptr) {
        TXmlNode* child = nullptr;
        while (tasks_->NextChild(child)) {
            const bool isCurrent = child->GetAttribute("name") == current;
            if (child->IsName("GROUP")) {
                TXmlNode* group = saved->AddChild("GROUP");
                if (isCurrent) {
                    // The new element starts empty; without the name, ActivateTasks would not find
                    // the group after a reload.
                    group->SetAttribute("name", current);
                    hogContent_->Save(*group);
                    written = true;
                } else {
                    CopyXmlNode(*group, *child);
                }
            } else if (child->IsName("HEAP")) {
                if (isCurrent) {
                    hogContent_->Save(*saved);
                    written = true;
                } else {
                    CopyXmlNode(*saved->AddChild("HEAP"), *child);
                }
            }
        }
    }
    // Still false when there is no TASKS copy or when no GROUP or HEAP bears the current name.
    if (written) return;
    if (current.empty()) {
        hogContent_->Save(*saved);
    } else {
        // A current group of one TEXT: its live tasks carry no group name of their own, so they
        // are kept under a GROUP of that name and the reload finds them again.
        TXmlNode* group = saved->AddChild("GROUP");
        group->SetAttribute("name", current);
        hogContent_->Save(*group);
    }
}

// ---- CHogChildView ----

CHogChildView::CHogChildView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CView(definition, quest, atlas) {
    SetKind("HOGCHILD");
    IView* found = quest != nullptr ? quest->FindView(GetValue("parent")) : nullptr;
    auto* scene = DynamicCast<CHogView>(found);
    // The scene must already be findable through the quest; otherwise the close-up stays
    // unregistered and follows no group.
    if (scene == nullptr) return;
    parent_.Reset(scene);
    scene->RegisterChildView(GetName(), this);
    // Catches up with a group activated before this close-up existed; later ones arrive through
    // the scene's ActivateTasks.
    ApplyTask(scene->GetValue("curTask"));
}

CHogChildView::~CHogChildView() {
    if (CHogView* scene = GetParentScene()) scene->UnregisterChildView(this);
}

CHogView* CHogChildView::GetParentScene() const { return DynamicCast<CHogView>(parent_.Get()); }

void CHogChildView::ApplyTask(const std::string& group) {
    // Without this return, a close-up that is not "paralel" would hide its entities that carry a
    // "hog" name whenever no group is current.
    if (group.empty()) return;
    CHogView::ApplyVisibility(*this, group);
}
