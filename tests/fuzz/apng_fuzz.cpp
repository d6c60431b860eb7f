// Animated PNG: the chunk walk, the frame rectangles and the decoding of every frame. The
// harness puts right the CRC of every chunk that fits in the input, so that mutated chunks are
// read instead of all stopping at the CRC check.
#include <zlib.h>

#include <cstdint>
#include <string>

#include "media/apng_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::uint32_t Be32(const std::string& bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<unsigned char>(bytes[at + 3]);
}

void RepairCrcs(std::string& png) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint64_t length = Be32(png, at);
        if (at + 12 + length > png.size()) break;
        const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + at + 4);
        const uLong crc = crc32(0L, typeAndData, static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::EnterWorkingFolder("apng");
    std::string png(reinterpret_cast<const char*>(data), size);
    RepairCrcs(png);
    fuzz_support::WriteFile("input.png", png);
    TApngReader reader("input.png");
    reader.Open();
    for (int i = 0; i < reader.GetFrameCount() + 1; ++i) reader.NextFrame();
    return 0;
}
