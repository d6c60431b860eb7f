/*
 * Runs both overloads of ReadWholeFile, for UTF-8 and UTF-16 paths, over the same table of files
 * and non-files in a temporary folder. An empty file counts as a successful read, while a missing
 * file, a folder and an empty path fail.
 */
#include "foundation/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32_files.h"
#include "tests/support/test_environment.h"

namespace {

TEST(WholeFile, ReadsEveryByteOfAFileAndFailsEmptyOnWhatIsNoFile) {
    testing_support::TempDir dir;
    // Larger than any one block a reader might use, with every byte value in it.
    std::string many(300001, '\0');
    // 7 shares no factor with 256, so each run of 256 bytes holds every value once.
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<char>(i * 7 % 256);
    testing_support::WriteFile(dir.Path() / "many.bin", many);
    testing_support::WriteFile(dir.Path() / "empty.bin", "");
    std::filesystem::create_directories(dir.Path() / "folder.bin");
    ClearNativePathCache();

    const struct {
        const char* name;  // under the folder; null: the empty path
        bool read;
        std::string bytes;
    } cases[] = {
        {"many.bin", true, many},
        {"empty.bin", true, ""},
        {"missing.bin", false, ""},
        {"folder.bin", false, ""},
        {nullptr, false, ""},
    };
    for (const auto& c : cases) {
        const std::string path = c.name != nullptr ? (dir.Path() / c.name).string() : std::string();
        SCOPED_TRACE(path);
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(wide ? "UTF-16 path" : "UTF-8 path");
            // These bytes must be gone after a failed read too, since the failing cases expect an
            // empty result.
            std::vector<unsigned char> bytes = {1, 2, 3};  // left from an earlier read
            const bool read = wide ? ReadWholeFile(Utf8ToWide(path), bytes) : ReadWholeFile(path, bytes);
            EXPECT_EQ(read, c.read);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        }
    }
}

}  // namespace
