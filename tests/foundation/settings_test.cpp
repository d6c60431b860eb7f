/*
 * Checks the settings store in a private data folder, looking at memory through the getters and at
 * the disk through the fixture's file helpers. The "default" profile, kept in "0.set", holds the
 * player list, the current player and the preferences, whose keys carry the player's name. Other
 * players have a profile of their own, stored under the number found in their "_path" key.
 * Construction reads the default profile and creates unloaded profiles for the listed players, and
 * Reload then reads the current player's file. Setters change memory, so tests that need a later
 * run to see a value save it first.
 */
#include "foundation/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/binary.h"
#include "foundation/renderer.h"
#include "platform/win32_window.h"
#include "tests/foundation/settings_fixture.h"

namespace {

using Settings = SettingsFolderTest;

template <typename Map>
std::vector<std::string> Keys(const Map& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

}  // namespace

TEST_F(Settings, FirstRunCreatesDefaultWithItsOwnKeysOnly) {
    TSettings settings;
    const TProfile* global = settings.FindProfile("default");
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(global->loaded);

    const std::map<std::string, std::int32_t> ints = {
        {"fullscreen_default", 1}, {"hardcursor_default", 0}, {"mute_default", 0}};
    const std::map<std::string, float> floats = {{"musiclevel_default", 0.5f}, {"sfxlevel_default", 0.5f}};
    const std::map<std::string, std::string> strings = {{"created_datafolder", "true"},
                                                        {"cur_user", "default"},
                                                        {"default_path", "0"},
                                                        {"game_complete_default", ""},
                                                        {"user_counter", "1"}};
    // Whole maps are compared, so an unexpected extra key fails the test just as a missing one
    // does.
    EXPECT_EQ(global->ints, ints);
    EXPECT_EQ(global->floats, floats);
    EXPECT_EQ(global->strings, strings);
    EXPECT_TRUE(global->binaries.empty());

    EXPECT_EQ(settings.GetCurrentUser(), "default");
    EXPECT_FLOAT_EQ(settings.GetCachedMusicLevel(), 0.5f);
    EXPECT_FLOAT_EQ(settings.GetCachedSfxLevel(), 0.5f);
    EXPECT_FALSE(settings.IsMuted());
    EXPECT_TRUE(settings.IsFullscreen());
    // The folder is created, but construction writes no file.
    EXPECT_TRUE(std::filesystem::is_directory(Data()));
    // Snapshot is also empty for a missing folder, which is why the folder's existence is checked
    // separately.
    EXPECT_TRUE(Snapshot().empty());
}

TEST_F(Settings, AddedPlayersGetNumbersAndStartAtHalfVolume) {
    TSettings settings;
    // Has to come before AddUser, which copies the mode when the player is created. The first-run
    // value is 1, so a 0 found later must have been inherited.
    settings.SetInt("fullscreen_default", 0);  // the current player's display mode
    settings.AddUser("Ann");
    settings.AddUser("Bob");

    // Names stand between semicolons, with one at both ends, so that a whole entry can be matched
    // as ";Ann;".
    EXPECT_EQ(settings.GetString("users", ""), ";Ann;Bob;");
    // The counter holds the next free number. It starts at 1 because "default" has 0; Ann takes 1,
    // Bob takes 2, and 3 is left.
    EXPECT_EQ(settings.GetString("Ann_path", ""), "1");
    EXPECT_EQ(settings.GetString("Bob_path", ""), "2");
    EXPECT_EQ(settings.GetUserCounter(), "3");
    EXPECT_FLOAT_EQ(settings.GetMusicLevel("Ann"), 0.5f);
    EXPECT_FLOAT_EQ(settings.GetSfxLevel("Bob"), 0.5f);
    EXPECT_FLOAT_EQ(settings.GetMusicLevel("Nobody"), 1.0f);  // missing keys read full volume
    // New players inherit the display mode of the current player.
    EXPECT_EQ(settings.GetInt("fullscreen_Ann", -1), 0);
    EXPECT_EQ(settings.GetInt("fullscreen_Bob", -1), 0);
    ASSERT_NE(settings.FindProfile("Ann"), nullptr);
    // Adding a player creates the profile in memory without marking it as read from a file.
    EXPECT_FALSE(settings.FindProfile("Ann")->loaded);
}

TEST_F(Settings, TypedValuesAreIndependentPerTypeAndProfile) {
    TSettings settings;
    settings.AddUser("Ann");
    // The same key is used for three types. Each type has its own map, so none of these values
    // overwrites another.
    settings.SetInt("k", 7, "Ann");
    settings.SetFloat("k", 2.5f, "Ann");
    settings.SetString("k", "text", "Ann");
    settings.SetInt("k", 8, "Ann");  // replaces
    EXPECT_EQ(settings.GetInt("k", 0, "Ann"), 8);
    EXPECT_FLOAT_EQ(settings.GetFloat("k", 0, "Ann"), 2.5f);
    EXPECT_EQ(settings.GetString("k", "", "Ann"), "text");
    EXPECT_EQ(settings.GetInt("k", -1, "default"), -1);

    // A profile that does not exist: setters do nothing, getters answer the default.
    settings.SetInt("k", 1, "Ghost");
    EXPECT_EQ(settings.FindProfile("Ghost"), nullptr);
    EXPECT_EQ(settings.GetInt("k", -1, "Ghost"), -1);

    const std::uint8_t first[] = {1, 2, 3};
    const std::uint8_t second[] = {9, 8};
    settings.SetBinary("state", first, sizeof first, "Ann");
    // The second value is shorter, so the size must drop from 3 to 2 and not keep the old length.
    settings.SetBinary("state", second, sizeof second, "Ann");
    // Starts at a value that no call here returns, so a size that was never written would be
    // noticed.
    std::uint32_t size = 99;
    // This overload hands out a buffer that the caller owns and releases with std::free. The
    // two-argument overload used below gives access to the stored object itself.
    std::uint8_t* copy = settings.GetBinary("state", size, "Ann");
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(size, 2u);
    EXPECT_EQ(std::memcmp(copy, second, 2), 0);
    copy[0] = 0;  // a copy: the stored value is unchanged
    std::free(copy);
    EXPECT_EQ(settings.GetBinary("state", "Ann")->GetData()[0], 9);

    size = 99;
    EXPECT_EQ(settings.GetBinary("missing", size, "Ann"), nullptr);
    EXPECT_EQ(size, 0u);
    settings.SetBinary("state", first, sizeof first, "Ghost");
    EXPECT_EQ(settings.GetBinary("state", size, "Ghost"), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(Settings, DeleteAndRenameMatchWholeUserEntries) {
    struct Case {
        const char* action;
        const char* users;
        const char* expected;
    };
    // Names that contain one another expose partial matches. In ";ba;a;" a search for "a;" hits at
    // index 2, inside "ba;", and would damage the wrong player. In the last case "a" is not listed
    // at all, so the list must stay as it is.
    const Case cases[] = {
        {"delete a", ";ba;a;", ";ba;"},     {"rename a c", ";ba;a;", ";ba;c;"},
        {"delete a", ";a;ba;", ";ba;"},     {"rename a c", ";a;ab;", ";c;ab;"},
        {"delete ba", ";ba;a;", ";a;"},     {"delete a", ";ba;", ";ba;"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.action) + " in " + test.users);
        // DeleteUser writes this file, and the next TSettings would otherwise start from the
        // players of the previous case.
        std::filesystem::remove(File("0.set"));  // a fresh first run for every case
        TSettings settings;
        for (const char* name : {"a", "ba", "ab"}) settings.AddUser(name);
        // Replaces the list built by AddUser, while the three profiles stay. A case can thus act
        // on a player who has a profile but no entry in the list.
        settings.SetString("users", test.users);
        const std::string action = test.action;
        // Both verbs take seven characters with their space, so the first name starts at index 7.
        // In "rename a c" the new name is at index 9, which works for one-letter names only.
        if (action.rfind("delete ", 0) == 0) {
            settings.DeleteUser(action.substr(7));
        } else {
            settings.RenameUser(action.substr(7, 1), action.substr(9, 1));
        }
        EXPECT_EQ(settings.GetString("users", ""), test.expected);
    }
}

TEST_F(Settings, RenameMovesThePlayersKeysAndProfile) {
    TSettings settings;
    settings.AddUser("a");
    // This value lives in the player's own profile. The ones below go to the default profile under
    // keys ending in the player's name, so renaming has to handle both places.
    settings.SetInt("score", 5, "a");
    settings.SetString("game_mode_a", "expert");
    settings.SetString("game_complete_a", "true");
    settings.SetInt("hardcursor_a", 1);
    settings.SetFloat("musiclevel_a", 0.25f);
    settings.SetInt("mute_a", 1);

    settings.RenameUser("a", "c");
    ASSERT_EQ(settings.FindProfile("a"), nullptr);
    ASSERT_NE(settings.FindProfile("c"), nullptr);
    // The profile carries its name as well, and that must change together with the key it is found
    // under.
    EXPECT_EQ(settings.FindProfile("c")->name, "c");
    EXPECT_EQ(settings.GetInt("score", 0, "c"), 5);

    // The number goes along with the player, so the new name still leads to the same files.
    EXPECT_EQ(settings.GetString("c_path", ""), "1");
    // The old key is emptied, not removed: a missing key would give the "?" passed as default. Old
    // integer keys are set to 0 in the same way, where a missing one would read -1.
    EXPECT_EQ(settings.GetString("a_path", "?"), "");
    EXPECT_EQ(settings.GetString("game_mode_c", ""), "expert");
    EXPECT_EQ(settings.GetString("game_mode_a", "?"), "");
    EXPECT_EQ(settings.GetString("game_complete_c", ""), "true");
    EXPECT_EQ(settings.GetInt("hardcursor_c", 0), 1);
    EXPECT_EQ(settings.GetInt("hardcursor_a", -1), 0);
    EXPECT_EQ(settings.GetInt("fullscreen_c", 0), 1);
    EXPECT_EQ(settings.GetInt("fullscreen_a", -1), 0);
    EXPECT_FLOAT_EQ(settings.GetMusicLevel("c"), 0.25f);
    EXPECT_FLOAT_EQ(settings.GetMusicLevel("a"), 0.25f);  // copied, not moved
    EXPECT_TRUE(settings.GetMute("c"));
    EXPECT_EQ(settings.GetCurrentUser(), "default");
    EXPECT_TRUE(Snapshot().empty());  // nothing written

    // Renaming onto another player's name would lose that player: refused.
    settings.AddUser("b");
    settings.RenameUser("c", "b");
    // After the refusal both players must be as before, c with the score and b still in the list.
    EXPECT_EQ(settings.GetInt("score", 0, "c"), 5);
    EXPECT_EQ(settings.GetString("users", ""), ";c;b;");
}

TEST_F(Settings, DeleteUserResetsKeysDeletesFilesAndWritesDefault) {
    TSettings settings;
    settings.AddUser("Ann");
    settings.SetInt("fullscreen_Ann", 0);
    settings.SetString("game_mode_Ann", "relax");
    // Ann is the first player added, so her number is 1 and these three files count as hers.
    Write("1.set", "x");
    Write("1.bak", "y");
    Write("1.bac", "z");

    settings.DeleteUser("Ann");
    EXPECT_EQ(settings.FindProfile("Ann"), nullptr);
    EXPECT_EQ(settings.GetString("users", ""), ";");
    EXPECT_EQ(settings.GetString("Ann_path", "?"), "");
    EXPECT_EQ(settings.GetString("game_mode_Ann", "?"), "");
    // 1.0 is what a level reads when its key is missing, so neither the stored 0.5 nor a zero may
    // remain.
    EXPECT_FLOAT_EQ(settings.GetMusicLevel("Ann"), 1.0f);
    EXPECT_FLOAT_EQ(settings.GetSfxLevel("Ann"), 1.0f);
    EXPECT_EQ(settings.GetInt("fullscreen_Ann", -1), 0);  // stays
    EXPECT_FALSE(Exists("1.set"));
    EXPECT_FALSE(Exists("1.bak"));
    EXPECT_FALSE(Exists("1.bac"));
    // Nothing in this test saves, so the file can only come from DeleteUser itself.
    EXPECT_TRUE(Exists("0.set"));

    // Without a ".set" the backups go too: a ".bac" left behind would be read back as the
    // player's profile.
    settings.AddUser("Bob");
    // Bob gets number 2 although Ann is gone: a deletion does not give a number back.
    Write("2.bac", "z");
    settings.DeleteUser("Bob");
    EXPECT_FALSE(Exists("2.bac"));
}

TEST_F(Settings, AGameKilledRightAfterTheCurrentPlayerIsDeletedStartsOnAPlayerThatSavesItsProgress) {
    {
        TSettings settings;
        settings.AddUser("Ann");
        settings.AddUser("Bob");
        settings.SelectUser("Ann");
        // As the main menu starts a game: "0.set" first, then the player's file is read.
        settings.SaveDefault();
        settings.Reload();
        settings.SetInt("progress", 3, "Ann");
        settings.Save(true);
    }
    // The deletion, then a kill before anything else is written.
    std::fflush(nullptr);
    // The child plays the killed game. Leaving through _exit runs no destructors, so what reaches
    // the disk is what DeleteUser wrote by itself.
    const pid_t child = fork();
    if (child == 0) {
        TSettings settings;
        settings.DeleteUser("Ann");
        // The exit code carries the result, because a failed expectation in the child would not be
        // counted by the parent process.
        _exit(settings.GetCurrentUser() == "Ann" ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the deleted player is no longer current";
    // The child changed files behind this process's back, so paths remembered from before must be
    // dropped.
    ClearNativePathCache();

    // The next run: its current player has a profile, and what the run records is saved.
    {
        TSettings settings;
        EXPECT_EQ(settings.GetString("users", ""), ";Bob;");
        // The deleted player was current, so the choice falls back to "default", although Bob is
        // still there.
        EXPECT_EQ(settings.GetCurrentUser(), "default");
        settings.Reload();
        settings.SetInt("progress", 7, settings.GetCurrentUser());
        settings.Save(true);
    }
    TSettings settings;
    settings.Reload();
    // A new object starts from the disk, so 7 shows that the previous run's progress was really
    // saved. The 3 belonged to Ann's deleted profile.
    EXPECT_EQ(settings.GetInt("progress", 0, settings.GetCurrentUser()), 7);
}

TEST(SettingsNames, DisplayNamesAndFreeNames) {
    // The name is cut at the first "@", so "a@b@c" gives "a". A leading "@" is kept, since cutting
    // there would leave an empty name.
    const std::pair<const char*, const char*> display[] = {
        {"Ann@2", "Ann"}, {"@x", "@x"}, {"a@b@c", "a"}, {"Ann", "Ann"}, {"", ""}};
    for (const auto& [name, expected] : display) EXPECT_EQ(GetUserDisplayName(name), expected) << name;
}

TEST_F(Settings, IsUserNameFreeComparesDisplayNames) {
    TSettings settings;
    settings.AddUser("Ann");
    EXPECT_FALSE(settings.IsUserNameFree("Ann"));
    // "Ann@2" is shown as "Ann" and therefore counts as taken. The comparison is case-sensitive,
    // and "@Ann" is shown uncut, so the last two names are free.
    EXPECT_FALSE(settings.IsUserNameFree("Ann@2"));
    EXPECT_FALSE(settings.IsUserNameFree("default"));
    EXPECT_TRUE(settings.IsUserNameFree("ann"));
    EXPECT_TRUE(settings.IsUserNameFree("@Ann"));
}

TEST_F(Settings, SelectUserAppliesThePlayersPreferences) {
    TSettings settings;
    settings.AddUser("Ann");
    // These preferences differ from the values in effect for "default", so the checks after
    // SelectUser can tell whether they were applied.
    settings.SetFloat("musiclevel_Ann", 0.75f);
    settings.SetFloat("sfxlevel_Ann", 0.25f);
    settings.SetInt("mute_Ann", 1);
    settings.SetInt("fullscreen_Ann", 0);

    settings.SelectUser("Ann");
    EXPECT_EQ(settings.GetCurrentUser(), "Ann");
    EXPECT_EQ(settings.GetString("cur_user", ""), "Ann");
    EXPECT_FLOAT_EQ(settings.GetCachedMusicLevel(), 0.75f);
    EXPECT_FLOAT_EQ(settings.GetCachedSfxLevel(), 0.25f);
    EXPECT_TRUE(settings.IsMuted());
    // Without a renderer the display cannot switch: the mode in effect is stored as her choice.
    EXPECT_TRUE(settings.GetUserFullscreen());

    // The setters write to the current player's keys, so mute_Ann changes from 1 to 0 and the
    // default player's cursor setting stays 0.
    settings.SetMute(false);
    settings.SetHardwareCursor(true);
    EXPECT_EQ(settings.GetInt("mute_Ann", -1), 0);
    EXPECT_TRUE(settings.GetHardwareCursor());
    EXPECT_EQ(settings.GetInt("hardcursor_default", -1), 0);
}

TEST_F(Settings, ConstructionReadsUsersAndSelectsTheLastPlayer) {
    {
        TSettings first;
        first.AddUser("Ann");
        first.AddUser("Bob");
        first.SetFloat("musiclevel_Bob", 0.125f);
        first.SelectUser("Bob");
        // Written after the players were added, to leave an empty entry between the two names.
        // Reading the list back gives that entry a profile with an empty name.
        first.SetString("users", ";Ann;;Bob;");
        first.SaveDefault();
    }
    TSettings settings;
    EXPECT_EQ(settings.GetCurrentUser(), "Bob");
    EXPECT_FLOAT_EQ(settings.GetCachedMusicLevel(), 0.125f);
    for (const char* name : {"Ann", "", "Bob"}) {
        ASSERT_NE(settings.FindProfile(name), nullptr) << name;
        EXPECT_FALSE(settings.FindProfile(name)->loaded) << name;
    }
    // The counter is saved with the list, so a player added in this run would not be given a
    // number already in use.
    EXPECT_EQ(settings.GetUserCounter(), "3");
}

TEST_F(Settings, LockRefusesSavingAndReloading) {
    TSettings settings;
    EXPECT_TRUE(settings.TryLock());
    // The lock does not nest: a second attempt fails even for the same caller, and one Unlock
    // releases it.
    EXPECT_FALSE(settings.TryLock());
    settings.Save(true);
    EXPECT_TRUE(Snapshot().empty());

    settings.AddUser("Ann");
    settings.SelectUser("Ann");
    settings.Reload();
    // Reload returned without reading anything. The same call after Unlock marks the profile as
    // loaded, so the lock alone made the difference.
    EXPECT_FALSE(settings.FindProfile("Ann")->loaded);

    settings.Unlock();
    settings.Reload();
    EXPECT_TRUE(settings.FindProfile("Ann")->loaded);
    EXPECT_FALSE(settings.IsLocked());
    EXPECT_FALSE(settings.IsGameStarted());
    settings.SetGameStarted();
    EXPECT_TRUE(settings.IsGameStarted());
}

TEST_F(Settings, BlackBarsFollowTheSettingTheWidthAndTheDesktop) {
    TSettings settings;
    EXPECT_FALSE(settings.UseBlackBars(1280));  // no renderer: no desktop to measure

    DEVMODEA desktop;
    desktop.dmPelsWidth = 1920;
    desktop.dmPelsHeight = 1080;
    // The desktop mode must be in place before the renderer is created and asked to choose,
    // because it is measured at that point.
    SetDisplayModesForTesting(desktop, {desktop});
    CreateRenderer();
    GetRenderer()->ChooseDisplayMode();  // reads the desktop mode
    ASSERT_TRUE(GetRenderer()->IsDesktopLargeEnough());
    // With no "blackbars" key the width decides: 1280 is narrower than the 1920 desktop and gets
    // bars, while 1920 fills it. The stored values below override this, 1 giving bars even at 1920
    // and 0 giving none even at 1280.
    EXPECT_TRUE(settings.UseBlackBars(1280));
    EXPECT_FALSE(settings.UseBlackBars(1920));
    settings.SetInt("blackbars", 1);
    EXPECT_TRUE(settings.UseBlackBars(1920));
    settings.SetInt("blackbars", 0);
    EXPECT_FALSE(settings.UseBlackBars(1280));
    // The renderer and the display modes outlive this test unless removed, and other tests here
    // expect to run without a renderer.
    DestroyRenderer();
    ClearDisplayModesForTesting();
}
