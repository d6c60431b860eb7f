#include "foundation/profile_files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "tests/foundation/settings_fixture.h"

namespace {

using ProfileFiles = SettingsFolderTest;

class ProfileFilesUnderSetFolder : public SettingsFolderTest {
protected:
    ProfileFilesUnderSetFolder() : SettingsFolderTest("Assets.set") {}
};

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values) bytes.push_back(static_cast<char>(value));
    return bytes;
}

// The profile with the ints b = 2 and a = 1, the float x = 0.5, the string s = hi and the
// binary q = 01 02, as its file holds it.
const std::string Golden = Bytes({0x01, 0x01, 0, 0, 0, 0x61, 0x01, 0, 0, 0,                    //
                                  0x01, 0x01, 0, 0, 0, 0x62, 0x02, 0, 0, 0,                    //
                                  0x02, 0x01, 0, 0, 0, 0x78, 0x00, 0, 0, 0x3F,                 //
                                  0x03, 0x01, 0, 0, 0, 0x73, 0x02, 0, 0, 0, 0x68, 0x69,        //
                                  0x04, 0x01, 0, 0, 0, 0x71, 0x02, 0, 0, 0, 0x01, 0x02});
const char* const GoldenDump = "i:a=1 i:b=2 f:x=0.5 s:s=hi b:q=0102";

void FillGoldenValues(TSettings& settings, const std::string& profile) {
    settings.SetInt("b", 2, profile);
    settings.SetInt("a", 1, profile);
    settings.SetFloat("x", 0.5f, profile);
    settings.SetString("s", "hi", profile);
    const std::uint8_t q[] = {1, 2};
    settings.SetBinary("q", q, sizeof q, profile);
}

std::string Dump(const TProfile& profile) {
    std::string out;
    auto add = [&out](const std::string& item) { out += (out.empty() ? "" : " ") + item; };
    for (const auto& [key, value] : profile.ints) add("i:" + key + "=" + std::to_string(value));
    char number[32];
    for (const auto& [key, value] : profile.floats) {
        std::snprintf(number, sizeof number, "%g", value);
        add("f:" + key + "=" + number);
    }
    for (const auto& [key, value] : profile.strings) add("s:" + key + "=" + value);
    for (const auto& [key, value] : profile.binaries) {
        std::string hex;
        for (std::uint32_t i = 0; i < value->GetSize(); ++i) {
            std::snprintf(number, sizeof number, "%02X", value->GetData()[i]);
            hex += number;
        }
        add("b:" + key + "=" + hex);
    }
    return out;
}

std::string ReadRecordsOf(const std::string& bytes) {
    testing_support::TempDir temp;
    const auto path = temp.Path() / "records";
    testing_support::WriteFile(path, bytes);
    FILE* file = std::fopen(path.c_str(), "rb");
    TProfile profile("p");
    ReadProfileRecords(file, profile);
    std::fclose(file);
    return Dump(profile);
}

// A store whose current player Ann (file 1) has been read, as the main menu starts a game.
void StartGameAsAnn(TSettings& settings) {
    settings.AddUser("Ann");
    settings.SelectUser("Ann");
    settings.SetGameStarted();
    settings.SaveDefault();
    settings.Reload();
}

}  // namespace

TEST_F(ProfileFiles, WritesTheRecordsOfAProfileAndReadsThemBack) {
    TSettings settings;
    settings.AddUser("Ann");
    settings.LoadProfile("Ann");  // no file yet: empty, and now loaded
    FillGoldenValues(settings, "Ann");
    EXPECT_TRUE(settings.WriteProfile("Ann"));
    EXPECT_EQ(Read("1.set"), Golden);

    settings.SetInt("a", 99, "Ann");
    settings.SetString("extra", "gone", "Ann");
    settings.LoadProfile("Ann");
    EXPECT_EQ(Dump(*settings.FindProfile("Ann")), GoldenDump);
}

TEST(ProfileRecords, ARecordCutShortKeepsWhatCouldBeReadTheRestZero) {
    // Cut points inside each field of the golden file's records (a = 1 at 0..9, b = 2 at
    // 10..19, x at 20..29, s at 30..41, q at 42..53).
    const struct {
        std::size_t length;
        const char* expected;
    } cuts[] = {
        {0, ""},
        {1, "i:=0"},                               // only the type byte
        {3, "i:=0"},                               // half the key length
        {6, "i:a=0"},                              // the key, no value
        {10, "i:a=1"},                             // exactly one record
        {29, "i:a=1 i:b=2 f:x=0"},                 // three of the float's four bytes
        {37, "i:a=1 i:b=2 f:x=0.5 s:s="},          // half the string's length
        {41, "i:a=1 i:b=2 f:x=0.5 s:s=h"},         // one of its two bytes
        {50, "i:a=1 i:b=2 f:x=0.5 s:s=hi b:q="},   // half the binary's length
        {53, "i:a=1 i:b=2 f:x=0.5 s:s=hi b:q=01"}, // one of its two bytes
        {54, GoldenDump},
    };
    for (const auto& cut : cuts)
        EXPECT_EQ(ReadRecordsOf(Golden.substr(0, cut.length)), cut.expected) << "cut at " << cut.length;
    // The bytes of a value that are there count; the missing ones are 0.
    EXPECT_EQ(ReadRecordsOf(Bytes({0x01, 0x01, 0, 0, 0, 'n', 0x01, 0x02})), "i:n=513");
}

TEST(ProfileRecords, DamagedRecordsNeverReadPastTheFile) {
    const std::string a1 = Bytes({0x01, 0x01, 0, 0, 0, 'a', 0x01, 0, 0, 0});
    const std::string b2 = Bytes({0x01, 0x01, 0, 0, 0, 'b', 0x02, 0, 0, 0});
    const struct {
        const char* what;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"huge key length", Bytes({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 1, 0, 0, 0}), "i:a\x01=0"},
        {"key length past the end", Bytes({0x03, 0x09, 0, 0, 0, 'k'}), "s:k="},
        {"string length past the end", Bytes({0x03, 0x01, 0, 0, 0, 's', 0xFF, 0, 0, 0, 'h', 'i'}), "s:s=hi"},
        {"binary length past the end", Bytes({0x04, 0x01, 0, 0, 0, 'q', 0x00, 0, 0, 0x80, 1, 2}), "b:q=0102"},
        {"a length past the end takes the rest of the file",
         a1 + Bytes({0x02, 0xFF, 0xFF, 0xFF, 0x7F}) + b2, "i:a=1 f:\x01\x01=0"},
        {"unknown type bytes are skipped", Bytes({0x07, 0x00, 0x00}) + a1, "i:a=1"},
        {"the first record of a key wins", a1 + Bytes({0x01, 0x01, 0, 0, 0, 'a', 0x05, 0, 0, 0}), "i:a=1"},
        {"a key ends at a NUL", Bytes({0x01, 0x03, 0, 0, 0, 'a', 0, 'b', 0x05, 0, 0, 0}), "i:a=5"},
        {"one key in several maps", a1 + Bytes({0x03, 0x01, 0, 0, 0, 'a', 0, 0, 0, 0}), "i:a=1 s:a="},
        {"empty binary", Bytes({0x04, 0x01, 0, 0, 0, 'q', 0, 0, 0, 0}), "b:q="},
    };
    for (const auto& test : cases) EXPECT_EQ(ReadRecordsOf(test.bytes), test.expected) << test.what;
}

TEST_F(ProfileFiles, SaveDefaultWritesEveryRecordInOrder) {
    {
        TSettings settings;
        settings.AddUser("Ann");
        const std::uint8_t blob[] = {1, 2, 3};
        settings.SetBinary("blob", blob, sizeof blob);
        settings.SaveDefault();
        settings.SaveDefault();  // no rotation
    }
    EXPECT_FALSE(Exists("0.bak"));
    EXPECT_FALSE(Exists("0.bac"));

    FILE* file = std::fopen(File("0.set").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<std::string> records;
    for (int type = std::fgetc(file); type != EOF; type = std::fgetc(file)) {
        const std::string key = FileReadString(file);
        char value[64];
        switch (type) {
            case 1: std::snprintf(value, sizeof value, "%d", FileReadInt(file)); break;
            case 2: std::snprintf(value, sizeof value, "%g", FileReadFloat(file)); break;
            case 3: std::snprintf(value, sizeof value, "%s", FileReadString(file).c_str()); break;
            case 4: {
                const std::int32_t size = FileReadInt(file);
                std::string hex;
                for (std::int32_t i = 0; i < size; ++i) hex += std::to_string(FileReadByte(file));
                std::snprintf(value, sizeof value, "%s", hex.c_str());
                break;
            }
            default: std::snprintf(value, sizeof value, "bad type %d", type); break;
        }
        records.push_back(std::to_string(type) + " " + key + " " + value);
    }
    std::fclose(file);

    const std::vector<std::string> expected = {
        "1 fullscreen_Ann 1",        "1 fullscreen_default 1",   "1 hardcursor_Ann 0",
        "1 hardcursor_default 0",    "1 mute_Ann 0",             "1 mute_default 0",
        "2 musiclevel_Ann 0.5",      "2 musiclevel_default 0.5", "2 sfxlevel_Ann 0.5",
        "2 sfxlevel_default 0.5",    "3 Ann_path 1",             "3 created_datafolder true",
        "3 cur_user default",        "3 default_path 0",         "3 game_complete_Ann ",
        "3 game_complete_default ",  "3 user_counter 2",         "3 users ;Ann;",
        "4 blob 123"};
    EXPECT_EQ(records, expected);
}

TEST_F(ProfileFiles, StartUpRecoversFromTheBackupOfAnInterruptedSave) {
    Write("0.bak", Golden);
    Write("0.set", Golden.substr(0, 15));  // the save that was cut short
    Write("0.bac", "older");
    TSettings settings;
    EXPECT_EQ(settings.GetInt("a", 0), 1);
    EXPECT_EQ(settings.GetInt("b", 0), 2);
    EXPECT_EQ(settings.GetString("s", ""), "hi");
    std::uint32_t size = 0;
    std::uint8_t* q = settings.GetBinary("q", size);
    EXPECT_EQ(size, 2u);
    std::free(q);
    EXPECT_EQ(Read("0.set"), Golden);
    EXPECT_EQ(Read("0.bac"), Golden);
    EXPECT_FALSE(Exists("0.bak"));
}

TEST_F(ProfileFiles, SaveRotatesThroughBackups) {
    TSettings settings;
    StartGameAsAnn(settings);
    settings.SetInt("level", 1, "Ann");
    settings.Save(false);
    const std::string firstDefault = Read("0.set");
    const std::string firstAnn = Read("1.set");
    EXPECT_FALSE(Exists("1.bac"));  // a first save has nothing to keep

    settings.SetInt("level", 2, "Ann");
    settings.Save(false);
    EXPECT_EQ(Read("1.bac"), firstAnn);
    EXPECT_EQ(Read("0.bac"), firstDefault);
    EXPECT_FALSE(Exists("0.bak"));
    EXPECT_FALSE(Exists("1.bak"));

    TSettings again;
    again.Reload();
    EXPECT_EQ(again.GetCurrentUser(), "Ann");
    EXPECT_EQ(again.GetInt("level", 0, "Ann"), 2);
}

TEST_F(ProfileFiles, NoSaveFileSuppressesUnforcedSavesOnly) {
    TSettings settings;
    StartGameAsAnn(settings);
    settings.Save(true);
    settings.Save(true);
    settings.SetInt("level", 3, "Ann");
    Write("nosave.txt", "");

    const auto before = Snapshot();
    settings.Save(false);
    EXPECT_EQ(Snapshot(), before);  // not a single file changed

    settings.Save(true);
    EXPECT_EQ(Read("1.bac"), before.at("1.set"));
    EXPECT_EQ(Read("0.bac"), before.at("0.set"));
    EXPECT_NE(Read("1.set"), before.at("1.set"));
    EXPECT_FALSE(Exists("1.bak"));
}

TEST_F(ProfileFiles, SelectedPlayerWhoseFileWasNeverReadKeepsIt) {
    Write("1.set", Golden);
    Write("1.bac", "older");
    TSettings settings;
    settings.AddUser("Ann");
    settings.SelectUser("Ann");  // chosen in the menu, but no game started

    EXPECT_TRUE(settings.WriteProfile("Ann"));
    settings.Save(false);
    settings.Save(true);
    EXPECT_EQ(Read("1.set"), Golden);
    EXPECT_EQ(Read("1.bac"), "older");
    EXPECT_FALSE(Exists("1.bak"));
    EXPECT_TRUE(Exists("0.set"));
}

TEST_F(ProfileFiles, FailedWriteIsReportedAndTouchesNothingElse) {
    TSettings settings;
    StartGameAsAnn(settings);
    std::filesystem::create_directories(File("1.set"));
    ClearNativePathCache();

    ::testing::internal::CaptureStderr();
    settings.Save(true);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Could not write the profile file"), std::string::npos) << errors;
    EXPECT_NE(errors.find("1.set"), std::string::npos) << errors;
    EXPECT_TRUE(std::filesystem::is_directory(File("1.set")));
    EXPECT_FALSE(Exists("1.bak"));
    EXPECT_FALSE(Exists("1.bac"));
    EXPECT_TRUE(Exists("0.set"));
}

TEST_F(ProfileFilesUnderSetFolder, BackupsReplaceOnlyTheExtension) {
    TSettings settings;
    settings.Save(false);
    settings.Save(false);
    EXPECT_TRUE(Exists("0.set"));
    EXPECT_TRUE(Exists("0.bac"));
    EXPECT_FALSE(Exists("0.bak"));
    EXPECT_EQ(Snapshot().size(), 2u);
}

TEST_F(ProfileFiles, PlayerWithoutADecimalFileNumberHasNoFile) {
    const char* const numbers[] = {"", "abc", "1a", "..\\1", "-1", " 1", "0", "00"};
    for (const char* number : numbers) {
        SCOPED_TRACE(std::string("number '") + number + "'");
        std::filesystem::remove_all(Data());
        Write("0.set", Golden);
        Write(std::string(number) + ".set", Golden);
        const auto before = Snapshot();

        TSettings settings;
        settings.AddUser("Ann");
        settings.SetString("Ann_path", number);
        settings.SelectUser("Ann");
        settings.SaveDefault();
        settings.Reload();
        EXPECT_EQ(settings.GetString("Ann_path", "?"), number);
        EXPECT_EQ(Dump(*settings.FindProfile("Ann")), "");
        EXPECT_EQ(settings.GetProfilePath("Ann"), u"");

        settings.SetInt("level", 4, "Ann");
        settings.Save(true);
        settings.DeleteUser("Ann");
        auto after = Snapshot();
        EXPECT_EQ(after.count("0.bac"), 1u);
        after.erase("0.set");
        after.erase("0.bac");
        auto expected = before;
        expected.erase("0.set");
        EXPECT_EQ(after, expected);

        TSettings reread;
        EXPECT_EQ(reread.GetInt("a", 0), 1);  // "default" was never replaced by Ann's profile
        EXPECT_EQ(reread.GetInt("level", 0), 0);
    }
}

TEST_F(ProfileFiles, ClearUserProfileDeletesTheFilesAndForgetsTheProfile) {
    TSettings settings;
    StartGameAsAnn(settings);
    settings.SetInt("level", 5, "Ann");
    settings.Save(true);
    settings.Save(true);
    ASSERT_TRUE(Exists("1.set") && Exists("1.bac"));

    settings.ClearUserProfile("Ann");
    EXPECT_FALSE(Exists("1.set"));
    EXPECT_FALSE(Exists("1.bac"));
    EXPECT_EQ(Dump(*settings.FindProfile("Ann")), "");
    EXPECT_FALSE(settings.FindProfile("Ann")->loaded);
    settings.Save(true);
    EXPECT_FALSE(Exists("1.set"));
}

TEST_F(ProfileFiles, AWriteThatFailsAfterTheRotationPutsThePreviousFileBack) {
    TSettings settings;
    settings.Save(true);
    ASSERT_TRUE(Exists("0.set"));
    const std::string previous = Read("0.set");
    settings.SetString("notes", std::string(4096, 'x'));

    // The new file cannot grow past a few bytes (a full disk, say): the rename to ".bak"
    // succeeds and the write of the new ".set" fails. Done in a child process, whose file-size
    // limit does not reach the test.
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::freopen("/dev/null", "w", stderr);
        settings.Save(true);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ClearNativePathCache();

    EXPECT_EQ(Read("0.set"), previous);
    EXPECT_FALSE(Exists("0.bak"));
}
