/*
 * Tests points against a rectangle; one with right <= left contains none.
 */
#include "foundation/rect.h"

bool TRect::Contains(std::int32_t x, std::int32_t y) const {
    return left <= x && x < right && top <= y && y < bottom;
}
