// CHogContent: the task list of a hidden-object scene, and CHiddenTask, its counted entry
// ("HEAP": collect a number of like items, shown as a text and a counter "cur/count"). The list
// also holds text tasks ("TEXT", CTextTask). At most six tasks are shown at a time; the others
// wait hidden in the list and move into the slot of a task that a collect command finishes.
#pragma once

#include <string>

#include "foundation/rect.h"
#include "foundation/vector.h"
#include "screens/task_list.h"

class TXmlNode;

class CHiddenTask : public IVisualTask {
    ENGINE_TYPE(CHiddenTask, IVisualTask)
    // Reads "name" (the string-table id of its text), "count" and "cur"; loads its pictures from
    // "hog_task.xml" of the effects folder. Its own name stays empty.
    CHiddenTask(const TXmlNode& element, bool visible);

    TVec2 GetSize() const override { return TVec2(400.0f, 50.0f); }
    // Hides itself once the count is reached.
    void Update(float dt) override;
    // "name", "count" and "cur".
    void Save(TXmlNode& element) override;
    bool IsOpen() const override { return !complete_; }
    // Any command that holds "collect" counts one item, whatever item it names: "true" once the
    // count is reached, "false" before; "" for any other command.
    std::string Collect(const std::string& command) override;
    // Every item counts for a counted task.
    bool HasTarget(const std::string&) const override { return true; }

    int GetCount() const { return count_; }
    int GetCurrent() const { return cur_; }
    const std::string& GetItemName() const { return itemName_; }

private:
    void ShowCounter();

    int count_ = 0;
    int cur_ = 0;
    std::string itemName_;
};

class CHogContent : public CStaticPanel {
    ENGINE_TYPE(CHogContent, CStaticPanel)
    // The owner is the quest's hidden-object panel; the view sets the rectangle afterwards.
    explicit CHogContent(IPanel* panel) : CStaticPanel(panel) {}

    // "HEAP" makes a counted task centred on the content rectangle's middle point and answers it;
    // "TEXT" makes a text task that places itself, answering null. Either is appended to the
    // list, shown while fewer than six tasks are listed. Other elements make nothing.
    IVisualTask* CreateTask(TXmlNode& element) override;
    // Replaces the list with the tasks of the element's children, each made through CreateTask
    // (which appends it), so that a saved list reads back as it was written.
    void Load(TXmlNode& element) override;

    // With a task name: the first task of that name counts the command and its answer is
    // returned ("" when no task has the name). Without: every task counts it, and each task that
    // finishes gives its slot to the first task that is neither shown nor complete; "".
    std::string Command(const std::string& taskName, const std::string& command);
    // Where a found item flies: the counter of the first task that targets the item, or the
    // centre of a text task's rendered text, in panel coordinates; (0, 0) when no task targets
    // the item.
    TVec2 GetTaskPoint(const std::string& itemName) const;
    // True while the list holds a task, a finished one whose hide animation still plays
    // included.
    bool HasOpenTask() const;
    // The default top-left of the next text task: three columns of two rows.
    TPoint GetTextSlot() const;
};
