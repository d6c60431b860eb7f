// A game of one's own: the small location of tests/data/author_game, a data folder outside the
// demo's, is built by the data script into a game folder of its own and played from the logo
// into its first view and on into its second through the platform's input path, without a line
// in errors.txt. A data folder that does not build leaves the game folder's data as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/app/demo_fixture.h"

using namespace demo_testing;

namespace {

// Runs the data script on the data folder into the game folder; answers its exit status.
int MakeData(const std::filesystem::path& dataFolder, const std::filesystem::path& gameFolder) {
    const std::string command = "'" + (std::filesystem::path(VELMORA_TEST_DATA).parent_path().parent_path() / "scripts/make_demo_data.sh").string() +
                                "' '" + testing_support::BinaryPath("").string() + "' '" + gameFolder.string() + "' '" +
                                dataFolder.string() + "' > '" + (gameFolder / "make.log").string() + "' 2>&1";
    return std::system(command.c_str());
}

}  // namespace

TEST(AuthorGame, ALocationBuiltFromItsOwnDataFolderPlaysFromTheLogoIntoItsFirstViewAndOn) {
    testing_support::TempDir game;
    ASSERT_EQ(MakeData(testing_support::TestDataPath("author_game"), game.Path()), 0)
        << testing_support::ReadFile(game.Path() / "make.log");
    ASSERT_TRUE(std::filesystem::exists(game.Path() / "assets/strings.xml"));
    ASSERT_TRUE(std::filesystem::exists(game.Path() / "assets/images/scenes/porch/layers.xml"));
    EXPECT_FALSE(std::filesystem::exists(game.Path() / "assets/images/scenes/hall")) << "nothing of the demo's";

    std::filesystem::remove_all(DataFolder());
    GameDriver driver;
    ASSERT_TRUE(driver.Start(game.Path()));
    ASSERT_TRUE(driver.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000));
    ASSERT_TRUE(driver.RunUntil([] { return GetSettings() != nullptr && !GetSettings()->IsLocked(); }));
    driver.RunFrames(10);
    driver.TypeText("Ida");
    driver.RunFrames(2);
    driver.Click(kEnterOkX, kEnterOkY);
    driver.RunFrames(20);
    EXPECT_EQ(GetSettings()->GetCurrentUser().rfind("Ida", 0), 0u);
    driver.Click(kPlayX, kPlayY);
    driver.RunFrames(20);
    driver.Click(kCasualX, kCasualY);
    ASSERT_TRUE(driver.RunUntil([] { return ActiveViewName() == "porch"; }));
    driver.RunFrames(40);
    // The porch is drawn: its green and its door, whose click leads into the attic.
    EXPECT_TRUE(IsClose(driver.PixelAt(100, 100), 0xFF306040u)) << std::hex << driver.PixelAt(100, 100);
    EXPECT_TRUE(IsClose(driver.PixelAt(640, 350), 0xFFA06030u)) << std::hex << driver.PixelAt(640, 350);
    driver.MoveMouse(640, 350);
    driver.RunFrames(2);
    driver.Click(640, 350);
    ASSERT_TRUE(driver.RunUntil([] { return ActiveViewName() == "attic"; }));
    driver.RunFrames(40);
    EXPECT_TRUE(IsClose(driver.PixelAt(100, 100), 0xFF504070u)) << std::hex << driver.PixelAt(100, 100);
    EXPECT_TRUE(IsClose(driver.PixelAt(260, 350), 0xFFC0A060u)) << std::hex << driver.PixelAt(260, 350);
    driver.Stop();
    EXPECT_EQ(ReadLog(), "");
}

TEST(AuthorGame, ADataFolderThatDoesNotBuildLeavesTheGameFoldersDataAsItWas) {
    testing_support::TempDir game;
    ASSERT_EQ(MakeData(testing_support::TestDataPath("author_game"), game.Path()), 0)
        << testing_support::ReadFile(game.Path() / "make.log");
    const std::string strings = testing_support::ReadFile(game.Path() / "assets/strings.xml");
    ASSERT_FALSE(strings.empty());

    // The same location with a recipe line that does not read, and a folder with no assets/.
    testing_support::TempDir data;
    std::filesystem::copy(testing_support::TestDataPath("author_game"), data.Path() / "broken",
                          std::filesystem::copy_options::recursive);
    testing_support::WriteFile(data.Path() / "broken/strings/location.txt", "gamename = Changed\n");
    testing_support::WriteFile(data.Path() / "broken/art/zz_bad.txt", "picture scenes/porch/bad.png 10\n");
    std::filesystem::create_directories(data.Path() / "empty");
    for (const char* folder : {"broken", "empty"}) {
        EXPECT_NE(MakeData(data.Path() / folder, game.Path()), 0) << folder;
        EXPECT_EQ(testing_support::ReadFile(game.Path() / "assets/strings.xml"), strings) << folder;
        EXPECT_TRUE(std::filesystem::exists(game.Path() / "assets/images/scenes/porch/layers.xml")) << folder;
        EXPECT_FALSE(std::filesystem::exists(game.Path() / "assets.new")) << folder;
    }
}
