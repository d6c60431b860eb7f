// The mesh model on a driven clock: frame stepping, looping, reverse, stop after loop, fades,
// interpolation, placement, hit tests and drawing, read back as vertices and pixels.
#include "tests/ambient/mesh_fixture.h"

#include <cmath>

using namespace mesh_test;

namespace {

const std::vector<std::pair<int, std::string>> kMaterials = {{1, "images/mesh.png"}};
const Square kBody = {"body", 1, 100, 50, 1};
constexpr float kFrame = 0.033f;  // one frame at the default 33 ms

}  // namespace

TEST_F(MeshTest, FrameCountersReachTheEndOrWrapByLoopFlag) {
    CDynamicObject* model = Load("assets/m.dyn",
                                 Binary(0, 20, {{"once", 0, 10, false, ""}, {"loop", 0, 10, true, ""}}, kMaterials, {kBody}));
    model->SetAnimation("once");
    for (int i = 0; i < 9; ++i) model->Update(kFrame);
    EXPECT_EQ(model->GetFrameCounter(), 9);
    EXPECT_FALSE(model->IsAtAnimationEnd());
    model->Update(kFrame);
    EXPECT_TRUE(model->IsAtAnimationEnd());

    model->PlayAnimation("loop", false);
    for (int i = 0; i < 10; ++i) model->Update(kFrame);
    EXPECT_EQ(model->GetFrameCounter(), 10);
    model->Update(kFrame);  // the step to 11 wraps
    EXPECT_EQ(model->GetFrameCounter(), 0);
    EXPECT_TRUE(model->IsPlaying());

    // Stop after the loop: the counter runs past the end and the model stops playing.
    model->StopAfterLoop();
    for (int i = 0; i < 11; ++i) model->Update(kFrame);
    EXPECT_EQ(model->GetFrameCounter(), 11);
    EXPECT_FALSE(model->IsPlaying());

    // Settled by IsPlaying, the model steps at once on its next update: here the one inside
    // PlayAnimation. One update of several frames then steps them all.
    model->PlayAnimation("once", false);
    EXPECT_EQ(model->GetFrameCounter(), 1);
    model->Update(3.5f * kFrame);
    EXPECT_EQ(model->GetFrameCounter(), 4);
}

TEST_F(MeshTest, ObjectsStepThroughTheirRangeForwardBackwardAndLooping) {
    struct Case {
        bool loop, reverse;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {true, false, {3, 4, 5, 2, 3}},
        {false, false, {3, 4, 5, 5, 5}},
        {true, true, {5, 4, 3, 2, 5}},
    };
    for (const Case& c : cases) {
        CDynamicObject* model = Load("assets/r" + std::to_string(models_) + ".dyn", Binary(0, 9, {{"a", 2, 5, c.loop, ""}}, kMaterials, {kBody}));
        if (c.reverse) model->SetReverse(true);
        model->SetAnimation("a");
        const CDynMeshObject* body = model->FindObject("body");
        std::vector<int> seen;
        for (int i = 0; i < 5; ++i) {
            model->Update(kFrame);
            seen.push_back(body->GetCurrentFrame());
        }
        EXPECT_EQ(seen, c.frames) << c.loop << c.reverse;
    }
}

TEST_F(MeshTest, WholeFramesWithoutInterpolationAndGlidingWithIt) {
    // Frame k moves the square right by 10 k; vertex 0 of the buffer is model (140, 50).
    CDynamicObject* whole = Load("assets/w.dyn", Binary(0, 9, {{"a", 0, 9, true, ""}}, kMaterials, {kBody}));
    for (int i = 0; i < 4; ++i) {
        whole->Update(kFrame);
        for (int part = 0; part < 3; ++part) {
            whole->Update(kFrame / 4);
            const float x = Drawn(whole)[0].x;
            EXPECT_FLOAT_EQ(std::fmod(x - 140.0f, 10.0f), 0.0f) << x;  // whole frames only
        }
    }
    EXPECT_GT(Drawn(whole)[0].x, 160.0f);

    CDynamicObject* glide = Load("assets/g.dyn", Binary(0, 9, {{"a", 0, 9, true, ""}}, kMaterials, {kBody}),
                                 {{"interpol", "true"}});
    glide->Update(kFrame);  // current 1, next 2
    glide->Update(kFrame / 2);
    EXPECT_NEAR(Drawn(glide)[0].x, 155.0f, 0.01f);
    glide->Update(kFrame / 4);
    EXPECT_NEAR(Drawn(glide)[0].x, 157.5f, 0.01f);
}

TEST_F(MeshTest, PlaybackCornerCases) {
    CDynamicObject* model = Load("assets/p.dyn",
                                 Binary(0, 9, {{"loop", 0, 4, true, ""}, {"once", 0, 4, false, "loop"}}, kMaterials, {kBody}));
    // FinishAnimation on an endless loop stops after its pass instead of spinning.
    model->FinishAnimation();
    EXPECT_TRUE(model->IsAtAnimationEnd());
    EXPECT_FALSE(model->IsPlaying());
    EXPECT_TRUE(model->AreEventsEnabled());

    // An empty name continues with the next animation and drops the reverse flag.
    model->PlayAnimation("once", false);
    model->SetReverse(true);
    model->PlayAnimation("", false);
    EXPECT_EQ(model->GetAnimationName(), "loop");
    EXPECT_FALSE(model->IsReversed());

    // At the end with nothing to continue with: the count restarts, the mesh stays put.
    model->PlayAnimation("loop", false);
    model->StopAfterLoop();
    for (int i = 0; i < 6; ++i) model->Update(kFrame);
    ASSERT_TRUE(model->IsAtAnimationEnd());
    const float x = Drawn(model)[0].x;
    model->PlayAnimation("", true);
    EXPECT_EQ(model->GetFrameCounter(), 0);
    EXPECT_FLOAT_EQ(Drawn(model)[0].x, x);
    EXPECT_TRUE(model->AreEventsEnabled());

    // A frame duration of 0 would never let a step consume time: it is taken as 1 ms.
    model->SetFrameDuration(0);
    EXPECT_EQ(model->GetFrameDuration(), 1);
    model->Update(0.01f);
}

TEST_F(MeshTest, FadesAndAppearancesStopAtTheirTargets) {
    CDynamicObject* model = Load("assets/f.dyn", Binary(0, 9, {}, kMaterials, {kBody}));
    model->StartFade(2.0f, 0.0f);
    model->Update(0.25f);
    EXPECT_FLOAT_EQ(model->GetTrans().Get(), 0.5f);
    model->Update(1.0f);
    EXPECT_FLOAT_EQ(model->GetTrans().Get(), 0.0f);
    EXPECT_FALSE(model->IsFading());
    model->StartAppear(2.0f, 1.0f);
    model->Update(0.1f);
    EXPECT_NEAR(model->GetTrans().Get(), 0.2f, 1e-6);
    model->Update(5.0f);
    EXPECT_FLOAT_EQ(model->GetTrans().Get(), 1.0f);
    EXPECT_FALSE(model->IsAppearing());
}

TEST_F(MeshTest, PosAloneMovesTheMeshOnlyAtTheNextRebuild) {
    CDynamicObject* model = Load("assets/pos.dyn", Binary(0, 0, {}, kMaterials, {kBody}),
                                 {{"x", "300"}, {"y", "50"}});
    EXPECT_FLOAT_EQ(Drawn(model)[0].x, 340.0f);  // "x" applied before the build
    model->GetPos().SetX(500.0f);
    model->Update(0.0f);
    model->Update(0.0f);
    EXPECT_FLOAT_EQ(Drawn(model)[0].x, 340.0f);
    model->GetScale().Set(2.0f);  // a scale change rebuilds with the new "pos"
    model->Update(0.0f);
    EXPECT_FLOAT_EQ(Drawn(model)[0].x, 580.0f);
}

TEST_F(MeshTest, HitTestsArePixelExactOnTheFrontFace) {
    // Texture: left half opaque, right half transparent. Square at (100, 50)-(140, 90).
    CDynamicObject* model = Load("assets/h.dyn", Binary(0, 0, {}, kMaterials, {kBody}));
    model->Update(0.0f);
    EXPECT_TRUE(model->HitTest(TPoint(105, 60), false));
    EXPECT_TRUE(model->HitTest(TPoint(115, 85), false));   // the other face
    EXPECT_FALSE(model->HitTest(TPoint(135, 60), false));  // transparent texel
    EXPECT_FALSE(model->HitTest(TPoint(95, 60), false));   // outside
    // A hidden object still answers; one faded to alpha 0 does not with skipFaded.
    model->HideObject("body");
    EXPECT_TRUE(model->HitTest(TPoint(105, 60), true));
    model->ShowObject("body");
    model->GetTrans().Set(0.0f);
    model->Render();
    EXPECT_TRUE(model->HitTest(TPoint(105, 60), false));
    EXPECT_FALSE(model->HitTest(TPoint(105, 60), true));

    // A transparent front face hides an opaque one behind it: the first face under the point
    // decides. The front square (z 2, drawn first) is shifted so its transparent half covers
    // the back square's opaque half.
    CDynamicObject* layered = Load("assets/l.dyn", Binary(0, 0, {}, kMaterials,
                                                          {{"front", 1, 80, 50, 2}, {"back", 1, 100, 50, 1}}));
    EXPECT_FALSE(layered->FindObject("front")->HitTest(TPoint(105, 60), false));
    EXPECT_TRUE(layered->FindObject("back")->HitTest(TPoint(105, 60), false));
    EXPECT_TRUE(layered->HitTest(TPoint(105, 60), false));  // the model tries every object
}

TEST_F(MeshTest, DrawnPixelsFollowTransAndMaterialOpacity) {
    // trans 0.5 and a track value of 200 draw with alpha 100: red 100 over black.
    CDynamicObject* tracked = Load("assets/d.dyn", Binary(0, 0, {}, kMaterials, {kBody}, "", {200}), {{"trans", "0.5"}});
    CDynamicObject* plain = Load("assets/e.dyn", Binary(0, 0, {}, kMaterials, {{"body", 1, 300, 50, 1}}));
    std::vector<DWORD> pixels;
    {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        SetPixelTransforms();
        tracked->Render();
        plain->Render();
        pixels = TargetPixels();
    }
    auto red = [&](int x, int y) { return static_cast<int>((pixels[y * kWidth + x] >> 16) & 0xFF); };
    EXPECT_NEAR(red(105, 70), 100, 2);
    EXPECT_NEAR(red(305, 70), 255, 1);
    EXPECT_EQ(red(330, 70), 0);  // transparent half
    EXPECT_EQ(red(200, 70), 0);  // outside both

    // A hidden object is not drawn.
    plain->HideObject("body");
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    SetPixelTransforms();
    plain->Render();
    pixels = TargetPixels();
    EXPECT_EQ(red(305, 70), 0);
}

TEST_F(MeshTest, BoundsAndVisibleCentre) {
    CDynamicObject* model = Load("assets/b.dyn", Binary(0, 0, {}, kMaterials,
                                                        {{"a", 1, 100, 50, 1}, {"b", 1, 300, 150, 1, 20}}));
    const TRect all = model->GetObjectBounds("", false);
    EXPECT_EQ(all.left, 100);
    EXPECT_EQ(all.top, 50);
    EXPECT_EQ(all.right, 320);
    EXPECT_EQ(all.bottom, 170);
    EXPECT_EQ(model->GetObjectBounds("b", false).left, 300);
    const TRect none = model->GetObjectBounds("nothing", false);
    EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);

    TVec2 centre(-5.0f, -5.0f);
    model->GetVisibleCenter(centre);
    EXPECT_FLOAT_EQ(centre.x, 120.0f);
    EXPECT_FLOAT_EQ(centre.y, 70.0f);
    // All objects faded below alpha 11: the point stays.
    model->GetTrans().Set(0.03f);
    model->Render();
    TVec2 kept(-5.0f, -5.0f);
    model->GetVisibleCenter(kept);
    EXPECT_FLOAT_EQ(kept.x, -5.0f);
    EXPECT_EQ(model->GetObjectBounds("", true).right, 0);
}
