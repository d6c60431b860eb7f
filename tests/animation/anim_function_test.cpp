#include "animation/anim_function.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "tests/animation/anim_test_model.h"

using anim_test::PutByte;
using anim_test::PutFloat;
using anim_test::TestModel;

namespace {

// An animator with one test model "m" and functions loaded from the fixture by name.
class AnimFunctionTest : public ::testing::Test {
protected:
    AnimFunctionTest() {
        model_ = animator_.AddModel(std::make_unique<TestModel>(&animator_, "m"));
    }

    std::unique_ptr<CAnimFunction> Load(const std::string& name) {
        return std::unique_ptr<CAnimFunction>(anim_test::LoadFunction(&animator_, name));
    }

    CAnimator animator_;
    TestModel* model_ = nullptr;
};

TEST_F(AnimFunctionTest, EndAndCycleRules) {
    // Linear 0 -> 100 over one second at speed_k 2.
    auto once = Load("ramp");
    once->Start();
    ASSERT_TRUE(once->IsActive());
    once->Update(0.25f);
    EXPECT_FLOAT_EQ(model_->alpha.Get(), 50.0f);
    once->Update(0.25f);  // time exactly at the end: still running
    EXPECT_FLOAT_EQ(model_->alpha.Get(), 100.0f);
    EXPECT_TRUE(once->IsActive());
    model_->alpha.Set(-1.0f);
    once->Update(0.05f);  // time 1.1: writes the last value and ends
    EXPECT_FLOAT_EQ(model_->alpha.Get(), 100.0f);
    EXPECT_FALSE(once->IsActive());
    model_->alpha.Set(-1.0f);
    once->Update(0.25f);  // no longer bound: writes nothing
    EXPECT_FLOAT_EQ(model_->alpha.Get(), -1.0f);

    auto cyclic = Load("ramp_cycle");
    cyclic->Start();
    cyclic->Update(0.55f);  // time 1.1: the overshoot is dropped, time starts again at 0
    EXPECT_FLOAT_EQ(model_->alpha.Get(), 100.0f);
    EXPECT_TRUE(cyclic->IsActive());
    cyclic->Update(0.25f);
    EXPECT_FLOAT_EQ(model_->alpha.Get(), 50.0f);
}

TEST_F(AnimFunctionTest, TheLastFunctionStartedOnAHandleOwnsIt) {
    auto first = Load("ramp");   // ends after 0.5 s
    auto second = Load("long");  // ends after 10 s
    first->Start();
    second->Start();
    second->Update(1.0f);  // 10
    first->Update(0.25f);  // would write 50
    EXPECT_FLOAT_EQ(model_->alpha.Get(), 10.0f);
    EXPECT_TRUE(first->IsActive());
    first->Update(0.5f);  // still keeps its own clock and ends at its own time
    EXPECT_FALSE(first->IsActive());
    second->Update(1.0f);
    EXPECT_FLOAT_EQ(model_->alpha.Get(), 20.0f);

    // Starting the first again takes the handle back.
    first->Reset();
    first->Start();
    first->Update(0.25f);
    second->Update(1.0f);
    EXPECT_FLOAT_EQ(model_->alpha.Get(), 50.0f);
}

TEST_F(AnimFunctionTest, WrongKindOrMissingHandleLeavesTheFunctionInactive) {
    auto function = Load("ramp");
    function->SetHandlePath("m.nothing");
    function->Start();
    EXPECT_FALSE(function->IsActive());
    function->SetHandlePath("m.pos");  // a vector handle for a "1d" function
    function->Start();
    EXPECT_FALSE(function->IsActive());
    function->Update(0.25f);
    EXPECT_FLOAT_EQ(model_->pos.GetValue().x, 0.0f);
}

TEST_F(AnimFunctionTest, SpeedAnimatedByAnotherFunction) {
    CAnimator::CAnim* animation = animator_.AddAnimation("a");
    animation->GetFunctions().push_back(Load("long"));
    animation->GetFunctions().push_back(Load("speed"));  // drives long.speed_k 1 -> 3
    animator_.SetAnimation("a");
    std::vector<float> alphas;
    for (int i = 0; i < 4; ++i) {
        animator_.Update(0.5f);
        alphas.push_back(model_->alpha.Get());
    }
    // The rate of "long" follows "speed" frame by frame: 1, 2, 3, then 3 after "speed" ended.
    EXPECT_THAT(alphas, ::testing::Pointwise(::testing::FloatNear(1e-4f),
                                             std::vector<float>{5, 15, 30, 45}));
    EXPECT_FALSE(animator_.IsFunctionActive(animation->FindFunction("speed")));
}

TEST_F(AnimFunctionTest, TimeshiftResetAndStart) {
    auto oneD = Load("shifted");
    auto* shifted = static_cast<CAnimFunction1D*>(oneD.get());
    EXPECT_FLOAT_EQ(shifted->GetTime(), 0.5f);
    shifted->Update(0.25f);
    shifted->Reset();
    EXPECT_FLOAT_EQ(shifted->GetTime(), 0.5f);
    shifted->Update(0.25f);
    shifted->Start();
    EXPECT_FLOAT_EQ(shifted->GetTime(), 0.5f);

    auto twoD = Load("path");
    auto* path = static_cast<CAnimFunction2D*>(twoD.get());
    path->Update(0.25f);
    path->Reset();
    EXPECT_FLOAT_EQ(path->GetTime(), 0.0f);
    path->Start();
    EXPECT_FLOAT_EQ(path->GetTime(), 0.5f);
}

TEST_F(AnimFunctionTest, PointsAndTheirTension) {
    auto function = Load("shifted");
    const auto& keys = static_cast<CAnimFunction1D*>(function.get())->GetPoints().GetKeys();
    ASSERT_EQ(keys.size(), 3u);  // the NOTE child is not a point
    EXPECT_FLOAT_EQ(keys[0].k, 0.5f);  // absent
    EXPECT_FLOAT_EQ(keys[1].k, 0.5f);  // empty
    EXPECT_FLOAT_EQ(keys[2].k, 0.25f);
    EXPECT_FLOAT_EQ(keys[1].value, 100.0f);
}

TEST_F(AnimFunctionTest, RandomTimeshiftIsDrawnOnceAtLoading) {
    // The generator's first value after srand(1) is 41.
    std::srand(1);
    auto two = Load("random2");
    EXPECT_FLOAT_EQ(static_cast<CAnimFunction1D*>(two.get())->GetTime(), 2.0f / 10000 * 41);
    std::srand(1);
    auto one = Load("random1");
    EXPECT_FLOAT_EQ(static_cast<CAnimFunction1D*>(one.get())->GetTime(), 1.0f / 10000 * 41);
    two->Start();
    two->Reset();
    EXPECT_FLOAT_EQ(static_cast<CAnimFunction1D*>(two.get())->GetTime(), 2.0f / 10000 * 41);

    EXPECT_FLOAT_EQ(RandomFloat(5.0f, 1.0f), 1.0f);
    for (int i = 0; i < 200; ++i) {
        const float value = RandomFloat(0.0f, 2.0f);
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 2.0f);
    }
}

TEST_F(AnimFunctionTest, TwoDimensionalLinearFlagAndCyclicClosingSegment) {
    auto path = Load("path");  // "linear" "false" still reads straight lines
    path->Start();
    path->Update(0.25f);  // time 0.75
    EXPECT_FLOAT_EQ(model_->pos.GetValue().x, 7.5f);
    EXPECT_FLOAT_EQ(model_->pos.GetValue().y, 75.0f);

    auto loop = Load("loop");
    loop->Start();
    loop->Update(0.5f);
    EXPECT_FLOAT_EQ(model_->pos.GetValue().x, 5.0f);
    // Passing the end reads the closing segment (from (10, 20) back towards (0, 0)) at
    // h = (1.05 - 1) / (0 - 1), near the last key point, never a (0, 0) frame.
    loop->Update(0.55f);
    EXPECT_NEAR(model_->pos.GetValue().x, 10.5f, 1e-4f);
    EXPECT_NEAR(model_->pos.GetValue().y, 21.0f, 1e-4f);
    EXPECT_TRUE(loop->IsActive());
    loop->Update(0.5f);
    EXPECT_FLOAT_EQ(model_->pos.GetValue().x, 5.0f);
}

TEST_F(AnimFunctionTest, FactoriesKnowTwoKinds) {
    struct Case {
        const char* type;
        int code;
        const char* made;
    };
    const Case cases[] = {{"1d", 1, "1d"}, {"2d", 2, "2d"}, {"3d", 3, nullptr}, {"1D", 0, nullptr}};
    for (const Case& c : cases) {
        std::unique_ptr<CAnimFunction> byType(CreateAnimFunction(&animator_, c.type, "f"));
        std::unique_ptr<CAnimFunction> byCode(CreateAnimFunctionByCode(&animator_, c.code, "f"));
        if (c.made == nullptr) {
            EXPECT_EQ(byType, nullptr) << c.type;
            EXPECT_EQ(byCode, nullptr) << c.code;
            continue;
        }
        ASSERT_NE(byType, nullptr);
        ASSERT_NE(byCode, nullptr);
        EXPECT_EQ(byType->GetType(), c.made);
        EXPECT_EQ(byCode->GetType(), c.made);
        EXPECT_EQ(byType->GetChild("speed_k"), &byType->GetSpeedHandle());
        EXPECT_FLOAT_EQ(byType->GetSpeedHandle().Get(), 1.0f);
    }
}

// A "1d" record: path, linear present and true, cycle absent, two key points (the second with a
// tension) with an unknown record byte between them, the end byte, then a byte of the next
// record. keyEnds receives the offsets where the key point records end.
SBinary OneDRecord(std::vector<std::uint32_t>& keyEnds) {
    SBinary out;
    out.WriteString("m.alpha");
    PutByte(out, 0);
    PutByte(out, 1);
    PutByte(out, 1);
    PutByte(out, 1);
    PutFloat(out, 0.0f);
    PutFloat(out, 0.0f);
    PutByte(out, 1);
    keyEnds.push_back(out.GetSize());
    PutByte(out, 7);
    PutByte(out, 1);
    PutFloat(out, 1.0f);
    PutFloat(out, 100.0f);
    PutByte(out, 0);
    PutFloat(out, 0.25f);
    keyEnds.push_back(out.GetSize());
    PutByte(out, 0);
    PutByte(out, 0x55);
    return out;
}

TEST_F(AnimFunctionTest, BinaryRecordIsReadToItsEnd) {
    std::vector<std::uint32_t> keyEnds;
    SBinary record = OneDRecord(keyEnds);
    CAnimFunction1D function(&animator_, "f");
    function.GetSpeedHandle().Set(3.0f);
    function.LoadBinary(record);
    EXPECT_EQ(record.ReadByte(), 0x55);  // the stream stands after the record
    EXPECT_EQ(function.GetHandlePath(), "m.alpha");
    EXPECT_FLOAT_EQ(function.GetSpeedHandle().Get(), 1.0f);
    const auto& keys = function.GetPoints().GetKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FLOAT_EQ(keys[0].k, 0.5f);
    EXPECT_FLOAT_EQ(keys[1].k, 0.25f);
    function.Start();
    function.Update(0.25f);
    EXPECT_FLOAT_EQ(model_->alpha.Get(), 25.0f);  // linear

    SBinary vector;
    vector.WriteString("m.pos");
    PutByte(vector, 1);  // linear absent
    PutByte(vector, 0);
    PutByte(vector, 1);  // cycle present and true
    PutByte(vector, 1);
    PutFloat(vector, 2.0f);
    PutFloat(vector, 3.0f);
    PutFloat(vector, 4.0f);
    PutByte(vector, 1);
    PutByte(vector, 0);
    CAnimFunction2D twoD(&animator_, "g");
    twoD.LoadBinary(vector);
    EXPECT_TRUE(vector.IsAtEnd());
    ASSERT_EQ(twoD.GetPoints().GetKeys().size(), 1u);
    EXPECT_FLOAT_EQ(twoD.GetPoints().GetKeys()[0].value.y, 4.0f);
    EXPECT_FALSE(twoD.GetPoints().IsCyclic());
}

TEST_F(AnimFunctionTest, TruncatedBinaryRecordKeepsTheWholeKeyPointsBeforeTheCut) {
    std::vector<std::uint32_t> keyEnds;
    const SBinary full = OneDRecord(keyEnds);
    for (std::uint32_t size = 0; size < full.GetSize() - 2; ++size) {
        SBinary cut;
        anim_test::CopyPrefix(full, size, cut);
        CAnimFunction1D function(&animator_, "f");
        function.LoadBinary(cut);
        std::size_t whole = 0;
        for (std::uint32_t end : keyEnds) whole += end <= size ? 1 : 0;
        EXPECT_EQ(function.GetPoints().GetKeys().size(), whole) << size;
        EXPECT_TRUE(cut.IsAtEnd()) << size;
    }
}

}  // namespace
