/*
 * Builds and combines 4x4 transforms for row vectors, so in a product the left factor acts on a
 * point first. Translate, Rotate and Scale each fill a temporary identity matrix and multiply this
 * one by it on the right, while SetTransform writes its elements directly.
 */
#include "foundation/matrix.h"

#include "foundation/utilities.h"

TMatrix::TMatrix()
    : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      _11(m[0]), _12(m[1]), _13(m[2]), _14(m[3]),
      _21(m[4]), _22(m[5]), _23(m[6]), _24(m[7]),
      _31(m[8]), _32(m[9]), _33(m[10]), _34(m[11]),
      _41(m[12]), _42(m[13]), _43(m[14]), _44(m[15]) {}

// Runs the default constructor first to bind the references to this object's own elements; a
// memberwise copy would bind them to the source's.
TMatrix::TMatrix(const TMatrix& other) : TMatrix() { *this = other; }

TMatrix& TMatrix::operator=(const TMatrix& other) {
    for (int k = 0; k < 16; ++k) m[k] = other.m[k];
    return *this;
}

void TMatrix::Translate(float x, float y) {
    TMatrix t;
    t.m[12] = x;
    t.m[13] = y;
    *this = Multiply(t);
}

void TMatrix::Rotate(float angle) {
    const float c = CosF2(angle);
    const float s = SinF2(angle);
    TMatrix r;
    // With c = 0 and s = 1, (1, 0) maps to (0, 1).
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    *this = Multiply(r);
}

void TMatrix::Scale(float sx, float sy) {
    TMatrix s;
    s.m[0] = sx;
    s.m[5] = sy;
    s.m[10] = 1.0f;
    *this = Multiply(s);
}

void TMatrix::ScaleUniform(float s) { Scale(s, s); }

void TMatrix::SetTransform(float sx, float sy, float angle, float tx, float ty) {
    const float c = CosF2(angle);
    const float s = SinF2(angle);
    // The elements of scale x rotation x translation, so a point is scaled, turned, then moved:
    // with sx = 2, c = 0, s = 1 and tx = 5, the point (1, 0) lands on (5, 2).
    m[0] = sx * c;
    m[1] = sx * s;
    m[4] = -sy * s;
    m[5] = sy * c;
    m[10] = 1.0f;
    m[12] = tx;
    m[13] = ty;
}

void TMatrix::SetTransformUniform(float s, float angle, float tx, float ty) {
    SetTransform(s, s, angle, tx, ty);
}

void TMatrix::ApplyTransform(float s, float angle, float x, float y) {
    ApplyTransform(s, s, angle, x, y);
}

void TMatrix::ApplyTransform(float sx, float sy, float angle, float x, float y) {
    // Moved first, so the offset is scaled and turned too: from identity, with x = 10, s = 2 and
    // no rotation, 3 becomes 26, where SetTransform would give 16.
    Translate(x, y);
    Scale(sx, sy);
    Rotate(angle);
}

TVec4 TMatrix::Transform(const TVec4& v) const {
    return TVec4(v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12],
                 v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
                 v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14],
                 v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]);
}

TMatrix TMatrix::Multiply(const TMatrix& other) const {
    // Collected in a separate matrix, because each row of this one is read again for every column.
    TMatrix result;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += m[row * 4 + k] * other.m[k * 4 + col];
            result.m[row * 4 + col] = sum;
        }
    }
    return result;
}

void TMatrix::TransformRect(TRect& rect) const {
    // A w of 0 drops the last row: with scale 2 and translation 5, a left of 10 becomes 20, not
    // 25.
    const TVec4 topLeft = Transform(TVec4(static_cast<float>(rect.left),
                                          static_cast<float>(rect.top), 0.0f, 0.0f));
    const TVec4 bottomRight = Transform(TVec4(static_cast<float>(rect.right),
                                              static_cast<float>(rect.bottom), 0.0f, 0.0f));
    rect.left = static_cast<std::int32_t>(topLeft.x);
    rect.top = static_cast<std::int32_t>(topLeft.y);
    rect.right = static_cast<std::int32_t>(bottomRight.x);
    rect.bottom = static_cast<std::int32_t>(bottomRight.y);
}
