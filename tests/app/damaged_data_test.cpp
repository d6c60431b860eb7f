// The demo with one of its files damaged or missing: errors.txt names the file and what is
// wrong, and the game still reaches a playable view.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/app/demo_fixture.h"

namespace demo_testing {
namespace {

namespace fs = std::filesystem;

// The demo started from a copy of its data set that the test changes first.
class DamagedDemoTest : public DemoGameTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(testing_support::BinaryPath("assets/strings.xml")));
        fs::copy(testing_support::BinaryPath("assets"), folder_.Path() / "assets", fs::copy_options::recursive);
        fs::remove_all(DataFolder());
    }

    fs::path Asset(const std::string& relative) const { return folder_.Path() / "assets" / relative; }

    void StartGame() { ASSERT_TRUE(game_.Start(folder_.Path())); }

    testing_support::TempDir folder_;
};

TEST_F(DamagedDemoTest, WithoutStringsXmlANewPlayerStillEntersAndPlays) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        fs::remove(Asset("strings.xml"));
        if (damaged) testing_support::WriteFile(Asset("strings.xml"), "<Workbook><Worksheet><Table><Row>");
        fs::remove_all(DataFolder());
        StartGame();
        EnterTheGameAs("Anna");
        EXPECT_EQ(ActiveViewName(), "hall");
        game_.Stop();

        // An existing player's "play" starts the game again.
        StartGame();
        ASSERT_TRUE(game_.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000));
        game_.RunFrames(20);
        game_.Click(kPlayX, kPlayY);
        EXPECT_TRUE(game_.RunUntil([] { return ActiveView() != nullptr; })) << "play started no game";
        game_.Stop();

        const std::string log = ReadLog();
        EXPECT_NE(log.find("strings.xml"), std::string::npos) << log;
    }
}

// A damaged or missing location, quest, hint or subtitle file: errors.txt names the file and
// what is wrong; where a view is left to play, the game opens one.
TEST_F(DamagedDemoTest, ADamagedOrMissingGameFileIsNamedInTheLog) {
    struct Case {
        const char* file;
        const char* content;  // null: the file is removed
        const char* logged;
        bool playable;
        bool inTheHall = false;  // the game opens as the demo does, with its opening film
    };
    const Case cases[] = {
        {"images/scenes/loc.xml", nullptr, "assets/images/scenes/loc.xml cannot be read", true},
        {"images/scenes/loc.xml", "<LOCATION loc=\"nowhere\"/>",
         "The view \"nowhere\" named by assets/images/scenes/loc.xml is defined by no quest file", true},
        {"images/scenes/loc.xml", "<LOCATION", "assets/images/scenes/loc.xml is not well-formed XML", true},
        {"images/scenes/hint.xml", nullptr, "assets/images/scenes/hint.xml cannot be read", true, true},
        {"images/scenes/hint.xml", "<HINTS><LAYER", "assets/images/scenes/hint.xml is not well-formed XML", true, true},
        {"video/subtitles.xml", nullptr, "assets/video/subtitles.xml cannot be read", true, true},
        {"images/scenes/quest.xml", nullptr, "assets/images/scenes/quest.xml cannot be read", false},
        {"images/scenes/quest.xml", "<QUEST><VIEW name=\"hall\"></QUEST>",
         "assets/images/scenes/quest.xml is not well-formed XML", false},
    };
    const fs::path original = folder_.Path() / "original.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.content != nullptr ? " damaged" : " missing"));
        fs::copy_file(Asset(c.file), original, fs::copy_options::overwrite_existing);
        fs::remove(Asset(c.file));
        if (c.content != nullptr) testing_support::WriteFile(Asset(c.file), c.content);
        fs::remove_all(DataFolder());
        StartGame();
        if (c.playable) {
            // Without the hall as its start the quest opens in another view, without the film.
            SGameEntry entry;
            entry.skipTheFilm = c.inTheHall;
            EnterTheGameAs("Anna", entry);
            EXPECT_NE(ActiveView(), nullptr);
        } else {
            ASSERT_TRUE(game_.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000));
            game_.RunFrames(10);
            game_.TypeText("Anna");
            game_.Click(kEnterOkX, kEnterOkY);
            game_.RunFrames(20);
            game_.Click(kPlayX, kPlayY);
            game_.RunFrames(20);
            game_.Click(kCasualX, kCasualY);
            EXPECT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent() != nullptr; }));
            game_.RunFrames(20);
        }
        game_.Stop();
        const std::string log = ReadLog();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        fs::copy_file(original, Asset(c.file), fs::copy_options::overwrite_existing);
    }
}

}  // namespace
}  // namespace demo_testing
