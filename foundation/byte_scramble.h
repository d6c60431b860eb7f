// The byte substitution of the packed index files: one fixed bijection over the 256 byte values,
// the same for every position. The game undoes it on load (SBinary::Descramble) and the data
// tools apply it when they pack (SBinary::Scramble); both use these functions and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

// The forward mapping, applied when data are packed.
std::uint8_t ScrambleByte(std::uint8_t value);
// The inverse mapping: DescrambleByte(ScrambleByte(b)) == b for every byte b.
std::uint8_t DescrambleByte(std::uint8_t value);

// The mappings over count bytes, in place.
void ScrambleBytes(std::uint8_t* data, std::size_t count);
void DescrambleBytes(std::uint8_t* data, std::size_t count);
