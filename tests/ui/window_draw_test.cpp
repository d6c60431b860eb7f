// The window tree on the real device: each window draws in its own local space, clipped to its
// rectangle on the screen, through its camera; the window manager draws the top windows in
// order.
#include <gtest/gtest.h>

#include "animation/handle.h"
#include "media/resource_manager.h"
#include "tests/foundation/renderer_fixture.h"
#include "ui/window.h"
#include "ui/window_manager.h"

namespace {

constexpr DWORD kRed = 0xFFFF0000u;
constexpr DWORD kBlue = 0xFF0000FFu;

// A window that fills a rectangle of its local space (not its own rectangle) with one colour.
class FillWindow : public TWindow {
public:
    FillWindow(int x, int y, int w, int h, float x0, float y0, float x1, float y1, DWORD color)
        : buffer_(4) {
        SetPosition(x, y);
        SetSize(w, h);
        RendererTest::PutQuad(buffer_, 0, x0, y0, x1, y1, color);
    }
    void Draw() override {
        GetDevice()->SetTexture(0, nullptr);
        GetRenderer()->SetBlend(0);
        buffer_.Draw(1, 0, 2);
    }

private:
    TVertexBuffer buffer_;
};

class WindowDrawTest : public RendererTest {
protected:
    std::vector<DWORD> Render(TWindow& window) {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        window.RenderTree();
        return TargetPixels();
    }
};

}  // namespace

TEST_F(WindowDrawTest, AWindowDrawsInItsLocalSpaceClippedToItsRectangle) {
    // A fill twice the window's size, starting left of and above its corner.
    FillWindow window(100, 80, 200, 100, -50, -50, 400, 200, kRed);
    ExpectRect(Render(window), kWidth, 100, 80, 300, 180, kRed);

    // Without the clip the whole fill shows, placed by the window's corner.
    window.SetClipToRect(false);
    ExpectRect(Render(window), kWidth, 50, 30, 500, 280, kRed);
}

TEST_F(WindowDrawTest, ChildrenDrawOverTheirParentInTheirOwnRectangles) {
    FillWindow parent(100, 100, 400, 300, 0, 0, 400, 300, kRed);
    // A child that reaches past its parent's edge is clipped to its own rectangle, which is
    // placed by the parent's corner.
    parent.AddChild(std::make_unique<FillWindow>(350, 20, 100, 50, 0, 0, 1000, 1000, kBlue));
    const std::vector<DWORD> pixels = Render(parent);
    ExpectRect(pixels, kWidth, 450, 120, 550, 170, kBlue);
    const auto [red, redOutside] = CountInsideOutside(pixels, kWidth, 100, 100, 500, 400, kRed);
    EXPECT_EQ(red, 400 * 300 - 50 * 50);
    EXPECT_EQ(redOutside, 0);
}

TEST_F(WindowDrawTest, AClipPartlyOffTheScreenIsCutAtTheScreenEdge) {
    // The first column and row of the screen are drawn, and so are the last ones.
    FillWindow window(-60, -40, 200, 100, 0, 0, 200, 100, kRed);
    ExpectRect(Render(window), kWidth, 0, 0, 140, 60, kRed);
    FillWindow corner(1200, 700, 200, 100, -10, -10, 200, 100, kBlue);
    ExpectRect(Render(corner), kWidth, 1200, 700, 1280, 768, kBlue);
}

TEST_F(WindowDrawTest, TheCameraZoomsWhatTheWindowDrawsButNotItsClip) {
    CVectorHandle position("pos");
    CFloatHandle scale("scale");
    CFloatHandle angle("angle");
    // A quarter pixel off the centre, so that every scaled edge falls between pixel centres.
    position.SetValue(TVec2(640.25f, 384.25f));
    scale.Set(2.0f);

    // Local (600, 364)-(620, 374) lands, doubled about the centre, on (559, 343)-(599, 363).
    FillWindow window(0, 0, 1280, 768, 600, 364, 620, 374, kRed);
    window.SetCameraHandles(&position, &scale, &angle);
    ExpectRect(Render(window), kWidth, 559, 343, 599, 363, kRed);

    // A window that fills everything stays inside its own rectangle on the screen however the
    // camera moves and zooms.
    FillWindow framed(200, 100, 300, 200, -2000, -2000, 4000, 4000, kBlue);
    framed.SetCameraHandles(&position, &scale, &angle);
    ExpectRect(Render(framed), kWidth, 200, 100, 500, 300, kBlue);
    position.SetValue(TVec2(100.25f, 50.25f));
    scale.Set(0.5f);
    ExpectRect(Render(framed), kWidth, 200, 100, 500, 300, kBlue);
}

TEST_F(WindowDrawTest, TheFrameDrawsTheTopWindowsInOrder) {
    CreateResourceManager();
    CreateWindowManager();
    auto* below = new FillWindow(100, 100, 300, 200, 0, 0, 300, 200, kRed);
    auto* above = new FillWindow(200, 150, 300, 200, 0, 0, 300, 200, kBlue);
    ShowTopWindow(below);
    ShowTopWindow(above);
    renderer_->RunFrame();
    std::vector<DWORD> pixels = TargetPixels();
    ExpectRect(pixels, kWidth, 200, 150, 500, 350, kBlue);
    EXPECT_EQ(CountInsideOutside(pixels, kWidth, 100, 100, 400, 300, kRed).first, 300 * 200 - 200 * 150);

    // Brought to the front, the lower window draws on top.
    below->BringToFront();
    renderer_->RunFrame();
    pixels = TargetPixels();
    ExpectRect(pixels, kWidth, 100, 100, 400, 300, kRed);
    EXPECT_EQ(renderer_->GetStackDepth(), 0u);
    EXPECT_EQ(GetDrawingWindow(), nullptr);
    DestroyWindowManager();
    DestroyResourceManager();
}
