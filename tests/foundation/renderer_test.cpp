// The renderer on the real device: the frame, device creation and its failure, device loss and
// reset, the switch to full screen and back, rendering into textures and snapshots.
#include "foundation/renderer.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "media/resource_manager.h"
#include "tests/foundation/renderer_fixture.h"
#include "tests/support/test_environment.h"
#include "ui/window.h"
#include "ui/window_manager.h"

namespace {

constexpr DWORD kRed = 0xFFFF0000u;
constexpr DWORD kGreen = 0xFF00FF00u;

// A window that draws one quad through a vertex buffer and counts its updates and draws.
class QuadWindow : public TWindow {
public:
    QuadWindow(float x0, float y0, float x1, float y1, DWORD color) : buffer_(4) {
        RendererTest::PutQuad(buffer_, 0, x0, y0, x1, y1, color);
    }
    void Update(float) override { ++updates; }
    void Draw() override {
        ++draws;
        drawnAs = GetDrawingWindow();
        if (!GetRenderer()->IsRenderingToTexture()) RendererTest::SetPixelTransforms();
        GetRenderer()->DisableClipping();
        GetDevice()->SetTexture(0, nullptr);
        GetRenderer()->SetBlend(0);
        buffer_.Draw(1, 0, 2);
    }
    TVertexBuffer buffer_;
    int updates = 0;
    int draws = 0;
    TWindow* drawnAs = nullptr;
};

class RendererFrameTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        CreateResourceManager();
        CreateWindowManager();
    }
    void TearDown() override {
        DestroyWindowManager();
        DestroyResourceManager();
        RendererTest::TearDown();
    }
};

std::vector<DWORD> Presented(IDirect3DDevice9* device) {
    std::vector<DWORD> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(D3D9ReadPresentedPixels(device, &pixels, &width, &height));
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 768);
    return pixels;
}

}  // namespace

TEST_F(RendererFrameTest, AFrameClearsToOpaqueBlackDrawsTheWindowsAndThenextPresentsIt) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0);
    auto* window = new QuadWindow(100, 200, 300, 260, kRed);
    ShowTopWindow(window);
    renderer_->RunFrame();
    EXPECT_EQ(window->draws, 1);
    std::vector<DWORD> drawn = TargetPixels();
    ExpectRect(drawn, kWidth, 100, 200, 300, 260, kRed);
    const auto [inside, outside] = CountInsideOutside(drawn, kWidth, 100, 200, 300, 260, kBlack);
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(outside, kWidth * kHeight - 200 * 60);

    // The next frame presents what this one drew.
    renderer_->RunFrame();
    EXPECT_EQ(Presented(device_), drawn);
}

TEST_F(RendererFrameTest, ALostDeviceSkipsDrawingAndIsResetOnceItCanBe) {
    auto* window = new QuadWindow(10, 10, 50, 30, kGreen);
    ShowTopWindow(window);
    // A created render target (default pool) and a managed vertex buffer live across the loss.
    TTexture target(64, 32, TTexture::kRenderTarget);
    IDirect3DTexture9* before = target.GetDeviceTexture();
    ASSERT_NE(before, nullptr);
    TVertex* vertices = window->buffer_.GetVertices();

    D3D9ForceDeviceLoss(device_, true);  // minimised in full screen: no reset possible yet
    renderer_->RunFrame();
    renderer_->RunFrame();
    EXPECT_EQ(window->draws, 0);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);

    D3D9ForceDeviceLoss(device_, false);  // back: the next tick resets and still draws nothing
    renderer_->RunFrame();
    EXPECT_EQ(window->draws, 0);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    EXPECT_FALSE(renderer_->IsResetting());

    // The render target was given up for the reset and made again at its size and kind.
    ASSERT_NE(target.GetDeviceTexture(), nullptr);
    EXPECT_TRUE(target.HasFlags(TTexture::kLoaded));
    D3DSURFACE_DESC description{};
    target.GetDeviceTexture()->GetLevelDesc(0, &description);
    EXPECT_EQ(description.Width, 64u);
    EXPECT_EQ(description.Usage & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
    EXPECT_TRUE(renderer_->BeginRenderToTexture(&target));
    renderer_->EndRenderToTexture();

    // The vertex buffer kept its storage and vertices, and the frame draws again.
    EXPECT_EQ(window->buffer_.GetVertices(), vertices);
    renderer_->RunFrame();
    EXPECT_EQ(window->draws, 1);
    ExpectRect(TargetPixels(), kWidth, 10, 10, 50, 30, kGreen);
}

// A reset that fails (a default-pool texture nobody gave up) is logged and leaves the device
// lost; the frame after the texture is gone resets it.
TEST_F(RendererFrameTest, AFailedResetIsLoggedAndTriedAgainByTheNextFrame) {
    IDirect3DTexture9* stray = nullptr;
    ASSERT_EQ(device_->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                     &stray, nullptr),
              D3D_OK);
    testing::internal::CaptureStderr();
    renderer_->ResetDevice(false);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("could not be reset"), std::string::npos);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

    stray->Release();
    renderer_->RunFrame();
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}

TEST_F(RendererTest, TheFullScreenSwitchAndBackRestoresTheWindowAndTheSettings) {
    // The window at its start-up place.
    int outerWidth = 1280 + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    int outerHeight = 768 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
    const TVec2 desktop = GetDesktopSize();
    const int x = static_cast<int>((desktop.x - static_cast<float>(outerWidth)) / 2.0f);
    const int y = static_cast<int>((desktop.y - static_cast<float>(outerHeight)) / 4.0f);
    renderer_->ChooseDisplayMode();
    const TVec2 mode = GetDisplayModeSize();

    renderer_->ResetDevice(true);
    EXPECT_TRUE(GetSettings()->IsFullscreen());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE)) & WS_POPUP, WS_POPUP);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    device_->GetRenderTarget(0, &backBuffer);
    D3DSURFACE_DESC description{};
    backBuffer->GetDesc(&description);
    backBuffer->Release();
    EXPECT_EQ(description.Width, static_cast<UINT>(mode.x));
    EXPECT_EQ(description.Height, static_cast<UINT>(mode.y));

    renderer_->ResetDevice(true);
    EXPECT_FALSE(GetSettings()->IsFullscreen());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE)) & 0x00CB0000u, 0x00CB0000u);
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(window_, &outer));
    EXPECT_EQ(outer.left, x);
    EXPECT_EQ(outer.top, y);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
    const TRect viewport = GetViewportRect();
    EXPECT_EQ(viewport.right, 1280);
    EXPECT_EQ(viewport.bottom, 768);
}

TEST(RendererDevice, ADeviceThatCannotBeCreatedIsReportedAndAnswersFalse) {
    CreateSettings();
    CreateRenderer();
    SetDeviceFactoryForTesting([](IDirect3D9*, D3DPRESENT_PARAMETERS*, IDirect3DDevice9** device) {
        *device = nullptr;
        return D3DERR_NOTAVAILABLE;
    });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GetRenderer()->CreateDevice());
    const std::string errors = testing::internal::GetCapturedStderr();
    SetDeviceFactoryForTesting(nullptr);
    EXPECT_EQ(GetDevice(), nullptr);
    EXPECT_NE(errors.find("could not be created"), std::string::npos);
    EXPECT_NE(errors.find("OpenGL 3.3"), std::string::npos);
    // Without a device a frame neither presents nor fails.
    GetRenderer()->RunFrame();
    DestroyRenderer();
    DestroySettings();
}

TEST(RendererDevice, TheGameWithoutOpenGl33ExitsWithCodeOneAndSaysWhy) {
    testing_support::TempDir data;
    const std::string game = testing_support::BinaryPath("velmora").string();
    const pid_t child = fork();
    if (child == 0) {
        // The single-instance lock is an abstract socket, one per network namespace: a namespace
        // of its own keeps this copy clear of any other copy the tests run at the same time.
        if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) _exit(126);
        setenv("XDG_DATA_HOME", data.Str().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);  // the driver offers OpenGL 3.0 only
        execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 126) GTEST_SKIP() << "no network namespace for a private single-instance lock";
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string log = testing_support::ReadFile(data.Path() / "Halvenor" / "Velmora" / "errors.txt");
    EXPECT_NE(log.find("The Direct3D device could not be created"), std::string::npos);
}

TEST_F(RendererTest, RenderingIntoATextureLandsTexelForPixelAndDrawsBackToTheScreen) {
    // Four texels of four colours, copied 1:1 into the target with linear filtering: each pixel
    // centre must meet its texel's centre, or neighbours blend in.
    const DWORD stripe[4] = {0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFFFFFFu};
    TTexture source(4, 1, TTexture::kManaged);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(source.GetDeviceTexture()->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::copy(stripe, stripe + 4, static_cast<DWORD*>(locked.pBits));
    source.GetDeviceTexture()->UnlockRect(0);

    for (const int kind : {TTexture::kRenderTarget, TTexture::kDynamic}) {
        SCOPED_TRACE(kind);
        TTexture texture(64, 32, kind);
        SetPixelTransforms();
        renderer_->SetClipQuad(TQuad(5, 5, 6, 6));
        ASSERT_TRUE(renderer_->BeginRenderToTexture(&texture));
        EXPECT_TRUE(renderer_->IsRenderingToTexture());
        EXPECT_EQ(renderer_->GetStackDepth(), 1u);
        DrawQuad(10, 5, 20, 15, kRed);
        DrawQuad(63, 31, 64, 32, kGreen);  // the last texel
        TVertexBuffer copy(4);
        PutQuad(copy, 0, 30, 20, 34, 21, 0xFFFFFFFFu);
        renderer_->SetFilter(1);
        source.Bind();
        copy.Draw(1, 0, 2);
        device_->SetTexture(0, nullptr);
        renderer_->EndRenderToTexture();
        EXPECT_FALSE(renderer_->IsRenderingToTexture());
        EXPECT_EQ(renderer_->GetStackDepth(), 0u);
        EXPECT_EQ(renderer_->GetCurrentState().clipQuad.corners[3].x, 6.0f);

        // Transparent black around exactly the drawn texels.
        const std::vector<DWORD> texels = TexturePixels(&texture);
        ASSERT_EQ(texels.size(), 64u * 32u);
        ExpectRect(texels, 64, 10, 5, 20, 15, kRed);
        EXPECT_EQ(texels[31 * 64 + 63], kGreen);
        EXPECT_EQ(texels[0], 0x00000000u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(texels[20 * 64 + 30 + i], stripe[i]) << i;

        // Drawn to the screen 1:1 through the texture, point-sampled.
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        renderer_->DisableClipping();
        renderer_->SetFilter(0);
        renderer_->SetBlend(0);
        TVertexBuffer buffer(4);
        PutQuad(buffer, 0, 100, 100, 164, 132, 0xFFFFFFFFu);
        texture.Bind();
        buffer.Draw(1, 0, 2);
        device_->SetTexture(0, nullptr);
        const std::vector<DWORD> screen = TargetPixels();
        ExpectRect(screen, kWidth, 110, 105, 120, 115, kRed);
        EXPECT_EQ(screen[131 * kWidth + 163], kGreen);
    }
}

TEST_F(RendererTest, ATextureThatCannotBeDrawnIntoChangesNothing) {
    TTexture managed(16, 16, TTexture::kManaged);
    TTexture* gone = new TTexture(16, 16, TTexture::kRenderTarget);
    TSafePointer<TTexture*> pointer(gone);
    delete gone;
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0);
    EXPECT_FALSE(renderer_->BeginRenderToTexture(pointer));
    EXPECT_FALSE(renderer_->BeginRenderToTexture(&managed));  // not a render target
    EXPECT_EQ(renderer_->GetStackDepth(), 0u);
    EXPECT_FALSE(renderer_->IsRenderingToTexture());
    renderer_->EndRenderToTexture();  // nothing to end
    EXPECT_EQ(renderer_->GetStackDepth(), 0u);
    ExpectRect(TargetPixels(), kWidth, 0, 0, kWidth, kHeight, kRed);
}

TEST_F(RendererTest, RenderTargetsNestAndEachEndGoesBackOneLevel) {
    TTexture outer(32, 32, TTexture::kRenderTarget);
    TTexture inner(16, 16, TTexture::kRenderTarget);
    ASSERT_TRUE(renderer_->BeginRenderToTexture(&outer));
    DrawQuad(0, 0, 4, 4, kRed);
    ASSERT_TRUE(renderer_->BeginRenderToTexture(&inner));
    EXPECT_EQ(renderer_->GetStackDepth(), 2u);
    DrawQuad(0, 0, 16, 16, kGreen);
    renderer_->EndRenderToTexture();
    DrawQuad(8, 8, 12, 12, kRed);  // into the outer target again
    renderer_->EndRenderToTexture();
    EXPECT_EQ(renderer_->GetStackDepth(), 0u);

    // The outer target holds both of its red quads and nothing of the inner one's green.
    const std::vector<DWORD> outerTexels = TexturePixels(&outer);
    const auto [first, others] = CountInsideOutside(outerTexels, 32, 0, 0, 4, 4, kRed);
    EXPECT_EQ(first, 16);
    EXPECT_EQ(others, 16);
    EXPECT_EQ(outerTexels[9 * 32 + 9], kRed);
    EXPECT_EQ(CountInsideOutside(outerTexels, 32, 0, 0, 0, 0, kGreen).second, 0);
    ExpectRect(TexturePixels(&inner), 16, 0, 0, 16, 16, kGreen);
}

TEST_F(RendererTest, ASnapshotCapturesTheWindowTreeIntoTwoHalves) {
    TTexture first(1024, 768, TTexture::kRenderTarget);
    TTexture second(1024, 768, TTexture::kRenderTarget);
    // A red band at the left edge and a green one at the right edge of the logical screen.
    class Bands : public TWindow {
    public:
        void Update(float) override { ++updates; }
        void Draw() override {
            DrawQuad(0, 0, 100, 768, kRed);
            DrawQuad(1180, 0, 1280, 768, kGreen);
        }
        int updates = 0;
    } window;

    ASSERT_TRUE(renderer_->BeginSnapshot(&first, &second));
    EXPECT_TRUE(renderer_->GetCurrentState().snapshot);
    renderer_->RenderWindowTree(&window, true);
    renderer_->EndSnapshot();
    EXPECT_EQ(window.updates, 1);
    EXPECT_FALSE(renderer_->GetCurrentState().snapshot);
    EXPECT_EQ(renderer_->GetStackDepth(), 0u);

    // Windowed, the capture is the 1280x768 screen, unshifted.
    TTexture* capture = renderer_->GetCaptureTexture();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->GetWidth(), 1280);
    EXPECT_EQ(capture->GetHeight(), 768);
    ExpectRect(TexturePixels(capture), 1280, 0, 0, 100, 768, kRed);

    // The first holds screen columns 0 to 1023, the second 256 to 1279.
    const std::vector<DWORD> left = TexturePixels(&first);
    ExpectRect(left, 1024, 0, 0, 100, 768, kRed);
    EXPECT_EQ(CountInsideOutside(left, 1024, 0, 0, 0, 0, kGreen).second, 0);
    const std::vector<DWORD> right = TexturePixels(&second);
    ExpectRect(right, 1024, 924, 0, 1024, 768, kGreen);
    EXPECT_EQ(CountInsideOutside(right, 1024, 0, 0, 0, 0, kRed).second, 0);
}

TEST_F(RendererTest, AFailedSnapshotSetsNothingAndItsEndDoesNothing) {
    TTexture first(1024, 768, TTexture::kRenderTarget);
    TSafePointer<TTexture*> missing;
    renderer_->PushState();  // the caller's own state, which the end must not pop
    EXPECT_FALSE(renderer_->BeginSnapshot(&first, missing));
    EXPECT_FALSE(renderer_->GetCurrentState().snapshot);
    EXPECT_FALSE(renderer_->IsRenderingToTexture());
    renderer_->EndSnapshot();
    EXPECT_EQ(renderer_->GetStackDepth(), 1u);
    renderer_->PopState();
}

TEST_F(RendererTest, WithoutAQualifyingModeTheGameStaysInAWindow) {
    DEVMODEA desktop;
    desktop.dmBitsPerPel = 32;
    desktop.dmPelsWidth = 1920;
    desktop.dmPelsHeight = 1080;
    DEVMODEA low = desktop;
    low.dmBitsPerPel = 16;  // no 32-bit mode at all
    SetDisplayModesForTesting(desktop, {low});
    GetSettings()->SetInt("blackbars", 0, "default");
    GetSettings()->SetInt("fullscreen", 1, "default");
    renderer_->ChooseDisplayMode();
    ClearDisplayModesForTesting();
    EXPECT_EQ(GetDisplayModeSize().x, 1.0f);
    EXPECT_FALSE(renderer_->HasFullscreenMode());
    EXPECT_FALSE(GetSettings()->IsFullscreen());
    EXPECT_EQ(GetBackBufferSize().x, 1280.0f);

    // The full-screen switch is refused: the device stays windowed and working.
    renderer_->ResetDevice(true);
    EXPECT_FALSE(GetSettings()->IsFullscreen());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window_, GWL_STYLE)) & WS_POPUP, 0u);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
}
