// Animator files in their binary form (the bytes behind the size prefix).
#include <cstdint>
#include <vector>

#include "animation/animator.h"
#include "foundation/binary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    SBinary stream;
    stream.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    CAnimator animator;
    animator.LoadBinary(stream, false);
    stream.Rewind();
    animator.LoadBinary(stream, true);
    return 0;
}
