// The script command reference that the build writes (build/docs/script_commands.md) has a row
// for every command of the table with the command's argument count, and the tool that writes
// it writes the same again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "quest/script_commands.h"
#include "tests/tools/tool_runner.h"

using testing_support::BinaryPath;
using testing_support::ReadFile;
using testing_support::TempDir;
using tools_test::RunTool;

namespace {

// The row of the command in the reference, or the empty string.
std::string RowOf(const std::string& reference, const std::string& name) {
    std::istringstream lines(reference);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("| `" + name + "` |", 0) == 0) return line;
    return std::string();
}

}  // namespace

TEST(ScriptReference, TheBuiltReferenceHasARowForEveryCommandOfTheTableWithItsArguments) {
    const std::string reference = ReadFile(BinaryPath("docs/script_commands.md"));
    ASSERT_FALSE(reference.empty()) << "the build writes docs/script_commands.md";
    ASSERT_FALSE(GetScriptCommands().empty());
    for (const SScriptCommand& command : GetScriptCommands()) {
        const std::string row = RowOf(reference, command.name);
        ASSERT_FALSE(row.empty()) << command.name << " is missing from the reference";
        // "| `Name` | *a*, *b* | answers | dry run | text |": the argument column names one
        // word in stars per argument.
        const std::size_t start = row.find('|', 3) + 1;
        const std::string arguments = row.substr(start, row.find('|', start) - start);
        std::size_t stars = 0;
        for (char c : arguments) stars += c == '*' ? 1 : 0;
        EXPECT_EQ(static_cast<int>(stars / 2), command.Signature().argumentCount) << row;
        EXPECT_NE(row.find(command.Signature().hasResult ? "| a string |" : "| nothing |"), std::string::npos) << row;
    }
    EXPECT_TRUE(RowOf(reference, "NoSuchCommand").empty());

    // The tool writes the same file again: the build's copy is not stale.
    TempDir dir;
    const auto result = RunTool("script_reference", {(dir.Path() / "docs/script_commands.md").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(ReadFile(dir.Path() / "docs/script_commands.md"), reference);
}

TEST(ScriptReference, WithoutItsOutputPathTheToolStopsWithItsUsage) {
    const auto result = RunTool("script_reference", {});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.errors.find("usage"), std::string::npos);
}
