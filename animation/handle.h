// Property handles: a tree of named nodes that animation functions, events and handle models
// reach by dotted paths ("sprite.pos.x") to read and write a property without knowing its owner.
#pragma once

#include <map>
#include <string>

#include "foundation/safe_pointer.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"

class SBinary;
class TXmlNode;

// Splits a path at its first '.': returns the text before it and writes the text after it to
// rest (empty when the path has no '.'). Only the first '.' is consumed.
std::string SplitPathHead(const std::string& path, std::string& rest);

// A named node with children by name. The children are members of the owner of this handle;
// the handle only refers to them and never deletes them.
class CHandle {
    ENGINE_ROOT_TYPE(CHandle)
    CHandle();  // named "unnamed"
    explicit CHandle(const std::string& name);
    virtual ~CHandle();
    // Loaders of handles read from animator files; they do nothing here.
    virtual void LoadBinary(SBinary& stream);
    virtual void LoadXml(TXmlNode& node);

    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;

    std::string GetName() const;
    // Enters the child under its own name; when the name is taken the first child stays.
    void AddChild(CHandle* child);
    // Takes the child out of the children when it is entered there (under any name); for an
    // owner that deletes a child before the handle goes.
    void RemoveChild(CHandle* child);
    // Resolves a dotted path below this handle by exact names; null when any part is missing
    // or empty.
    CHandle* GetChild(const std::string& path) const;
    // Clears every weak pointer to this handle while it lives on: the way a new writer takes a
    // property over from whatever animated it before.
    void ReleaseSafePointers();

    TSafePointerInterface<CHandle*>& GetSafePointerInterface() { return registry_; }
    // True once the handle's destructor runs, so that a weak pointer cleared by the registry can
    // tell the handle's end from a mere release of its pointers.
    bool IsBeingDestroyed() const { return destroying_; }

private:
    std::map<std::string, CHandle*> children_;
    std::string name_;
    bool destroying_ = false;  // declared before the registry, so it outlives the registry
    TSafePointerInterface<CHandle*> registry_;
};

// A float property; reads and writes its own value until it is bound to a float elsewhere.
class CFloatHandle : public CHandle {
    ENGINE_TYPE(CFloatHandle, CHandle)
    CFloatHandle();
    explicit CFloatHandle(const std::string& name);
    // From now on Set and Get go to that float; null binds the handle back to its own value.
    virtual void Bind(float* target);
    virtual void Set(float value);
    virtual float Get() const;

private:
    float value_ = 0.0f;
    float* binding_ = &value_;
};

// A 2D vector property with the children "x" and "y" bound to its components. It always holds
// its own value.
class CVectorHandle : public CHandle {
    ENGINE_TYPE(CVectorHandle, CHandle)
    CVectorHandle();
    explicit CVectorHandle(const std::string& name);
    virtual void SetValue(const TVec2& value);
    virtual TVec2 GetValue() const;
    virtual void SetX(float x);
    virtual void SetY(float y);

private:
    void RegisterComponents();

    CFloatHandle x_{"x"};
    CFloatHandle y_{"y"};
    TVec2 value_;
};

// One float that stands for both components of a vector (a uniform scale). Set writes both
// components, Get reads x; the children "x" and "y" reach the components one by one. The float
// inherited from CFloatHandle is not used.
class CFloatVectorHandle : public CFloatHandle {
    ENGINE_TYPE(CFloatVectorHandle, CFloatHandle)
    CFloatVectorHandle();
    explicit CFloatVectorHandle(const std::string& name);
    void Set(float value) override;
    float Get() const override;
    virtual void SetValue(const TVec2& value);
    virtual TVec2 GetValue() const;
    virtual void SetX(float x);
    virtual void SetY(float y);

private:
    void RegisterComponents();

    CFloatHandle x_{"x"};
    CFloatHandle y_{"y"};
    TVec2 value_;
};
