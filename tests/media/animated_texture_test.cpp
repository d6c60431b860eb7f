/*
 * Builds small animated PNGs in memory, writes them under the effects folder and checks how the
 * asset map's textures play them. BuildApng takes the compressed pixels from still PNGs that
 * lodepng encodes and wraps them in the animation chunks itself, so a test controls each frame's
 * delay and rectangle. The fixture then loads the file through the asset map, and the tests
 * advance time with Update, in seconds, and read single texels back. Playback state lives in the
 * texture's reader, so the order of the Update calls within a test matters.
 */
#include <gtest/gtest.h>
#include <lodepng.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "media/apng_reader.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "tests/media/texture_fixture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The tests fill this by position: size, offset, delay fraction in seconds, colour. {8, 4, 10, 20,
// 1, 10, kBlue} is an 8 × 4 blue patch at (10, 20) shown for 1/10 s.
struct Frame {
    int width, height, x = 0, y = 0;
    std::uint16_t numerator = 1, denominator = 10;
    DWORD argb = 0;  // one colour over the whole frame
};

// PNG stores its integers with the highest byte first, so the shifts run from 24 down to 0.
void Append32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}
void Append16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void AppendChunk(Bytes& out, const char* type, const Bytes& data) {
    Append32(out, static_cast<std::uint32_t>(data.size()));
    // The mark is set after the length, since a chunk's CRC covers its type and data but not its
    // length field.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Append32(out, static_cast<std::uint32_t>(crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// The chunk data of one type in a PNG, concatenated.
Bytes ChunkData(const Bytes& png, const std::string& type) {
    Bytes data;
    // The walk starts behind the 8-byte signature. Every chunk has 12 bytes besides its data:
    // length, type and CRC, 4 each. The length is not checked against the end, so this suits only
    // PNGs made by the encoder.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
                                     (std::uint32_t(png[at + 2]) << 8) | png[at + 3];
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type)
            data.insert(data.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += 12 + length;
    }
    return data;
}

// A frame's pixels as an 8-bit RGBA PNG.
Bytes EncodeFrame(const Frame& frame) {
    Bytes rgba;
    // The colour is 0xAARRGGBB while lodepng takes R, G, B, A bytes: kRed, 0xFFFF0000, becomes FF
    // 00 00 FF.
    for (int i = 0; i < frame.width * frame.height; ++i)
        rgba.insert(rgba.end(), {static_cast<unsigned char>(frame.argb >> 16), static_cast<unsigned char>(frame.argb >> 8),
                                 static_cast<unsigned char>(frame.argb), static_cast<unsigned char>(frame.argb >> 24)});
    lodepng::State state;
    // Left on, the encoder could choose a smaller colour type for a one-colour frame. All frames
    // share a single IHDR, so each one has to stay 8-bit RGBA.
    state.encoder.auto_convert = 0;
    Bytes png;
    lodepng::encode(png, rgba, static_cast<unsigned>(frame.width), static_cast<unsigned>(frame.height), state);
    return png;
}

// An animated PNG of the frames over a width × height image; the first frame is the default
// image (IDAT), the others fdAT frames.
std::string BuildApng(int width, int height, const std::vector<Frame>& frames) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Depth, colour type and the other storage bytes come from the first frame's header; only the
    // size is replaced by that of the whole image. The two low bytes of each dimension are
    // written, so sizes up to 65535 fit: 300 is 0x012C and gives 01 2C.
    Bytes header = ChunkData(EncodeFrame(frames[0]), "IHDR");
    header[0] = header[1] = header[2] = header[3] = 0;
    header[4] = header[5] = header[6] = header[7] = 0;
    header[2] = static_cast<unsigned char>(width >> 8);
    header[3] = static_cast<unsigned char>(width);
    header[6] = static_cast<unsigned char>(height >> 8);
    header[7] = static_cast<unsigned char>(height);
    AppendChunk(out, "IHDR", header);
    Bytes control;
    Append32(control, static_cast<std::uint32_t>(frames.size()));
    // A play count of 0 means that the animation repeats without end.
    Append32(control, 0);
    AppendChunk(out, "acTL", control);
    // fcTL and fdAT chunks draw from one running number. With three frames the order is fcTL 0,
    // IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4; IDAT carries no number.
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        Bytes fctl;
        Append32(fctl, sequence++);
        Append32(fctl, static_cast<std::uint32_t>(f.width));
        Append32(fctl, static_cast<std::uint32_t>(f.height));
        Append32(fctl, static_cast<std::uint32_t>(f.x));
        Append32(fctl, static_cast<std::uint32_t>(f.y));
        Append16(fctl, f.numerator);
        Append16(fctl, f.denominator);
        // Dispose and blend operation, both 0: the canvas is left as it is after the frame, and
        // the frame's pixels replace what lies under them.
        fctl.push_back(0);
        fctl.push_back(0);
        AppendChunk(out, "fcTL", fctl);
        const Bytes data = ChunkData(EncodeFrame(f), "IDAT");
        if (i == 0) {
            AppendChunk(out, "IDAT", data);
        } else {
            // An fdAT chunk holds the same compressed data as an IDAT, preceded by its sequence
            // number.
            Bytes fdat;
            Append32(fdat, sequence++);
            fdat.insert(fdat.end(), data.begin(), data.end());
            AppendChunk(out, "fdAT", fdat);
        }
    }
    AppendChunk(out, "IEND", {});
    return std::string(out.begin(), out.end());
}

constexpr DWORD kRed = 0xFFFF0000u;
constexpr DWORD kGreen = 0xFF00FF00u;
constexpr DWORD kBlue = 0xFF0000FFu;

class AnimatedTextureTest : public TextureTest {
protected:
    // The texture of "anim" + index + ".apng" under the effects folder, from the frames.
    TSafePointer<TTexture*> Animated(int width, int height, const std::vector<Frame>& frames, const std::string& name = "anim") {
        Write("assets/images/effects/" + name + ".apng", BuildApng(width, height, frames));
        return map_->GetTexture(name + ".apng");
    }
    static DWORD TexelAt(TTexture* texture, int x, int y) {
        const std::vector<DWORD> texels = Texels(texture);
        // Rows are indexed by the width of the texture level, not of the picture, because a
        // 300-wide picture sits in a 512-wide level. If no texels could be read the result is 0,
        // which differs from each of the test colours.
        const int width = static_cast<int>(LevelOf(texture).Width);
        return texels.empty() ? 0u : texels[static_cast<std::size_t>(y) * width + x];
    }
};

}  // namespace

TEST_F(AnimatedTextureTest, FramesPlayInOrderForTheFirstFramesDelayAndLoopFromTheSecond) {
    // The first frame's 100 ms hold for every frame, also those that ask for 500 ms.
    TSafePointer<TTexture*> pointer = Animated(8, 8, {{8, 8, 0, 0, 1, 10, kRed}, {8, 8, 0, 0, 1, 2, kGreen}, {8, 8, 0, 0, 1, 2, kBlue}});
    TTexture* texture = pointer.Get();
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->HasFlags(TTexture::kLoaded));
    EXPECT_TRUE(texture->HasFlags(TTexture::kAnimated));
    EXPECT_EQ(texture->GetWidth(), 8);
    EXPECT_EQ(LevelOf(texture).Usage & D3DUSAGE_DYNAMIC, static_cast<DWORD>(D3DUSAGE_DYNAMIC));
    EXPECT_EQ(TexelAt(texture, 3, 3), kRed);

    // Frames 0, 1, 2, 1, 2, 1 at 100 ms steps; 50 ms change nothing.
    texture->Update(0.05f);
    EXPECT_EQ(TexelAt(texture, 3, 3), kRed);
    const DWORD order[] = {kGreen, kBlue, kGreen, kBlue, kGreen};
    // The two updates of 50 ms add up to the 100 ms delay, so this one brings the second frame.
    texture->Update(0.05f);
    EXPECT_EQ(TexelAt(texture, 3, 3), order[0]);
    for (int i = 1; i < 5; ++i) {
        texture->Update(0.1f);
        EXPECT_EQ(TexelAt(texture, 3, 3), order[i]) << i;
    }

    // 250 ms with a delay of 100: two frames, 50 ms left over toward the next.
    texture->Update(0.25f);
    // The loop above ended on frame 1 (green). Two steps go to frame 2 and, past the end, back to
    // frame 1, so the colour is green again.
    EXPECT_EQ(TexelAt(texture, 3, 3), kGreen);
    EXPECT_EQ(texture->GetAnimationReader()->GetElapsed(), 50);

    // The asset map's update steps its animated textures.
    TResourceManager::Get()->Update(0.05f);
    EXPECT_EQ(TexelAt(texture, 3, 3), kBlue);
}

TEST_F(AnimatedTextureTest, DelaysComeFromTheFirstFrameAndAreAtLeastOneMillisecond) {
    struct Case {
        std::uint16_t numerator, denominator;
        int delay;
    };
    // A denominator of 0 counts as 100, so 1/0 is 10 ms; 0/10 would be 0 ms and is raised to 1;
    // 3/1000 is 3 ms. The second frame's 1/10 must not show in the result.
    const Case cases[] = {{1, 10, 100}, {1, 0, 10}, {0, 10, 1}, {3, 1000, 3}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator);
        TSafePointer<TTexture*> pointer = Animated(4, 4, {{4, 4, 0, 0, c.numerator, c.denominator, kRed}, {4, 4, 0, 0, 1, 10, kGreen}},
                                                   "delay" + std::to_string(index++));
        TTexture* texture = pointer.Get();
        ASSERT_NE(texture, nullptr);
        ASSERT_NE(texture->GetAnimationReader(), nullptr);
        EXPECT_EQ(texture->GetAnimationReader()->GetDelay(), c.delay);
    }

    // Zero delays still end the frame loop: 5 ms step five frames, 0 1 0 1 0 1 → frame 1.
    TSafePointer<TTexture*> pointer = Animated(4, 4, {{4, 4, 0, 0, 0, 10, kRed}, {4, 4, 0, 0, 0, 10, kGreen}}, "zero");
    ASSERT_TRUE(pointer.IsValid());
    pointer.Get()->Update(0.005f);
    EXPECT_EQ(TexelAt(pointer.Get(), 1, 1), kGreen);
    EXPECT_EQ(pointer.Get()->GetAnimationReader()->GetElapsed(), 0);
}

TEST_F(AnimatedTextureTest, ASmallerFrameChangesOnlyItsOwnRectangle) {
    TSafePointer<TTexture*> pointer =
        Animated(32, 32, {{32, 32, 0, 0, 1, 10, kRed}, {8, 4, 10, 20, 1, 10, kBlue}, {2, 2, 0, 0, 1, 10, kGreen}});
    TTexture* texture = pointer.Get();
    ASSERT_NE(texture, nullptr);
    texture->Update(0.1f);
    std::vector<DWORD> texels = Texels(texture);
    ASSERT_EQ(texels.size(), 32u * 32u);
    // The patch of 8 × 4 at (10, 20) ends before x = 18 and y = 24. The texel at row 19, column 10
    // checked below lies just above it and must still be red.
    ExpectRect(texels, 32, 10, 20, 18, 24, kBlue);
    EXPECT_EQ(texels[0], kRed);
    EXPECT_EQ(texels[19 * 32 + 10], kRed);

    // The next frame keeps the previous frames' pixels outside its own rectangle.
    texture->Update(0.1f);
    texels = Texels(texture);
    ExpectRect(texels, 32, 0, 0, 2, 2, kGreen);
    EXPECT_EQ(texels[20 * 32 + 10], kBlue);
    EXPECT_EQ(texels[31 * 32 + 31], kRed);
}

TEST_F(AnimatedTextureTest, OneFrameIsAStillPictureAndAnOddSizedAnimationIsWidenedStill) {
    // A delay of 0/0 with a single frame: updates must neither hang nor change the picture.
    TSafePointer<TTexture*> still = Animated(4, 4, {{4, 4, 0, 0, 0, 0, kBlue}}, "still");
    ASSERT_TRUE(still.IsValid());
    TTexture* texture = still.Get();
    EXPECT_TRUE(texture->HasFlags(TTexture::kLoaded));
    for (int i = 0; i < 3; ++i) texture->Update(0.1f);
    EXPECT_EQ(TexelAt(texture, 2, 2), kBlue);

    // A 300 × 200 animation is widened from its default image and never changes.
    TSafePointer<TTexture*> odd = Animated(300, 200, {{300, 200, 0, 0, 1, 10, kRed}, {300, 200, 0, 0, 1, 10, kGreen}}, "odd");
    ASSERT_TRUE(odd.IsValid());
    TTexture* widened = odd.Get();
    EXPECT_EQ(widened->GetWidth(), 300);
    // The level's sides are the next powers of two: 300 becomes 512 and 200 becomes 256. GetWidth
    // still reports the picture's own 300.
    EXPECT_EQ(LevelOf(widened).Width, 512u);
    EXPECT_EQ(LevelOf(widened).Height, 256u);
    EXPECT_FALSE(widened->HasFlags(TTexture::kAnimated));
    EXPECT_EQ(widened->GetAnimationReader(), nullptr);
    TResourceManager::Get()->Update(0.1f);
    EXPECT_EQ(TexelAt(widened, 299, 199), kRed);
    // Column 300 is the first one right of the picture, in the added area, which is empty.
    EXPECT_EQ(TexelAt(widened, 300, 0), 0u);

    // A file that is not an animated PNG is a missing texture.
    Write("assets/images/effects/plain.apng", EncodePng(Pattern(4, 4), 4, 4));
    EXPECT_FALSE(map_->GetTexture("plain.apng").IsValid());
    Write("assets/images/effects/junk.apng", "not a picture");
    EXPECT_FALSE(map_->GetTexture("junk.apng").IsValid());
}

TEST_F(AnimatedTextureTest, AfterDeviceLossTheAnimationStartsAgainAtItsFirstFrame) {
    TSafePointer<TTexture*> pointer = Animated(8, 8, {{8, 8, 0, 0, 1, 10, kRed}, {8, 8, 0, 0, 1, 10, kGreen}, {8, 8, 0, 0, 1, 10, kBlue}});
    TTexture* texture = pointer.Get();
    ASSERT_NE(texture, nullptr);
    // One step to green with 50 ms left over. That remainder must be gone after the reset, as the
    // elapsed time of 0 below shows.
    texture->Update(0.15f);
    EXPECT_EQ(TexelAt(texture, 0, 0), kGreen);

    TResourceManager::Get()->ReleaseDeviceResources();
    EXPECT_EQ(texture->GetAnimationReader(), nullptr);
    EXPECT_EQ(texture->GetDeviceTexture(), nullptr);
    texture->Update(0.1f);  // nothing to step
    renderer_->ResetDevice(false);

    // The texture object survives the loss and keeps its address; only its device texture and its
    // reader are dropped and made anew.
    EXPECT_EQ(pointer.Get(), texture);
    ASSERT_NE(texture->GetAnimationReader(), nullptr);
    EXPECT_EQ(texture->GetAnimationReader()->GetElapsed(), 0);
    EXPECT_TRUE(texture->HasFlags(TTexture::kLoaded));
    EXPECT_EQ(TexelAt(texture, 0, 0), kRed);
    texture->Update(0.1f);
    EXPECT_EQ(TexelAt(texture, 0, 0), kGreen);
}
