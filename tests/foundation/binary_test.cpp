/*
 * Pins down the byte format and the edge behaviour of SBinary, a byte buffer that is written at
 * its end and read through a separate cursor, together with the byte substitution that scrambles
 * it. Most tests write values or raw bytes, read them back and check the cursor, so an error in
 * either direction shows. Others cover who owns the memory, borrowed or copied, and files with and
 * without a leading byte count. The expected bytes are written out by hand, so a change of format
 * fails here even when writer and reader change together.
 */
#include "foundation/binary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/byte_scramble.h"
#include "tests/support/test_environment.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Copies the whole content, whatever the read cursor has passed, so buffers can be compared before
// or after reading.
std::vector<std::uint8_t> Bytes(const SBinary& binary) {
    return std::vector<std::uint8_t>(binary.GetData(), binary.GetData() + binary.GetSize());
}

}  // namespace

// The length word counts the closing NUL as well: "" stores 1 and "abc" stores 4. That is why the
// cursor stands at 3 after the empty string, two length bytes and one NUL.
TEST(SBinary, WritesLittleEndianValuesAndLengthCountedStrings) {
    SBinary binary;
    binary.WriteString("");
    binary.WriteString("abc");
    binary.WriteWord(0x1234);
    binary.WriteInt(-2);
    const std::vector<std::uint8_t> expected = {0x01, 0x00, 0x00,                          // ""
                                                0x04, 0x00, 'a',  'b',  'c',  0x00,        // "abc"
                                                0x34, 0x12,                                // word
                                                0xFE, 0xFF, 0xFF, 0xFF};                   // -2
    EXPECT_EQ(Bytes(binary), expected);

    EXPECT_EQ(binary.ReadString(), "");
    EXPECT_EQ(binary.GetReadOffset(), 3u);
    EXPECT_EQ(binary.ReadString(), "abc");
    EXPECT_EQ(binary.ReadWord(), 0x1234);
    EXPECT_EQ(binary.ReadInt(), -2);
    EXPECT_TRUE(binary.IsAtEnd());
}

TEST(SBinary, ReadsEveryTypeBackAndRewinds) {
    SBinary binary;
    // 3.25 has an exact binary form, so the value read back can be compared with plain equality.
    const float pi = 3.25f;
    binary.Write("\x7F", 1);
    binary.Write(&pi, 4);
    binary.WriteInt(0x7FFFFFFF);
    EXPECT_FALSE(binary.IsAtEnd());
    EXPECT_EQ(binary.ReadByte(), 0x7F);
    EXPECT_EQ(binary.ReadFloat(), 3.25f);
    EXPECT_EQ(binary.ReadInt(), 0x7FFFFFFF);
    EXPECT_TRUE(binary.IsAtEnd());
    // Rewinding moves only the cursor; the bytes stay and the first one can be read again.
    binary.Rewind();
    EXPECT_EQ(binary.GetReadOffset(), 0u);
    EXPECT_EQ(binary.ReadByte(), 0x7F);
}

TEST(SBinary, StringTextEndsAtFirstNulButCursorSkipsTheWholeLength) {
    // The length 5 covers 'a', NUL, 'b', 'c', NUL. The text stops at the first NUL, but the cursor
    // moves to 2 + 5 = 7, where 0x09 waits; stopping after the "a" would make the next read start
    // at 'b'.
    const std::uint8_t bytes[] = {0x05, 0x00, 'a', 0x00, 'b', 'c', 0x00, 0x09};
    SBinary binary;
    binary.Write(bytes, sizeof bytes);
    EXPECT_EQ(binary.ReadString(), "a");
    EXPECT_EQ(binary.ReadByte(), 0x09);
}

// A read that does not fit gives zero or "" rather than a value made from the bytes that are left,
// and uses up those bytes: a word read from the single byte 0x11 gives 0, not 0x11, and leaves the
// cursor at 1.
TEST(SBinary, ReadsPastTheEndGiveZeroAndStayAtTheEnd) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int reader;  // 0 byte, 1 word, 2 int, 3 float, 4 string
    };
    // The string cases fail at different points: the first has one byte where the length needs
    // two, the others have a full length that promises more than follows, 4 or 65,535 bytes
    // against 2.
    const Case cases[] = {
        {"byte of empty", {}, 0},
        {"word of one byte", {0x11}, 1},
        {"int of three bytes", {0x11, 0x22, 0x33}, 2},
        {"float of two bytes", {0x11, 0x22}, 3},
        {"string without length", {0x04}, 4},
        {"string longer than the buffer", {0x04, 0x00, 'a', 'b'}, 4},
        {"string of length 0xFFFF", {0xFF, 0xFF, 'a', 0x00}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SBinary binary;
        // For the empty case the size is 0 and the pointer may be null, so this also checks that
        // such a write is accepted.
        binary.Write(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
        switch (c.reader) {
            case 0: EXPECT_EQ(binary.ReadByte(), 0); break;
            case 1: EXPECT_EQ(binary.ReadWord(), 0); break;
            case 2: EXPECT_EQ(binary.ReadInt(), 0); break;
            case 3: EXPECT_EQ(binary.ReadFloat(), 0.0f); break;
            default: EXPECT_EQ(binary.ReadString(), ""); break;
        }
        EXPECT_TRUE(binary.IsAtEnd());
        EXPECT_EQ(binary.GetReadOffset(), binary.GetSize());
        EXPECT_EQ(binary.ReadByte(), 0);  // and stays there
        EXPECT_EQ(binary.GetReadOffset(), binary.GetSize());
    }
}

TEST(SBinary, LongStringIsCutToFitItsLength) {
    SBinary binary;
    // The length word holds at most 65,535 and includes the NUL, so 65,534 of the 70,000
    // characters remain. The buffer then has 2 + 65,535 bytes, and the cut string still reads to
    // its exact end.
    binary.WriteString(std::string(70000, 'x'));
    EXPECT_EQ(binary.GetSize(), 2u + 0xFFFFu);
    EXPECT_EQ(binary.ReadString(), std::string(0xFFFE, 'x'));
    EXPECT_TRUE(binary.IsAtEnd());
}

TEST(SBinary, AttachBorrowsWithoutFreeingOrGrowing) {
    // Only the first four bytes are attached; 0xAA and 0xBB stand behind them to reveal a write
    // past the borrowed range. The inner scope ends the buffer's life before the final comparison,
    // and since the block is on the stack, a destructor that tried to free it would fail there.
    std::uint8_t block[6] = {0x02, 0x00, 'z', 0x00, 0xAA, 0xBB};
    {
        SBinary binary;
        binary.WriteInt(5);  // the owned block is freed by Attach
        binary.Attach(block, 4);
        EXPECT_TRUE(binary.IsExternal());
        EXPECT_EQ(binary.GetData(), block);
        EXPECT_EQ(binary.ReadString(), "z");
        EXPECT_TRUE(binary.IsAtEnd());
        binary.WriteWord(0x1111);  // no room of its own: refused
        EXPECT_EQ(binary.GetSize(), 4u);
        EXPECT_EQ(binary.GetData(), block);
    }
    const std::uint8_t expected[6] = {0x02, 0x00, 'z', 0x00, 0xAA, 0xBB};
    EXPECT_EQ(std::memcmp(block, expected, 6), 0);
}

TEST(SBinary, CopyToAndCopyConstructionGiveIndependentBytes) {
    SBinary binary;
    binary.WriteString("abc");
    std::uint8_t* copy = nullptr;
    binary.CopyTo(copy);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, binary.GetData());
    EXPECT_EQ(std::memcmp(copy, binary.GetData(), binary.GetSize()), 0);
    // The copy belongs to the caller and is released with std::free, so CopyTo has to allocate it
    // with the matching C allocator.
    std::free(copy);

    SBinary empty;
    // The pointer still holds the address just freed, so the null check proves that copying an
    // empty buffer overwrites it.
    empty.CopyTo(copy);
    EXPECT_EQ(copy, nullptr);

    const SBinary clone(binary);
    EXPECT_EQ(Bytes(clone), Bytes(binary));
    EXPECT_NE(clone.GetData(), binary.GetData());
    EXPECT_FALSE(clone.IsExternal());

    std::uint8_t block[3] = {1, 0, 0};
    SBinary attached;
    attached.Attach(block, 3);
    SBinary assigned;
    // Assigning from a borrowed buffer makes an owned copy, so the target does not depend on how
    // long the block lives. Its bytes 1, 0, 0 are the stored form of "".
    assigned = attached;
    EXPECT_FALSE(assigned.IsExternal());
    EXPECT_NE(assigned.GetData(), block);
    EXPECT_EQ(assigned.ReadString(), "");
}

TEST(SBinary, SavesAndLoadsFilesWithAndWithoutSizePrefix) {
    TempDir dir;
    SBinary binary;
    binary.WriteString("abc");
    ASSERT_TRUE(binary.SaveToFile((dir.Path() / "out.bin").string()));
    // A saved file starts with the content's size as four little-endian bytes, here 6, so six
    // bytes become ten. The length 10 is passed because the text contains NULs.
    EXPECT_EQ(ReadFile(dir.Path() / "out.bin"), std::string("\x06\0\0\0\x04\0abc\0", 10));

    SBinary prefixed;
    // With true the count is consumed and only the content remains; with false, below, all ten
    // bytes are kept and the count reads as an ordinary int.
    ASSERT_TRUE(prefixed.LoadFromFile((dir.Path() / "out.bin").string(), true));
    EXPECT_EQ(Bytes(prefixed), Bytes(binary));
    EXPECT_FALSE(prefixed.IsExternal());

    SBinary whole;
    ASSERT_TRUE(whole.LoadFromFile((dir.Path() / "out.bin").string(), false));
    EXPECT_EQ(whole.GetSize(), 10u);
    EXPECT_EQ(whole.ReadInt(), 6);

    // "\" separators and a different letter case find the file too.
    WriteFile(dir.Path() / "Sub" / "Empty.bin", "");
    SBinary empty;
    // Filled first, so that a size of 0 afterwards proves the load replaced the old content.
    empty.WriteInt(1);
    ASSERT_TRUE(empty.LoadFromFile(dir.Str() + "\\sub\\EMPTY.BIN", false));
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_TRUE(empty.IsAtEnd());
}

TEST(SBinary, LoadFailuresAndShortFiles) {
    TempDir dir;
    SBinary binary;
    binary.WriteWord(7);
    // A failed load changes neither the bytes nor the cursor, as the word 7 can still be read from
    // the start.
    EXPECT_FALSE(binary.LoadFromFile((dir.Path() / "missing.bin").string(), false));
    EXPECT_EQ(binary.GetSize(), 2u);  // unchanged
    EXPECT_EQ(binary.ReadWord(), 7);
    EXPECT_FALSE(binary.SaveToFile((dir.Path() / "no" / "such" / "x.bin").string()));

    // A count larger than the file gives the bytes that are there.
    WriteFile(dir.Path() / "short.bin", std::string("\xFF\xFF\xFF\x7F" "ab", 6));
    // The prefix claims 0x7FFFFFFF bytes while two follow it. The load succeeds all the same.
    ASSERT_TRUE(binary.LoadFromFile((dir.Path() / "short.bin").string(), true));
    EXPECT_EQ(binary.GetSize(), 2u);
    EXPECT_EQ(binary.ReadWord(), 'a' | ('b' << 8));
    // A file too short for its prefix gives an empty buffer.
    WriteFile(dir.Path() / "tiny.bin", std::string("\x05\x00", 2));
    ASSERT_TRUE(binary.LoadFromFile((dir.Path() / "tiny.bin").string(), true));
    EXPECT_EQ(binary.GetSize(), 0u);
    EXPECT_TRUE(binary.IsAtEnd());
}

// 256 inputs without a collision among 256 possible results means that every byte value is
// reached, so the mapping can be undone without loss.
TEST(ByteScramble, IsABijectionAndScrambleUndoesDescramble) {
    std::vector<bool> seen(256, false);
    int fixedPoints = 0;
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t mapped = ScrambleByte(static_cast<std::uint8_t>(b));
        EXPECT_FALSE(seen[mapped]) << "two bytes map to " << int(mapped);
        seen[mapped] = true;
        EXPECT_EQ(DescrambleByte(mapped), b);
        if (mapped == b) ++fixedPoints;
    }
    // The identity mapping would pass all the checks in the loop; this limit is what rules it out.
    EXPECT_LT(fixedPoints, 8);  // it really scrambles

    SBinary binary;
    for (int b = 0; b < 256; ++b) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b);
        binary.Write(&byte, 1);
    }
    const std::vector<std::uint8_t> original = Bytes(binary);
    // Both orders are tried, descrambling first and scrambling first, since callers may start from
    // either form.
    binary.Descramble();
    EXPECT_NE(Bytes(binary), original);
    binary.Scramble();
    EXPECT_EQ(Bytes(binary), original);
    binary.Scramble();
    binary.Descramble();
    EXPECT_EQ(Bytes(binary), original);
    EXPECT_EQ(binary.GetSize(), 256u);

    SBinary empty;
    empty.Descramble();
    empty.Scramble();
    EXPECT_EQ(empty.GetSize(), 0u);
}

TEST(ByteScramble, DescrambleTouchesNothingBehindTheBuffer) {
    std::uint8_t block[4] = {10, 20, 30, 40};
    SBinary binary;
    // Scrambling works in place and keeps the size, so unlike a write it is allowed on a borrowed
    // block. Two of the four bytes are attached, and the other two must keep their values.
    binary.Attach(block, 2);
    binary.Descramble();
    EXPECT_EQ(block[0], DescrambleByte(10));
    EXPECT_EQ(block[1], DescrambleByte(20));
    EXPECT_EQ(block[2], 30);
    EXPECT_EQ(block[3], 40);
}
