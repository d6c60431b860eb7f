/*
 * Checks how the vector types fill in missing components when converted, and how TVec2 normalises
 * in place.
 */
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
    // The operators scale w along with the rest: 4 * 2 / 4 = 2.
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
        // Normalize changes v itself and returns the same value. The length is cut to a whole
        // number only for the test against zero: (3, 4) has length 5 and becomes (0.6, 0.8).
        TVec2 copy = v.Normalize();
        EXPECT_FLOAT_EQ(v.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_FLOAT_EQ(v.y, c.out.y) << c.in.x << "," << c.in.y;
        EXPECT_FALSE(copy != v);
    }
    EXPECT_FLOAT_EQ(TVec2(3, 4).Length(), 5.0f);
}

}  // namespace
