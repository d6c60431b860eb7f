/*
 * Reads whole files into memory and moves little-endian numbers and counted strings through a C
 * file. The typed readers and writers go through two templates, one for each direction, and work
 * at the file's current position, so fields must be read in the order they were written. Both
 * ReadWholeFile forms only open the file; ReadAndClose does the rest and closes it.
 */
#include "foundation/file_io.h"

#include <cstring>

#include "platform/win32_files.h"

namespace {

// Reads an open file from its start to its end into one block of the file's size, and closes it.
bool ReadAndClose(FILE* file, std::vector<unsigned char>& bytes) {
    bytes.clear();
    if (file == nullptr) return false;
    bool read = false;
    // A failed seek gives -1, as a failed ftell does, and the check below then leaves the result
    // false.
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        // A folder opens as a file here, with a size that means nothing: its first byte does not
        // read, so that is read before the size is allocated.
        const int first = std::fgetc(file);
        if (first == EOF) {
            // No first byte is a success only for an error-free file of size 0.
            read = std::ferror(file) == 0 && size == 0;
        } else if (static_cast<unsigned long>(size) <= bytes.max_size()) {
            const std::size_t length = static_cast<std::size_t>(size);
            bytes.resize(length);
            // The probe already consumed the first byte, so it goes to index 0 and the rest
            // follows: for a size of 5, 4 bytes are read to index 1 onward.
            bytes[0] = static_cast<unsigned char>(first);
            read = std::fread(bytes.data() + 1, 1, length - 1, file) == length - 1;
        }
    }
    std::fclose(file);
    if (!read) bytes.clear();
    return read;
}

template <typename T>
T ReadLittleEndian(FILE* file) {
    // Zero-filled, so bytes that a short read does not deliver count as 0: with only 34 12 left, a
    // 4-byte read gives 0x1234.
    unsigned char bytes[sizeof(T)] = {};
    (void)std::fread(bytes, 1, sizeof bytes, file);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= std::uint64_t(bytes[i]) << (8 * i);
    T result;
    // The value is narrowed to an integer of T's width and its bits are copied, so a float is
    // rebuilt from its stored pattern and not converted from a number.
    if constexpr (sizeof(T) == 4) {
        const std::uint32_t narrow = static_cast<std::uint32_t>(value);
        std::memcpy(&result, &narrow, sizeof result);
    } else if constexpr (sizeof(T) == 2) {
        const std::uint16_t narrow = static_cast<std::uint16_t>(value);
        std::memcpy(&result, &narrow, sizeof result);
    } else {
        const std::uint8_t narrow = static_cast<std::uint8_t>(value);
        std::memcpy(&result, &narrow, sizeof result);
    }
    return result;
}

template <typename T>
void WriteLittleEndian(FILE* file, T value) {
    unsigned char bytes[sizeof(T)];
    std::uint64_t raw = 0;
    // The copy fills the first bytes of raw, which are its low ones on little-endian Windows; the
    // shifts below then take them out lowest first.
    std::memcpy(&raw, &value, sizeof value);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(raw >> (8 * i));
    std::fwrite(bytes, 1, sizeof bytes, file);
}

// Bytes between the file position and the end of the file.
long RemainingBytes(FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    // Puts the position back, so that the caller's next read continues where it was.
    std::fseek(file, here, SEEK_SET);
    return end - here;
}

}  // namespace

std::int32_t FileReadInt(FILE* file) { return ReadLittleEndian<std::int32_t>(file); }
std::uint16_t FileReadWord(FILE* file) { return ReadLittleEndian<std::uint16_t>(file); }
float FileReadFloat(FILE* file) { return ReadLittleEndian<float>(file); }
char FileReadChar(FILE* file) { return ReadLittleEndian<char>(file); }
std::uint8_t FileReadByte(FILE* file) { return ReadLittleEndian<std::uint8_t>(file); }

std::string FileReadString(FILE* file) {
    const std::uint32_t count = ReadLittleEndian<std::uint32_t>(file);
    const long remaining = RemainingBytes(file);
    // Checked before the allocation: a damaged count of 0xFFFFFFFF with 10 bytes left must not ask
    // for 4 GB.
    if (remaining < 0 || count > static_cast<unsigned long>(remaining)) {
        std::fseek(file, 0, SEEK_END);
        return "";
    }
    std::string text(count, '\0');
    const std::size_t got = std::fread(text.data(), 1, count, file);
    text.resize(got);
    // The cut comes after all the counted bytes are consumed, so the next field still lines up: a
    // count of 5 with "ab", a NUL and "cd" returns "ab" and advances 5 bytes.
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

void FileWriteInt(FILE* file, std::int32_t value) { WriteLittleEndian(file, value); }
void FileWriteWord(FILE* file, std::uint16_t value) { WriteLittleEndian(file, value); }
void FileWriteFloat(FILE* file, float value) { WriteLittleEndian(file, value); }
void FileWriteByte(FILE* file, std::uint8_t value) { WriteLittleEndian(file, value); }
void FileWriteBool(FILE* file, bool value) { WriteLittleEndian<std::uint8_t>(file, value ? 1 : 0); }

void FileWriteString(FILE* file, const std::string& text) {
    WriteLittleEndian(file, static_cast<std::uint32_t>(text.size()));
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file);
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    return ReadAndClose(path.empty() ? nullptr : OpenFileUtf8(path, "rb"), bytes);
}

bool ReadWholeFile(const std::u16string& path, std::vector<unsigned char>& bytes) {
    return ReadAndClose(path.empty() ? nullptr : _wfopen(path.c_str(), u"rb"), bytes);
}
