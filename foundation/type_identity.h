// The engine's own type identity, used instead of the compiler's run-time type information.
//
// Every polymorphic class has a static TypeId function whose address identifies the class, and
// a virtual IsKindOf that answers true for its own id and otherwise asks its base. A class that
// does not declare its own identity answers as its base. DynamicCast<T> returns the object when
// it is a T (or derives from one) and null otherwise.
#pragma once

using TTypeId = const void* (*)();

// In the class body of a root class, before its other virtual operations. Leaves access public.
#define ENGINE_ROOT_TYPE(Class)                                                            \
public:                                                                                    \
    static const void* TypeId() { return reinterpret_cast<const void*>(&Class::TypeId); } \
    virtual bool IsKindOf(TTypeId id) const { return id == &Class::TypeId; }

// In the class body of a derived class. Leaves access public.
#define ENGINE_TYPE(Class, Base)                                                           \
public:                                                                                    \
    static const void* TypeId() { return reinterpret_cast<const void*>(&Class::TypeId); } \
    bool IsKindOf(TTypeId id) const override { return id == &Class::TypeId || Base::IsKindOf(id); }

template <typename T, typename U>
T* DynamicCast(U* object) {
    if (object == nullptr || !object->IsKindOf(&T::TypeId)) return nullptr;
    return static_cast<T*>(object);
}

template <typename T, typename U>
const T* DynamicCast(const U* object) {
    if (object == nullptr || !object->IsKindOf(&T::TypeId)) return nullptr;
    return static_cast<const T*>(object);
}
