/*
 * Follows textures through their whole life on a real device: loading and widening, drawing,
 * release, device loss, creation by name, pixel access and failed decoding. Pictures are written
 * into the working folder, requested from the asset map and compared texel by texel with the
 * pattern they were made from. A widened texture keeps its picture in a used rectangle, and the
 * pointer handed out by the map carries the address of that rectangle. Calling Get on a pointer
 * therefore also sets which size the shared texture reports, so the tests call it right before
 * they ask for sizes or texels. Deletion is deferred to the map's Update.
 */
#include "media/texture.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "media/archive_writer.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "tests/media/texture_fixture.h"
#include "animation/handle.h"
#include "ui/window.h"

using testing_support::ReadFile;
using testing_support::TestDataPath;

namespace {

// RGBA pixels whose alpha is 16 × (x + width × y), so that (0, 0) is fully transparent.
TextureTest::Pixels AlphaRamp(int width, int height) {
    // The product is cut to a byte. A 4 x 4 ramp ends at 16 × 15 = 240 and stays unique, but in a
    // 6 x 3 ramp texel (4, 2) gets 16 × 16 = 256, stored as 0, and the last one 272, stored as 16.
    TextureTest::Pixels rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rgba.insert(rgba.end(), {255, 255, 255, static_cast<unsigned char>(16 * (x + width * y))});
    return rgba;
}

// The auxiliary value of a pointer is this address as a number, and 0 when the pointer carries no
// rectangle.
std::uintptr_t RectAddress(TTexture* texture) { return reinterpret_cast<std::uintptr_t>(&texture->GetUsedRect()); }

}  // namespace

TEST_F(TextureTest, APowerOfTwoPictureLoadsAsItIsWithItsTexels) {
    WritePattern("assets/images/p.png", 8, 4);
    TSafePointer<TTexture*> pointer = map_->GetTexture("images/p");
    TTexture* texture = pointer.Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(pointer.GetAuxiliary(), 0u);
    EXPECT_EQ(texture->GetWidth(), 8);
    EXPECT_EQ(texture->GetHeight(), 4);
    EXPECT_EQ(texture->GetUsage(), TTexture::kManaged);
    EXPECT_TRUE(texture->HasFlags(TTexture::kLoaded));
    // A picture that fits as it is leaves the used rectangle empty, so a width of 0 means that the
    // whole texture is the picture.
    EXPECT_EQ(texture->GetUsedRect().Width(), 0);
    const std::vector<DWORD> texels = Texels(texture);
    ASSERT_EQ(texels.size(), 32u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(texels[y * 8 + x], PatternTexel(x, y)) << x << "," << y;
}

// Both sides must be powers of two from 2 to 1024, or the picture takes the widening path. 600 x
// 400 grows to 1024 x 512, the next powers of two. 1 x 1 and 2048 x 2 are out of range: they keep
// their size but still get a used rectangle.
TEST_F(TextureTest, PicturesWhoseSidesAreNotPowersOfTwoInTwoTo1024AreWidened) {
    struct Case {
        int width, height, textureWidth, textureHeight;
        bool widened;
    };
    const Case cases[] = {
        {512, 256, 512, 256, false}, {600, 400, 1024, 512, true}, {1, 1, 1, 1, true},
        {2048, 2, 2048, 2, true},    {3, 4, 4, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::string name = "images/w" + std::to_string(c.width) + "x" + std::to_string(c.height);
        WritePattern("assets/" + name + ".png", c.width, c.height);
        TSafePointer<TTexture*> pointer = map_->GetTexture(name);
        TTexture* texture = pointer.Get();
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->GetDeviceTexture(), nullptr);
        const D3DSURFACE_DESC level = LevelOf(texture);
        EXPECT_EQ(static_cast<int>(level.Width), c.textureWidth);
        EXPECT_EQ(static_cast<int>(level.Height), c.textureHeight);
        // Fetched through the pointer that carries its rectangle: the picture's own size.
        EXPECT_EQ(pointer.GetAuxiliary(), c.widened ? RectAddress(texture) : 0u);
        // Called for its side effect: the size is state of the texture, shared by its pointers,
        // and the last Get decides it.
        pointer.Get();
        EXPECT_EQ(texture->GetWidth(), c.width);
        EXPECT_EQ(texture->GetHeight(), c.height);
        // Fetched through a pointer without it: the texture's size.
        TSafePointer<TTexture*> plain(texture);
        // This pointer was made from the bare texture and has no rectangle, so its Get switches
        // the same object back to the full size.
        plain.Get();
        EXPECT_EQ(texture->GetWidth(), c.textureWidth);
        EXPECT_EQ(texture->GetHeight(), c.textureHeight);
        if (c.widened) {
            const TRect& used = texture->GetUsedRect();
            EXPECT_EQ(used.left, 0);
            EXPECT_EQ(used.top, 0);
            EXPECT_EQ(used.right, c.width);
            EXPECT_EQ(used.bottom, c.height);
            // A second request hands out the rectangle too.
            EXPECT_EQ(map_->GetTexture(name).GetAuxiliary(), RectAddress(texture));
        }
        const std::vector<DWORD> texels = Texels(texture);
        ASSERT_EQ(texels.size(), static_cast<std::size_t>(c.textureWidth) * c.textureHeight);
        // The far corner shows that rows were copied with the texture's stride and not the
        // picture's. For 600 x 400 it is texel 399 × 1024 + 599, and the pattern bytes wrap there:
        // 5990 & 255 = 102 for red.
        const int last = c.width - 1, bottom = c.height - 1;
        EXPECT_EQ(texels[0], PatternTexel(0, 0));
        EXPECT_EQ(texels[bottom * c.textureWidth + last], PatternTexel(last, bottom));
        // The first column right of the picture exists only when the texture is wider; the cases
        // that kept their width have nothing to look at here.
        if (c.textureWidth > c.width) {
            EXPECT_EQ(texels[c.width], 0u);  // outside: blank
        }
    }
}

TEST_F(TextureTest, AWidenedTextureDrawsOnlyItsPictureThroughItsTextureTransform) {
    WritePattern("assets/images/odd.png", 6, 3);
    TSafePointer<TTexture*> pointer = map_->GetTexture("images/odd");
    ASSERT_TRUE(pointer.IsValid());
    TTexture* texture = pointer.Get();

    // Every 10 × 10 block of the quad is one texel.
    std::vector<DWORD> screen = DrawQuadThrough(pointer);
    // The 60 x 30 quad shows 6 x 3 texels, so each block is sampled in its middle, 5 pixels in,
    // away from any rounding at the edges.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(screen[(105 + 10 * y) * kWidth + 105 + 10 * x], PatternTexel(x, y)) << x << "," << y;

    // Through a pointer without the rectangle the whole 8 × 4 texture is drawn: the right quarter
    // and the bottom row are the blank padding.
    screen = DrawQuadThrough(TSafePointer<TTexture*>(texture));
    // Now 8 x 4 texels share the quad and each covers 7.5 x 7.5 pixels. The picture ends after 45
    // columns and 22.5 rows, so offsets 57 and 27 fall into the padding.
    EXPECT_EQ(screen[(100 + 2) * kWidth + 100 + 2], PatternTexel(0, 0));
    EXPECT_EQ(screen[(100 + 2) * kWidth + 157], kBlack);
    EXPECT_EQ(screen[(100 + 27) * kWidth + 102], kBlack);
}

TEST_F(TextureTest, PicturesOfAZoomedWindowAreDrawnFiltered) {
    WritePattern("assets/images/odd.png", 6, 3);
    TSafePointer<TTexture*> pointer = map_->GetTexture("images/odd");
    ASSERT_TRUE(pointer.IsValid());
    // The pixel just left of the edge between the first two texels of a 60 x 30 quad.
    auto edgePixel = [&] { return DrawQuadThrough(pointer)[115 * kWidth + 109]; };
    // Column offset 9 of a 10 pixel block is still texel 0, and row offset 15 is texel row 1, so
    // point sampling returns (0, 1) exactly.
    EXPECT_EQ(edgePixel(), PatternTexel(0, 1));

    TWindow window;
    CVectorHandle position("pos");
    CFloatHandle scale("scale");
    CFloatHandle angle("angle");
    position.SetValue(TVec2(640, 384));
    // DrawQuadThrough sets filter 0 before it binds the texture, so with this scale of 2 the
    // filtering has to come in after that call.
    scale.Set(2.0f);
    window.SetCameraHandles(&position, &scale, &angle);
    SetDrawingWindow(&window);
    const DWORD filtered = edgePixel();
    // The window is a local object, so it must not stay the drawing window after this test.
    SetDrawingWindow(nullptr);
    // The pixel lies almost on the border of two texels; a value equal to neither of them shows
    // that they were blended.
    EXPECT_NE(filtered, PatternTexel(0, 1));
    EXPECT_NE(filtered, PatternTexel(1, 1));
}

TEST_F(TextureTest, ReleasedTexturesGoAtTheNextUpdateUnlessRequestedAgainFirst) {
    WritePattern("assets/images/life.png", 4, 4);
    const std::string path = "assets\\images\\life.png";
    // The pointers are held on the heap so that each can be destroyed at a chosen moment; the
    // order of these releases is what is tested.
    auto first = std::make_unique<TSafePointer<TTexture*>>(map_->GetTexture("images/life"));
    auto second = std::make_unique<TSafePointer<TTexture*>>(map_->GetTexture("images/life"));
    TTexture* texture = first->Get();
    ASSERT_EQ(second->Get(), texture);

    first.reset();
    // One pointer is still alive, so the update must leave the texture alone.
    map_->Update(0.1f);
    EXPECT_EQ(second->Get(), texture);

    // The last pointer goes, and the name is asked for before the update: the same texture.
    second.reset();
    // Losing the last pointer only marks the object. It stays in memory until the map updates,
    // which is why the bare pointer may still be read here.
    EXPECT_TRUE(texture->HasFlags(TTexture::kUnreferenced));
    TSafePointer<TTexture*> again = map_->GetTexture("images/life");
    EXPECT_EQ(again.Get(), texture);
    // The new request takes the mark off again; otherwise the update below would delete a texture
    // that is in use.
    EXPECT_FALSE(texture->HasFlags(TTexture::kUnreferenced));
    map_->Update(0.1f);
    EXPECT_EQ(map_->FindAsset(path), texture);

    // Released for good: deleted at the next update of its map.
    again.Reset();
    EXPECT_EQ(map_->FindAsset(path), texture);
    // This goes through the manager instead of the map, so it also checks that the manager passes
    // the update on.
    TResourceManager::Get()->Update(0.1f);
    EXPECT_EQ(map_->FindAsset(path), nullptr);
}

TEST_F(TextureTest, DeviceLossReleasesTexturesByNameAndRebuildsThemWhileCreatedOnesGo) {
    WritePattern("assets/images/even.png", 8, 4);
    WritePattern("assets/images/odd.png", 6, 3);
    TSafePointer<TTexture*> even = map_->GetTexture("images/even");
    TSafePointer<TTexture*> odd = map_->GetTexture("images/odd");
    TSafePointer<TTexture*> created = CreateTexture(32, 32, TTexture::kRenderTarget, "target");
    TSafePointer<TTexture*> unnamed = CreateTexture(16, 16, TTexture::kDynamic);
    ASSERT_TRUE(even.IsValid() && odd.IsValid() && created.IsValid() && unnamed.IsValid());
    TTexture* evenTexture = even.Get();
    TTexture* oddTexture = odd.Get();

    // Textures loaded from files lose their device texture but keep their objects, since the
    // picture can be read again. Created ones have no file to return from, so they are deleted,
    // with or without a name, and the pointers still held to them turn invalid.
    TResourceManager::Get()->ReleaseDeviceResources();
    for (TTexture* texture : {evenTexture, oddTexture}) {
        EXPECT_FALSE(texture->HasFlags(TTexture::kLoaded));
        EXPECT_EQ(texture->GetDeviceTexture(), nullptr);
    }
    EXPECT_FALSE(created.IsValid());
    EXPECT_FALSE(unnamed.IsValid());
    TResourceManager::Get()->RestoreDeviceResources();

    // A real reset as well: the same objects draw again with their pictures.
    renderer_->ResetDevice(false);
    EXPECT_EQ(even.Get(), evenTexture);
    EXPECT_EQ(odd.Get(), oddTexture);
    for (TTexture* texture : {evenTexture, oddTexture}) {
        EXPECT_TRUE(texture->HasFlags(TTexture::kLoaded));
        const std::vector<DWORD> texels = Texels(texture);
        // Both have 8 x 4 = 32 texels: the even picture by itself and the 6 x 3 one after
        // widening.
        ASSERT_EQ(texels.size(), 32u);
        EXPECT_EQ(texels[0], PatternTexel(0, 0));
        // Texel (5, 2) is the last one of the 6 x 3 picture and lies inside the other, so one
        // check fits both.
        EXPECT_EQ(texels[2 * 8 + 5], PatternTexel(5, 2));
    }
    // Column 6 is the first one beyond the 6 wide picture: the rebuild has to widen again and
    // leave the padding blank.
    EXPECT_EQ(Texels(oddTexture)[6], 0u);
    // The name of a created texture that went is filled again by the next request.
    TSafePointer<TTexture*> remade = CreateTexture(32, 32, TTexture::kRenderTarget, "target");
    ASSERT_TRUE(remade.IsValid());
    EXPECT_TRUE(remade.Get()->HasFlags(TTexture::kLoaded));
    EXPECT_EQ(CreateTexture(32, 32, TTexture::kRenderTarget, "target").Get(), remade.Get());
}

TEST_F(TextureTest, CreatedTexturesAreSharedByNameAndSizeAndNamedByTheirWholeAddress) {
    TResourceManager* manager = TResourceManager::Get();
    EXPECT_FALSE(CreateTexture(0, 16, TTexture::kManaged, "zero").IsValid());
    EXPECT_FALSE(CreateTexture(16, 0, TTexture::kManaged).IsValid());
    // A side of 0 is refused before the name is recorded, so no empty entry stays behind.
    EXPECT_EQ(manager->GetNamedTextures().count("zero"), 0u);

    TSafePointer<TTexture*> buffer = CreateTexture(1024, 768, TTexture::kRenderTarget, "buffer");
    ASSERT_TRUE(buffer.IsValid());
    EXPECT_EQ(buffer.Get()->GetName(), "buffer");
    EXPECT_EQ(CreateTexture(1024, 768, TTexture::kDynamic, "buffer").Get(), buffer.Get());  // kind not compared
    // The same name with another size cannot be shared, so the new texture takes over the name
    // although the old one is still held.
    TSafePointer<TTexture*> other = CreateTexture(512, 512, TTexture::kRenderTarget, "buffer");
    EXPECT_FALSE(buffer.IsValid());  // the old one is deleted
    ASSERT_TRUE(other.IsValid());
    EXPECT_EQ(other.Get()->GetWidth(), 512);
    EXPECT_EQ(manager->GetCreatedTextureMap()->FindAsset("buffer"), other.Get());

    TSafePointer<TTexture*> a = CreateTexture(8, 8, TTexture::kManaged);
    TSafePointer<TTexture*> b = CreateTexture(8, 8, TTexture::kManaged);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    EXPECT_NE(a.Get(), b.Get());
    for (TTexture* texture : {a.Get(), b.Get()}) {
        // Without a name given, the decimal address serves as one. It needs the full pointer
        // width, because two addresses cut to 32 bits could collide and make separate textures
        // share an entry.
        const auto address = reinterpret_cast<std::uintptr_t>(texture);
        EXPECT_EQ(texture->GetName(), std::to_string(address));
        EXPECT_EQ(manager->GetCreatedTextureMap()->FindAsset(std::to_string(address)), texture);
    }
}

TEST_F(TextureTest, PixelsAreWrittenIntoLockableTexturesOnlyAndClippedToThem) {
    // A dynamic texture takes pixels; a rectangle over its edge writes the part inside.
    TTexture dynamic(4, 4, TTexture::kDynamic);
    const Pixels pattern = Pattern(3, 3);
    // The rectangle starts one column left of the texture and ends one row below it. Source column
    // 0 and source row 2 are cut off, so target (0, 2) takes source (1, 0) and target (1, 3) takes
    // source (2, 1).
    dynamic.CopyPixels(TRect(-1, 2, 2, 5), pattern.data());
    std::vector<DWORD> texels = Texels(&dynamic);
    ASSERT_EQ(texels.size(), 16u);
    EXPECT_EQ(texels[2 * 4 + 0], PatternTexel(1, 0));
    EXPECT_EQ(texels[3 * 4 + 1], PatternTexel(2, 1));
    EXPECT_EQ(texels[0], 0u);
    int pitch = -1;
    ASSERT_NE(dynamic.Lock(pitch, false), nullptr);
    // Four texels of 4 bytes make a row of 16.
    EXPECT_EQ(pitch, 16);
    EXPECT_TRUE(dynamic.HasFlags(TTexture::kLocked));
    dynamic.Unlock();
    EXPECT_FALSE(dynamic.HasFlags(TTexture::kLocked));

    // Render targets cannot be locked: nothing is written, and no texel can be read.
    TTexture target(4, 4, TTexture::kRenderTarget);
    ASSERT_TRUE(target.HasFlags(TTexture::kLoaded));
    pitch = -1;
    EXPECT_EQ(target.Lock(pitch, true), nullptr);
    // A refused lock also sets the pitch to 0, so the -1 from above must be gone.
    EXPECT_EQ(pitch, 0);
    target.CopyPixels(TRect(0, 0, 3, 3), pattern.data());
    EXPECT_EQ(Texels(&target)[0], 0u);
    // A loaded texture that cannot be locked answers as transparent, whereas one with no device
    // texture at all answers as opaque.
    EXPECT_FALSE(target.IsOpaqueAt(0.5f, 0.5f));
    EXPECT_EQ(target.GetAlphaAt(1, 1), 0);

    // A released texture locks nothing.
    dynamic.ReleaseResource();
    // The object outlives its device texture here, and both calls have to cope with that without
    // writing.
    EXPECT_EQ(dynamic.Lock(pitch, true), nullptr);
    dynamic.CopyPixels(TRect(0, 0, 3, 3), pattern.data());
}

TEST_F(TextureTest, OpacityQueriesReadOneTexelByNormalisedOrTexelCoordinates) {
    Write("assets/images/alpha.png", EncodePng(AlphaRamp(4, 4), 4, 4));
    TSafePointer<TTexture*> pointer = map_->GetTexture("images/alpha");
    TTexture* texture = pointer.Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(LevelOf(texture).Format, D3DFMT_A8R8G8B8);
    struct Case {
        float x, y;
        int alpha;
    };
    // Coordinates count as normalised while neither is above 1, and as texels otherwise. (0.5,
    // 0.25) becomes (0.5 × 4, 0.25 × 4) = (2, 1), with alpha 16 × 6 = 96; (1.5, 2) is cut to (1,
    // 2), with alpha 16 × 9 = 144; (10, -5) is clamped to (3, 0), with alpha 48.
    const Case cases[] = {
        {0.0f, 0.0f, 0},                // texel (0, 0)
        {0.5f, 0.25f, 16 * (2 + 4)},    // normalised: column 2, row 1
        {1.0f, 0.0f, 16 * 3},           // normalised (1, 0): column 4, clamped to 3
        {1.5f, 2.0f, 16 * (1 + 8)},     // texel coordinates, truncated
        {10.0f, -5.0f, 16 * 3},         // clamped to the texture
        {3.0f, 3.0f, 16 * 15},
    };
    for (const Case& c : cases) {
        pointer.Get();
        EXPECT_EQ(texture->GetAlphaAt(c.x, c.y), c.alpha) << c.x << "," << c.y;
        // The query keeps the texel it read, so the caller can look at it afterwards.
        EXPECT_EQ(texture->GetLastTexel().a, c.alpha);
        EXPECT_EQ(texture->IsOpaqueAt(c.x, c.y), c.alpha != 0) << c.x << "," << c.y;
    }

    // A widened texture fetched through its pointer samples the middle of its picture.
    Write("assets/images/alpha_odd.png", EncodePng(AlphaRamp(6, 3), 6, 3));
    TSafePointer<TTexture*> odd = map_->GetTexture("images/alpha_odd");
    ASSERT_TRUE(odd.IsValid());
    // Get has set the size to 6 x 3, so the middle is column 3 and row 1.5, cut to 1: 16 × 9 =
    // 144.
    EXPECT_EQ(odd.Get()->GetAlphaAt(0.5f, 0.5f), 16 * (3 + 6 * 1));
    TSafePointer<TTexture*> plain(odd.Get());
    EXPECT_EQ(plain.Get()->GetAlphaAt(0.5f, 0.5f), 0);  // texel (4, 2) of the 8 × 4 texture is padding

    // An empty texture answers as opaque.
    TTexture empty;
    EXPECT_TRUE(empty.IsOpaqueAt(0.5f, 0.5f));
    // The stand-alone answer for opaque is 1 and not 255, so callers can rely only on zero or not
    // zero.
    EXPECT_EQ(empty.GetAlphaAt(0.5f, 0.5f), 1);
}

TEST_F(TextureTest, PicturesWithoutAlphaAreX8R8G8B8AndAnswerAsOpaque) {
    Pixels rgb = Pattern(4, 4);
    // Encoding as RGB drops the alpha channel, and with it the reason for an alpha format.
    Write("assets/images/rgb.png", EncodePng(rgb, 4, 4, LCT_RGB));
    Write("assets/images/effects/scenes/red_blue.jpg", ReadFile(TestDataPath("d3d9/red_blue.jpg")));
    for (const char* name : {"images/rgb", "scenes/red_blue.jpg"}) {
        SCOPED_TRACE(name);
        TSafePointer<TTexture*> pointer = map_->GetTexture(name);
        TTexture* texture = pointer.Get();
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->HasFlags(TTexture::kLoaded));
        EXPECT_EQ(LevelOf(texture).Format, D3DFMT_X8R8G8B8);
        EXPECT_TRUE(texture->IsOpaqueAt(0.0f, 0.0f));
        // There is no alpha to read in this format, so the answer is 1, as for an empty texture.
        EXPECT_EQ(texture->GetAlphaAt(2, 2), 1);
    }
}

TEST_F(TextureTest, JpegPicturesNamedJpgLoadLooseAndPacked) {
    const std::string jpeg = ReadFile(TestDataPath("d3d9/red_blue.jpg"));
    auto expectRedBlue = [&](const std::string& name) {
        TSafePointer<TTexture*> pointer = map_->GetTexture(name);
        TTexture* texture = pointer.Get();
        ASSERT_NE(texture, nullptr);
        ASSERT_TRUE(texture->HasFlags(TTexture::kLoaded));
        EXPECT_EQ(texture->GetWidth(), 16);
        EXPECT_EQ(texture->GetHeight(), 8);
        const std::vector<DWORD> texels = Texels(texture);
        ASSERT_EQ(texels.size(), 128u);
        // JPEG does not keep colours exactly, so a threshold is used, at columns 2 and 13, well
        // away from the colour edge at column 8.
        EXPECT_GT((texels[4 * 16 + 2] >> 16) & 0xFF, 0xF0u);  // red on the left
        EXPECT_GT(texels[4 * 16 + 13] & 0xFF, 0xF0u);         // blue on the right
    };
    Write("assets/scenes/Red_Blue.JPG", jpeg);
    expectRedBlue("assets/scenes/red_blue.jpg");

    DestroyResourceManager();
    // With the loose file gone, the second check can pass only if the picture comes from the
    // archive.
    std::filesystem::remove_all(dir_.Path() / "assets");
    std::filesystem::create_directories(dir_.Path() / "assets");
    TArchiveWriter writer;
    writer.AddPng("assets\\scenes\\red_blue.jpg", jpeg, 16, 8);
    ASSERT_TRUE(writer.Write((dir_.Path() / "assets").string()));
    ClearNativePathCache();
    CreateResourceManager();
    // The old map was fetched under the manager destroyed above, so it has to be fetched again
    // before use.
    map_ = GetAssetMap();
    ASSERT_TRUE(TResourceManager::Get()->IsXmlPacked());
    expectRedBlue("assets/scenes/red_blue.jpg");

    // Only PNG data can be widened.
    const std::string odd = EncodePng(Pattern(6, 3), 6, 3);
    writer.AddPng("assets\\scenes\\odd.png", odd, 6, 3);
    ASSERT_TRUE(writer.Write((dir_.Path() / "assets").string()));
    DestroyResourceManager();
    CreateResourceManager();
    map_ = GetAssetMap();
    TSafePointer<TTexture*> packedOdd = map_->GetTexture("assets/scenes/odd");
    ASSERT_TRUE(packedOdd.IsValid());
    // The widened texture is 8 texels wide, so this index is column 5 of row 1.
    EXPECT_EQ(Texels(packedOdd.Get())[8 + 5], PatternTexel(5, 1));
}

TEST_F(TextureTest, PicturesThatDoNotDecodeFail) {
    // A PNG header that promises 4 × 4 with no image data behind it.
    std::string damaged = EncodePng(Pattern(4, 4), 4, 4);
    // The 33 bytes are the 8 byte PNG signature and the 25 byte IHDR chunk, so the size can be
    // read but no pixel follows.
    damaged.resize(33);
    Write("assets/images/bad.png", damaged);
    TSafePointer<TTexture*> bad = map_->GetTexture("images/bad");
    TTexture* texture = bad.Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->HasFlags(TTexture::kFailed));
    // A failed texture is marked as unreferenced at once, even though a pointer to it is held.
    EXPECT_TRUE(texture->HasFlags(TTexture::kUnreferenced));
    EXPECT_FALSE(texture->HasFlags(TTexture::kLoaded));
    // Asked for again first, it stays, failed for good.
    EXPECT_EQ(map_->GetTexture("images/bad").Get(), texture);
    // The request just made took the mark off, so this update keeps the texture; compare the
    // second file below, which is not requested twice.
    map_->Update(0.1f);
    EXPECT_EQ(bad.Get(), texture);
    // Failure is final: asking for the resource again builds nothing.
    texture->CreateResource();
    EXPECT_EQ(texture->GetDeviceTexture(), nullptr);

    // Not asked for again: deleted at the next update, even while held.
    Write("assets/images/bad2.png", damaged);
    TSafePointer<TTexture*> bad2 = map_->GetTexture("images/bad2");
    ASSERT_TRUE(bad2.IsValid());
    map_->Update(0.1f);
    EXPECT_FALSE(bad2.IsValid());

    // Widening needs decoded pixels: a damaged PNG of odd size gives null.
    std::string damagedOdd = EncodePng(Pattern(6, 3), 6, 3);
    // Cut 7 bytes after the header, so the odd size is known and widening is chosen, but there are
    // no pixels to widen.
    damagedOdd.resize(40);
    Write("assets/images/bad_odd.png", damagedOdd);
    EXPECT_FALSE(map_->GetTexture("images/bad_odd").IsValid());
    // Only the first bad picture is left: the second was deleted by the update and the odd one
    // never got an entry.
    EXPECT_EQ(map_->GetCount(), 1u);
}

// Runs without the renderer fixture. The object keeps its name and answers every query, but
// nothing is loaded: opacity falls back to opaque, and Lock gives null with a pitch of 0.
TEST(TextureWithoutDevice, IsNotLoadedWithoutItsDeviceTexture) {
    TTexture texture(16, 16, TTexture::kManaged);
    EXPECT_FALSE(texture.HasFlags(TTexture::kLoaded));
    EXPECT_EQ(texture.GetDeviceTexture(), nullptr);
    EXPECT_TRUE(texture.IsOpaqueAt(0.5f, 0.5f));
    EXPECT_EQ(texture.GetAlphaAt(0.5f, 0.5f), 1);
    int pitch = -1;
    EXPECT_EQ(texture.Lock(pitch, true), nullptr);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(texture.GetName(), std::to_string(reinterpret_cast<std::uintptr_t>(&texture)));
}

namespace {

// A baseline JPEG of width × height, red on the left half and blue on the right.
std::string EncodeRedBlueJpeg(int width, int height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the output buffer itself and may move it as it grows, so pointer and
    // size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The picture does not change from top to bottom, so one row is built and written for each
    // scanline.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        const bool left = x < width / 2;
        row[x * 3] = left ? 255 : 0;
        row[x * 3 + 1] = 0;
        row[x * 3 + 2] = left ? 0 : 255;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out before the buffer is freed.
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&info);
    // jpeg_destroy_compress does not release the memory destination's buffer; it was allocated
    // with malloc and belongs to the caller.
    std::free(buffer);
    return bytes;
}

}  // namespace

TEST_F(TextureTest, JpegPicturesOfAnySizeAreWidened) {
    // A 40 × 24 JPEG (sides not powers of two): a 64 × 32 texture with the picture in its
    // used rectangle.
    Write("assets/scenes/wide.jpg", EncodeRedBlueJpeg(40, 24));
    TSafePointer<TTexture*> pointer = map_->GetTexture("assets/scenes/wide.jpg");
    TTexture* texture = pointer.Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetUsedRect().right, 40);
    EXPECT_EQ(texture->GetUsedRect().bottom, 24);
    const std::vector<DWORD> texels = Texels(texture);
    ASSERT_EQ(texels.size(), 64u * 32u);
    // The picture is 40 wide with its colour edge at column 20, so column 5 is red, column 34 blue
    // and column 50 already padding.
    EXPECT_GT((texels[12 * 64 + 5] >> 16) & 0xFF, 0xF0u);  // red on the left
    EXPECT_GT(texels[12 * 64 + 34] & 0xFF, 0xF0u);         // blue on the right
    // The widened texture has to carry alpha although a JPEG has none: 255 inside the picture,
    // against 0 in the padding.
    EXPECT_EQ(texels[12 * 64 + 34] >> 24, 0xFFu);          // opaque
    EXPECT_EQ(texels[12 * 64 + 50], 0u);                   // outside the picture: blank
}
