#include "foundation/byte_scramble.h"

#include <array>

namespace {

// Each step is a bijection of the byte values (xor with a constant, a rotation, multiplication by
// an odd number modulo 256, adding a constant), so their composition is one too.
constexpr std::uint8_t Forward(std::uint8_t value) {
    unsigned v = value ^ 0xA5u;
    v = ((v << 3) | (v >> 5)) & 0xFFu;
    v = (v * 29u + 0x3Du) & 0xFFu;
    return static_cast<std::uint8_t>(v);
}

struct Tables {
    std::array<std::uint8_t, 256> forward{};
    std::array<std::uint8_t, 256> inverse{};
};

constexpr Tables MakeTables() {
    Tables tables;
    for (unsigned b = 0; b < 256; ++b) {
        const std::uint8_t mapped = Forward(static_cast<std::uint8_t>(b));
        tables.forward[b] = mapped;
        tables.inverse[mapped] = static_cast<std::uint8_t>(b);
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

std::uint8_t ScrambleByte(std::uint8_t value) { return kTables.forward[value]; }

std::uint8_t DescrambleByte(std::uint8_t value) { return kTables.inverse[value]; }

void ScrambleBytes(std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) data[i] = kTables.forward[data[i]];
}

void DescrambleBytes(std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) data[i] = kTables.inverse[data[i]];
}
