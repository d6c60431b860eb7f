// SRecordReader: bounds-checked reading of one record of a binary data form (animator files and
// the model records inside them).
#pragma once

#include <cstdint>
#include <string>

class SBinary;
class SByteReader;

// Bounds-checked reading of one record of the binary animator form. A read that does not fit in
// the bytes left fails, marks the reader truncated and leaves the stream at its end, so that
// every record loop over the stream stops there.
class SRecordReader {
public:
    explicit SRecordReader(SBinary& stream) : stream_(stream) {}

    bool Byte(std::uint8_t& value);
    bool Float(float& value);
    bool String(std::string& value);
    // Optional values: a flag byte, then the value only when the flag is 0. An absent value
    // leaves the argument as it is (its default).
    bool OptionalByte(std::uint8_t& value);
    bool OptionalFloat(float& value);
    bool OptionalString(std::string& value);

    bool IsTruncated() const { return truncated_; }

private:
    bool Fail();
    template <typename T>
    bool Read(bool (SByteReader::*read)(T&), T& value);

    SBinary& stream_;
    bool truncated_ = false;
};
