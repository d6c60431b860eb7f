#include "animation/animator_values.h"

#include <gtest/gtest.h>

#include "animation/animator.h"
#include "animation/handle.h"

namespace {

// Each setter writes a handle of its own kind, a vector's component through its child path,
// and passes over a missing path or a handle of the other kind.
TEST(AnimatorValues, EachSetterWritesOnlyAHandleOfItsKind) {
    CAnimator animator;
    animator.AddModel(std::make_unique<CFloatHandle>("alpha"));
    animator.AddModel(std::make_unique<CVectorHandle>("pos"));

    SetFloat(animator, "alpha", 0.5f);
    SetVector(animator, "pos", TVec2(3.0f, 4.0f));
    SetFloat(animator, "pos.y", 6.0f);
    SetFloat(animator, "pos", 9.0f);
    SetVector(animator, "alpha", TVec2(9.0f, 9.0f));
    SetFloat(animator, "missing", 9.0f);
    SetVector(animator, "missing", TVec2(9.0f, 9.0f));

    EXPECT_FLOAT_EQ(animator.GetFloat("alpha"), 0.5f);
    EXPECT_FLOAT_EQ(animator.GetVector("pos").x, 3.0f);
    EXPECT_FLOAT_EQ(animator.GetVector("pos").y, 6.0f);
    EXPECT_EQ(animator.GetHandle("missing"), nullptr);
}

}  // namespace
