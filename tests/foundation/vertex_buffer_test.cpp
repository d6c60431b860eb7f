// Vertex buffers drawn on the real device: the kinds of primitive, writes without locking, the
// scene of each draw.
#include "foundation/vertex_buffer.h"

#include <gtest/gtest.h>

#include "tests/foundation/renderer_fixture.h"

namespace {

class VertexBufferTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        SetPixelTransforms();
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        device_->SetTexture(0, nullptr);
        renderer_->SetBlend(0);
        renderer_->SetFilter(0);
    }
};

}  // namespace

TEST_F(VertexBufferTest, StripListAndPointsDrawWhatTheirKindSays) {
    constexpr DWORD kRed = 0xFFFF0000u;
    {
        // A strip of two triangles over four vertices is one quad.
        TVertexBuffer buffer(4);
        PutQuad(buffer, 0, 100, 50, 140, 70, kRed);
        EXPECT_TRUE(buffer.Draw(1, 0, 2));
        ExpectRect(TargetPixels(), kWidth, 100, 50, 140, 70, kRed);
    }
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    {
        // A list: two separate triangles from vertex 3, making the rectangle (10, 10)-(30, 20).
        TVertexBuffer buffer(9);
        const TColor c = TColor::FromArgb(kRed);
        TVertex* v = buffer.GetVertices();
        for (int i = 0; i < 3; ++i) v[i] = TVertex(500, 500, 0, c, 0, 0);  // skipped: would land at (500, 500)
        v[3] = TVertex(10, 10, 0, c, 0, 0);
        v[4] = TVertex(30, 10, 0, c, 0, 0);
        v[5] = TVertex(10, 20, 0, c, 0, 0);
        v[6] = TVertex(30, 10, 0, c, 0, 0);
        v[7] = TVertex(30, 20, 0, c, 0, 0);
        v[8] = TVertex(10, 20, 0, c, 0, 0);
        EXPECT_TRUE(buffer.Draw(0, 3, 2));
        ExpectRect(TargetPixels(), kWidth, 10, 10, 30, 20, kRed);
    }
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    {
        // Kind 2 with count 3 draws six points, one pixel each.
        TVertexBuffer buffer(6);
        for (int i = 0; i < 6; ++i) buffer.GetVertices()[i] = TVertex(200.5f + 10 * i, 300.5f, 0, TColor::FromArgb(kRed), 0, 0);
        EXPECT_TRUE(buffer.Draw(2, 0, 3));
        const std::vector<DWORD> pixels = TargetPixels();
        const auto [inside, outside] = CountInsideOutside(pixels, kWidth, 200, 300, 260, 301, kRed);
        EXPECT_EQ(inside, 6);
        EXPECT_EQ(outside, 0);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(pixels[300 * kWidth + 200 + 10 * i], kRed) << i;
    }
}

TEST_F(VertexBufferTest, AnOtherKindDrawsNothingButOpensAndClosesItsScene) {
    TVertexBuffer buffer(4);
    PutQuad(buffer, 0, 0, 0, 1280, 768, 0xFFFFFFFFu);
    EXPECT_FALSE(buffer.Draw(3, 0, 2));
    const auto [inside, outside] = CountInsideOutside(TargetPixels(), kWidth, 0, 0, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(inside + outside, 0);
    // The scene was opened with the kind as its tag and is closed again, on the device too.
    EXPECT_EQ(renderer_->GetCurrentState().sceneTag, 3);
    EXPECT_FALSE(renderer_->GetCurrentState().inScene);
    EXPECT_EQ(device_->BeginScene(), D3D_OK);
    device_->EndScene();
}

TEST_F(VertexBufferTest, ADrawInsideAnOpenSceneClosesIt) {
    renderer_->BeginSceneOnce(7);
    TVertexBuffer buffer(4);
    PutQuad(buffer, 0, 0, 0, 10, 10, 0xFFFFFFFFu);
    EXPECT_TRUE(buffer.Draw(1, 0, 2));
    EXPECT_FALSE(renderer_->GetCurrentState().inScene);
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);  // no scene left open
}

TEST_F(VertexBufferTest, VerticesWrittenAfterADrawTakeEffectAtTheNextDraw) {
    TVertexBuffer buffer(4);
    TVertex* kept = buffer.GetVertices();
    PutQuad(buffer, 0, 0, 0, 20, 20, 0xFFFF0000u);
    buffer.Draw(1, 0, 2);
    // Moved and recoloured through the same pointer, without a lock.
    PutQuad(buffer, 0, 40, 0, 60, 20, 0xFF00FF00u);
    EXPECT_EQ(buffer.GetVertices(), kept);
    buffer.Draw(1, 0, 2);
    const std::vector<DWORD> pixels = TargetPixels();
    ExpectRect(pixels, kWidth, 0, 0, 20, 20, 0xFFFF0000u);
    ExpectRect(pixels, kWidth, 40, 0, 60, 20, 0xFF00FF00u);
}

TEST_F(VertexBufferTest, RangesOutsideTheBufferAndBuffersWithoutADeviceDrawNothing) {
    TVertexBuffer buffer(4);
    PutQuad(buffer, 0, 0, 0, 1280, 768, 0xFFFFFFFFu);
    EXPECT_FALSE(buffer.Draw(1, 2, 2));   // past the end
    EXPECT_FALSE(buffer.Draw(1, -1, 2));  // negative start
    EXPECT_FALSE(buffer.Draw(1, 0, 0));
    const auto [inside, outside] = CountInsideOutside(TargetPixels(), kWidth, 0, 0, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(outside, 0);

    DestroyRenderer();
    TVertexBuffer orphan(4);
    EXPECT_EQ(orphan.GetVertices(), nullptr);
    EXPECT_FALSE(orphan.Draw(1, 0, 2));
}
