// MakeUniqueOrNull<T>(args...): a new T in a unique_ptr, or null when the allocation fails. The
// model makers answer a failed allocation as they answer a name they do not know.
#pragma once

#include <memory>
#include <new>
#include <utility>

template <typename T, typename... TArgs>
std::unique_ptr<T> MakeUniqueOrNull(TArgs&&... args) {
    return std::unique_ptr<T>(new (std::nothrow) T(std::forward<TArgs>(args)...));
}
