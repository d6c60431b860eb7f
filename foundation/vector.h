// TVec2, TVec3, TVec4: plain 2D, 3D and 4D float vectors, copied by value.
#pragma once

struct TVec2 {
    float x = 0.0f;
    float y = 0.0f;

    TVec2() = default;
    TVec2(float x_, float y_) : x(x_), y(y_) {}

    TVec2 operator*(float s) const { return TVec2(x * s, y * s); }
    TVec2 operator/(float s) const { return TVec2(x / s, y / s); }
    TVec2 operator+(const TVec2& o) const { return TVec2(x + o.x, y + o.y); }
    TVec2 operator-(const TVec2& o) const { return TVec2(x - o.x, y - o.y); }
    TVec2& operator+=(const TVec2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    TVec2& operator-=(const TVec2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Exact float comparison: true when x or y differs.
    bool operator!=(const TVec2& o) const { return x != o.x || y != o.y; }

    float Length() const;
    // Divides by the length only when the length truncated to a whole number is not 0, so a
    // vector shorter than 1 (and the zero vector) stays as it is. Returns a copy of the result.
    TVec2 Normalize();
    TVec2 Get() const { return *this; }
};

struct TVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    TVec3() = default;
    TVec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    TVec3(const TVec2& v) : x(v.x), y(v.y), z(0.0f) {}

    TVec3 operator+(const TVec3& o) const { return TVec3(x + o.x, y + o.y, z + o.z); }
    TVec3 operator-(const TVec3& o) const { return TVec3(x - o.x, y - o.y, z - o.z); }
    TVec3& operator+=(const TVec3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    TVec3& operator-=(const TVec3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    TVec3 operator*(float s) const { return TVec3(x * s, y * s, z * s); }
    TVec3 operator/(float s) const { return TVec3(x / s, y / s, z / s); }
};

struct TVec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    TVec4() = default;
    TVec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    TVec4(const TVec2& v) : x(v.x), y(v.y), z(0.0f), w(1.0f) {}
    TVec4(const TVec3& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}

    TVec4 operator+(const TVec4& o) const { return TVec4(x + o.x, y + o.y, z + o.z, w + o.w); }
    TVec4 operator-(const TVec4& o) const { return TVec4(x - o.x, y - o.y, z - o.z, w - o.w); }
    TVec4& operator+=(const TVec4& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    TVec4& operator-=(const TVec4& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    TVec4 operator*(float s) const { return TVec4(x * s, y * s, z * s, w * s); }
    TVec4 operator/(float s) const { return TVec4(x / s, y / s, z / s, w / s); }
};
