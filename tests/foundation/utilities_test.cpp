/*
 * Checks the text, number, path, lock, type-identity, clock and binary file helpers, with objects
 * local to the test that uses them. Number and path parsing run through tables of cases, with
 * SCOPED_TRACE naming the input that failed. The clock test replaces a process-wide hook and has
 * to put it back before it ends. The file tests write or plant bytes in a temporary file, rewind
 * it and read in the same order, because the records carry no type marks.
 */
#include "foundation/utilities.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "foundation/critical_section.h"
#include "foundation/file_io.h"
#include "foundation/type_identity.h"
#include "platform/crt.h"
#include "quest/quest.h"
#include "screens/menu.h"
#include "ui/window_fader.h"

TEST(FormatString, AcceptsUpTo1023CharactersAndRejects1024KeepingTheDestination) {
    std::string destination = "before";
    const std::string fits(1023, 'x');
    EXPECT_EQ(FormatString(destination, "%s", fits.c_str()), fits);
    EXPECT_EQ(destination, fits);

    // Set back to a known value, so that a rejected call, which returns an empty string, can be
    // seen to leave the destination alone.
    destination = "before";
    const std::string tooLong(1024, 'y');
    EXPECT_EQ(FormatString(destination, "%s", tooLong.c_str()), "");
    EXPECT_EQ(destination, "before");

    EXPECT_EQ(FormatString(destination, "%d-%s", 7, "b"), "7-b");
}

TEST(StringToNumber, TruncatesTowardZeroAndIgnoresTheLocale) {
    struct Case {
        const char* text;
        std::int32_t integer;
        float real;
    };
    // Out-of-range integers give INT32_MIN whatever their sign, not the nearest limit. 2147483647
    // must come through exactly, which rules out a detour through float: there it rounds to
    // 2147483648 and would be out of range.
    const Case cases[] = {
        {"2.9", 2, 2.9f},        {"-2.9", -2, -2.9f},   {"abc", 0, 0.0f},
        {"  12px", 12, 12.0f},   {"1e3", 1000, 1000.0f}, {".5", 0, 0.5f},
        {"", 0, 0.0f},           {"+7", 7, 7.0f},
        {"3000000000", INT32_MIN, 3e9f}, {"-3000000000", INT32_MIN, -3e9f},
        {"2147483647", 2147483647, 2147483647.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StringToInt(c.text), c.integer);
        EXPECT_FLOAT_EQ(StringToFloat(c.text), c.real);
    }
    EXPECT_EQ(StringToInt("nan"), INT32_MIN);
    EXPECT_EQ(StringToInt("inf"), INT32_MIN);
}

TEST(ReplaceFirst, ReplacesOnlyTheFirstOccurrenceFromTheStart) {
    std::u16string path = u"C:\\Assets\\game\\1.set";
    ReplaceFirst(path, u"set", u"bak");
    // The folder name holds the letters first, so it is the one that changes.
    EXPECT_EQ(path, u"C:\\Asbaks\\game\\1.set");

    // An absent pattern changes nothing, and neither does an empty one, which a plain search would
    // find at position 0 and so put "y" in front.
    std::u16string untouched = u"abc";
    ReplaceFirst(untouched, u"x", u"y");
    ReplaceFirst(untouched, u"", u"y");
    EXPECT_EQ(untouched, u"abc");
    EXPECT_EQ(MakeWideString(nullptr), u"");
    EXPECT_EQ(MakeWideString(u"w"), u"w");
}

TEST(SplitFilePath, FollowsTheScanFromTheEnd) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* extension;  // "?" when none was found
    };
    // For "a/b.c/d" the last slash splits off the name "d", while the extension is everything
    // after the leftmost dot, "c/d".
    const Case cases[] = {
        {"images/effects/star.png", "star", "images/effects/", "png"},
        {"a/b.c/d", "d", "a/b.c/", "c/d"},  // the leftmost dot wins, also inside a folder
        {"plain", "", "", "?"},
        {"/x.y", "", "", "y"},              // the first character is never examined
        {"dir/", "", "dir/", "?"},
        {"a/dir/", "dir/", "a/", "?"},  // no dot after the slash: the name runs to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The starting values show which outputs are written: name and folder are overwritten even
        // when nothing is found, but the extension keeps its "?" unless there is a dot.
        std::string name = "old", folder = "old", extension = "?";
        SplitFilePath(c.path, name, folder, extension);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(extension, c.extension);
    }
}

TEST(CriticalSection, IsBusyCountsRecursiveEntriesAndWaiters) {
    TCriticalSection lock;
    EXPECT_FALSE(lock.IsBusy());
    lock.Enter();
    // Entered twice and left once, the lock still counts one entry; only the second Leave frees
    // it.
    lock.Enter();
    lock.Leave();
    EXPECT_TRUE(lock.IsBusy());
    lock.Leave();
    EXPECT_FALSE(lock.IsBusy());

    // A second thread waiting for the lock keeps it busy after the owner leaves once more.
    lock.Enter();
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        lock.Enter();
        entered = true;
        lock.Leave();
    });
    while (!entered && !lock.IsBusy()) std::this_thread::yield();
    EXPECT_FALSE(entered.load());
    lock.Leave();
    // Joining first guarantees that the waiter has finished its own Leave, so the last check
    // cannot catch the lock still held.
    waiter.join();
    EXPECT_TRUE(entered.load());
    EXPECT_FALSE(lock.IsBusy());
}

TEST(DynamicCast, FollowsTheTypeIdentityChain) {
    Menu menu;
    TWindowFader fader;
    TDialogFader dialogFader("", nullptr);
    // Held as the base type, so the casts below have to rely on the object's own identity, not its
    // static type.
    TWindow* asWindow = &menu;
    EXPECT_EQ(DynamicCast<CQuest>(asWindow), &menu);  // the main menu is a quest
    EXPECT_EQ(DynamicCast<Menu>(asWindow), &menu);
    EXPECT_EQ(DynamicCast<CQuest>(static_cast<TWindow*>(&fader)), nullptr);
    EXPECT_EQ(DynamicCast<TWindowFader>(static_cast<TWindow*>(&dialogFader)), &dialogFader);
    EXPECT_EQ(DynamicCast<TDialogFader>(static_cast<TWindow*>(&fader)), nullptr);
    EXPECT_EQ(DynamicCast<CQuest>(static_cast<TWindow*>(nullptr)), nullptr);
    EXPECT_NE(&CQuest::TypeId, &Menu::TypeId);
}

TEST(ProcessClock, ReadsTheSeamAndFallsBackToTheMonotonicClock) {
    SetProcessClockForTesting([] { return 123456u; });
    EXPECT_EQ(GetTimeMs(), 123456u);
    // An empty function brings back the real clock; without this, later tests in the process would
    // keep reading 123456.
    SetProcessClockForTesting({});
    const std::uint32_t first = GetTimeMs();
    Sleep(20);
    const std::uint32_t second = GetTimeMs();
    // The unsigned difference stays right if the counter wraps between the readings: 0xFFFFFFF8 to
    // 0x0000000C is still 20. The lower bound leaves 5 ms for a coarse timer.
    EXPECT_GE(second - first, 15u);
    EXPECT_LT(second - first, 2000u);
}

TEST(FileIo, WritesLittleEndianValuesAndReadsThemBack) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    FileWriteInt(file, -2);
    FileWriteWord(file, 0xBEEF);
    FileWriteFloat(file, 1.5f);
    FileWriteByte(file, 0x7F);
    FileWriteBool(file, true);
    FileWriteString(file, "");
    FileWriteString(file, "abc");
    std::rewind(file);

    unsigned char bytes[64] = {};
    const std::size_t size = std::fread(bytes, 1, sizeof bytes, file);
    // 1.5f is 0x3FC00000, stored as 00 00 C0 3F. Strings are a four-byte length and then the
    // characters without a terminator, so "" takes four bytes and "abc" seven, 23 bytes in all.
    const unsigned char expected[] = {0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE, 0x00, 0x00, 0xC0, 0x3F, 0x7F, 0x01,
                                      0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 'a',  'b',  'c'};
    ASSERT_EQ(size, sizeof expected);
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));

    std::rewind(file);
    EXPECT_EQ(FileReadInt(file), -2);
    EXPECT_EQ(FileReadWord(file), 0xBEEF);
    EXPECT_FLOAT_EQ(FileReadFloat(file), 1.5f);
    EXPECT_EQ(FileReadByte(file), 0x7F);
    EXPECT_EQ(FileReadChar(file), 1);
    EXPECT_EQ(FileReadString(file), "");
    EXPECT_EQ(FileReadString(file), "abc");
    // At the end every reader yields zero.
    EXPECT_EQ(FileReadInt(file), 0);
    EXPECT_EQ(FileReadString(file), "");
    std::fclose(file);
}

TEST(FileIo, ReadStringStopsAtANulAndRefusesALengthBeyondTheFile) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The length says three bytes. The text ends at the NUL, but "b" must be consumed too, or the
    // next record's length would be read from the wrong place.
    const unsigned char withNul[] = {0x03, 0, 0, 0, 'a', 0, 'b'};
    std::fwrite(withNul, 1, sizeof withNul, file);
    // The length bytes make 0x7FFFFFFF, although only two characters follow.
    const unsigned char damaged[] = {0xFF, 0xFF, 0xFF, 0x7F, 'x', 'y'};
    std::fwrite(damaged, 1, sizeof damaged, file);
    std::rewind(file);
    EXPECT_EQ(FileReadString(file), "a");
    EXPECT_EQ(FileReadString(file), "");
    EXPECT_EQ(FileReadInt(file), 0);  // the damaged record left the file at its end
    std::fclose(file);
}
