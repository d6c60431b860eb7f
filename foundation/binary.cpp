/*
 * Implements a growable byte buffer that either owns a C-heap block or borrows someone else's.
 * Reads go through a temporary SByteReader that starts at the cursor, and MoveTo then brings the
 * cursor to where it stopped. The typed writers encode into a small local block and append it
 * through Write, which is also how copies are made. The external flag decides whether Reset frees
 * the block and whether Write may grow it, so it must change in step with the data pointer.
 */
#include "foundation/binary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/byte_scramble.h"
#include "platform/win32_files.h"

namespace {

// With the NUL this makes 65535, the largest length a 16-bit field can hold.
constexpr std::uint32_t kMaxStringChars = 0xFFFEu;

// Length of an open file from the current position to its end, or -1.
long RemainingBytes(FILE* file) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    // Puts the position back, so the caller's next read starts where it would have without the
    // measurement.
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0) return -1;
    return end - here;
}

}  // namespace

SBinary::SBinary() = default;

SBinary::SBinary(const SBinary& other) : external_(other.external_) {
    if (other.size_ > 0) {
        // Must be cleared before Write, which refuses to append to an external buffer and would
        // leave the copy empty.
        external_ = false;
        Write(other.data_, other.size_);
    }
}

SBinary& SBinary::operator=(const SBinary& other) {
    // Without this check Reset would free the very bytes that are about to be copied.
    if (this == &other) return *this;
    Reset();
    external_ = other.external_;
    if (other.size_ > 0) {
        external_ = false;
        Write(other.data_, other.size_);
    }
    return *this;
}

SBinary::~SBinary() { Reset(); }

void SBinary::Reset() {
    // Borrowed bytes are only forgotten; the flag has to be read before it is cleared below.
    if (!external_) std::free(data_);
    data_ = nullptr;
    readPos_ = nullptr;
    lastWrite_ = nullptr;
    size_ = 0;
    readOffset_ = 0;
    external_ = false;
}

void SBinary::CopyTo(std::uint8_t*& out) {
    out = nullptr;
    if (size_ == 0) return;
    // If this allocation fails, the caller gets null just as for an empty buffer.
    out = static_cast<std::uint8_t*>(std::malloc(size_));
    if (out != nullptr) std::memcpy(out, data_, size_);
}

void SBinary::Attach(std::uint8_t* data, std::uint32_t size) {
    // Runs while the flag still describes the old block, so an owned one is freed and a borrowed
    // one is not.
    Reset();
    data_ = data;
    size_ = data != nullptr ? size : 0;
    external_ = true;
    Rewind();
}

void SBinary::Rewind() {
    readOffset_ = 0;
    readPos_ = data_;
}

void SBinary::MoveTo(const SByteReader& reader) {
    const std::size_t offset = reader.GetOffset();
    // Clamped to this buffer's size: with 10 bytes, a reader that stopped at 12 leaves the cursor
    // at 10, the end.
    readOffset_ = offset < size_ ? static_cast<std::uint32_t>(offset) : size_;
    readPos_ = data_ != nullptr ? data_ + readOffset_ : nullptr;
}

std::uint8_t SBinary::ReadByte() { return ReadWith(&SByteReader::Byte); }

std::uint16_t SBinary::ReadWord() { return ReadWith(&SByteReader::Word); }

// The cast keeps the bit pattern, so the bytes FF FF FF FF read as -1.
std::int32_t SBinary::ReadInt() { return static_cast<std::int32_t>(ReadWith(&SByteReader::Dword)); }

float SBinary::ReadFloat() { return ReadWith(&SByteReader::Float); }

std::string SBinary::ReadString() { return ReadWith(&SByteReader::String); }

void SBinary::Write(const void* data, std::uint32_t count) {
    if (count == 0 || data == nullptr || external_) return;
    // Keeps the 32-bit size from wrapping: at size 0xFFFFFFF0 only 15 more bytes fit, so an append
    // of 32 is dropped whole.
    if (count > UINT32_MAX - size_) return;
    auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, size_ + count));
    if (grown == nullptr) std::abort();  // out of memory: the process ends
    data_ = grown;
    // realloc may have moved the block, so both pointers are rebuilt from offsets. For the same
    // reason the source bytes must not lie inside this buffer.
    readPos_ = data_ + readOffset_;
    lastWrite_ = data_ + size_;
    std::memcpy(lastWrite_, data, count);
    size_ += count;
}

void SBinary::WriteWord(std::uint16_t value) {
    std::uint8_t bytes[2];
    StoreLe16(bytes, value);
    Write(bytes, 2);
}

void SBinary::WriteInt(std::int32_t value) {
    std::uint8_t bytes[4];
    StoreLe32(bytes, static_cast<std::uint32_t>(value));
    Write(bytes, 4);
}

void SBinary::WriteString(const std::string& text) {
    const std::uint32_t chars = static_cast<std::uint32_t>(
        text.size() < kMaxStringChars ? text.size() : kMaxStringChars);
    // For "ab" this is 3, and the record becomes 03 00 61 62 00; its last byte is already the NUL,
    // because the record starts filled with zeros.
    const std::uint32_t length = chars + 1;
    // One append, so the length, the characters and the NUL arrive together.
    std::string record(2 + length, '\0');
    StoreLe16(reinterpret_cast<std::uint8_t*>(record.data()), length);
    std::memcpy(record.data() + 2, text.data(), chars);
    Write(record.data(), static_cast<std::uint32_t>(record.size()));
}

bool SBinary::LoadFromFile(const std::string& path, bool hasSizePrefix) {
    FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) return false;
    long available = RemainingBytes(file);
    if (available < 0) {
        std::fclose(file);
        return false;
    }
    std::uint64_t count = static_cast<std::uint64_t>(available);
    if (hasSizePrefix) {
        std::uint8_t prefix[4] = {0, 0, 0, 0};
        const std::size_t got = std::fread(prefix, 1, 4, file);
        const std::uint64_t stored = LoadLe32(prefix);
        // A 10-byte file whose prefix says 100 has 10 - 4 = 6 bytes left, so 6 are read. A 2-byte
        // file leaves 0 and loads as empty.
        const std::uint64_t left = count - got;
        // A damaged count larger than the file gives the bytes that are there.
        count = stored < left ? stored : left;
    }
    if (count > UINT32_MAX) {
        std::fclose(file);
        return false;
    }
    std::uint8_t* block = nullptr;
    std::size_t read = 0;
    if (count > 0) {
        block = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(count)));
        if (block == nullptr) std::abort();
        read = std::fread(block, 1, static_cast<std::size_t>(count), file);
    }
    std::fclose(file);
    // The old contents are dropped only now, after the last failure return, so a false result
    // leaves the buffer as it was. Reset also clears the external flag, which makes the new block
    // owned.
    Reset();
    data_ = block;
    // Takes the bytes actually read, which may be fewer than were asked for.
    size_ = static_cast<std::uint32_t>(read);
    if (size_ == 0) {
        std::free(block);
        data_ = nullptr;
    }
    Rewind();
    return true;
}

bool SBinary::SaveToFile(const std::string& path) const {
    FILE* file = OpenFileUtf8(path, "wb");
    if (file == nullptr) return false;
    std::uint8_t prefix[4];
    StoreLe32(prefix, size_);
    bool ok = std::fwrite(prefix, 1, 4, file) == 4;
    if (ok && size_ > 0) ok = std::fwrite(data_, 1, size_, file) == size_;
    // fclose stands first so that the file is closed even after a failed write; its result counts
    // because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

void SBinary::Descramble() {
    // Works on the bytes where they lie, so for an attached buffer the lender's memory changes
    // too.
    if (data_ != nullptr) DescrambleBytes(data_, size_);
}

void SBinary::Scramble() {
    if (data_ != nullptr) ScrambleBytes(data_, size_);
}
