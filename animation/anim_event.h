// Animation events: timed lists of actions on an animation's clock. When the animation's time
// passes an event's time the animator runs the event's actions in order; a cyclic event then
// moves on by its period instead of being marked done.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/type_identity.h"
#include "foundation/vector.h"

class CAnimator;
class SBinary;
class TXmlNode;

class CAnimEvent {
public:
    // One action of an event.
    class CEventItem {
        ENGINE_ROOT_TYPE(CEventItem)
        explicit CEventItem(const std::string& id) : id_(id) {}
        virtual ~CEventItem() = default;
        virtual void Execute(CAnimator& animator) = 0;
        const std::string& GetId() const { return id_; }

    private:
        std::string id_;
    };

    // SET_VALUE: writes a float handle once, with a constant or with the value that the source
    // path names at the moment of firing.
    class CSetValue : public CEventItem {
        ENGINE_TYPE(CSetValue, CEventItem)
        CSetValue(const std::string& id, float value, const std::string& path,
                  const std::string& source)
            : CEventItem(id), value_(value), path_(path), source_(source) {}
        void Execute(CAnimator& animator) override;

    private:
        float value_;
        std::string path_;
        std::string source_;
    };

    // SET_VALUE of type "2d": the same for a vector handle.
    class CSetValue2d : public CEventItem {
        ENGINE_TYPE(CSetValue2d, CEventItem)
        CSetValue2d(const std::string& id, const TVec2& value, const std::string& path,
                    const std::string& source)
            : CEventItem(id), value_(value), path_(path), source_(source) {}
        void Execute(CAnimator& animator) override;

    private:
        TVec2 value_;
        std::string path_;
        std::string source_;
    };

    // SET_ANIMATION: makes an animation current and starts it, or with no_set only starts it.
    class CSetAnimation : public CEventItem {
        ENGINE_TYPE(CSetAnimation, CEventItem)
        CSetAnimation(const std::string& id, const std::string& name, bool noSet)
            : CEventItem(id), name_(name), noSet_(noSet) {}
        void Execute(CAnimator& animator) override;

    private:
        std::string name_;
        bool noSet_;
    };

    // UNHANDLE: every function that drives the handle stops writing to it.
    class CUnhandle : public CEventItem {
        ENGINE_TYPE(CUnhandle, CEventItem)
        CUnhandle(const std::string& id, const std::string& path) : CEventItem(id), path_(path) {}
        void Execute(CAnimator& animator) override;

    private:
        std::string path_;
    };

    // DEACTIVATE_ANIM: the current animation stops playing but stays current and runs on.
    class CDeactivate_Anim : public CEventItem {
        ENGINE_TYPE(CDeactivate_Anim, CEventItem)
        explicit CDeactivate_Anim(const std::string& id) : CEventItem(id) {}
        void Execute(CAnimator& animator) override;
    };

    // PUSH_MODEL: moves a model to the front (drawn first) or the back (drawn last) of the list.
    class CPushFrontBackModel : public CEventItem {
        ENGINE_TYPE(CPushFrontBackModel, CEventItem)
        CPushFrontBackModel(const std::string& id, const std::string& model, bool front)
            : CEventItem(id), model_(model), front_(front) {}
        void Execute(CAnimator& animator) override;

    private:
        std::string model_;
        bool front_;
    };

    CAnimEvent() = default;
    virtual ~CAnimEvent();
    CAnimEvent(const CAnimEvent&) = delete;
    CAnimEvent& operator=(const CAnimEvent&) = delete;

    void LoadXml(TXmlNode& node);
    // The record of the binary form. A record cut short by the end of the stream keeps the items
    // read before the cut and leaves the stream at its end.
    void LoadBinary(SBinary& stream);

    void ExecuteItems(CAnimator& animator);
    std::string GetId() const { return id_; }
    CEventItem* FindItem(const std::string& id) const;

    void AddSetValue(const std::string& path, float value, const std::string& id);
    void AddSetValueFrom(const std::string& path, const std::string& source, const std::string& id);
    void AddSetValue2d(const std::string& path, const TVec2& value, const std::string& id);

    float GetTime() const { return t_; }
    void SetTime(float t) { t_ = t; }
    float GetCycleTime() const { return cycleTime_; }
    void SetCycleTime(float cycleTime) { cycleTime_ = cycleTime; }
    bool IsCyclic() const { return cycle_; }
    void SetCyclic(bool cycle) { cycle_ = cycle; }
    bool IsDone() const { return done_; }
    void SetDone(bool done) { done_ = done; }
    const std::vector<std::unique_ptr<CEventItem>>& GetItems() const { return items_; }

private:
    float t_ = 0.0f;
    float cycleTime_ = 0.0f;
    bool cycle_ = false;
    std::vector<std::unique_ptr<CEventItem>> items_;
    std::string id_;
    bool done_ = false;
};
