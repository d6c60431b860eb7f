#include "foundation/record_reader.h"

#include "foundation/binary.h"

std::uint32_t SRecordReader::Left() const {
    const std::uint32_t offset = stream_.GetReadOffset();
    return offset < stream_.GetSize() ? stream_.GetSize() - offset : 0;
}

bool SRecordReader::Fail() {
    truncated_ = true;
    return false;
}

// On a shortage the stream's own read runs anyway: it cannot fit either and moves the cursor to
// the end.
bool SRecordReader::Byte(std::uint8_t& value) {
    if (Left() < 1) {
        stream_.ReadByte();
        return Fail();
    }
    value = stream_.ReadByte();
    return true;
}

bool SRecordReader::Float(float& value) {
    if (Left() < 4) {
        stream_.ReadFloat();
        return Fail();
    }
    value = stream_.ReadFloat();
    return true;
}

bool SRecordReader::String(std::string& value) {
    const std::uint32_t left = Left();
    if (left >= 2) {
        const std::uint8_t* at = stream_.GetData() + stream_.GetReadOffset();
        const std::uint32_t length = static_cast<std::uint32_t>(at[0] | (at[1] << 8));
        if (length <= left - 2) {
            value = stream_.ReadString();
            return true;
        }
    }
    stream_.ReadString();
    return Fail();
}

bool SRecordReader::OptionalByte(std::uint8_t& value) {
    std::uint8_t flag = 0;
    if (!Byte(flag)) return false;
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
