/*
 * Checks text conversion between UTF-8 and UTF-16, the lookup that turns Windows paths into native
 * ones, and the Win32 file calls, all against real folders. Tests that touch the disk work in a
 * TempDir: they prepare or inspect files by native path and reach the same files through
 * backslashes or other letter case, so an error in the translation shows. The lookup keeps a cache
 * between calls, and relative paths depend on the working folder; both are state of the whole
 * process that the tests clear or restore.
 */
#include "platform/win32_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win32_system.h"
#include "tests/support/test_environment.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {
// Builds the path as a Windows program would spell it: /tmp/x/Data becomes \tmp\x\Data. The file
// calls under test then have to turn the separators back.
std::u16string Wide(const std::filesystem::path& path) {
    std::u16string text = Utf8ToWide(path.string());
    for (char16_t& c : text) {
        if (c == u'/') c = u'\\';
    }
    return text;
}
}  // namespace

TEST(Utf, ConvertsBothWaysAndReplacesInvalidSequences) {
    // The sample has one character for each UTF-8 length from 1 to 4 bytes; the last one needs a
    // surrogate pair in UTF-16.
    EXPECT_EQ(WideToUtf8(u"a\u00e9\u20ac\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWide("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), u"a\u00e9\u20ac\U0001F600");
    // The stray byte and the sequence cut off at the end give one replacement character each, and
    // the valid letter between them survives. The literal is split because a hex escape would
    // otherwise swallow the b as another digit.
    EXPECT_EQ(Utf8ToWide("\xFF" "b\xC3"), u"\uFFFD" u"b\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xC0\x80"), u"\uFFFD\uFFFD");  // overlong form
    // A surrogate without its partner has no valid UTF-8 form, so it is replaced as well.
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(NativePath, TurnsBackslashesAndFindsNamesIgnoringCase) {
    TempDir dir;
    WriteFile(dir.Path() / "Assets" / "Images" / "Star.PNG", "png");
    // Results remembered from earlier tests must not answer for the files just written.
    ClearNativePathCache();
    const std::string root = dir.Str();

    EXPECT_EQ(ToNativePath(root + "\\Assets\\Images\\Star.PNG"), root + "/Assets/Images/Star.PNG");
    EXPECT_EQ(ToNativePath(root + "\\assets\\images\\star.png"), root + "/Assets/Images/Star.PNG");
    // A missing file in an existing folder keeps the spelling given.
    EXPECT_EQ(ToNativePath(root + "/assets/images/new.png"), root + "/assets/images/new.png");

    FILE* file = OpenFileUtf8(root + "\\ASSETS\\images\\STAR.png", "rb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

TEST(FileFunctions, CreateMoveCopyAndDeleteAsWin32Does) {
    TempDir dir;
    const std::u16string folder = Wide(dir.Path() / "Data");
    EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(folder.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last folder of a path is created; a missing parent is an error.
    EXPECT_FALSE(CreateDirectoryW(Wide(dir.Path() / "no" / "parent").c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesW(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);

    const std::u16string set = folder + u"\\0.set";
    const std::u16string bak = folder + u"\\0.bak";
    FILE* file = _wfopen(set.c_str(), u"wb");
    ASSERT_NE(file, nullptr);
    std::fputs("one", file);
    std::fclose(file);
    EXPECT_EQ(GetFileAttributesW(set.c_str()), FILE_ATTRIBUTE_NORMAL);

    // The last argument is "fail if it exists": FALSE overwrites or creates the target, TRUE
    // refuses because the copy is already there.
    EXPECT_TRUE(CopyFileW(set.c_str(), bak.c_str(), FALSE));
    EXPECT_FALSE(CopyFileW(set.c_str(), bak.c_str(), TRUE));
    EXPECT_FALSE(MoveFileW(set.c_str(), bak.c_str()));  // the target exists
    EXPECT_TRUE(DeleteFileW(bak.c_str()));
    EXPECT_FALSE(DeleteFileW(bak.c_str()));
    EXPECT_TRUE(MoveFileW(set.c_str(), bak.c_str()));
    EXPECT_EQ(GetFileAttributesW(set.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadFile(dir.Path() / "Data" / "0.bak"), "one");
    // The source was moved away two steps earlier, while the target does exist. The error has to
    // name the missing source.
    EXPECT_FALSE(MoveFileW(set.c_str(), bak.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Appending through a reopened stream, as the error log does.
    FILE* log = _wfopen((folder + u"\\log.txt").c_str(), u"a+");
    ASSERT_NE(log, nullptr);
    std::fputs("line\n", log);
    std::fclose(log);
    EXPECT_EQ(ReadFile(dir.Path() / "Data" / "log.txt"), "line\n");
}

TEST(NativePath, RelativeLookupsFollowTheWorkingFolder) {
    TempDir first;
    TempDir second;
    WriteFile(first.Path() / "Assets" / "a.xml", "first");
    WriteFile(second.Path() / "ASSETS" / "a.xml", "second");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(first.Path());
    // The same relative string is looked up in both folders, whose names differ in case. A cache
    // that ignored the working folder would give Assets/a.xml the second time too.
    EXPECT_EQ(ToNativePath("assets\\a.xml"), "Assets/a.xml");
    std::filesystem::current_path(second.Path());
    EXPECT_EQ(ToNativePath("assets\\a.xml"), "ASSETS/a.xml");
    // The working folder belongs to the whole process, so later tests need the old one back. The
    // checks above are EXPECT and not ASSERT, so this line is reached even when they fail.
    std::filesystem::current_path(previous);
}
