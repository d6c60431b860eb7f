// TMatrix: a 4x4 float matrix in the Direct3D convention. A point is a row vector multiplied on
// the left (v x M); elements 12 and 13 hold the translation in x and y.
#pragma once

#include "foundation/rect.h"
#include "foundation/vector.h"

class TMatrix {
public:
    // Row-major: element k is row k / 4, column k mod 4. Kept first, so the matrix can be handed
    // to the renderer as 16 consecutive floats.
    float m[16];

    // Named views of the elements: _rc is row r, column c (1-based), bound to this matrix's own
    // element.
    float& _11; float& _12; float& _13; float& _14;
    float& _21; float& _22; float& _23; float& _24;
    float& _31; float& _32; float& _33; float& _34;
    float& _41; float& _42; float& _43; float& _44;

    // Identity.
    TMatrix();
    // Copies the values; the references of the new matrix are bound to its own elements.
    TMatrix(const TMatrix& other);
    // Copies the values only.
    TMatrix& operator=(const TMatrix& other);

    const float* Data() const { return m; }

    // Each of these replaces this matrix by this x X.
    void Translate(float x, float y);
    void Rotate(float angle);
    void Scale(float sx, float sy);
    void ScaleUniform(float s);

    // Writes the scale, rotation and translation elements (0, 1, 4, 5, 10, 12, 13); every other
    // element keeps its value, so callers start from identity.
    void SetTransform(float sx, float sy, float angle, float tx, float ty);
    void SetTransformUniform(float s, float angle, float tx, float ty);

    // Translate(x, y), then scale, then Rotate(angle), each multiplied on the right.
    void ApplyTransform(float s, float angle, float x, float y);
    void ApplyTransform(float sx, float sy, float angle, float x, float y);

    // v x M.
    TVec4 Transform(const TVec4& v) const;
    // this x other; this matrix is unchanged.
    TMatrix Multiply(const TMatrix& other) const;
    // Maps (left, top) and (right, bottom) without the translation (as (x, y, 0, 0)) and
    // truncates the results toward zero.
    void TransformRect(TRect& rect) const;
};
