#include "foundation/vector.h"

#include <cmath>

float TVec2::Length() const { return std::pow(x * x + y * y, 0.5f); }

TVec2 TVec2::Normalize() {
    const float length = Length();
    // The length's whole part is tested without converting to int, which is undefined for a
    // length that does not fit (or is not a number).
    if (std::trunc(length) != 0.0f) {
        x /= length;
        y /= length;
    }
    return *this;
}
