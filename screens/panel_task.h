// IPanelTask: one entry of a panel content (a strip place or an entry of a task list), and
// IVisualTask, the entry of the task lists: its own animator, a size, the copy of the element it
// was made from, an optional Lua script and the entities it controls.
//
// The task states run: created (visible as its creator decides) -> Show (visible, "show" plays)
// -> counting (Collect) -> Hide (complete, "hide" plays) -> removed by its list once the hide
// animation has ended.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"
#include "quest/script.h"
#include "scene/anim_entity.h"  // SNamedEntity, the record of the controlled entities
#include "scene/base_entity.h"

class CAnimator;
class CQuest;
class ICollectPanel;
class TXmlNode;

class IPanelTask {
    ENGINE_ROOT_TYPE(IPanelTask)
    explicit IPanelTask(bool visible);
    virtual ~IPanelTask();
    IPanelTask(const IPanelTask&) = delete;
    IPanelTask& operator=(const IPanelTask&) = delete;

    virtual TVec2 GetSize() const = 0;
    virtual void SetPosition(int x, int y) = 0;
    virtual void Update(float dt) = 0;
    virtual void Draw() = 0;
    virtual bool HitTest(const TPoint& point) = 0;
    virtual bool OnMouseDown(const TPoint& point) = 0;
    virtual bool OnMouseUp(const TPoint& point) = 0;
    virtual bool OnMouseMove(const TPoint& point) = 0;
    virtual void Save(TXmlNode& element) = 0;
    virtual void Restore(TXmlNode& element) = 0;
    // A strip place: it holds no item (the item is in the hand or on its way).
    virtual bool IsTaken() const = 0;
    virtual bool IsAnimating() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Only open tasks are saved.
    virtual bool IsOpen() const = 0;
    // "true" when the command finished the task, "false" when it counted, "" when it does not
    // apply.
    virtual std::string Collect(const std::string& command) = 0;
    // Whether the task answers for that name (a strip place: its name matches).
    virtual bool HasTarget(const std::string& name) const = 0;

    TPoint GetPosition() const { return position_; }
    const std::string& GetName() const { return name_; }
    const std::string& GetKind() const { return kind_; }
    bool IsComplete() const { return complete_; }
    bool IsVisible() const { return visible_; }
    CAnimator* GetAnimator() const { return animator_.get(); }
    ICollectPanel* GetOwner() const { return owner_; }
    void SetOwner(ICollectPanel* owner) { owner_ = owner; }

protected:
    std::unique_ptr<CAnimator> animator_;
    TPoint position_{0, 0};
    std::string name_;
    std::string kind_;
    ICollectPanel* owner_ = nullptr;
    bool complete_ = false;
    bool visible_ = false;
};

class IVisualTask : public IPanelTask {
    ENGINE_TYPE(IVisualTask, IPanelTask)
    // Keeps a copy of the element the task is made from; the subclass creates the animator and
    // sets name, kind and size.
    IVisualTask(const TXmlNode& element, bool visible);
    ~IVisualTask() override;

    TVec2 GetSize() const override { return size_; }
    // Stores the position and centres the animator's "pos.h" on the entry.
    void SetPosition(int x, int y) override;
    // The animator, then the controlled entities that have died are dropped.
    void Update(float dt) override;
    void Draw() override;
    bool HitTest(const TPoint&) override { return false; }
    bool OnMouseDown(const TPoint&) override { return false; }
    bool OnMouseUp(const TPoint&) override { return false; }
    bool OnMouseMove(const TPoint&) override { return false; }
    // Copies the source element into the given one.
    void Save(TXmlNode& element) override;
    void Restore(TXmlNode&) override {}
    bool IsTaken() const override { return false; }
    bool IsAnimating() const override;
    void Show() override;
    void Hide() override;
    bool IsOpen() const override { return true; }
    bool HasTarget(const std::string& name) const override { return entities_.count(name) != 0; }

    // A task that is not complete and has a script asks its OnCheck; "true" completes and hides
    // it. A task without a script stays as it is.
    virtual void Check();
    virtual void Release() {}

    // Stores the colour name and gives the text model "text" that colour; an unknown name is
    // stored and leaves the text's colour as it was. False for an empty name.
    bool SetColor(const std::string& name);
    const std::string& GetColorName() const { return colorName_; }
    // The value of a vector handle of the task's animator; (0, 0) when it has none.
    TVec2 GetVector(const std::string& path) const;
    const TXmlNode& GetSourceElement() const { return *source_; }
    std::map<std::string, SNamedEntity>& GetEntities() { return entities_; }
    // Makes the script of the text, bound to the quest's commands.
    void SetScript(CQuest* quest, const std::string& text);
    IScript* GetScript() const { return script_.get(); }

protected:
    TVec2 size_;
    std::unique_ptr<IScript> script_;
    std::string scriptText_;
    std::string colorName_;
    std::map<std::string, SNamedEntity> entities_;
    std::unique_ptr<TXmlNode> source_;
};
