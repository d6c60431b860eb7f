/*
 * Turns an animated PNG into a list of decoded RGBA frames in one pass over its chunks. Open
 * gathers a control record and the compressed bytes for each frame, then DecodeFrame wraps each
 * counted record as a standalone PNG in memory for lodepng to decode. The members receive the
 * results only once the last frame has decoded, so a failed Open leaves the reader empty.
 * NextFrame and GetFrame lend pointers into that list, which the next Open invalidates.
 */
#include "media/apng_reader.h"

#include <lodepng.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "foundation/byte_reader.h"
#include "foundation/file_io.h"

namespace {

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The largest chunk length and image dimension a PNG allows.
const uint32_t kMaxPngValue = 0x7FFFFFFFu;

// Most significant byte first, as PNG stores its integers: 13 is appended as 00 00 00 0D.
void AppendBig32(std::vector<unsigned char>& out, uint32_t value) {
    out.push_back(static_cast<unsigned char>(value >> 24));
    out.push_back(static_cast<unsigned char>(value >> 16));
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

// Appends one chunk (length, type, data, CRC of type and data).
void AppendChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data,
                 size_t size) {
    AppendBig32(out, static_cast<uint32_t>(size));
    // Taken after the length is written, because the CRC leaves the length out. It is an index,
    // not a pointer, since the inserts below may reallocate the vector.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    AppendBig32(out, static_cast<uint32_t>(crc));
}

// A frame as found in the file: its control chunk and its compressed data.
struct FrameSource {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t xOffset = 0;
    uint32_t yOffset = 0;
    uint16_t delayNumerator = 0;
    uint16_t delayDenominator = 0;
    // Decides which chunk type may fill data: IDAT when true, fdAT when false.
    bool fromIdat = false;  // the default image is this frame
    std::vector<unsigned char> data;
};

// Milliseconds of numerator / denominator seconds, truncated, kept in 1 .. 32767.
int16_t FrameDelay(uint16_t numerator, uint16_t denominator) {
    const uint32_t divisor = denominator == 0 ? 100u : denominator;
    // 1/30 gives 1000 / 30 = 33, 1/0 gives 10, and 0/100 is raised to 1. The largest product,
    // 65535 * 1000, still fits in 32 bits.
    const uint32_t milliseconds = uint32_t(numerator) * 1000u / divisor;
    if (milliseconds < 1) return 1;
    if (milliseconds > 32767) return 32767;
    return static_cast<int16_t>(milliseconds);
}

// Decodes one frame as a PNG of its own: the image header with the frame's size, the image's
// palette and transparency, the frame's data, IEND.
bool DecodeFrame(const unsigned char* header, const std::vector<unsigned char>& palette,
                 const std::vector<unsigned char>& transparency, const FrameSource& source,
                 TApngFrame& frame) {
    std::vector<unsigned char> png(kSignature, kSignature + 8);
    unsigned char frameHeader[13];
    // Bytes 8 to 12 (bit depth, colour type, compression, filter, interlace) stay as the file has
    // them, since the frame's data is encoded the same way. Only the two sizes in bytes 0 to 7 are
    // replaced.
    std::memcpy(frameHeader, header, 13);
    for (int i = 0; i < 4; ++i) {
        frameHeader[i] = static_cast<unsigned char>(source.width >> (24 - 8 * i));
        frameHeader[4 + i] = static_cast<unsigned char>(source.height >> (24 - 8 * i));
    }
    AppendChunk(png, "IHDR", frameHeader, 13);
    // PNG requires this order: the palette before the transparency, and both before the image
    // data.
    if (!palette.empty()) AppendChunk(png, "PLTE", palette.data(), palette.size());
    if (!transparency.empty()) {
        AppendChunk(png, "tRNS", transparency.data(), transparency.size());
    }
    // The data in IDAT chunks of at most 1 MiB each.
    const size_t kPiece = size_t(1) << 20;
    // Data of 2.5 MiB becomes pieces of 1, 1 and 0.5 MiB. The cuts may fall anywhere, because a
    // decoder joins consecutive IDAT chunks into one zlib stream.
    for (size_t at = 0; at < source.data.size(); at += kPiece) {
        const size_t size = std::min(kPiece, source.data.size() - at);
        AppendChunk(png, "IDAT", source.data.data() + at, size);
    }
    AppendChunk(png, "IEND", nullptr, 0);

    unsigned width = 0;
    unsigned height = 0;
    frame.pixels.clear();
    if (lodepng::decode(frame.pixels, width, height, png, LCT_RGBA, 8) != 0) return false;
    if (width != source.width || height != source.height ||
        frame.pixels.size() != size_t(width) * height * 4) {
        return false;
    }
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    frame.xOffset = static_cast<int>(source.xOffset);
    frame.yOffset = static_cast<int>(source.yOffset);
    frame.delay = FrameDelay(source.delayNumerator, source.delayDenominator);
    return true;
}

}  // namespace

TApngReader::TApngReader(const std::string& path) : path_(path) {
    Open();
}

bool TApngReader::Open() {
    // Cleared before anything can fail, so that reopening a file that has gone bad does not keep
    // the earlier frames.
    frames_.clear();
    index_ = 0;
    width_ = 0;
    height_ = 0;

    std::vector<unsigned char> file;
    if (!ReadWholeFile(path_, file)) return false;
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;

    unsigned char header[13] = {};
    bool haveHeader = false;
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    bool haveAnimation = false;
    uint32_t frameCount = 0;
    bool seenImageData = false;
    bool seenEnd = false;
    std::vector<unsigned char> palette;
    std::vector<unsigned char> transparency;
    std::vector<FrameSource> sources;

    SByteReader chunks(file.data(), file.size(), 8);
    while (!chunks.IsAtEnd() && !seenEnd) {
        // Length, type, data, CRC: all of it must lie inside the file.
        uint32_t length = 0;
        uint32_t storedCrc = 0;
        const unsigned char* type = nullptr;
        const unsigned char* data = nullptr;
        // The tests run in stream order, each read moving the position on for the next one, so
        // they cannot be rearranged.
        if (!chunks.BigDword(length) || length > kMaxPngValue || !chunks.Bytes(type, 4) ||
            !chunks.Bytes(data, length) || !chunks.BigDword(storedCrc))
            return false;
        // One call covers type and data because they lie next to each other in the file buffer.
        // With length at most 0x7FFFFFFF, adding 4 cannot overflow.
        if (uint32_t(crc32(0L, type, length + 4)) != storedCrc) return false;

        // A chunk that no branch below names, a second IHDR included, is skipped once its CRC has
        // matched.
        auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        if (!haveHeader) {
            // The header comes first.
            if (!is("IHDR") || length != 13) return false;
            std::memcpy(header, data, 13);
            const uint32_t width = LoadBe32(header);
            const uint32_t height = LoadBe32(header + 4);
            if (width == 0 || height == 0 || width > kMaxPngValue || height > kMaxPngValue) {
                return false;
            }
            imageWidth = width;
            imageHeight = height;
            haveHeader = true;
        } else if (is("IEND")) {
            seenEnd = true;
        } else if (is("PLTE")) {
            palette.assign(data, data + length);
        } else if (is("tRNS")) {
            transparency.assign(data, data + length);
        } else if (is("acTL")) {
            // An animation control after the image data does not make the file animated.
            if (length != 8) return false;
            // The first acTL wins; a later one has only its length checked.
            if (!haveAnimation && !seenImageData) {
                frameCount = LoadBe32(data);
                haveAnimation = true;
            }
        } else if (is("fcTL")) {
            if (length != 26) return false;
            FrameSource source;
            // Bytes 0 to 3 hold the sequence number, which is not checked: frames keep the order
            // in which the file lists them.
            source.width = LoadBe32(data + 4);
            source.height = LoadBe32(data + 8);
            source.xOffset = LoadBe32(data + 12);
            source.yOffset = LoadBe32(data + 16);
            source.delayNumerator = LoadBe16(data + 20);
            source.delayDenominator = LoadBe16(data + 22);
            // Disposal and blending (data + 24, + 25) are not used: a frame replaces its pixels.
            if (source.width == 0 || source.height == 0 ||
                uint64_t(source.xOffset) + source.width > uint64_t(imageWidth) ||
                uint64_t(source.yOffset) + source.height > uint64_t(imageHeight)) {
                // The sums above are made in 64 bits, since an offset of 0xFFFFFFFF plus a width
                // of 1 would wrap to 0 in 32 bits and pass.
                return false;
            }
            source.fromIdat = !seenImageData;
            sources.push_back(std::move(source));
        } else if (is("IDAT")) {
            if (sources.empty()) {
                // The default image without a control chunk is not one of the frames.
            } else if (sources.size() == 1 && sources[0].fromIdat) {
                sources[0].data.insert(sources[0].data.end(), data, data + length);
            } else {
                return false;  // image data inside the animation
            }
            // Set even when the data was skipped: from here on an acTL is ignored and new frames
            // take their data from fdAT.
            seenImageData = true;
        } else if (is("fdAT")) {
            // A sequence number, then the frame's image data.
            if (length < 4 || sources.empty() || sources.back().fromIdat) return false;
            sources.back().data.insert(sources.back().data.end(), data + 4, data + length);
        }
    }
    // Requiring as many records as the count keeps sources[i] in range below, and keeps a huge
    // count from allocating frames the file does not list.
    if (!seenEnd || !haveAnimation || frameCount == 0 || sources.size() < frameCount) {
        return false;
    }

    std::vector<TApngFrame> frames(frameCount);
    for (uint32_t i = 0; i < frameCount; ++i) {
        if (sources[i].data.empty()) return false;
        if (!DecodeFrame(header, palette, transparency, sources[i], frames[i])) return false;
    }
    frames_ = std::move(frames);
    width_ = static_cast<int>(imageWidth);
    height_ = static_cast<int>(imageHeight);
    return true;
}

TApngFrame* TApngReader::NextFrame() {
    if (frames_.empty()) return nullptr;
    // A single frame must return here, because the wrap to index 1 below would point past the end.
    if (frames_.size() == 1) return &frames_[0];
    // With three frames, index_ rests at 3 after the last one is handed out, and the next call
    // brings it back to 1.
    if (index_ >= static_cast<int>(frames_.size())) index_ = 1;
    return &frames_[index_++];
}

const TApngFrame* TApngReader::GetFrame(int index) const {
    if (index < 0 || index >= static_cast<int>(frames_.size())) return nullptr;
    return &frames_[index];
}
