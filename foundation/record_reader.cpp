/*
 * Reads the fields of a record through one shared helper, which works on a byte reader taken from
 * the stream and then moves the stream to match it.
 */
#include "foundation/record_reader.h"

#include "foundation/binary.h"

// Returns false so that a read can set the mark and report failure in one expression.
bool SRecordReader::Fail() {
    truncated_ = true;
    return false;
}

// Each value is read through the stream's byte reader, which fails on a shortage and leaves the
// stream at its end.
template <typename T>
bool SRecordReader::Read(bool (SByteReader::*read)(T&), T& value) {
    SByteReader reader = stream_.Reader();
    const bool read_whole = (reader.*read)(value);
    // Done before the result is tested, so that a failed read moves the stream too.
    stream_.MoveTo(reader);
    return read_whole || Fail();
}

bool SRecordReader::Byte(std::uint8_t& value) { return Read(&SByteReader::Byte, value); }

bool SRecordReader::Float(float& value) { return Read(&SByteReader::Float, value); }

bool SRecordReader::String(std::string& value) { return Read(&SByteReader::String, value); }

bool SRecordReader::OptionalByte(std::uint8_t& value) {
    std::uint8_t flag = 0;
    if (!Byte(flag)) return false;
    // Flag 1 succeeds after one byte with value untouched; flag 0 goes on to read the value.
    return flag != 0 || Byte(value);
}

bool SRecordReader::OptionalFloat(float& value) {
    std::uint8_t flag = 0;
    if (!Byte(flag)) return false;
    return flag != 0 || Float(value);
}

bool SRecordReader::OptionalString(std::string& value) {
    std::uint8_t flag = 0;
    if (!Byte(flag)) return false;
    return flag != 0 || String(value);
}
