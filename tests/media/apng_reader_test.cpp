/*
 * Checks the animated PNG reader on files built chunk by chunk. BuildApng has lodepng encode each
 * frame as a still PNG, takes its chunks apart and reassembles them as an animation; Serialize
 * turns the list into bytes, computing lengths and checksums. Because a test can change the list
 * in between, it can produce a file with one chosen defect whose checksums still match. The
 * fixture writes the bytes to a temporary folder, where the reader opens them on construction.
 */
#include "media/apng_reader.h"

#include <gtest/gtest.h>
#include <lodepng.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/test_environment.h"

using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

using Bytes = std::vector<unsigned char>;

struct Rgba {
    unsigned char r, g, b, a;
};

// Length and CRC are not kept here: Serialize derives them from type and data, so an edited chunk
// stays well formed.
struct Chunk {
    std::string type;
    Bytes data;
};

// How every frame is stored in the file.
struct Mode {
    LodePNGColorType type = LCT_RGBA;
    unsigned depth = 8;
    std::vector<Rgba> palette;  // for LCT_PALETTE; alpha below 255 gives a tRNS chunk
    bool interlaced = false;
};

// The tests fill this by position. rgba must hold width × height × 4 bytes, row by row from the
// top, whatever storage the file will use.
struct Frame {
    unsigned width, height, x = 0, y = 0;
    uint16_t numerator = 1, denominator = 10;
    Bytes rgba;
};

Bytes Solid(unsigned width, unsigned height, Rgba c) {
    Bytes out;
    for (unsigned i = 0; i < width * height; ++i) out.insert(out.end(), {c.r, c.g, c.b, c.a});
    return out;
}

// Overwrites four bytes in place, highest first as PNG stores them; data must already reach to at
// + 4.
void Put32(Bytes& data, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
void Put16(Bytes& data, size_t at, uint16_t v) {
    data[at] = static_cast<unsigned char>(v >> 8);
    data[at + 1] = static_cast<unsigned char>(v);
}
Bytes Be32(uint32_t v) {
    Bytes out(4);
    Put32(out, 0, v);
    return out;
}

// The chunks of a PNG that lodepng wrote.
std::vector<Chunk> ParseChunks(const Bytes& png) {
    std::vector<Chunk> chunks;
    // Starts behind the 8-byte signature; 12 is the size of a chunk without data (length, type,
    // CRC). The length is taken on trust, as the input comes straight from the encoder.
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const uint32_t length = (uint32_t(png[pos]) << 24) | (uint32_t(png[pos + 1]) << 16) |
                                (uint32_t(png[pos + 2]) << 8) | png[pos + 3];
        chunks.push_back({std::string(png.begin() + pos + 4, png.begin() + pos + 8),
                          Bytes(png.begin() + pos + 8, png.begin() + pos + 8 + length)});
        pos += 12 + length;
    }
    return chunks;
}

// Encodes RGBA pixels as a PNG stored in the given mode and returns its chunks.
std::vector<Chunk> EncodeFrame(const Mode& mode, unsigned width, unsigned height,
                               const Bytes& rgba) {
    lodepng::State state;
    // With automatic conversion the encoder could store a one-colour frame in a smaller format
    // than the mode asks for. The storage under test would then be lost, and frames could disagree
    // with the shared header.
    state.encoder.auto_convert = 0;
    state.info_png.color.colortype = mode.type;
    state.info_png.color.bitdepth = mode.depth;
    state.info_png.interlace_method = mode.interlaced ? 1 : 0;
    // The palette is set only for the file's format; the pixels handed in remain 8-bit RGBA. A
    // pixel whose colour is not in the palette makes the encoding fail, which the check below
    // reports.
    for (const Rgba& c : mode.palette) {
        lodepng_palette_add(&state.info_png.color, c.r, c.g, c.b, c.a);
    }
    Bytes png;
    EXPECT_EQ(0u, lodepng::encode(png, rgba, width, height, state));
    return ParseChunks(png);
}

Bytes Concat(const std::vector<Chunk>& chunks, const char* type) {
    Bytes out;
    for (const Chunk& c : chunks) {
        if (c.type == type) out.insert(out.end(), c.data.begin(), c.data.end());
    }
    return out;
}

Bytes FrameControl(uint32_t sequence, const Frame& f) {
    // Sized for the whole 26-byte fcTL body and zeroed; the last two bytes, the dispose and blend
    // operations, stay 0 (leave the canvas, overwrite).
    Bytes data(26, 0);
    Put32(data, 0, sequence);
    Put32(data, 4, f.width);
    Put32(data, 8, f.height);
    Put32(data, 12, f.x);
    Put32(data, 16, f.y);
    Put16(data, 20, f.numerator);
    Put16(data, 22, f.denominator);
    return data;
}

// An animated PNG of the frames: IHDR (the image size, the frames' storage), PLTE and tRNS
// when the mode has them, acTL, then per frame its fcTL and its data (the first frame's as IDAT,
// the others' as fdAT), IEND. With a separate default image, a grey IDAT image without fcTL
// comes first and every frame is an fdAT frame.
std::vector<Chunk> BuildApng(unsigned width, unsigned height, const std::vector<Frame>& frames,
                             const Mode& mode = {}, bool separateDefaultImage = false) {
    const std::vector<Chunk> first =
        EncodeFrame(mode, frames[0].width, frames[0].height, frames[0].rgba);
    std::vector<Chunk> out;
    // The first frame's IHDR supplies depth, colour type and interlacing, which hold for all
    // frames. Width and height, at bytes 0 and 4, become those of the whole image.
    Bytes header = first[0].data;
    Put32(header, 0, width);
    Put32(header, 4, height);
    out.push_back({"IHDR", header});
    // PLTE and tRNS have to come before the image data. One copy serves every frame, since all are
    // encoded with the mode's palette.
    for (const Chunk& c : first) {
        if (c.type == "PLTE" || c.type == "tRNS") out.push_back(c);
    }
    Bytes actl = Be32(static_cast<uint32_t>(frames.size()));
    // The second field of acTL is the play count; 0 stands for endless repetition.
    const Bytes plays = Be32(0);
    actl.insert(actl.end(), plays.begin(), plays.end());
    out.push_back({"acTL", actl});

    // fcTL and fdAT share one numbering. Two frames give fcTL 0, IDAT, fcTL 1, fdAT 2; with a
    // separate default image they give fcTL 0, fdAT 1, fcTL 2, fdAT 3.
    uint32_t sequence = 0;
    if (separateDefaultImage) {
        // Grey may be missing from a palette, and the encoder would refuse it, so a palette mode
        // uses its first entry instead.
        Rgba grey = mode.palette.empty() ? Rgba{128, 128, 128, 255} : mode.palette[0];
        out.push_back({"IDAT", Concat(EncodeFrame(mode, width, height,
                                                  Solid(width, height, grey)),
                                      "IDAT")});
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        out.push_back({"fcTL", FrameControl(sequence++, frames[i])});
        const Bytes data =
            Concat(EncodeFrame(mode, frames[i].width, frames[i].height, frames[i].rgba), "IDAT");
        if (i == 0 && !separateDefaultImage) {
            out.push_back({"IDAT", data});
        } else {
            Bytes fdat = Be32(sequence++);
            fdat.insert(fdat.end(), data.begin(), data.end());
            out.push_back({"fdAT", fdat});
        }
    }
    out.push_back({"IEND", {}});
    return out;
}

Bytes Serialize(const std::vector<Chunk>& chunks) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& c : chunks) {
        const Bytes length = Be32(static_cast<uint32_t>(c.data.size()));
        out.insert(out.end(), length.begin(), length.end());
        // The CRC covers type and data but not the length, so the mark is set behind the length.
        const size_t start = out.size();
        out.insert(out.end(), c.type.begin(), c.type.end());
        out.insert(out.end(), c.data.begin(), c.data.end());
        const Bytes crc = Be32(static_cast<uint32_t>(
            crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start))));
        out.insert(out.end(), crc.begin(), crc.end());
    }
    return out;
}

// Returns a reference, so a test edits the chunk inside its list. n counts from 0 and drops only
// at chunks of the wanted type, because the type is compared first: for n = 1 the first fcTL
// lowers it to 0 and the second is returned. Without a match the test is marked as failed and the
// first chunk is returned, so the list must not be empty.
Chunk& Nth(std::vector<Chunk>& chunks, const std::string& type, int n) {
    for (Chunk& c : chunks) {
        if (c.type == type && n-- == 0) return c;
    }
    ADD_FAILURE() << "no chunk " << type;
    return chunks.front();
}

Rgba PixelAt(const TApngFrame& frame, int x, int y) {
    // Four bytes per pixel, rows without padding. x and y count within the frame's own rectangle,
    // not the whole image, and are not checked.
    const unsigned char* p = &frame.pixels[(size_t(y) * frame.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool operator==(const Rgba& a, const Rgba& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    // The casts make failure messages show numbers; unsigned char would be printed as characters.
    return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
// Fully transparent yet with a colour, so a test can tell whether the colour values of invisible
// pixels survive.
const Rgba kClear{10, 20, 30, 0};

class ApngReaderTest : public ::testing::Test {
protected:
    // Without a name, every call in a test writes the same file, so a later file replaces the
    // earlier one.
    std::string Write(const Bytes& bytes, const std::string& name = "anim.apng") {
        const std::filesystem::path path = dir_.Path() / name;
        WriteFile(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }

    TempDir dir_;
};

TEST_F(ApngReaderTest, HandsOutFramesInOrderThenLoopsFromTheSecond) {
    const std::vector<Frame> frames = {{8, 6, 0, 0, 1, 10, Solid(8, 6, kRed)},
                                       {8, 6, 0, 0, 1, 10, Solid(8, 6, kGreen)},
                                       {8, 6, 0, 0, 1, 10, Solid(8, 6, kBlue)}};
    TApngReader reader(Write(Serialize(BuildApng(8, 6, frames))));
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(3, reader.GetFrameCount());
    EXPECT_EQ(8, reader.GetWidth());
    EXPECT_EQ(6, reader.GetHeight());

    const Rgba colours[] = {kRed, kGreen, kBlue};
    // The first frame appears once; after the last one the order goes back to index 1, not 0.
    const int expected[] = {0, 1, 2, 1, 2, 1, 2};
    for (int index : expected) {
        TApngFrame* frame = reader.NextFrame();
        ASSERT_NE(nullptr, frame);
        // Comparing addresses shows that NextFrame hands out the reader's own frames, the same
        // objects that GetFrame gives.
        EXPECT_EQ(reader.GetFrame(index), frame);
        ASSERT_EQ(8u * 6u * 4u, frame->pixels.size());
        EXPECT_EQ(colours[index], PixelAt(*frame, 7, 5));
    }
}

TEST_F(ApngReaderTest, OneFrameIsAStillPicture) {
    TApngReader reader(Write(Serialize(BuildApng(4, 4, {{4, 4, 0, 0, 1, 10, Solid(4, 4, kRed)}}))));
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(1, reader.GetFrameCount());
    TApngFrame* first = reader.NextFrame();
    ASSERT_NE(nullptr, first);
    // With one frame there is no second one to loop to, so the same frame comes back each time.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(first, reader.NextFrame());
    EXPECT_EQ(kRed, PixelAt(*first, 3, 3));
}

TEST_F(ApngReaderTest, DelaysAreWholeMillisecondsOfTheFraction) {
    struct Case {
        uint16_t numerator, denominator;
        int16_t delay;
    };
    // The delay is 1000 × numerator / denominator with the fraction dropped: 1/3 gives 333. 40/1
    // would be 40000 ms, more than a signed 16-bit value holds, and is capped at 32767.
    const Case cases[] = {
        {1, 10, 100},     {1, 2, 500},     {1, 0, 10},  // a denominator of 0 counts as 100
        {0, 1, 1},        {0, 0, 1},                     // no delay counts as 1 ms
        {1, 3, 333},      {7, 100, 70},    {2, 1000, 2},
        {40, 1, 32767},   {65535, 1, 32767},             // kept within 16 bits
    };
    std::vector<Frame> frames;
    for (const Case& c : cases) frames.push_back({2, 2, 0, 0, c.numerator, c.denominator,
                                                  Solid(2, 2, kBlue)});
    TApngReader reader(Write(Serialize(BuildApng(2, 2, frames))));
    ASSERT_TRUE(reader.IsOpen());
    ASSERT_EQ(int(std::size(cases)), reader.GetFrameCount());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].delay, reader.GetFrame(int(i))->delay)
            << cases[i].numerator << "/" << cases[i].denominator;
    }
    // The reader's own playback state starts empty; the texture sets the delay.
    EXPECT_EQ(0, reader.GetDelay());
    EXPECT_EQ(0, reader.GetElapsed());
    EXPECT_TRUE(reader.IsPlaying());
    EXPECT_TRUE(reader.IsLooping());
}

TEST_F(ApngReaderTest, SmallerFramesKeepTheirRectangle) {
    Bytes patch = Solid(3, 2, kGreen);
    // Rgba is four unsigned chars without padding, so its bytes can be copied straight over the
    // first pixel.
    std::memcpy(&patch[0], &kRed, 4);  // top-left pixel red, to show the row order
    // The third frame covers only the last pixel: 39 + 1 = 40 and 29 + 1 = 30, so a rectangle that
    // ends exactly at the image's edge must be accepted.
    const std::vector<Frame> frames = {{40, 30, 0, 0, 1, 10, Solid(40, 30, kBlue)},
                                       {3, 2, 10, 20, 1, 10, patch},
                                       {1, 1, 39, 29, 1, 10, Solid(1, 1, kRed)}};
    TApngReader reader(Write(Serialize(BuildApng(40, 30, frames))));
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(40, reader.GetWidth());
    EXPECT_EQ(30, reader.GetHeight());

    const TApngFrame* patchFrame = reader.GetFrame(1);
    EXPECT_EQ(3, patchFrame->width);
    EXPECT_EQ(2, patchFrame->height);
    EXPECT_EQ(10, patchFrame->xOffset);
    EXPECT_EQ(20, patchFrame->yOffset);
    ASSERT_EQ(3u * 2u * 4u, patchFrame->pixels.size());
    // (0, 0) is the patch's single red pixel and (2, 1) its opposite corner; swapped or flipped
    // rows would bring green to the first.
    EXPECT_EQ(kRed, PixelAt(*patchFrame, 0, 0));
    EXPECT_EQ(kGreen, PixelAt(*patchFrame, 2, 1));

    const TApngFrame* corner = reader.GetFrame(2);
    EXPECT_EQ(39, corner->xOffset);
    EXPECT_EQ(29, corner->yOffset);
    EXPECT_EQ(4u, corner->pixels.size());
}

TEST_F(ApngReaderTest, EveryStorageComesOutAsRgba) {
    const std::vector<Rgba> palette = {kRed, kGreen, kClear, kBlue};
    const Rgba grey{77, 77, 77, 255};
    const Rgba greyHalf{200, 200, 200, 128};
    const Rgba colour{12, 34, 56, 255};
    struct Case {
        const char* name;
        Mode mode;
        Rgba first, second;
    };
    // Each row's colours must be expressible in its storage: entries of the palette, equal red,
    // green and blue for the grey types, full alpha where none is stored. Four entries just fill a
    // 2-bit palette. In the 16-bit rows a sample of 200 is stored as 0xC8C8 and must come back as
    // 200.
    const Case cases[] = {
        {"palette 2-bit with tRNS", {LCT_PALETTE, 2, palette, false}, kClear, kBlue},
        {"palette 8-bit interlaced", {LCT_PALETTE, 8, palette, true}, kGreen, kRed},
        {"grey 8-bit", {LCT_GREY, 8, {}, false}, grey, Rgba{255, 255, 255, 255}},
        {"grey and alpha 16-bit", {LCT_GREY_ALPHA, 16, {}, false}, greyHalf, grey},
        {"RGB 16-bit interlaced", {LCT_RGB, 16, {}, true}, colour, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes mixed = Solid(5, 3, c.second);
        std::memcpy(&mixed[0], &c.first, 4);
        // The second frame is 5 wide so that its rows differ from the image's: with 2-bit pixels
        // they need 10 bits and end inside their second byte.
        const std::vector<Frame> frames = {{6, 4, 0, 0, 1, 10, Solid(6, 4, c.first)},
                                           {5, 3, 1, 1, 1, 10, mixed}};
        TApngReader reader(Write(Serialize(BuildApng(6, 4, frames, c.mode))));
        ASSERT_TRUE(reader.IsOpen());
        ASSERT_EQ(2, reader.GetFrameCount());
        const TApngFrame* first = reader.GetFrame(0);
        ASSERT_EQ(6u * 4u * 4u, first->pixels.size());
        EXPECT_EQ(c.first, PixelAt(*first, 5, 3));
        const TApngFrame* second = reader.GetFrame(1);
        ASSERT_EQ(5u * 3u * 4u, second->pixels.size());
        EXPECT_EQ(c.first, PixelAt(*second, 0, 0));
        EXPECT_EQ(c.second, PixelAt(*second, 4, 2));
    }
}

TEST_F(ApngReaderTest, ADefaultImageWithoutFrameControlIsNotAFrame) {
    const std::vector<Frame> frames = {{4, 4, 0, 0, 1, 10, Solid(4, 4, kRed)},
                                       {2, 2, 2, 2, 1, 5, Solid(2, 2, kGreen)}};
    TApngReader reader(Write(Serialize(BuildApng(4, 4, frames, {}, true))));
    ASSERT_TRUE(reader.IsOpen());
    ASSERT_EQ(2, reader.GetFrameCount());
    // The default image is grey here, so red in frame 0 shows that it was not taken for a frame.
    // The first frame then comes from an fdAT chunk.
    EXPECT_EQ(kRed, PixelAt(*reader.GetFrame(0), 0, 0));
    EXPECT_EQ(kGreen, PixelAt(*reader.GetFrame(1), 1, 1));
    EXPECT_EQ(200, reader.GetFrame(1)->delay);
}

TEST_F(ApngReaderTest, FramesBeyondTheAnimationCountAreIgnored) {
    std::vector<Chunk> chunks = BuildApng(2, 2, {{2, 2, 0, 0, 1, 10, Solid(2, 2, kRed)},
                                                 {2, 2, 0, 0, 1, 10, Solid(2, 2, kGreen)},
                                                 {2, 2, 0, 0, 1, 10, Solid(2, 2, kBlue)}});
    // Bytes 0 to 3 of acTL are the frame count. It is lowered to 2 while all three frames stay in
    // the file; the opposite case, a count too high, is among the refused files below.
    Put32(Nth(chunks, "acTL", 0).data, 0, 2);
    TApngReader reader(Write(Serialize(chunks)));
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_EQ(2, reader.GetFrameCount());
}

TEST_F(ApngReaderTest, OpensThroughBackslashesAndAnyLetterCase) {
    std::filesystem::create_directory(dir_.Path() / "Anim");
    Write(Serialize(BuildApng(2, 2, {{2, 2, 0, 0, 1, 10, Solid(2, 2, kRed)},
                                     {2, 2, 0, 0, 1, 10, Solid(2, 2, kBlue)}})),
          "Anim/Clock.APNG");
    // The file is stored as Anim/Clock.APNG, so both the separator and the case of folder, name
    // and extension differ from the request.
    TApngReader reader(dir_.Str() + "\\anim\\clock.apng");
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(2, reader.GetFrameCount());
}

// A reader that failed holds nothing and hands out nothing.
void ExpectEmpty(TApngReader& reader) {
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(0, reader.GetFrameCount());
    EXPECT_EQ(0, reader.GetWidth());
    EXPECT_EQ(nullptr, reader.NextFrame());
    EXPECT_EQ(nullptr, reader.GetFrame(0));
}

TEST_F(ApngReaderTest, DamagedFilesAreRefused) {
    const auto valid = [] {
        // The chunk order that the index-based changes below rely on: 0 IHDR, 1 acTL, 2 fcTL, 3
        // IDAT, 4 fcTL, 5 fdAT, 6 IEND. The second frame spans 2 to 6 in an 8 × 8 image.
        return BuildApng(8, 8, {{8, 8, 0, 0, 1, 10, Solid(8, 8, kRed)},
                                {4, 4, 2, 2, 1, 10, Solid(4, 4, kGreen)}});
    };
    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Each case starts from a fresh valid list and is serialized after the change. Lengths and
    // CRCs therefore fit the damaged content, and the reader has to notice the defect itself
    // rather than a bad checksum.
    auto add = [&cases, &valid](const char* name, auto change) {
        std::vector<Chunk> chunks = valid();
        change(chunks);
        cases.push_back({name, Serialize(chunks)});
    };
    // In fcTL, byte 4 is the width, 8 the height, 12 the x offset and 16 the y offset. Here 5 + 4
    // = 9 exceeds the width of 8; in the next case 6 + 4 = 10 exceeds the height.
    add("frame wider than the image", [](auto& c) { Put32(Nth(c, "fcTL", 1).data, 12, 5); });
    add("frame below the image", [](auto& c) { Put32(Nth(c, "fcTL", 1).data, 16, 6); });
    // In 32 bits 0xFFFFFFFE + 4 wraps to 2, which would pass a plain comparison of the sum with
    // the width of 8.
    add("offset that wraps around", [](auto& c) { Put32(Nth(c, "fcTL", 1).data, 12, 0xFFFFFFFEu); });
    add("frame of width 0", [](auto& c) { Put32(Nth(c, "fcTL", 1).data, 4, 0); });
    add("more frames counted than present", [](auto& c) { Put32(Nth(c, "acTL", 0).data, 0, 3); });
    add("frame count 0", [](auto& c) { Put32(Nth(c, "acTL", 0).data, 0, 0); });
    add("huge frame count", [](auto& c) { Put32(Nth(c, "acTL", 0).data, 0, 0xFFFFFFFFu); });
    add("plain PNG without acTL", [](auto& c) {
        c.erase(c.begin() + 1);       // acTL
        c.erase(c.begin() + 1);       // fcTL of the first frame
        // After the two erasures the list is IHDR, IDAT, fcTL, fdAT, IEND; removing positions 2
        // and 3 leaves an ordinary still PNG.
        c.erase(c.begin() + 2, c.begin() + 4);  // the second frame
    });
    add("no IEND", [](auto& c) { c.pop_back(); });
    add("header not first", [](auto& c) { std::swap(c[0], c[1]); });
    add("frame control cut short", [](auto& c) { Nth(c, "fcTL", 1).data.resize(20); });
    // Index 4 is the second fcTL, so the fdAT now follows the first frame's IDAT directly.
    add("frame data without its control", [](auto& c) { c.erase(c.begin() + 4); });
    // Three bytes cannot even hold the 4-byte sequence number. The later case with 4 bytes has the
    // number but no pixels.
    add("frame data cut short", [](auto& c) { Nth(c, "fdAT", 0).data.resize(3); });
    add("frame data that does not inflate", [](auto& c) {
        Bytes& data = Nth(c, "fdAT", 0).data;
        // Bytes 0 to 3 are the sequence number and 4 to 5 the zlib header. Both stay intact, so
        // the error appears only while inflating.
        for (size_t i = 6; i < data.size(); ++i) data[i] ^= 0x5A;
    });
    add("frame size that does not match its data", [](auto& c) {
        // Width 3 asks for 4 rows of 1 + 3 × 4 = 13 bytes, 52 in all, while the data inflates to 4
        // × 17 = 68.
        Put32(Nth(c, "fcTL", 1).data, 4, 3);
    });
    add("frame data missing", [](auto& c) { Nth(c, "fdAT", 0).data.resize(4); });
    // Byte 9 of IHDR is the colour type; 3 means palette, but the file has no PLTE and its pixels
    // are RGBA.
    add("colour type that does not match the data", [](auto& c) { Nth(c, "IHDR", 0).data[9] = 3; });

    // The cases from here on change the finished bytes, because Serialize would repair a checksum
    // or a length.
    Bytes file = Serialize(valid());
    Bytes badSignature = file;
    badSignature[1] = 'Q';
    cases.push_back({"bad signature", badSignature});
    Bytes badCrc = file;
    // The file ends with the 12 bytes of an empty IEND, so the CRC before it occupies size - 16 to
    // size - 13.
    badCrc[file.size() - 16] ^= 1;  // the CRC of the last fdAT
    cases.push_back({"wrong CRC", badCrc});
    Bytes hugeLength = file;
    // The signature takes 8 bytes and the IHDR chunk 4 + 4 + 13 + 4 = 25, so acTL's length field
    // is at 33. Added to that position in 32 bits, 0xFFFFFFF0 wraps to 17, back inside the file.
    Put32(hugeLength, 8 + 25, 0xFFFFFFF0u);  // the chunk after IHDR (acTL)
    cases.push_back({"chunk length past the end", hugeLength});
    Bytes longestLength = file;
    // The largest length PNG permits, so it can be refused only by comparison with the bytes that
    // are left.
    Put32(longestLength, 8 + 25, 0x7FFFFFFFu);
    cases.push_back({"chunk length at the PNG maximum", longestLength});
    cases.push_back({"empty file", {}});
    cases.push_back({"signature only", Bytes(file.begin(), file.begin() + 8)});
    {
        // Check the offsets above: the chunk after IHDR is acTL.
        ASSERT_EQ(0, std::memcmp(&file[8 + 25 + 4], "acTL", 4));
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TApngReader reader(Write(c.bytes));
        ExpectEmpty(reader);
    }
    TApngReader missing((dir_.Path() / "nowhere.apng").string());
    ExpectEmpty(missing);
}

TEST_F(ApngReaderTest, EveryTruncationIsRefused) {
    const Bytes file = Serialize(BuildApng(6, 6, {{6, 6, 0, 0, 1, 10, Solid(6, 6, kRed)},
                                                  {3, 3, 3, 3, 1, 10, Solid(3, 3, kBlue)}}));
    // The cuts run from an empty file to one byte short of the whole, so even an IEND whose CRC is
    // incomplete must be refused. The uncut file opened afterwards shows that the cuts are the
    // cause.
    for (size_t size = 0; size < file.size(); ++size) {
        TApngReader reader(Write(Bytes(file.begin(), file.begin() + size)));
        EXPECT_FALSE(reader.IsOpen()) << "cut at " << size << " of " << file.size();
    }
    TApngReader whole(Write(file));
    EXPECT_TRUE(whole.IsOpen());
}

TEST_F(ApngReaderTest, ReopeningAfterAFailedOpenStartsClean) {
    const std::string path = Write(Serialize(BuildApng(
        2, 2, {{2, 2, 0, 0, 1, 10, Solid(2, 2, kRed)}, {2, 2, 0, 0, 1, 10, Solid(2, 2, kBlue)}})));
    TApngReader reader(path);
    ASSERT_TRUE(reader.IsOpen());
    reader.NextFrame();
    reader.NextFrame();
    EXPECT_EQ(reader.GetFrame(1), reader.NextFrame());  // the wrap goes to the second frame
    // Opening again reads the same path anew and resets the playback position as well as the
    // frames.
    ASSERT_TRUE(reader.Open());
    EXPECT_EQ(reader.GetFrame(0), reader.NextFrame());  // a new read starts at the first

    // The reader still holds two good frames at this point; the failed opening must drop them
    // instead of leaving the old animation in place.
    WriteFile(path, "not a picture");
    EXPECT_FALSE(reader.Open());
    ExpectEmpty(reader);
}

}  // namespace
