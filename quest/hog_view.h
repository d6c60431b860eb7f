// CHogView: a hidden-object scene, the view of a HOG definition. Its TASKS element holds task
// groups (GROUP, or a single HEAP or TEXT as a group of one); one group at a time is current
// (the value "curTask") and its tasks fill the view's task list, which the quest's
// hidden-object panel shows while the view is open. The other groups' entities are hidden, or,
// with "paralel" = "true", left visible. When the list runs out of open tasks the view script's
// OnHogComplete runs with the group's name.
// CHogChildView: a close-up of a hidden-object scene (HOGCHILD), which follows the current group
// of the scene named by its value "parent".
#pragma once

#include <map>
#include <memory>
#include <string>

#include "foundation/safe_pointer.h"
#include "quest/view.h"

class CHogChildView;
class CHogContent;

class CHogView : public CView {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CHogView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CHogView::TypeId || CView::IsKindOf(id); }

    // The view, its task list for the quest's hidden-object panel at (150, 25)-(500, 112), the
    // copy of the TASKS element and the HOGCHILD links; then the group named by "curTask".
    CHogView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    // The panel lets go of the list first when it still shows it; the registered close-ups
    // forget this view.
    ~CHogView() override;

    // The view's update; then, with a current group and no open task, OnHogComplete (group)
    // runs once and the group is no longer current.
    void Update(float seconds) override;
    // One press per frame; the entities from last to first. An entity that opens a close-up
    // gets the click only with an empty hand and does not end the press; any other entity that
    // takes the click ends it. A press that nothing takes has no effect.
    bool OnMouseDown(const TPoint& point) override;
    // F7: the developer fill; F11 (cheats on): the current group is declared done. Every key is
    // taken.
    bool OnKeyDown(int key) override;
    // While any effect of the view runs.
    bool IsBusy() override;
    // The view's save, then a TASKS element: the current group as the list left it, the other
    // groups as defined.
    void Save(TXmlNode& element) override;
    // The view's opening only without a current group; either way the hidden-object panel shows
    // this view's list.
    void OnOpen() override;
    // The view's closing; the hidden-object panel lets go of the list.
    void OnClose() override;
    // One HOGCHILD with "name" per linked view.
    void SaveLinks(TXmlNode& element) override;
    // The HOGCHILD children of a LINKS element become linked views.
    void LoadLinks(TXmlNode& element) override;

    // The group's tasks go to the list (nothing without TASKS), "curTask" := group; then the
    // visibility rule runs here and in every registered close-up.
    void ActivateTasks(const std::string& group);
    void RegisterChildView(const std::string& name, CHogChildView* child);
    // Drops the close-up from the registry (called as it is destroyed).
    void UnregisterChildView(CHogChildView* child);
    const std::map<std::string, CHogChildView*>& GetChildViews() const { return childViews_; }
    CHogContent* GetHogContent() const { return hogContent_.get(); }
    // The copy of the definition's TASKS, or null.
    TXmlNode* GetTasks() const { return tasks_.get(); }

    // On the view's entities that are CEntity, last to first: those of group T stay hidden once
    // found ("del"); the others are hidden, unless "paralel" is "true", which shows the found
    // ones again and keeps the ones not hidden explicitly.
    static void ApplyVisibility(IView& view, const std::string& group);

private:
    // The task group is complete: OnHogComplete (group), and no group is current.
    void CompleteGroup();

    std::map<std::string, CHogChildView*> childViews_;
    std::unique_ptr<CHogContent> hogContent_;
    std::unique_ptr<TXmlNode> tasks_;
};

class CHogChildView : public CView {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CHogChildView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CHogChildView::TypeId || CView::IsKindOf(id); }

    // Registers with the hidden-object scene named by "parent" and applies its current group.
    CHogChildView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    // Leaves the parent scene's registry.
    ~CHogChildView() override;

    // The visibility rule with the group and the close-up's own "paralel"; nothing for "".
    void ApplyTask(const std::string& group);
    CHogView* GetParentScene() const;

private:
    TSafePointer<IView*> parent_;
};
