// Reading fixed-size numbers out of byte blocks: the one place where bytes become integers.
//
// LoadLe16/LoadLe32 (and the big-endian LoadBe16/LoadBe32 of the image formats) decode a value at
// a place the caller has already checked; SByteReader is a cursor over a block that checks every
// read against the bytes left. SBinary, the animator's record reader, the binary XML records, the
// image-size probes and the animated-PNG chunk walker all read through them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

inline std::uint16_t LoadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint16_t LoadBe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t LoadBe32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline void StoreLe16(std::uint8_t* p, std::uint32_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLe32(std::uint8_t* p, std::uint32_t value) {
    StoreLe16(p, value);
    StoreLe16(p + 2, value >> 16);
}

// A read cursor over size bytes at data (not owned). A read that does not fit in the bytes left
// fails, leaves its argument unchanged and moves the cursor to the end, so that a loop over a
// damaged block stops there; nothing is ever read outside the block.
class SByteReader {
public:
    SByteReader(const std::uint8_t* data, std::size_t size, std::size_t offset = 0)
        : data_(data), size_(data != nullptr ? size : 0), offset_(offset < size_ ? offset : size_) {}

    std::size_t GetOffset() const { return offset_; }
    std::size_t Left() const { return size_ - offset_; }
    bool IsAtEnd() const { return offset_ >= size_; }

    bool Byte(std::uint8_t& value) {
        if (!Fits(1)) return false;
        value = data_[offset_++];
        return true;
    }
    bool Word(std::uint16_t& value) { return Decode(value, 2, LoadLe16); }
    bool Dword(std::uint32_t& value) { return Decode(value, 4, LoadLe32); }
    bool BigWord(std::uint16_t& value) { return Decode(value, 2, LoadBe16); }
    bool BigDword(std::uint32_t& value) { return Decode(value, 4, LoadBe32); }
    bool Float(float& value) {
        std::uint32_t bits = 0;
        if (!Dword(bits)) return false;
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // A view of the next count bytes, which the cursor passes.
    bool Bytes(const std::uint8_t*& at, std::size_t count) {
        if (!Fits(count)) return false;
        at = data_ + offset_;
        offset_ += count;
        return true;
    }
    bool Skip(std::size_t count) {
        const std::uint8_t* ignored = nullptr;
        return Bytes(ignored, count);
    }
    // A 16-bit length L, then L bytes whose text ends at the first NUL (or after L bytes). A
    // length that runs past the block fails as a whole: the cursor goes to the end.
    bool String(std::string& value) {
        std::uint16_t length = 0;
        const std::uint8_t* text = nullptr;
        if (!Word(length) || !Bytes(text, length)) return false;
        const void* nul = std::memchr(text, 0, length);
        const std::size_t chars =
            nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - text) : length;
        value.assign(reinterpret_cast<const char*>(text), chars);
        return true;
    }

private:
    bool Fits(std::size_t count) {
        if (count <= size_ - offset_) return true;
        offset_ = size_;
        return false;
    }
    template <typename T>
    bool Decode(T& value, std::size_t count, T (*load)(const std::uint8_t*)) {
        if (!Fits(count)) return false;
        value = load(data_ + offset_);
        offset_ += count;
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_;
};
