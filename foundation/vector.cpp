#include "foundation/vector.h"

#include <cmath>

float TVec2::Length() const { return std::pow(x * x + y * y, 0.5f); }

TVec2 TVec2::Normalize() {
    const float length = Length();
    if (static_cast<int>(length) != 0) {
        x /= length;
        y /= length;
    }
    return *this;
}
