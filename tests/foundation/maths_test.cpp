#include <gtest/gtest.h>

#include "foundation/vector.h"

namespace {

TEST(VectorTest, DefaultsAndConversions) {
    TVec4 v4;
    EXPECT_EQ(v4.w, 1.0f);
    TVec4 from2(TVec2(2, 3));
    EXPECT_EQ(from2.z, 0.0f);
    EXPECT_EQ(from2.w, 1.0f);
    TVec4 from3(TVec3(2, 3, 4));
    EXPECT_EQ(from3.z, 4.0f);
    EXPECT_EQ(from3.w, 1.0f);
    TVec3 v3(TVec2(5, 6));
    EXPECT_EQ(v3.z, 0.0f);
    TVec4 scaled = TVec4(1, 2, 3, 4) * 2.0f / 4.0f;
    EXPECT_EQ(scaled.w, 2.0f);
}

TEST(VectorTest, NormalizeLeavesVectorsShorterThanOne) {
    struct Case {
        TVec2 in;
        TVec2 out;
    };
    const Case cases[] = {
        {{0.5f, 0.0f}, {0.5f, 0.0f}},
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
        {{0.7f, 0.7f}, {0.7f, 0.7f}},  // length 0.99 truncates to 0
        {{3.0f, 4.0f}, {0.6f, 0.8f}},
        {{-1.0f, 0.0f}, {-1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        TVec2 v = c.in;
        TVec2 copy = v.Normalize();
        EXPECT_FLOAT_EQ(v.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_FLOAT_EQ(v.y, c.out.y) << c.in.x << "," << c.in.y;
        EXPECT_FALSE(copy != v);
    }
    EXPECT_FLOAT_EQ(TVec2(3, 4).Length(), 5.0f);
}

}  // namespace

#include <cmath>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/matrix.h"
#include "foundation/quad.h"
#include "foundation/rect.h"

namespace {

TEST(GeometryTest, VectorAngleQuadrants) {
    struct Case {
        TVec2 v;
        double angle;
    };
    const Case cases[] = {
        {{1, 0}, 6.2831853},
        {{0, 1}, 3.14159265 / 2},
        {{-1, 0}, 3.14159265},
        {{0, -1}, 3.14159265 * 1.5},
        {{3, 3}, 3.14159265 / 4},            // x > 0, y > 0
        {{3, -3}, 6.2831853 - 3.14159265 / 4},  // x > 0, y <= 0
        {{-3, 3}, 3.14159265 * 0.75},           // x <= 0, y > 0
        {{-3, -3}, 3.14159265 * 1.25},          // x <= 0, y <= 0
        {{0.5f, 0}, 6.2831853 - std::acos(0.5)},  // shorter than 1: not normalised
        {{-0.5f, 0.1f}, 3.14159265 - std::acos(0.5)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(GetVectorAngle(c.v), c.angle, 1e-5) << c.v.x << "," << c.v.y;
    }
}

TEST(GeometryTest, MakeLinePlane) {
    auto side = [](const TVec4& p, float x, float y) { return p.x * x + p.y * y + p.w; };

    // Through the origin, or two equal points: keep everything.
    for (const TVec4& p : {MakeLinePlane(0, 0, 0, 50, 10, 10), MakeLinePlane(0, -5, 0, 5, 1, 1),
                           MakeLinePlane(0, 0, 0, 0, 1, 1)}) {
        EXPECT_EQ(p.x, 0.0f);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(p.w, 1.0f);
    }

    struct Case {
        float x0, y0, x1, y1, ix, iy, ox, oy;  // line, inside point, outside point
    };
    const Case cases[] = {
        {100, 0, 100, 50, 200, 10, 0, 10},
        {100, 0, 100, 50, 0, 10, 200, 10},      // the inside point flips the orientation
        {0, 100, 50, 100, 10, 300, 10, 0},
        {0, 100, 100, 0, 10, 10, 100, 100},     // diagonal
        {0, 100, 100, 0, 100, 100, 10, 10},
    };
    for (const Case& c : cases) {
        const TVec4 p = MakeLinePlane(c.x0, c.y0, c.x1, c.y1, c.ix, c.iy);
        EXPECT_NEAR(side(p, c.x0, c.y0), 0.0f, 1e-5);
        EXPECT_NEAR(side(p, c.x1, c.y1), 0.0f, 1e-5);
        EXPECT_GT(side(p, c.ix, c.iy), 0.0f);
        EXPECT_LT(side(p, c.ox, c.oy), 0.0f);
        EXPECT_EQ(p.z, 0.0f);
    }
    const TVec4 p = MakeLinePlane(100, 0, 100, 50, 200, 10);
    EXPECT_FLOAT_EQ(p.x, 0.01f);
    EXPECT_FLOAT_EQ(p.w, -1.0f);
}

TEST(GeometryTest, RadiansToDegreesRoundsAndWraps) {
    struct Case {
        float radians;
        int degrees;
    };
    const Case cases[] = {
        {0.0f, 0},         {-0.1f, 355},     {6.2831853f, 0},  {3.14159265f, 180},
        {1.5707963f, 90},  {0.0087f, 0},     {0.0088f, 1},     {12.566371f, 0},
        {6.27f, 359},
        // Negative angles truncate toward zero after adding 0.5: -179.5 gives -179.
        {-3.14159265f, 181}, {-1.5707963f, 271},
    };
    for (const Case& c : cases) {
        const int d = RadiansToDegrees(c.radians);
        EXPECT_EQ(d, c.degrees) << c.radians;
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 359);
    }
    // Angles far outside any turn count still land in range.
    for (float huge : {1e30f, -1e30f, 3e9f}) {
        EXPECT_GE(RadiansToDegrees(huge), 0) << huge;
        EXPECT_LE(RadiansToDegrees(huge), 359) << huge;
    }
    EXPECT_EQ(RadiansToDegrees(NAN), 0);
}

TEST(GeometryTest, PointInPolygonEdges) {
    const float sx[] = {0, 10, 10, 0};
    const float sy[] = {0, 0, 10, 10};
    // A concave "L": the notch at top right is outside.
    const float lx[] = {0, 5, 5, 10, 10, 0};
    const float ly[] = {0, 0, 5, 5, 10, 10};
    struct Case {
        const float* xs;
        const float* ys;
        int n;
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {sx, sy, 4, 5, 5, true},
        {sx, sy, 4, 0, 5, false},   // left edge
        {sx, sy, 4, 10, 5, true},   // right edge
        {sx, sy, 4, 5, 0, true},    // top edge
        {sx, sy, 4, 5, 10, false},  // bottom edge
        {sx, sy, 4, -1, 5, false},
        {sx, sy, 4, 11, 5, false},
        {sx, sy, 4, 5, -0.01f, false},
        {lx, ly, 6, 2, 2, true},
        {lx, ly, 6, 8, 2, false},
        {lx, ly, 6, 8, 8, true},
        {sx, sy, 0, 5, 5, false},   // empty polygon
        {nullptr, nullptr, 4, 5, 5, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPointInPolygon(c.n, c.xs, c.ys, c.x, c.y), c.inside)
            << c.n << " vertices, point " << c.x << "," << c.y;
    }
}

TEST(QuadTest, CornerOrderClampCenterAndOffsets) {
    const TQuad q(1, 2, 3, 4);
    const TVec2 strip[] = {{1, 2}, {1, 4}, {3, 2}, {3, 4}};
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(q.corners[i] != strip[i]) << i;

    // Reading order in, strip order stored.
    const TQuad r(TVec2(1, 2), TVec2(3, 2), TVec2(1, 4), TVec2(3, 4));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(r.corners[i] != strip[i]) << i;

    EXPECT_FALSE(q.GetCenter() != TVec2(2, 3));
    const TQuad moved = q + TVec2(10, 20);
    const TQuad back = moved - TVec2(10, 20);
    EXPECT_FALSE(moved.corners[3] != TVec2(13, 24));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(back.corners[i] != strip[i]) << i;

    TQuad c(0, 0, 10, 10);
    c.Clamp(2, 3, 8, 20);
    EXPECT_FALSE(c.corners[0] != TVec2(2, 3));
    EXPECT_FALSE(c.corners[3] != TVec2(8, 10));

    TQuad inverted(0, 0, 10, 10);
    inverted.Clamp(8, 8, 2, 2);  // min above max: the max wins
    for (const TVec2& v : inverted.corners) EXPECT_FALSE(v != TVec2(2, 2));
}

TEST(RectTest, SizesContainsAndPoints) {
    const TRect r(10, 20, 30, 60);
    EXPECT_EQ(r.Width(), 20);
    EXPECT_EQ(r.Height(), 40);
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {{10, 20, true},  {29, 59, true},  {30, 30, false},
                          {15, 60, false}, {9, 30, false},  {15, 19, false}};
    for (const Case& c : cases) EXPECT_EQ(r.Contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_FALSE(TRect().Contains(0, 0));

    const TPoint d = TPoint(5, 7).Subtract(TPoint(8, 2));
    EXPECT_EQ(d.x, -3);
    EXPECT_EQ(d.y, 5);

    const TFloatRect f(1.5f, 2.0f, 3.0f, 4.5f);
    EXPECT_EQ(f.GetRight(), 4.5f);
    EXPECT_EQ(f.GetBottom(), 6.5f);
    EXPECT_EQ(f.GetWidth(), 3.0f);
}

void ExpectMatrix(const TMatrix& m, const std::vector<float>& expected) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(m.m[k], expected[k], 1e-5) << "element " << k;
}

TEST(MatrixTest, ProductsFollowRowVectorConvention) {
    const float half = 3.14159265f / 2;
    TMatrix t;
    t.Translate(5, 7);
    ExpectMatrix(t, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 7, 0, 1});

    // Translate, then scale, then rotate a quarter turn: the point (1, 0) is moved to (6, 7),
    // scaled to (12, 14), rotated to (-14, 12).
    TMatrix a;
    a.ApplyTransform(2, half, 5, 7);
    TVec4 p = a.Transform(TVec4(1, 0, 0, 1));
    EXPECT_NEAR(p.x, -14, 1e-4);
    EXPECT_NEAR(p.y, 12, 1e-4);
    EXPECT_NEAR(p.w, 1, 1e-6);

    TMatrix b;
    b.ApplyTransform(2, 3, 0, 5, 7);
    p = b.Transform(TVec4(1, 1, 0, 1));
    EXPECT_NEAR(p.x, 12, 1e-5);
    EXPECT_NEAR(p.y, 24, 1e-5);

    // Multiply leaves both operands and gives this x other.
    TMatrix s;
    s.Scale(2, 3);
    TMatrix r;
    r.Rotate(half);
    const TMatrix sr = s.Multiply(r);
    ExpectMatrix(s, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    ExpectMatrix(sr, {0, 2, 0, 0, -3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    ExpectMatrix(r.Multiply(s), {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    TMatrix u;
    u.ScaleUniform(4);
    ExpectMatrix(u, {4, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    // A general product: the full row-by-column sum.
    TMatrix g;
    TMatrix h;
    for (int k = 0; k < 16; ++k) {
        g.m[k] = static_cast<float>(k + 1);
        h.m[k] = static_cast<float>(k % 5);
    }
    const TMatrix gh = g.Multiply(h);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += g.m[row * 4 + k] * h.m[k * 4 + col];
            EXPECT_EQ(gh.m[row * 4 + col], sum);
        }
    }
    EXPECT_EQ(gh.m[0], 1 * 0 + 2 * 4 + 3 * 3 + 4 * 2);
}

TEST(MatrixTest, SetTransformWritesOnlyItsElements) {
    const float angle = 0.5f;
    TMatrix m;
    for (int k = 0; k < 16; ++k) m.m[k] = 100.0f + k;
    m.SetTransform(2, 3, angle, 40, 50);
    const float c = std::cos(angle), s = std::sin(angle);
    ExpectMatrix(m, {2 * c, 2 * s, 102, 103, -3 * s, 3 * c, 106, 107, 108, 109, 1, 111, 40, 50,
                     114, 115});

    TMatrix uniform;
    uniform.SetTransformUniform(2, angle, 40, 50);
    TMatrix expected;
    expected.SetTransform(2, 2, angle, 40, 50);
    ExpectMatrix(uniform, std::vector<float>(expected.m, expected.m + 16));

    // From identity it matches the products: scale, rotate, then translate.
    TMatrix built;
    built.Scale(2, 3);
    built.Rotate(angle);
    built.Translate(40, 50);
    TMatrix set;
    set.SetTransform(2, 3, angle, 40, 50);
    ExpectMatrix(set, std::vector<float>(built.m, built.m + 16));
}

TEST(MatrixTest, TransformRectIgnoresTranslationAndTruncates) {
    TMatrix t;
    t.Translate(100, 200);
    TRect r(10, 20, 30, 40);
    t.TransformRect(r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 40);

    TMatrix s;
    s.Scale(1.5f, -0.5f);
    TRect q(3, 3, 5, 7);
    s.TransformRect(q);
    EXPECT_EQ(q.left, 4);     // 4.5
    EXPECT_EQ(q.top, -1);     // -1.5 toward zero
    EXPECT_EQ(q.right, 7);    // 7.5
    EXPECT_EQ(q.bottom, -3);  // -3.5
}

TEST(MatrixTest, ReferencesStayBoundToTheirOwnMatrix) {
    TMatrix a;
    EXPECT_EQ(&a._11, &a.m[0]);
    EXPECT_EQ(&a._41, &a.m[12]);
    EXPECT_EQ(&a._44, &a.m[15]);
    a._42 = 9.0f;
    EXPECT_EQ(a.m[13], 9.0f);

    TMatrix copy(a);
    EXPECT_EQ(copy.m[13], 9.0f);
    EXPECT_EQ(&copy._42, &copy.m[13]);
    copy._42 = 1.0f;
    EXPECT_EQ(a.m[13], 9.0f);

    TMatrix assigned;
    assigned = a;
    EXPECT_EQ(assigned._42, 9.0f);
    EXPECT_EQ(&assigned._11, &assigned.m[0]);
    assigned._11 = 3.0f;
    EXPECT_EQ(a.m[0], 1.0f);

    // Matrices returned by value keep their references on their own elements too.
    const TMatrix product = a.Multiply(TMatrix());
    EXPECT_EQ(&product._33, &product.m[10]);
    EXPECT_EQ(product._42, 9.0f);
}

}  // namespace
