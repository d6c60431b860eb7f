// The image-size probes: the PNG header and the JPEG frame header read from a stream.
#include <cstdint>
#include <cstdio>

#include "media/resource_manager.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (std::FILE* file = fuzz_support::StreamOf(data, size)) {
        ReadPngSize(file);
        std::fclose(file);
    }
    if (std::FILE* file = fuzz_support::StreamOf(data, size)) {
        ReadJpegSize(file);
        std::fclose(file);
    }
    return 0;
}
