// CStaticPanel: the panel content that holds a list of tasks instead of a strip of items: a row
// of shown tasks and a queue of waiting tasks that take the places of finished ones. It routes
// the panel's mouse events, drawing and updates to the shown tasks, removes a finished task
// once its hide animation has ended, saves the open tasks and answers the item questions of a
// content with neutral values. The hidden-object task list derives from it and makes the tasks
// (CreateTask).
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/safe_pointer.h"
#include "screens/collect_panel.h"
#include "screens/panel_task.h"

class CStaticPanel : public ICollectPanel {
    ENGINE_TYPE(CStaticPanel, ICollectPanel)
    explicit CStaticPanel(IPanel* panel);
    ~CStaticPanel() override;

    float GetItemScale(CBaseEntity*) override { return 0.0f; }
    TPoint GetDropTarget(CBaseEntity*) override { return TPoint(0, 0); }
    // A shown task targets the entity's name.
    bool Accepts(CBaseEntity* entity) override;
    // A list holds no item: nothing to hand over, and every item is refused.
    std::unique_ptr<CBaseEntity> TakeOut(CBaseEntity*) override;
    std::unique_ptr<CBaseEntity> PutBack(std::unique_ptr<CBaseEntity> entity) override;
    bool PutBackShared(CBaseEntity*) override { return false; }
    CBaseEntity* GetEntity(const std::string&) override { return nullptr; }
    // The first shown task of that name is hidden to be replaced, when a waiting task can take
    // its place; false when no shown task has the name.
    bool Remove(const std::string& name) override;
    bool Add(CBaseEntity*) override { return true; }
    // Replaces the list: each child element that makes a task becomes a shown task; the children
    // of a "CASH" element become waiting tasks. Then every returned entity is offered to
    // PutBackShared and the returned list is emptied.
    void Load(TXmlNode& element) override;
    // One child per open shown task, named after its kind, in list order.
    void Save(TXmlNode& element) override;
    // The first shown task that takes the press ends the frame's presses and releases.
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    void Draw() override;
    // Updates the shown tasks and retires a finished one whose hide animation has ended: a
    // waiting task takes its place and position (the walk stops for the frame), or the entry is
    // erased and the walk starts again.
    void Update(float dt) override;
    // The first shown task that targets the name.
    IPanelTask* FindPlace(const std::string& name) override { return FindTask(name); }
    void GetItemNames(std::vector<std::string>&) override {}

    // The task factory; a plain list makes no task of any element.
    virtual IVisualTask* CreateTask(TXmlNode& element);
    IVisualTask* FindTask(const std::string& name) const;
    // The first shown task of that name.
    IVisualTask* FindShownTask(const std::string& name) const;
    void AddFound() { ++foundCount_; }
    int GetFoundCount() const { return foundCount_; }
    bool IsAllFound() const;
    void Clear();
    // Moves the first waiting task of that name to the end of the row and shows it.
    void ShowWaitingTask(const std::string& name);
    // The top-left for a task of that size at the end of the row, centred vertically.
    TPoint NextPosition(const TVec2& size) const;
    void SetRefill(bool refill) { refill_ = refill; }
    // An entity for the next Load to offer back to the list (PutBackShared), which then forgets
    // it. Not owned.
    void AddReturnedEntity(CBaseEntity* entity);
    const std::vector<TSafePointer<CBaseEntity*>>& GetReturnedEntities() const { return returned_; }

    // Appends a task made elsewhere to the shown list or the waiting queue; the list owns it.
    void AddShownTask(std::unique_ptr<IVisualTask> task);
    void AddWaitingTask(std::unique_ptr<IVisualTask> task);
    const std::vector<std::unique_ptr<IVisualTask>>& GetShownTasks() const { return shown_; }
    const std::deque<std::unique_ptr<IVisualTask>>& GetWaitingTasks() const { return waiting_; }
    bool IsBusy() const { return busy_; }
    TPoint GetMousePoint() const { return mouse_; }

private:
    std::vector<std::unique_ptr<IVisualTask>> shown_;
    std::deque<std::unique_ptr<IVisualTask>> waiting_;
    std::vector<TSafePointer<CBaseEntity*>> returned_;
    TPoint mouse_{0, 0};
    bool busy_ = false;
    bool refill_ = true;
    int foundCount_ = 0;
};
