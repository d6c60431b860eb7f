// TWindowRef<T>: a weak reference to a window that another object owns. It turns null when the
// window is destroyed, so a holder that only uses a window learns that it is gone without a
// scheme of its own.
#pragma once

#include "foundation/safe_pointer.h"
#include "ui/window.h"

template <typename T>
class TWindowRef {
public:
    TWindowRef() = default;
    // Not explicit, so that a window can be handed wherever a reference is taken.
    TWindowRef(T* window) : pointer_(window) {}

    void Reset(T* window = nullptr) { pointer_.Reset(window); }
    // The window, or null once it is gone.
    T* Get() const { return static_cast<T*>(pointer_.Get()); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

private:
    TSafePointer<TWindow*> pointer_;
};
