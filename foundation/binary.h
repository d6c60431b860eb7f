// SBinary: the engine's byte buffer, with a read cursor, little-endian readers and writers,
// strings with a 16-bit length, file load and save, borrowed (external) memory and the byte
// descrambling of the packed index files.
//
// Strings are stored as a 16-bit length L that counts the characters plus the terminating NUL,
// then exactly L bytes: the empty string is 01 00 00.
//
// Reading never leaves the buffer: a read that does not fit in the bytes left yields 0 (or "")
// and leaves the cursor at the end.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/byte_reader.h"
#include "foundation/type_identity.h"

class SBinary {
    ENGINE_ROOT_TYPE(SBinary)

    // Fills out with a C-heap copy of the size bytes (null when the buffer is empty); the caller
    // frees it with free().
    virtual void CopyTo(std::uint8_t*& out);
    virtual ~SBinary();
    // Borrows size bytes at data: the owned block (if any) is freed, the cursor rewound, and the
    // buffer becomes external; it never frees, grows or moves borrowed bytes.
    virtual void Attach(std::uint8_t* data, std::uint32_t size);

    SBinary();
    // A copy of an empty buffer is an empty buffer with the same flags; a buffer that holds
    // bytes is copied into an owned block of its own, with the cursor at the start.
    SBinary(const SBinary& other);
    SBinary& operator=(const SBinary& other);

    std::uint8_t ReadByte();
    std::uint16_t ReadWord();
    std::int32_t ReadInt();
    float ReadFloat();
    // The 16-bit length L, then L bytes whose text ends at the first NUL (or after L bytes).
    std::string ReadString();
    bool IsAtEnd() const { return readOffset_ >= size_; }
    void Rewind();

    // Appends at the end of the buffer; an owned buffer is reallocated to the exact new size.
    // An external buffer has no room of its own behind its bytes, so it is left unchanged.
    void Write(const void* data, std::uint32_t count);
    void WriteWord(std::uint16_t value);
    void WriteInt(std::int32_t value);
    // The length (characters + 1), the characters and a NUL. A text longer than 65534 characters
    // is cut there, so that its length still fits the 16-bit field.
    void WriteString(const std::string& text);

    // Reads the whole file, or with hasSizePrefix a 32-bit little-endian byte count and that many
    // bytes (fewer when the file is shorter than its count), into a new owned block. False, and
    // the buffer unchanged, when the file cannot be opened. The path may use "\" separators.
    bool LoadFromFile(const std::string& path, bool hasSizePrefix);
    // Writes the size as a 32-bit little-endian count, then the bytes: the prefixed form that
    // LoadFromFile reads. False when the file cannot be created or written.
    bool SaveToFile(const std::string& path) const;

    // Undo and apply the byte scramble of the packed index files (foundation/byte_scramble.h) on
    // every byte of the buffer, in place.
    void Descramble();
    void Scramble();

    std::uint32_t GetSize() const { return size_; }
    const std::uint8_t* GetData() const { return data_; }
    std::uint8_t* GetData() { return data_; }
    std::uint32_t GetReadOffset() const { return readOffset_; }
    // A reader over the buffer's bytes, starting at the read cursor, and the move of the cursor
    // to where such a reader stopped: for code that reads a record of the buffer through it.
    SByteReader Reader() const { return SByteReader(data_, size_, readOffset_); }
    void MoveTo(const SByteReader& reader);
    bool IsExternal() const { return external_; }

protected:
    // Frees the owned block and leaves the buffer empty and owning.
    void Reset();
    // Runs one read of the reader over the buffer and moves the cursor after it; a read that
    // does not fit yields the zero value and leaves the cursor at the end.
    template <typename T>
    T ReadWith(bool (SByteReader::*read)(T&)) {
        SByteReader reader = Reader();
        T value{};
        (reader.*read)(value);
        MoveTo(reader);
        return value;
    }

    std::uint32_t size_ = 0;
    std::uint32_t readOffset_ = 0;
    std::uint8_t* lastWrite_ = nullptr;
    std::uint8_t* data_ = nullptr;
    std::uint8_t* readPos_ = nullptr;
    bool external_ = false;

    friend class TXmlNode;
};
