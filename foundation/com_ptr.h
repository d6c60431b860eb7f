// TComPtr<T>: the one owner of a Direct3D (COM) object. It holds one reference, releases it when
// it is destroyed or given another object, moves and never copies, so a device, texture, buffer
// or surface is released exactly once whichever way its owner ends.
#pragma once

#include <cstddef>
#include <utility>

template <typename T>
class TComPtr {
public:
    TComPtr() = default;
    // Takes over a reference the caller holds (as a Create call hands out).
    explicit TComPtr(T* object) : object_(object) {}
    ~TComPtr() { Reset(); }

    TComPtr(TComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    TComPtr& operator=(TComPtr&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(std::nullptr_t) const { return object_ == nullptr; }

    // Releases the object held, then takes over the given reference (none by default).
    void Reset(T* object = nullptr) {
        T* old = std::exchange(object_, object);
        if (old != nullptr) old->Release();
    }
    // Releases the object held and gives the address a Create or Get call writes its new
    // reference to.
    T** Receive() {
        Reset();
        return &object_;
    }
    // Hands the reference over to the caller, who must release it.
    T* Detach() { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};
