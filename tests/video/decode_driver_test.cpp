// The decode driver over films made at test time: WebM (picture first, audio first), raw VP8
// records, a VP9 WebM that must be refused and a truncated file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/support/film_writer.h"
#include "tests/support/test_environment.h"
#include "video/decode_driver.h"

using namespace testing_support;

namespace {

// Drives the film decoder through files written to a temporary folder, and checks the I420 to BGRA
// converter on hand-made planes. The fixture encodes one ramp of grey frames, so a decoded
// picture's place in the film can be told from its centre pixel. The playing tests pack those
// frames, open the file, drain it through DecodeAll and then close the context themselves. The
// converter tests need no film: they compare against worked numbers and against the scalar form.
constexpr int kW = 64, kH = 48, kFrames = 10;

// Decodes every frame; each entry is the B byte of the picture's centre pixel.
std::vector<int> DecodeAll(SVideoContext* context, int width, int height) {
    std::vector<int> greys;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width) * height * 4, 0);
    while (VideoDecodeFrame(context, buffer.data(), width * 4) != 0) {
        // The cast comes before the multiplication so that the offset is computed in size_t. For
        // 64 x 48 the centre is row 24, column 32: (24 * 64 + 32) * 4 = byte 6272.
        const std::size_t centre = (static_cast<std::size_t>(height / 2) * width + width / 2) * 4;
        greys.push_back(buffer[centre]);
        EXPECT_EQ(buffer[centre + 3], 255);
        // Bounds the loop should the decoder never answer 0; the callers' checks on the number of
        // frames then fail instead of the test hanging.
        if (greys.size() > 1000) break;
    }
    return greys;
}

class DecodeDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        frames = EncodeFrames(kW, kH, GreyRamp(kFrames));
        // One compressed frame per picture is what lets the tests use an index into frames as a
        // picture number.
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(kFrames));
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const auto path = dir.Path() / name;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path.string();
    }
    TempDir dir;
    std::vector<std::string> frames;
};

TEST_F(DecodeDriverTest, PlayableFilmsGiveTheirSizeAndEveryFrameInOrder) {
    SWebmOptions plain;
    plain.width = kW;
    plain.height = kH;
    SWebmOptions audioFirst = plain;
    audioFirst.audioFirst = true;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"webm", WebmBytes(frames, plain)},
        {"webm with the audio track first", WebmBytes(frames, audioFirst)},
        {"raw frame records", RawBytes(frames)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0;
        // The raw records are written under the same .webm name, so the format has to be
        // recognised from the bytes, not from the extension.
        SVideoContext* context = VideoOpen(Write("film.webm", c.bytes).c_str(), &width, &height);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(width, kW);
        EXPECT_EQ(height, kH);
        EXPECT_EQ(VideoDecodeTimeUs(context), 0u);
        const std::vector<int> greys = DecodeAll(context, width, height);
        ASSERT_EQ(greys.size(), static_cast<std::size_t>(kFrames));
        // Coding is lossy, hence the tolerance of 3. Neighbouring frames lie 10 apart (40, 50, up
        // to 130), so a repeated, skipped or swapped frame still falls outside it.
        for (int i = 0; i < kFrames; ++i) EXPECT_NEAR(greys[i], 40 + 10 * i, 3) << "frame " << i;
        // The decode calls' time is summed.
        const std::uint32_t decodeTime = VideoDecodeTimeUs(context);
        EXPECT_GT(decodeTime, 0u);
        // A generous ceiling that also catches a negative time difference, which would wrap to a
        // huge unsigned value.
        EXPECT_LT(decodeTime, 10000000u);
        // Exhausted: every further call answers 0, and decodes nothing.
        std::vector<std::uint8_t> buffer(kW * kH * 4);
        EXPECT_EQ(VideoDecodeFrame(context, buffer.data(), kW * 4), 0);
        EXPECT_EQ(VideoDecodeFrame(context, buffer.data(), kW * 4), 0);
        EXPECT_EQ(VideoDecodeTimeUs(context), decodeTime);
        VideoClose(context);
    }
}

TEST_F(DecodeDriverTest, FilmsThatCannotPlayFailTheOpen) {
    const std::vector<std::string> vp9 = EncodeFrames(kW, kH, GreyRamp(3), true);
    ASSERT_FALSE(vp9.empty());
    SWebmOptions vp9Options;
    vp9Options.codec = "V_VP9";
    vp9Options.width = kW;
    vp9Options.height = kH;
    SWebmOptions noSize;
    // Holds a path instead of bytes, since the missing file has no contents to write.
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"VP9 picture track", Write("vp9.webm", WebmBytes(vp9, vp9Options))},
        {"missing file", (dir.Path() / "none.webm").string()},
        {"empty file", Write("empty.webm", "")},
        {"text that is neither WebM nor VP8", Write("junk.webm", std::string(4, '\x10') + std::string(16, 'x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int width = -1, height = -1;
        EXPECT_EQ(VideoOpen(c.path.c_str(), &width, &height), nullptr);
        // The starting value of -1 must survive: a failed open leaves the caller's width
        // untouched.
        EXPECT_EQ(width, -1);
    }
}

TEST_F(DecodeDriverTest, TruncatedFilmsPlayTheFramesThatArrived) {
    SWebmOptions options;
    options.width = kW;
    options.height = kH;
    const std::string webm = WebmBytes(frames, options);
    const std::string raw = RawBytes(frames);
    for (const std::string& bytes : {webm, raw}) {
        // Multiplying before dividing keeps three quarters of the bytes: 1000 would become 750.
        // The start of the film stays whole and the loss falls at its end.
        const std::string cut = bytes.substr(0, bytes.size() * 3 / 4);
        int width = 0, height = 0;
        SVideoContext* context = VideoOpen(Write("cut.webm", cut).c_str(), &width, &height);
        ASSERT_NE(context, nullptr);
        const std::vector<int> greys = DecodeAll(context, width, height);
        EXPECT_GT(greys.size(), 0u);
        EXPECT_LT(greys.size(), static_cast<std::size_t>(kFrames));
        // Matching from index 0 shows that the frames played are the film's first ones, with no
        // gap among them.
        for (std::size_t i = 0; i < greys.size(); ++i) EXPECT_NEAR(greys[i], 40 + 10 * static_cast<int>(i), 3);
        VideoClose(context);
    }
}

TEST_F(DecodeDriverTest, ADamagedFrameEndsTheFilmAndCloseStillReleases) {
    std::vector<std::string> damaged = frames;
    // Keeps the frame's length, so the records after it stay where they were and just this frame's
    // contents are bad.
    damaged[3] = std::string(damaged[3].size(), '\xFF');
    damaged[3][0] = 0;  // claims a key frame with a broken start code
    int width = 0, height = 0;
    SVideoContext* context = VideoOpen(Write("bad.webm", RawBytes(damaged)).c_str(), &width, &height);
    ASSERT_NE(context, nullptr);
    const std::vector<int> greys = DecodeAll(context, width, height);
    // Frames 0 to 2 play; the six intact frames after the damaged one are not reached.
    EXPECT_EQ(greys.size(), 3u);
    std::vector<std::uint8_t> buffer(kW * kH * 4);
    // Asking again must not resume at frame 4: the end caused by a failed frame is lasting.
    EXPECT_EQ(VideoDecodeFrame(context, buffer.data(), kW * 4), 0);
    VideoClose(context);
}

TEST(ColourConversion, IntegerFormulasWithClampingAndChromaPairs) {
    struct Case {
        std::uint8_t y, u, v;
        std::uint8_t b, g, r;
    } cases[] = {
        {255, 128, 128, 255, 255, 255},
        {0, 128, 255, 0, 0, 173},  // G = 0 - (127 * 89 >> 7) clamps to 0
        {0, 0, 0, 0, 132, 0},
        {100, 200, 60, 224, 124, 7},
    };
    for (const Case& c : cases) {
        std::uint8_t out[4] = {};
        ConvertI420ToBgra(&c.y, 1, &c.u, 1, &c.v, 1, 1, 1, out, 4);
        EXPECT_EQ(out[0], c.b);
        EXPECT_EQ(out[1], c.g);
        EXPECT_EQ(out[2], c.r);
        EXPECT_EQ(out[3], 255);
    }
    // A 3 x 3 picture: column 2 and row 2 use the second chroma sample of their pair.
    const std::uint8_t y[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // U changes only between columns and V only between rows, so a mistake in either direction
    // shows up in its own colour channel.
    const std::uint8_t u[4] = {128, 255, 128, 255};
    const std::uint8_t v[4] = {128, 128, 255, 255};
    std::uint8_t out[3 * 12] = {};
    ConvertI420ToBgra(y, 3, u, 2, v, 2, 3, 3, out, 12);
    EXPECT_EQ(out[0], 0);                  // (0, 0): neutral chroma
    EXPECT_EQ(out[2 * 4 + 0], 220);        // (0, 2): U = 255 gives B = 127 * 222 >> 7
    EXPECT_EQ(out[2 * 12 + 2], 173);       // (2, 0): V = 255 gives R = 173
    EXPECT_EQ(out[2 * 12 + 2 * 4 + 0], 220);
}

}  // namespace

// The converter against its one-pixel-at-a-time form on every byte of pictures of many sizes
// (odd widths and heights, widths around the vector width, padded rows), with samples that reach
// both ends of the clamp; the bytes past each row's pixels must stay untouched.
TEST(I420Conversion, EveryByteMatchesTheScalarForm) {
    struct Size {
        int width, height;
    } sizes[] = {{1, 1}, {2, 2}, {3, 1}, {15, 3}, {16, 1}, {17, 5}, {31, 2}, {32, 4}, {33, 9}, {48, 7}, {1279, 3}, {1280, 4}};
    // A fixed seed repeats the same samples on each run with the same library, so a reported byte
    // can be reproduced.
    std::srand(36);
    for (const Size& size : sizes) {
        for (int extremes = 0; extremes < 2; ++extremes) {
            // Chroma sizes round up so that an odd last column or row still has a sample: 17 x 5
            // needs 9 x 3.
            const int cw = (size.width + 1) / 2, ch = (size.height + 1) / 2;
            // Each stride has its own padding, 22, 12 and 80 bytes for width 17, so a converter
            // that assumes packed rows reads or writes the wrong place.
            const int yStride = size.width + 5, cStride = cw + 3, outStride = size.width * 4 + 12;
            auto sample = [&] {
                const int value = std::rand() & 0xFF;
                // The extreme round uses the two low bits to pick 0, 2, 253 or 255, which drives
                // many sums past the clamp limits.
                return static_cast<std::uint8_t>(extremes != 0 ? (value & 1 ? 255 : 0) ^ (value & 2) : value);
            };
            std::vector<std::uint8_t> y(static_cast<std::size_t>(yStride) * size.height), u(static_cast<std::size_t>(cStride) * ch),
                v(u.size());
            for (auto& b : y) b = sample();
            for (auto& b : u) b = sample();
            for (auto& b : v) b = sample();
            // Both buffers start with the same fill, so a write past a row's pixels by one
            // converter alone appears as a difference.
            std::vector<std::uint8_t> expected(static_cast<std::size_t>(outStride) * size.height, 0xA5), actual(expected);
            ConvertI420ToBgraScalar(y.data(), yStride, u.data(), cStride, v.data(), cStride, size.width, size.height,
                                    expected.data(), outStride);
            ConvertI420ToBgra(y.data(), yStride, u.data(), cStride, v.data(), cStride, size.width, size.height,
                              actual.data(), outStride);
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(actual[i], expected[i]) << size.width << "x" << size.height << " byte " << i;
        }
    }
    // One pixel by hand: Y 100, U 255, V 0 gives B 100 + 220 and R 100 - 175, both clamped.
    const std::uint8_t y = 100, u = 255, v = 0;
    std::uint8_t out[4] = {};
    ConvertI420ToBgra(&y, 1, &u, 1, &v, 1, 1, 1, out, 4);
    EXPECT_EQ(out[0], 255);
    // The shift gives -5931 >> 7 = -47, so G is 147 and stays inside the range while B and R
    // clamp.
    EXPECT_EQ(out[1], 100 - ((-128 * 89 + 127 * 43) >> 7));
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 255);
}
