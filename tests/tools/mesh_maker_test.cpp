// mesh_maker's figure read back by the engine's mesh model: its parts in drawing order, its two
// animations and their frames (the idle bob, the wave of the right arm), its texture read in
// quadrants by the pixel-exact hit test; arguments that do not read write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/ambient/mesh_fixture.h"
#include "tests/tools/tool_runner.h"

using tools_test::RunTool;

namespace {

// The figure's feet centre in the tests.
constexpr int kFeetX = 300, kFeetY = 400;

class MeshMakerTest : public MeshTest {
protected:
    void SetUp() override {
        MeshTest::SetUp();
        // The top-left quadrant (the head's) transparent, the rest opaque white.
        Pixels rgba;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) rgba.insert(rgba.end(), {255, 255, 255, static_cast<unsigned char>(x < 32 && y < 32 ? 0 : 255)});
        Write("assets/images/quadrants.png", EncodePng(rgba, 64, 64));
    }

    static std::vector<int> Corners(const TRect& r) { return {r.left, r.top, r.right, r.bottom}; }
    std::vector<int> Bounds(CDynamicObject* model, const std::string& name) {
        return Corners(model->GetObjectBounds(name, false));
    }

    CDynamicObject* Make() {
        const auto result = RunTool("mesh_maker", {(dir_.Path() / "assets/figure.dyn").string(), "images/quadrants.png",
                                                   std::to_string(kFeetX), std::to_string(kFeetY)});
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        auto* model = animator_.AddModel(std::make_unique<CDynamicObject>(&animator_, "figure"));
        TXmlNode element("MODEL");
        element.SetAttribute("script", "assets/figure.dyn");
        element.Finalize();
        model->LoadXml(element);
        return model;
    }

    // One frame step at the model's 33 ms a frame.
    static void Step(CDynamicObject* model, int frames) {
        for (int i = 0; i < frames; ++i) model->Update(0.034f);
    }
};

}  // namespace

TEST_F(MeshMakerTest, TheFigureReadsBackWithItsPartsInDrawingOrderAndItsTwoAnimations) {
    CDynamicObject* figure = Make();
    std::vector<std::string> names;
    for (const auto& object : figure->GetObjects()) names.push_back(object->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"legs", "body", "arm_left", "arm_right", "head"}));

    const SDynAnimation* idle = figure->FindAnimation("idle");
    const SDynAnimation* wave = figure->FindAnimation("wave");
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ((std::vector<int>{idle->start, idle->end, idle->loop}), (std::vector<int>{0, 39, 1}));
    EXPECT_EQ((std::vector<int>{wave->start, wave->end, wave->loop}), (std::vector<int>{40, 69, 0}));
    EXPECT_EQ(figure->GetAnimationName(), "idle");
    ASSERT_NE(figure->FindMaterial(1), nullptr);

    // It stands where it was made: feet centre on the given point, 270 pixels tall.
    EXPECT_EQ(Bounds(figure, ""), (std::vector<int>{kFeetX - 62, kFeetY - 270, kFeetX + 62, kFeetY}));
}

TEST_F(MeshMakerTest, IdleBobsEverythingAboveTheLegsAndWaveSwingsTheRightArmOverTheHeadAndBack) {
    CDynamicObject* figure = Make();
    const std::vector<int> head = Bounds(figure, "head");
    const std::vector<int> legs = Bounds(figure, "legs");
    const std::vector<int> arm = Bounds(figure, "arm_right");

    // Half a loop in: the head has risen, the legs have not moved.
    Step(figure, 21);
    EXPECT_LT(Bounds(figure, "head")[1], head[1] - 4);
    EXPECT_EQ(Bounds(figure, "legs"), legs);
    // The loop comes round to where it started (within the pixel its first frames rise) and
    // goes on.
    Step(figure, 20);
    EXPECT_NEAR(Bounds(figure, "head")[1], head[1], 1);
    EXPECT_TRUE(figure->IsPlaying());

    figure->PlayAnimation("wave", false);
    EXPECT_EQ(figure->GetAnimationName(), "wave");
    Step(figure, 9);
    EXPECT_LT(Bounds(figure, "arm_right")[1], head[1]) << "the arm is up above the head";
    EXPECT_EQ(Bounds(figure, "head"), head);
    // Once through, and it hangs again.
    Step(figure, 26);
    EXPECT_FALSE(figure->IsPlaying());
    EXPECT_EQ(Bounds(figure, "arm_right"), arm);
}

TEST_F(MeshMakerTest, TheHitTestReadsTheTextureByQuadrants) {
    CDynamicObject* figure = Make();
    figure->Update(0.0f);
    // The body's texels are opaque; the head's quadrant of this texture is transparent; beside
    // the figure there is no face.
    EXPECT_TRUE(figure->HitTest(TPoint(kFeetX, kFeetY - 130), true));
    EXPECT_TRUE(figure->HitTest(TPoint(kFeetX - 15, kFeetY - 30), true)) << "a leg";
    EXPECT_FALSE(figure->HitTest(TPoint(kFeetX, kFeetY - 238), true)) << "the head";
    EXPECT_FALSE(figure->HitTest(TPoint(kFeetX, kFeetY - 40), true)) << "between the legs";
    EXPECT_FALSE(figure->HitTest(TPoint(kFeetX + 100, kFeetY - 130), true)) << "beside";
}

TEST(MeshMaker, ArgumentsThatDoNotReadWriteNothing) {
    testing_support::TempDir dir;
    const std::string out = (dir.Path() / "figure.dyn").string();
    const std::vector<std::vector<std::string>> cases = {
        {out, "images/a.png", "10"},
        {out, "images/a.png", "ten", "20"},
        {out, "", "10", "20"},
        {out, "images/a.png", "10", "20", "30"},
    };
    for (const auto& arguments : cases) {
        const auto result = RunTool("mesh_maker", arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.size();
        EXPECT_NE(result.errors.find("usage"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    EXPECT_EQ(RunTool("mesh_maker", {(dir.Path() / "no/such/folder/figure.dyn").string(), "images/a.png", "1", "2"}).exitCode, 1);
}
