#include "foundation/string_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/error_log.h"
#include "tests/support/game_folder_test.h"
#include "tests/support/test_environment.h"

using testing_support::TestDataPath;
using testing_support::WriteFile;

namespace {

// Runs a test inside a fresh folder, since "assets/strings.xml" is read from the working folder.
class StringTableTest : public testing_support::GameFolderTest {};

}  // namespace

TEST_F(StringTableTest, LooksUpIdsAndRedirections) {
    std::filesystem::create_directory(dir_.Path() / "assets");
    std::filesystem::copy_file(TestDataPath("strings/strings.xml"),
                               dir_.Path() / "assets/strings.xml");
    TStringTable table;
    table.Load();

    struct Case {
        const char* id;
        const char* text;
    };
    const Case cases[] = {
        {"play_caption", "Play"},              // first worksheet wins over the second
        {"alias", "Play"},                     // "#" redirection
        {"chain", "Play"},                     // a chain of two
        {"dangling", ""},                      // redirection to an unknown id
        {"hash", ""},                          // "#" alone: the empty id, which no row has
        {"loop_a", ""},                        // a cycle of two
        {"self", ""},                          // a text that names its own id
        {"into_loop", ""},                     // a chain that runs into a cycle
        {"id1", "value1"},                     // the seed stays
        {"a", "c"},                            // three cells: the last one is the text
        {"empty_last", "kept"},                // an empty last cell sets nothing
        {"indexed", "third column"},           // ss:Index is not interpreted
        {"lonely", ""},                        // one cell: an empty text
        {"two_lines", "Line one\nLine  two"},  // whitespace kept
        {"greeting", "Gr\xC3\xBC\xC3\x9F" "e"},  // UTF-8 bytes as parsed
        {"only_second", "From the second sheet"},
        {"unknown", ""},
        {"", ""},
        {"Play_Caption", ""},                  // ids are case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(table.GetString(c.id), c.text);
    }
    table.Clear();
    EXPECT_EQ(table.GetString("play_caption"), "Play");
}

TEST_F(StringTableTest, MissingOrMalformedFileLeavesTheSeed) {
    ForgetLoggedErrors();
    testing::internal::CaptureStderr();
    TStringTable missing;
    missing.Load();
    EXPECT_EQ(missing.GetNamedString("play_caption"), "");  // no line per id without a table
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The string table assets/strings.xml cannot be read; texts show their ids\n");
    EXPECT_EQ(missing.GetString("id1"), "value1");
    EXPECT_EQ(missing.GetString("play_caption"), "");

    WriteFile(dir_.Path() / "assets/strings.xml",
              "<Workbook><Worksheet><Table><Row><Cell><Data>x</Data></Cell>");
    TStringTable malformed;
    testing::internal::CaptureStderr();
    malformed.Load();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("assets/strings.xml is not well-formed XML"),
              std::string::npos);
    EXPECT_EQ(malformed.GetString("id1"), "value1");
    EXPECT_EQ(malformed.GetString("x"), "");
}

TEST_F(StringTableTest, EmptyIdAndNamesMatchedExactly) {
    WriteFile(dir_.Path() / "Assets/Strings.xml",  // found whatever the letter case on disk
              "<Workbook><Worksheet><Table>"
              "<Row><Cell/><Cell><Data>for the empty id</Data></Cell></Row>"
              "<Row><Cell><Data>hash</Data></Cell><Cell><Data>#</Data></Cell></Row>"
              "<Row><cell><Data>lower</Data></cell><Cell><Data>no</Data></Cell></Row>"
              "</Table></Worksheet></Workbook>");
    TStringTable table;
    table.Load();
    EXPECT_EQ(table.GetString(""), "for the empty id");
    EXPECT_EQ(table.GetString("hash"), "for the empty id");
    // A "cell" element is not a Cell: the row's first Cell holds "no", which becomes its id.
    EXPECT_EQ(table.GetString("lower"), "");
    EXPECT_EQ(table.GetString("no"), "");
}

TEST_F(StringTableTest, AnIdThatDataNamesButTheTableLacksIsLoggedOnce) {
    ForgetLoggedErrors();
    WriteFile(dir_.Path() / "assets/strings.xml",
              "<Workbook><Worksheet><Table><Row><Cell><Data>known</Data></Cell><Cell><Data>Known</Data></Cell></Row>"
              "</Table></Worksheet></Workbook>");
    TStringTable table;
    table.Load();
    testing::internal::CaptureStderr();
    EXPECT_EQ(table.GetNamedString("known"), "Known");
    EXPECT_EQ(table.GetNamedString("unknwon"), "");
    EXPECT_EQ(table.GetNamedString("unknwon"), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The string id \"unknwon\" is not in assets/strings.xml\n");
    ForgetLoggedErrors();
}
