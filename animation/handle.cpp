/*
 * Keeps a tree of named handles and resolves dotted paths in it one part at a time. Parents hold
 * plain pointers to children owned elsewhere, usually members of the same object. The vector kinds
 * bind their x and y children straight to their stored components, so a write by path and a write
 * of the whole vector reach the same floats.
 */
#include "animation/handle.h"

// For "sprite.pos.x" it returns "sprite" and leaves "pos.x" in rest. The two arguments must be
// different strings, since rest is written before path is read for the last time.
std::string SplitPathHead(const std::string& path, std::string& rest) {
    const std::string::size_type dot = path.find('.');
    if (dot == std::string::npos) {
        rest.clear();
        return path;
    }
    rest = path.substr(dot + 1);
    return path.substr(0, dot);
}

CHandle::CHandle() : name_("unnamed") {}

CHandle::CHandle(const std::string& name) : name_(name) {}

// The registry member is destroyed right after this body and clears every weak pointer.
CHandle::~CHandle() {
    destroying_ = true;
    // Members of a derived class are already destroyed here, so the entries may dangle; clearing
    // drops the pointers without following them.
    children_.clear();
}

void CHandle::LoadBinary(SBinary&) {}

void CHandle::LoadXml(TXmlNode&) {}

std::string CHandle::GetName() const { return name_; }

void CHandle::AddChild(CHandle* child) {
    if (child == nullptr) return;
    children_.emplace(child->name_, child);  // keeps an existing entry of that name
}

void CHandle::RemoveChild(CHandle* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        // Compared by pointer, because the entry under this child's name may belong to an earlier
        // child that kept the name.
        if (it->second == child) {
            children_.erase(it);
            return;
        }
    }
}

CHandle* CHandle::GetChild(const std::string& path) const {
    std::string rest;
    const std::string head = SplitPathHead(path, rest);
    if (head.empty()) return nullptr;
    const auto found = children_.find(head);
    if (found == children_.end()) return nullptr;
    if (rest.empty()) return found->second;
    // Each level consumes one part: "pos.x" finds "pos" here and asks it for "x".
    return found->second->GetChild(rest);
}

void CHandle::ReleaseSafePointers() { registry_.ReleaseAll(); }

CFloatHandle::CFloatHandle() = default;

CFloatHandle::CFloatHandle(const std::string& name) : CHandle(name) {}

// No value is copied in either direction, and the target float must outlive the binding.
void CFloatHandle::Bind(float* target) { binding_ = target != nullptr ? target : &value_; }

void CFloatHandle::Set(float value) { *binding_ = value; }

float CFloatHandle::Get() const { return *binding_; }

CVectorHandle::CVectorHandle() { RegisterComponents(); }

CVectorHandle::CVectorHandle(const std::string& name) : CHandle(name) { RegisterComponents(); }

void CVectorHandle::RegisterComponents() {
    // A write through the child changes value_ directly and does not pass through SetX or
    // SetValue, so an override of those is not called for it.
    x_.Bind(&value_.x);
    y_.Bind(&value_.y);
    AddChild(&x_);
    AddChild(&y_);
}

void CVectorHandle::SetValue(const TVec2& value) { value_ = value; }

TVec2 CVectorHandle::GetValue() const { return value_; }

void CVectorHandle::SetX(float x) { value_.x = x; }

void CVectorHandle::SetY(float y) { value_.y = y; }

CFloatVectorHandle::CFloatVectorHandle() { RegisterComponents(); }

CFloatVectorHandle::CFloatVectorHandle(const std::string& name) : CFloatHandle(name) {
    RegisterComponents();
}

void CFloatVectorHandle::RegisterComponents() {
    x_.Bind(&value_.x);
    y_.Bind(&value_.y);
    AddChild(&x_);
    AddChild(&y_);
}

void CFloatVectorHandle::Set(float value) {
    value_.x = value;
    value_.y = value;
}

// After Set(2) and a write of 5 to the child "y", this still returns 2. Set and Get here ignore a
// float given to Bind.
float CFloatVectorHandle::Get() const { return value_.x; }

void CFloatVectorHandle::SetValue(const TVec2& value) { value_ = value; }

TVec2 CFloatVectorHandle::GetValue() const { return value_; }

void CFloatVectorHandle::SetX(float x) { value_.x = x; }

void CFloatVectorHandle::SetY(float y) { value_.y = y; }
