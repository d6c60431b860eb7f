// CTextTask: the named entry of a hidden-object task list: a localised text that may stand for
// several target items ("TARGET", and one more in the attribute "entity"), may make other scene
// entities pickable while it is open ("TARGET_APPLY"), and may carry a Lua script whose
// OnCheck (item id) accepts an item with "true" or refuses it with a colour name for the text,
// and whose OnOpenTask and OnCloseTask (task id) follow the task opening and closing.
//
// Its text shows how many targets remain: the string table's text of the label followed by
// "_" and the number when there is one, else the label's text with the number in brackets.
#pragma once

#include <string>
#include <vector>

#include "foundation/vector.h"
#include "screens/panel_task.h"

class CBaseEntity;
class CHogContent;
class CHogItem;
class TXmlNode;

class CTextTask : public IVisualTask {
    ENGINE_TYPE(CTextTask, IVisualTask)
    // Reads the element (see Save for the form), loads its pictures from "text_task.xml" of the
    // effects folder and places itself: centred on ("x", "y"), or at the owner's next text slot
    // when no position is given. TARGET_APPLY entities are made unpickable until the task opens.
    CTextTask(CHogContent* owner, const TXmlNode& element);

    TVec2 GetSize() const override { return TVec2(200.0f, 25.0f); }
    // Turns the text white once every controlled entity is gone, and shows the task again while
    // the number of its targets that are hidden-object items differs from those it marked.
    void Update(float dt) override;
    // "id", "label", "color", "x" and "y" (the centre), one "TARGET" per remaining target, the
    // "entity" target while it is pending, one "TARGET_APPLY" per controlled entity and the
    // "SCRIPT" text. "cur" is not written: a reload starts from the remaining targets.
    void Save(TXmlNode& element) override;
    // Marks its hidden-object targets, makes the controlled entities pickable and runs
    // OnOpenTask.
    void Show() override;
    // Clears the marks, makes the controlled entities unpickable and runs OnCloseTask.
    void Hide() override;
    bool IsOpen() const override { return !complete_; }
    // A "collect_<item>" command for one of the targets: OnCheck may refuse it (colouring the
    // text); an accepted item leaves the targets. "true" when that finished the task, "false"
    // when it counted or was refused, "" when the command does not apply.
    std::string Collect(const std::string& command) override;
    bool HasTarget(const std::string& name) const override;

    // Calls the script's function with the argument (none when empty) when the script defines
    // it; true when it answered "true".
    bool RunScript(const std::string& function, const std::string& argument);

    const std::vector<std::string>& GetTargets() const { return targets_; }
    int GetMarkedCount() const { return marked_; }
    int GetCurrent() const { return cur_; }
    int GetCount() const { return count_; }
    const std::string& GetLabel() const { return label_; }
    // 0: controls no entity, 1: some controlled entity is still there, 2: all of them are gone.
    int GetApplyState() const { return applyState_; }
    std::string GetText() const;

private:
    // The text for `remaining` targets; `bracket` is the number shown in brackets, or -1 for none.
    void ShowText(int remaining, int bracket);
    // The targets that are hidden-object items of the owner's quest.
    std::vector<CHogItem*> HogTargets() const;
    void SetControlledPick(const std::string& value);

    CHogContent* hog_;
    std::vector<std::string> targets_;
    int marked_ = 0;
    int cur_ = 0;
    int count_ = 0;
    std::string label_;
    TVec2 anchor_;
    int applyState_ = 0;
    // The target given by the attribute "entity" (not counted in count).
    std::string entityTarget_;
};
