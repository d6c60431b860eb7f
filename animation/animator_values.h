// Writing an animator's float and vector handles by path ("bubble.trans", "pos.h"): a missing
// path or a handle of another kind is passed over.
#pragma once

#include <string>

#include "animation/animator.h"
#include "animation/handle.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"

inline void SetFloat(CAnimator& animator, const std::string& path, float value) {
    if (auto* handle = DynamicCast<CFloatHandle>(animator.GetHandle(path))) handle->Set(value);
}

inline void SetVector(CAnimator& animator, const std::string& path, const TVec2& value) {
    if (auto* handle = DynamicCast<CVectorHandle>(animator.GetHandle(path))) handle->SetValue(value);
}
