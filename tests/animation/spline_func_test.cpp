#include "animation/spline_func.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Key {
    float t;
    float value;
    float k;
};

TSplineFunc<float> MakeCurve(const std::vector<Key>& keys, bool cyclic) {
    TSplineFunc<float> curve;
    for (const Key& key : keys) curve.AddKey(key.t, key.value, key.k);
    curve.SetCyclic(cyclic);
    return curve;
}

TEST(SplineFuncTest, ReadingsBeforeInsideAfterAndPastACyclicEnd) {
    const std::vector<Key> peak = {{0, 0, 0.5f}, {1, 10, 0.5f}, {2, 0, 0.5f}};
    const std::vector<Key> ramp = {{0, 0, 0.5f}, {1, 10, 0.5f}};
    // An inner key point with tension 0 takes the backward difference as its tangent.
    const std::vector<Key> steps = {{0, 0, 0.5f}, {1, 10, 0.0f}, {2, 30, 0.5f}};
    const std::vector<Key> flat = {{0, 5, 0.5f}, {1, 5, 0.5f}, {2, 50, 0.5f}};
    const std::vector<Key> loop = {{0, 0, 0.5f}, {2, 10, 0.5f}};
    struct Case {
        const char* what;
        const std::vector<Key>* keys;
        bool cyclic;
        float time;
        float smooth;
        float linear;
    };
    const std::vector<Key> none;
    const std::vector<Key> single = {{1, 7, 0.5f}};
    const Case cases[] = {
        {"peak, rising half", &peak, false, 0.5f, 5.0f, 5.0f},
        {"peak, at a key point", &peak, false, 1.0f, 10.0f, 10.0f},
        {"peak, falling quarter", &peak, false, 1.25f, 8.4375f, 7.5f},
        {"peak, after the end", &peak, false, 3.0f, 0.0f, 0.0f},
        // Segment 1 extended backwards: h = -0.5 gives 10 * (3 * 0.25 + 2 * 0.125).
        {"ramp, before the start", &ramp, false, -0.5f, 10.0f, -5.0f},
        // m1 = 10 (backward difference): 10 * (-2h^3 + 3h^2) + 10 * (h^3 - h^2) at h = 0.5.
        {"tension 0 tangent", &steps, false, 0.5f, 3.75f, 5.0f},
        {"flat segment ignores tangents", &flat, false, 0.5f, 5.0f, 5.0f},
        {"empty", &none, false, 1.0f, 0.0f, 0.0f},
        {"empty cyclic", &none, true, 1.0f, 0.0f, 0.0f},
        {"single, before", &single, false, -4.0f, 7.0f, 7.0f},
        {"single, after", &single, false, 9.0f, 7.0f, 7.0f},
        {"single cyclic", &single, true, 9.0f, 7.0f, 7.0f},
        // The closing segment runs from the last key point (t 2) back to the first (t 0), so
        // h = (2.05 - 2) / (0 - 2) = -0.025; both readings stay near the last value.
        {"cyclic, past the end", &loop, true, 2.05f, 9.980937f, 10.25f},
        {"cyclic, inside", &loop, true, 1.0f, 5.0f, 5.0f},
    };
    for (const Case& c : cases) {
        const TSplineFunc<float> curve = MakeCurve(*c.keys, c.cyclic);
        EXPECT_NEAR(curve.Evaluate(c.time), c.smooth, 1e-4f) << c.what;
        EXPECT_NEAR(curve.EvaluateLinear(c.time), c.linear, 1e-4f) << c.what;
    }
}

TEST(SplineFuncTest, VectorCurvesReadComponentByComponent) {
    TSplineFunc<TVec2> curve;
    curve.AddKey(0, TVec2(0, 100), 0.5f);
    curve.AddKey(1, TVec2(10, 100), 0.5f);
    curve.AddKey(2, TVec2(10, 0), 0.5f);
    const TVec2 linear = curve.EvaluateLinear(1.5f);
    EXPECT_FLOAT_EQ(linear.x, 10.0f);  // equal x but different y: the segment is not flat
    EXPECT_FLOAT_EQ(linear.y, 50.0f);
    // Tangent at 1 is (5, -50): x = 10 + 5 h^3 - 10 h^2 + 5 h at h = 0.5.
    const TVec2 smooth = curve.Evaluate(1.5f);
    EXPECT_FLOAT_EQ(smooth.x, 10.625f);
    EXPECT_FLOAT_EQ(smooth.y, 43.75f);
    const TVec2 after = curve.Evaluate(5.0f);
    EXPECT_FLOAT_EQ(after.x, 10.0f);
    EXPECT_FLOAT_EQ(after.y, 0.0f);
}

TEST(SplineFuncTest, AddKeyKeepsTimeOrderAndPutsEqualTimesLast) {
    TSplineFunc<float> curve;
    EXPECT_EQ(curve.GetEndTime(), 0.0f);
    EXPECT_EQ(curve.AddKey(1, 10, 0.5f), -1);
    EXPECT_EQ(curve.AddKey(3, 30, 0.5f), -1);
    EXPECT_EQ(curve.AddKey(0, 0, 0.5f), 0);
    EXPECT_EQ(curve.AddKey(1, 11, 0.5f), 2);  // after the existing key point at 1
    std::vector<float> values;
    for (const auto& key : curve.GetKeys()) values.push_back(key.value);
    EXPECT_EQ(values, (std::vector<float>{0, 10, 11, 30}));
    EXPECT_EQ(curve.GetEndTime(), 3.0f);
    EXPECT_EQ(curve.FindSegment(-1.0f), 1);
    EXPECT_EQ(curve.FindSegment(1.0f), 1);
    EXPECT_EQ(curve.FindSegment(3.5f), -1);
    curve.SetCyclic(true);
    curve.Clear();
    EXPECT_TRUE(curve.IsCyclic());
    EXPECT_EQ(curve.FindSegment(0.0f), 0);
}

}  // namespace
