// The renderer with a real device on a hidden 1280x768 main window, and helpers to fill vertex
// buffers, set pixel transforms and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/application.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/vertex_buffer.h"
#include "media/texture.h"
#include "platform/d3d9_test_hooks.h"
#include "platform/win32_window.h"
#include "tests/support/pixel_transforms.h"

class RendererTest : public ::testing::Test {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 768;
    static constexpr std::uint32_t kBlack = 0xFF000000u;

    void SetUp() override {
        CreateSettings();
        GetSettings()->SetInt("fullscreen", 0, "default");
        WNDCLASSEXA windowClass;
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "RendererTest";
        RegisterClassExA(&windowClass);
        const int outerWidth = kWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME);
        const int outerHeight = kHeight + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYDLGFRAME);
        window_ = CreateWindowExW(0, u"RendererTest", u"renderer test",
                                  WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, outerWidth,
                                  outerHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        SetMainWindow(window_);
        CreateRenderer();
        renderer_ = GetRenderer();
        ASSERT_TRUE(renderer_->CreateDevice());
        device_ = GetDevice();
        ASSERT_NE(device_, nullptr);
    }

    void TearDown() override {
        DestroyRenderer();
        SetMainWindow(nullptr);
        if (window_ != nullptr) DestroyWindow(window_);
        UnregisterClassA("RendererTest", nullptr);
        DestroySettings();
    }

    // Logical pixel (x, y), y down, onto a target of this size, with the half-pixel world shift
    // the windows use.
    static void SetPixelTransforms(int width = kWidth, int height = kHeight) {
        testing_support::SetPixelProjection(width, height, testing_support::HalfPixelShift());
    }

    // Four vertices in strip order from `first`: top-left, bottom-left, top-right, bottom-right.
    static void PutQuad(TVertexBuffer& buffer, int first, float x0, float y0, float x1, float y1,
                        std::uint32_t argb, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        TVertex* v = buffer.GetVertices() + first;
        const TColor c = TColor::FromArgb(argb);
        v[0] = TVertex(x0, y0, 0, c, u0, v0);
        v[1] = TVertex(x0, y1, 0, c, u0, v1);
        v[2] = TVertex(x1, y0, 0, c, u1, v0);
        v[3] = TVertex(x1, y1, 0, c, u1, v1);
    }

    // Draws one untextured quad through a vertex buffer with alpha blending.
    static void DrawQuad(float x0, float y0, float x1, float y1, std::uint32_t argb) {
        TVertexBuffer buffer(4);
        PutQuad(buffer, 0, x0, y0, x1, y1, argb);
        GetDevice()->SetTexture(0, nullptr);
        GetRenderer()->SetBlend(0);
        buffer.Draw(1, 0, 2);
    }

    static std::vector<DWORD> SurfacePixels(IDirect3DSurface9* surface) {
        std::vector<DWORD> pixels;
        EXPECT_TRUE(D3D9ReadSurfacePixels(surface, &pixels));
        return pixels;
    }

    // The current render target's pixels, top row first.
    std::vector<DWORD> TargetPixels() {
        IDirect3DSurface9* surface = nullptr;
        device_->GetRenderTarget(0, &surface);
        std::vector<DWORD> pixels = SurfacePixels(surface);
        surface->Release();
        return pixels;
    }

    static std::vector<DWORD> TexturePixels(TTexture* texture) {
        IDirect3DSurface9* surface = nullptr;
        texture->GetDeviceTexture()->GetSurfaceLevel(0, &surface);
        std::vector<DWORD> pixels = SurfacePixels(surface);
        surface->Release();
        return pixels;
    }

    // The number of pixels of the rectangle [x0, x1) x [y0, y1) of a width-wide picture that
    // have the colour, and of the pixels outside it that have it.
    static std::pair<int, int> CountInsideOutside(const std::vector<DWORD>& pixels, int width, int x0, int y0,
                                                  int x1, int y1, DWORD color) {
        int inside = 0, outside = 0;
        const int height = static_cast<int>(pixels.size()) / width;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (pixels[y * width + x] != color) continue;
                const bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
                (in ? inside : outside)++;
            }
        }
        return {inside, outside};
    }

    // Expects exactly the rectangle [x0, x1) x [y0, y1) to have the colour.
    static void ExpectRect(const std::vector<DWORD>& pixels, int width, int x0, int y0, int x1, int y1, DWORD color) {
        const auto [inside, outside] = CountInsideOutside(pixels, width, x0, y0, x1, y1, color);
        EXPECT_EQ(inside, (x1 - x0) * (y1 - y0));
        EXPECT_EQ(outside, 0);
    }

    HWND window_ = nullptr;
    TRenderer* renderer_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
};
