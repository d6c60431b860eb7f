// The render-state stack on the real device: saving and restoring, clip quads and lines, blend
// modes, and the clip to the drawing window.
#include "foundation/render_state.h"

#include <gtest/gtest.h>

#include "tests/foundation/renderer_fixture.h"
#include "ui/window.h"

namespace {

constexpr DWORD kWhite = 0xFFFFFFFFu;

class RenderStateTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        SetClipTransforms();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        renderer_->SetFilter(0);
    }
    static void DrawEverywhere() { DrawQuad(-2000, -2000, 4000, 4000, kWhite); }

    // World (x, y) onto the screen pixel whose centre is (x - 0.5, y - 0.5), with identity view
    // and world: a clip edge at a whole coordinate then lies between two pixels.
    static void SetClipTransforms() {
        TMatrix projection;
        projection.m[0] = 2.0f / kWidth;
        projection.m[5] = -2.0f / kHeight;
        projection.m[10] = -1.0f;
        projection.m[12] = -1.0f - 1.0f / kWidth;
        projection.m[13] = 1.0f + 1.0f / kHeight;
        GetRenderer()->SetTransforms(projection, TMatrix(), TMatrix());
    }
};

bool SameMatrix(const TMatrix& a, const TMatrix& b) {
    for (int i = 0; i < 16; ++i) {
        if (a.m[i] != b.m[i]) return false;
    }
    return true;
}

}  // namespace

TEST_F(RenderStateTest, PopRestoresTransformsClipAndValuesAndAnEmptyPopDoesNothing) {
    TMatrix projection;
    projection.Scale(2, 3);
    TMatrix view;
    view.Translate(5, 6);
    TMatrix world;
    world.Rotate(0.5f);
    renderer_->SetTransforms(projection, view, world);
    renderer_->SetClipQuad(TQuad(100, 100, 300, 200));
    renderer_->SetBlend(0);
    renderer_->SetFilter(0);

    renderer_->PushState();
    renderer_->SetTransforms(TMatrix(), TMatrix(), TMatrix());
    renderer_->SetClipQuad(TQuad(0, 0, 10, 10));
    renderer_->SetBlend(1);
    renderer_->SetFilter(1);
    renderer_->PopState();

    EXPECT_TRUE(SameMatrix(renderer_->GetTransform(0), projection));
    EXPECT_TRUE(SameMatrix(renderer_->GetTransform(1), view));
    EXPECT_TRUE(SameMatrix(renderer_->GetTransform(2), world));
    EXPECT_TRUE(SameMatrix(renderer_->GetTransform(5), TMatrix()));
    EXPECT_EQ(renderer_->GetCurrentState().blend, 0);
    EXPECT_EQ(renderer_->GetCurrentState().filter, 0);
    EXPECT_EQ(renderer_->GetStackDepth(), 0u);

    // An empty stack changes nothing.
    renderer_->PopState();
    EXPECT_TRUE(SameMatrix(renderer_->GetTransform(0), projection));
    EXPECT_EQ(renderer_->GetCurrentState().clipQuad.corners[3].x, 300.0f);

    // The restored transforms and clip quad reach the device.
    SetClipTransforms();
    renderer_->SetClipQuad(TQuad(100, 100, 300, 200));
    renderer_->PushState();
    renderer_->SetTransforms(TMatrix(), TMatrix(), TMatrix());
    renderer_->DisableClipping();
    renderer_->PopState();
    DrawEverywhere();
    ExpectRect(TargetPixels(), kWidth, 100, 100, 300, 200, kWhite);
}

TEST_F(RenderStateTest, PopReopensOrClosesTheSceneToMatchTheSavedState) {
    renderer_->BeginSceneOnce(4);
    renderer_->PushState();
    renderer_->EndSceneIfBegun();
    renderer_->PopState();
    EXPECT_TRUE(renderer_->GetCurrentState().inScene);
    EXPECT_EQ(renderer_->GetCurrentState().sceneTag, 4);
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);  // the device scene is open again

    renderer_->EndSceneIfBegun();
    renderer_->PushState();
    renderer_->BeginSceneOnce(2);
    renderer_->PopState();
    EXPECT_FALSE(renderer_->GetCurrentState().inScene);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);  // and closed
}

TEST_F(RenderStateTest, ClipQuadsCutWhatIsDrawn) {
    struct Case {
        const char* name;
        TQuad quad;
        int x0, y0, x1, y1;  // the part left drawn
    };
    const Case cases[] = {
        {"a rectangle keeps its inside", TQuad(100, 50, 300, 250), 100, 50, 300, 250},
        {"zero width clips everything", TQuad(100, 50, 100, 250), 0, 0, 0, 0},
        {"zero height clips everything", TQuad(100, 50, 300, 50), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        renderer_->SetClipQuad(c.quad);
        DrawEverywhere();
        ExpectRect(TargetPixels(), kWidth, c.x0, c.y0, c.x1, c.y1, kWhite);
    }
    // Turning clipping off draws everywhere; the stored quad stays.
    renderer_->DisableClipping();
    DrawEverywhere();
    ExpectRect(TargetPixels(), kWidth, 0, 0, kWidth, kHeight, kWhite);
    EXPECT_EQ(renderer_->GetCurrentState().clipQuad.corners[3].x, 300.0f);
}

TEST_F(RenderStateTest, TheScreenQuadClipsOnlyAtItsRightAndBottomEdges) {
    // The world shown at a third of its size, world (0, 0) on the screen point (426.7, 256.7),
    // (1280, 768) on (853.3, 512.7).
    const float ox = 1280.0f, oy = 770.0f;
    TMatrix projection;
    projection.m[0] = 1.0f / 1920.0f;
    projection.m[5] = -1.0f / 1152.0f;
    projection.m[10] = -1.0f;
    projection.m[12] = ox / 1920.0f - 1.0f;
    projection.m[13] = 1.0f - oy / 1152.0f;
    renderer_->SetTransforms(projection, TMatrix(), TMatrix());
    renderer_->SetClipQuad(TQuad(0, 0, 1280, 768));
    DrawEverywhere();
    // The left and top edges lie on lines through the origin: nothing is cut there.
    ExpectRect(TargetPixels(), kWidth, 0, 0, 854, 513, kWhite);
}

TEST_F(RenderStateTest, AClipLineKeepsItsInsideSideAndALineWithoutAPlaneClipsNothing) {
    renderer_->SetClipLine(640, 0, 640, 768, 0, 384);
    DrawEverywhere();
    ExpectRect(TargetPixels(), kWidth, 0, 0, 640, kHeight, kWhite);
    // The stored clip quad is not changed by a line.
    EXPECT_EQ(renderer_->GetCurrentState().clipQuad.corners[3].x, 0.0f);

    // Plane 0 clipping everything, then lines that make no plane: drawing is not clipped.
    const float degenerate[][4] = {{0, 0, 100, 100}, {50, 50, 50, 50}};
    for (const auto& line : degenerate) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        renderer_->SetClipQuad(TQuad(10, 10, 10, 10));
        renderer_->SetClipLine(line[0], line[1], line[2], line[3], 200, 100);
        DrawEverywhere();
        ExpectRect(TargetPixels(), kWidth, 0, 0, kWidth, kHeight, kWhite);
    }
}

TEST_F(RenderStateTest, BlendModesReachTheDevice) {
    DrawQuad(0, 0, 100, 100, 0xFFFF0000u);
    renderer_->DisableClipping();
    // Additive: red plus green is yellow.
    TVertexBuffer buffer(4);
    PutQuad(buffer, 0, 0, 0, 100, 100, 0xFF00FF00u);
    renderer_->SetBlend(1);
    buffer.Draw(1, 0, 2);
    EXPECT_EQ(TargetPixels()[50 * kWidth + 50], 0xFFFFFF00u);
    // Alpha blending: half of blue over yellow.
    PutQuad(buffer, 0, 0, 0, 100, 100, 0x800000FFu);
    renderer_->SetBlend(0);
    buffer.Draw(1, 0, 2);
    const DWORD mixed = TargetPixels()[50 * kWidth + 50];
    EXPECT_NEAR(static_cast<int>((mixed >> 16) & 0xFF), 127, 2);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 128, 2);
    // A value without a device meaning is only stored.
    renderer_->SetBlend(7);
    EXPECT_EQ(renderer_->GetCurrentState().blend, 7);
}

TEST_F(RenderStateTest, TheWindowClipCutsToTheDrawingWindowUntilItEnds) {
    TWindow window;
    window.SetPosition(200, 100);
    window.SetSize(300, 150);
    SetDrawingWindow(&window);
    TMatrix view;
    view.Translate(1000, 1000);  // the window clip draws without a view
    TMatrix projection = renderer_->GetTransform(0);
    TMatrix world = renderer_->GetTransform(2);
    renderer_->SetTransforms(projection, view, world);
    renderer_->DisableClipping();

    renderer_->BeginWindowClip();
    EXPECT_TRUE(SameMatrix(renderer_->GetTransform(1), TMatrix()));
    DrawEverywhere();
    ExpectRect(TargetPixels(), kWidth, 200, 100, 500, 250, kWhite);
    renderer_->EndWindowClip();
    EXPECT_TRUE(SameMatrix(renderer_->GetTransform(1), view));
    EXPECT_EQ(renderer_->GetStackDepth(), 0u);
    SetDrawingWindow(nullptr);
}
