// TRect, TPoint, TFloatRect, TRectF: integer and float rectangles and the integer point.
#pragma once

#include <cstdint>

struct TPoint;

// The value held to the range of a 32-bit signed integer.
constexpr std::int32_t ClampToInt32(std::int64_t value) {
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(value);
}

struct TRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    TRect() = default;
    TRect(std::int32_t left_, std::int32_t top_, std::int32_t right_, std::int32_t bottom_)
        : left(left_), top(top_), right(right_), bottom(bottom_) {}

    // From its top-left and bottom-right corners.
    TRect(const TPoint& topLeft, const TPoint& bottomRight);

    // right - left and bottom - top, computed without overflow and held to the 32-bit range
    // (rectangles read from data files can have any corners).
    std::int32_t Width() const { return ClampToInt32(static_cast<std::int64_t>(right) - left); }
    std::int32_t Height() const { return ClampToInt32(static_cast<std::int64_t>(bottom) - top); }
    // The two corners, as points.
    TPoint TopLeft() const;
    TPoint BottomRight() const;
    // Half-open: left <= x < right and top <= y < bottom.
    bool Contains(std::int32_t x, std::int32_t y) const;
    // Moves the rectangle by (dx, dy) in place.
    void Offset(std::int32_t dx, std::int32_t dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // A copy moved by d.
    TRect OffsetCopy(const TPoint& d) const;
};

struct TPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    TPoint() = default;
    TPoint(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}

    // this - other.
    TPoint Subtract(const TPoint& other) const { return TPoint(x - other.x, y - other.y); }
};

struct TFloatRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    TFloatRect() = default;
    TFloatRect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_) {}

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetRight() const { return x + width; }
    float GetBottom() const { return y + height; }
};

// Four floats (left, top, right, bottom): the texture-coordinate rectangle of sprites and cells.
struct TRectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    TRectF() = default;
    TRectF(float left_, float top_, float right_, float bottom_)
        : left(left_), top(top_), right(right_), bottom(bottom_) {}
};

inline TRect::TRect(const TPoint& topLeft, const TPoint& bottomRight)
    : left(topLeft.x), top(topLeft.y), right(bottomRight.x), bottom(bottomRight.y) {}
inline TPoint TRect::TopLeft() const { return TPoint(left, top); }
inline TPoint TRect::BottomRight() const { return TPoint(right, bottom); }

inline TRect TRect::OffsetCopy(const TPoint& d) const {
    TRect moved = *this;
    moved.Offset(d.x, d.y);
    return moved;
}

// The smallest rectangle holding both: the smaller left and top, the larger right and bottom.
inline TRect UnionRect(const TRect& a, const TRect& b) {
    return TRect(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                 a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
}
