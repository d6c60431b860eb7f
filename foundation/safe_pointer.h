// Weak pointers: TSafePointer<T*> registers itself with its target's registry
// (TSafePointerInterface), and the registry sets every registered pointer to null when the target
// dies or releases them. Holders test the pointer before each use.
//
// A target class makes its registry reachable through GetSafePointerInterface(); a class that
// derives from its registry inherits that accessor from it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "foundation/critical_section.h"
#include "foundation/type_identity.h"

// The common interface of every weak pointer.
class ISafePointer {
    ENGINE_ROOT_TYPE(ISafePointer)
    virtual ~ISafePointer() = default;
    // Called by the registry, under its lock, when the target is gone or releases its pointers.
    // Takes no lock.
    virtual void OnTargetDestroyed() = 0;
};

// The pair that the last TSafePointer::Get of the process fetched. The target is the weak
// pointer's own target type converted to void*. Process-wide and meaningful only on the main
// thread between a Get and the query that follows it (the texture size queries rely on it); the
// pair is read and written as one unit, so a Get on another thread can replace the record but
// never leave it holding one fetch's target with another fetch's auxiliary word.
struct SSafePointerFetch {
    const void* target = nullptr;
    uintptr_t auxiliary = 0;
};
SSafePointerFetch GetLastFetchedPointer();
void StoreLastFetchedPointer(const void* target, uintptr_t auxiliary);
// Empties the record when it holds target (a dying target calls it, so the record never keeps
// an auxiliary word that points into it); one unit with the test, like the stores.
void ForgetLastFetchedPointer(const void* target);

template <typename P>
class TSafePointerInterface;

// The registry a target carries, as a member or as a base class. Owns none of the pointers.
template <typename T>
class TSafePointerInterface<T*> {
public:
    TSafePointerInterface() = default;
    TSafePointerInterface(const TSafePointerInterface&) = delete;
    TSafePointerInterface& operator=(const TSafePointerInterface&) = delete;

    // Takes the pointer out of the list; a pointer that is not listed leaves it unchanged.
    virtual void Remove(ISafePointer* pointer) {
        TLockGuard guard(lock_);
        auto found = std::find(pointers_.begin(), pointers_.end(), pointer);
        if (found != pointers_.end()) pointers_.erase(found);
    }

    // Tells every registered pointer, in registration order, that the target is gone.
    virtual ~TSafePointerInterface() { ReleaseAll(); }

    // Appends the pointer unless it is listed already.
    void AddPointer(ISafePointer* pointer) {
        if (pointer == nullptr) return;
        TLockGuard guard(lock_);
        if (std::find(pointers_.begin(), pointers_.end(), pointer) == pointers_.end())
            pointers_.push_back(pointer);
    }

    // Calls OnTargetDestroyed on every registered pointer in list order and empties the list.
    // The list is taken out first, so a callback that removes its pointer cannot disturb the walk.
    void ReleaseAll() {
        TLockGuard guard(lock_);
        std::vector<ISafePointer*> released;
        released.swap(pointers_);
        for (ISafePointer* pointer : released) pointer->OnTargetDestroyed();
    }

    TSafePointerInterface& GetSafePointerInterface() { return *this; }
    // How many weak pointers refer to the target now.
    std::size_t GetPointerCount() {
        TLockGuard guard(lock_);
        return pointers_.size();
    }

protected:
    TCriticalSection lock_;
    std::vector<ISafePointer*> pointers_;
};

template <typename P>
class TSafePointer;

// One weak pointer to a T. Its fields are unlocked: one thread uses a pointer at a time.
template <typename T>
class TSafePointer<T*> : public ISafePointer {
    ENGINE_TYPE(TSafePointer, ISafePointer)

    TSafePointer() = default;
    // Not explicit, so that a raw target can be handed wherever a weak pointer is taken.
    TSafePointer(T* target) : target_(target) { Register(); }
    TSafePointer(const TSafePointer& other) : auxiliary_(other.auxiliary_), target_(other.target_) {
        Register();
    }
    ~TSafePointer() override { Unregister(); }

    // Takes the other's target, then its auxiliary word (read first, so self-assignment keeps it).
    TSafePointer& operator=(const TSafePointer& other) {
        const uintptr_t auxiliary = other.auxiliary_;
        Reset(other.target_);
        auxiliary_ = auxiliary;
        return *this;
    }

    // Leaves the old target's registry, takes the new target (may be null), registers with it
    // and clears the auxiliary word.
    void Reset(T* target = nullptr) {
        Unregister();
        target_ = target;
        Register();
        auxiliary_ = 0;
    }

    bool IsValid() const { return target_ != nullptr; }

    // The target or null. Also stores (auxiliary word, target) as the last-fetched record.
    T* Get() const {
        StoreLastFetchedPointer(static_cast<const void*>(target_), auxiliary_);
        return target_;
    }

    // A pointer-sized word that travels with the pointer and its copies; never interpreted here.
    uintptr_t GetAuxiliary() const { return auxiliary_; }
    void SetAuxiliary(uintptr_t auxiliary) { auxiliary_ = auxiliary; }

    void OnTargetDestroyed() override { target_ = nullptr; }

private:
    void Register() {
        if (target_ != nullptr) target_->GetSafePointerInterface().AddPointer(this);
    }
    void Unregister() {
        if (target_ != nullptr) target_->GetSafePointerInterface().Remove(this);
    }

    uintptr_t auxiliary_ = 0;
    T* target_ = nullptr;
};
