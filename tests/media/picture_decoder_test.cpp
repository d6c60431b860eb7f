// The decode-ahead worker of textures: what it hands over is what the texture's own load would
// have decoded, and a texture made from it is the texture a load in the frame makes.
#include "media/picture_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "foundation/utilities.h"
#include "platform/win32_system.h"
#include "tests/media/texture_fixture.h"

namespace {

std::vector<unsigned char> Bytes(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

using PictureDecoderTest = TextureTest;

TEST_F(PictureDecoderTest, HandsOverWhatTheDecoderMakesInAnyOrderAndOnlyOnce) {
    TPictureDecoder decoder;
    std::vector<std::string> pngs;
    for (int i = 0; i < 6; ++i) {
        pngs.push_back(i % 2 == 0 ? EncodePng(Pattern(16 + i, 8), 16 + i, 8) : EncodePng(Pattern(8, 8), 8, 8, LCT_RGB));
        decoder.Request("key", "p" + std::to_string(i), Bytes(pngs.back()));
    }
    decoder.Request("key", "broken", Bytes("not a picture"));
    D3DXDecodedImage image;
    EXPECT_FALSE(decoder.Take("never asked", image));
    EXPECT_FALSE(decoder.Take("broken", image));
    for (int i = 5; i >= 0; --i) {
        const std::string path = "p" + std::to_string(i);
        EXPECT_TRUE(decoder.IsRequested(path));
        ASSERT_TRUE(decoder.Take(path, image)) << path;
        D3DXDecodedImage expected;
        ASSERT_EQ(D3DXDecodeImageInMemory(pngs[i].data(), static_cast<UINT>(pngs[i].size()), 4096, &expected), D3D_OK);
        EXPECT_EQ(image.width, expected.width);
        EXPECT_EQ(image.height, expected.height);
        EXPECT_EQ(image.has_alpha, expected.has_alpha);
        EXPECT_EQ(image.bgra, expected.bgra);
        EXPECT_FALSE(decoder.IsRequested(path));
        EXPECT_FALSE(decoder.Take(path, image));  // handed over once
    }

    // Untaken work goes; a decoder with work still queued joins its worker when it goes.
    decoder.Request("key", "late", Bytes(pngs[0]));
    decoder.DropUntaken();
    EXPECT_FALSE(decoder.Take("late", image));
    TPictureDecoder busy;
    for (int i = 0; i < 20; ++i) busy.Request("key", "q" + std::to_string(i), Bytes(pngs[0]));
}

TEST_F(PictureDecoderTest, ATextureDecodedAheadIsTheTextureALoadInTheFrameMakes) {
    struct Case {
        const char* name;
        LodePNGColorType type;
        D3DFORMAT format;
    } cases[] = {{"alpha", LCT_RGBA, D3DFMT_A8R8G8B8}, {"opaque", LCT_RGB, D3DFMT_X8R8G8B8}};
    TPictureDecoder* decoder = TResourceManager::Get()->GetPictureDecoder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels rgba = Pattern(16, 8);
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = static_cast<unsigned char>(i * 7);
        const std::string png = EncodePng(rgba, 16, 8, c.type);
        Write(std::string("assets/images/ahead_") + c.name + ".png", png);
        Write(std::string("assets/images/frame_") + c.name + ".png", png);
        const std::string ahead = std::string("images/ahead_") + c.name;
        const std::string path = MapFilePath(ResolveTextureName(ahead));

        DecodeTextureAhead(ahead, 16, 8);
        EXPECT_TRUE(decoder->IsRequested(path));
        TTexture* decodedAhead = map_->GetTexture(ahead).Get();
        EXPECT_FALSE(decoder->IsRequested(path));  // taken by the load
        TTexture* inFrame = map_->GetTexture(std::string("images/frame_") + c.name).Get();
        ASSERT_NE(decodedAhead, nullptr);
        ASSERT_NE(inFrame, nullptr);
        EXPECT_TRUE(decodedAhead->HasFlags(TTexture::kLoaded));
        EXPECT_EQ(LevelOf(decodedAhead).Format, c.format);
        EXPECT_EQ(LevelOf(inFrame).Format, c.format);
        EXPECT_EQ(Texels(decodedAhead), Texels(inFrame));

        // A texture the map holds already is not decoded again.
        DecodeTextureAhead(ahead, 16, 8);
        EXPECT_FALSE(decoder->IsRequested(path));
    }

    // The manager's update makes one decoded picture's texture a frame, held until the view
    // change drops what it did not take; a request for it then finds the same texture.
    Write("assets/images/made.png", EncodePng(Pattern(8, 8), 8, 8));
    Write("assets/images/frame_made.png", EncodePng(Pattern(8, 8), 8, 8));
    DecodeTextureAhead("images/made", 8, 8);
    const std::string key = ResolveTextureName("images/made");
    TAsset* made = nullptr;
    for (int frame = 0; frame < 2000 && made == nullptr; ++frame) {
        TResourceManager::Get()->Update(0.0f);
        TLockGuard guard(map_->GetLock());
        made = map_->FindAsset(key);
        if (made == nullptr) Sleep(1);
    }
    ASSERT_NE(made, nullptr);
    TTexture* requested = map_->GetTexture("images/made").Get();
    EXPECT_EQ(requested, made);
    EXPECT_EQ(Texels(requested), Texels(map_->GetTexture("images/frame_made").Get()));
    decoder->DropUntaken();

    // Nothing for sizes that are widened, names that resolve to no file, or pictures that are
    // not there.
    WritePattern("assets/images/wide.png", 12, 8);
    DecodeTextureAhead("images/wide", 12, 8);
    EXPECT_FALSE(decoder->IsRequested(MapFilePath(ResolveTextureName("images/wide"))));
    DecodeTextureAhead("images/missing", 16, 16);
    EXPECT_FALSE(decoder->IsRequested(MapFilePath(ResolveTextureName("images/missing"))));
    DecodeTextureAhead("../outside", 16, 16);
}

}  // namespace
