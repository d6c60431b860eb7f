// Shared pieces of the libFuzzer targets: a private working folder (the game reads "assets/"
// relative to it), file writing, and the framing of inputs that stand for several files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/win32_files.h"

namespace fuzz_support {

// Makes a fresh folder under the temporary folder the working folder, once per process.
inline void EnterWorkingFolder(const char* target) {
    static bool entered = false;
    if (entered) return;
    entered = true;
    std::random_device random;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         (std::string("velmora-fuzz-") + target + "-" +
                                          std::to_string(random()));
    std::filesystem::create_directories(folder / "assets");
    std::filesystem::current_path(folder);
    ClearNativePathCache();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A temporary stream holding the bytes, read from its start; null when none can be made.
inline std::FILE* StreamOf(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return nullptr;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::rewind(file);
    return file;
}

// Several files in one input: each is a 32-bit little-endian length and that many bytes (the
// last one shorter when the input ends first). Missing parts are empty.
inline std::vector<std::string> Split(const std::uint8_t* data, std::size_t size,
                                      std::size_t count) {
    std::vector<std::string> parts(count);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count && at + 4 <= size; ++i) {
        const std::uint32_t length = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                     (static_cast<std::uint32_t>(data[at + 3]) << 24);
        at += 4;
        const std::size_t take = length < size - at ? length : size - at;
        parts[i].assign(reinterpret_cast<const char*>(data + at), take);
        at += take;
    }
    return parts;
}

// The framing that Split reads.
inline std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        const auto length = static_cast<std::uint32_t>(part.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
        out += part;
    }
    return out;
}

}  // namespace fuzz_support
