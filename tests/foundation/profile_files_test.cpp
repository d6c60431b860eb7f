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

namespace {
int flushes = 0;
bool CountFlushes(const char* operation) {
    const std::string name = operation;
    if (name == "flush" || name == "flush folder") ++flushes;
    return true;
}
}  // namespace

// A save rewrites only the files whose bytes would change: once a profile's file and its
// previous version hold its records, it is left alone, so a save where only the player's
// profile changed flushes one file and its folder.
TEST_F(ProfileFiles, ASaveWritesOnlyTheFilesWhoseBytesWouldChange) {
    TSettings settings;
    StartGameAsAnn(settings);
    for (int level = 1; level <= 2; ++level) {
        settings.SetInt("level", level, "Ann");
        settings.Save(true);
    }
    const std::string defaultSet = Read("0.set"), defaultBac = Read("0.bac"), annBefore = Read("1.set");
    EXPECT_EQ(defaultSet, defaultBac);

    settings.SetInt("level", 3, "Ann");
    flushes = 0;
    SetFileChangeHook(CountFlushes);
    settings.Save(true);
    SetFileChangeHook(nullptr);
    EXPECT_EQ(flushes, 2);  // Ann's file and the folder
    EXPECT_EQ(Read("0.set"), defaultSet);
    EXPECT_EQ(Read("0.bac"), defaultBac);
    EXPECT_EQ(Read("1.bac"), annBefore);  // Ann's rotation as ever
    EXPECT_FALSE(Exists("0.bak") || Exists("1.bak"));

    // Nothing changed, and the previous version is the current one after a second save.
    settings.Save(true);
    flushes = 0;
    SetFileChangeHook(CountFlushes);
    settings.Save(true);
    SetFileChangeHook(nullptr);
    EXPECT_EQ(flushes, 0);
    TSettings again;
    again.Reload();
    EXPECT_EQ(again.GetInt("level", 0, "Ann"), 3);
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

TEST_F(ProfileFiles, AWriteThatFailsAfterTheRotationKeepsTheFileAndTheOneBefore) {
    TSettings settings;
    settings.SetInt("generation", 1);
    settings.Save(true);
    settings.SetInt("generation", 2);
    settings.Save(true);
    ASSERT_TRUE(Exists("0.set") && Exists("0.bac"));
    const std::string previous = Read("0.set");
    const std::string older = Read("0.bac");
    ASSERT_NE(previous, older);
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
    EXPECT_EQ(Read("0.bac"), older);
    EXPECT_FALSE(Exists("0.bak"));
}

// ---- Saves cut short or refused at every change to the disk --------------------------------

namespace {

// The test seam of the file layer, driven in a child process: the call numbered target is
// refused, or ends the process when kills is set.
int seamCalls = 0;
int seamTarget = 0;
bool seamKills = false;
constexpr int KilledExit = 3;

bool CountingSeam(const char*) {
    if (++seamCalls != seamTarget) return true;
    if (seamKills) _exit(KilledExit);
    return false;
}

const char* const Players[] = {"Ann", "Bob", "Cid"};

// Each profile carries its generation twice: as an int and spread over a long text, so that a
// file mixing two generations would show.
void SetGeneration(TSettings& settings, const std::string& profile, int generation) {
    settings.SetInt("generation", generation, profile);
    settings.SetString("notes", std::string(600, static_cast<char>('0' + generation)), profile);
}

// The generation the profile holds, or -1 when it is missing or mixed.
int GenerationOf(const TSettings& settings, const std::string& profile) {
    const int generation = settings.GetInt("generation", -1, profile);
    const std::string notes = settings.GetString("notes", "", profile);
    return notes == std::string(600, static_cast<char>('0' + generation)) ? generation : -1;
}

class ProfileFilesCutShort : public SettingsFolderTest {
protected:
    // Three players, each saved twice at generation 1, so that every ".set" has its ".bac".
    void SetUp() override {
        TSettings settings;
        for (const char* player : Players) settings.AddUser(player);
        settings.SaveDefault();
        for (const char* player : Players) {
            settings.SelectUser(player);
            settings.Reload();
            SetGeneration(settings, "default", 1);
            SetGeneration(settings, player, 1);
            settings.Save(true);
            settings.Save(true);
        }
        baseline_ = Snapshot();
        ASSERT_EQ(baseline_.count("2.bac"), 1u);
    }

    // Runs the action in a child process with the seam set on call n, and files limited to
    // sizeLimit bytes (a write past it ends the process with SIGXFSZ). Returns the child's exit
    // code, 0 when the action ended before reaching call n, or 100 plus the signal that ended it.
    template <typename Action>
    int RunWithSeam(int n, bool kills, Action action, rlim_t sizeLimit = RLIM_INFINITY) {
        Restore(baseline_);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stderr);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            const rlimit size{sizeLimit, sizeLimit};
            setrlimit(RLIMIT_FSIZE, &size);
            seamCalls = 0;
            seamTarget = n;
            seamKills = kills;
            action();
            _exit(seamCalls < seamTarget ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ClearNativePathCache();
        if (WIFSIGNALED(status)) return 100 + WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // After Bob's session: everyone is listed; Ann and Cid are untouched; Bob and "default" hold
    // the old generation or the new one when the session was killed, else the clean last save.
    void ExpectEveryPlayerAfterSave(bool killed) {
        auto expected = [killed](int generation) {
            return killed ? generation == 1 || generation == 2 : generation == 3;
        };
        TSettings settings;
        EXPECT_EQ(settings.GetString("users", ""), ";Ann;Bob;Cid;");
        for (const char* player : Players) {
            settings.LoadProfile(player);
            const int generation = GenerationOf(settings, player);
            if (std::string(player) != "Bob") EXPECT_EQ(generation, 1) << player;
            else EXPECT_TRUE(expected(generation)) << generation;
        }
        const int global = GenerationOf(settings, "default");
        EXPECT_TRUE(expected(global)) << global;
    }

    std::map<std::string, std::string> baseline_;
};

// Bob's session in a child: his progress and "default" move to generation 2 and are saved under
// the seam; when the seam only refused a call, a second, clean save writes generation 3.
void SaveBobUnderSeam() {
    TSettings settings;
    settings.SelectUser("Bob");
    settings.Reload();
    SetGeneration(settings, "default", 2);
    SetGeneration(settings, "Bob", 2);
    SetFileChangeHook(CountingSeam);
    settings.Save(true);
    SetFileChangeHook(nullptr);
    SetGeneration(settings, "default", 3);
    SetGeneration(settings, "Bob", 3);
    settings.Save(true);
}

}  // namespace

TEST_F(ProfileFilesCutShort, EveryPlayerSurvivesASaveKilledOrRefusedAtAnyStep) {
    for (const bool kills : {true, false}) {
        int n = 1;
        for (; n < 200; ++n) {
            SCOPED_TRACE(std::string(kills ? "killed" : "refused") + " at call " + std::to_string(n));
            const int exit = RunWithSeam(n, kills, SaveBobUnderSeam);
            ASSERT_TRUE(exit == 0 || exit == 1 || exit == KilledExit) << exit;
            // A refused call may cost that save, never the clean one after it.
            ExpectEveryPlayerAfterSave(exit == KilledExit);
            if (exit == 0) break;  // the save ran to its end before call n
        }
        EXPECT_GT(n, 10);
        EXPECT_LT(n, 200);
    }
}

TEST_F(ProfileFilesCutShort, EveryPlayerSurvivesASaveKilledByTheFileSizeLimit) {
    // Every profile file here is over 600 bytes: each limit ends the process inside a write.
    for (const rlim_t limit : {0, 1, 9, 100, 333, 599}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        EXPECT_EQ(RunWithSeam(0, false, SaveBobUnderSeam, limit), 100 + SIGXFSZ);
        ExpectEveryPlayerAfterSave(true);
    }
}

TEST_F(ProfileFilesCutShort, EveryOtherPlayerSurvivesADeletionKilledOrRefusedAtAnyStep) {
    auto deleteBob = [] {
        TSettings settings;
        SetFileChangeHook(CountingSeam);
        settings.DeleteUser("Bob");
    };
    // Ann and Cid stay listed and loadable; Bob is either still there with his profile or gone
    // with his files.
    auto expectPlayers = [this](bool completed) {
        TSettings settings;
        const std::string users = settings.GetString("users", "");
        EXPECT_TRUE(users == ";Ann;Bob;Cid;" || users == ";Ann;Cid;") << users;
        for (const char* player : Players) {
            if (settings.FindProfile(player) == nullptr) continue;
            settings.LoadProfile(player);
            EXPECT_EQ(GenerationOf(settings, player), 1) << player;  // listed means loadable
        }
        if (completed) {
            EXPECT_EQ(users, ";Ann;Cid;");
            EXPECT_FALSE(Exists("2.set") || Exists("2.bak") || Exists("2.bac"));
        }
    };

    for (const bool kills : {true, false}) {
        int n = 1;
        for (; n < 200; ++n) {
            SCOPED_TRACE(std::string(kills ? "killed" : "refused") + " at call " + std::to_string(n));
            const int exit = RunWithSeam(n, kills, deleteBob);
            ASSERT_TRUE(exit == 0 || exit == 1 || exit == KilledExit) << exit;
            expectPlayers(exit == 0);
            if (exit == 0) break;  // the deletion ran to its end before call n
        }
        EXPECT_GT(n, 3);
        EXPECT_LT(n, 200);
    }
    // "0.set" is over 600 bytes: each limit ends the process inside its write.
    for (const rlim_t limit : {0, 1, 100, 599}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        EXPECT_EQ(RunWithSeam(0, false, deleteBob, limit), 100 + SIGXFSZ);
        expectPlayers(false);
    }
}

TEST_F(ProfileFilesCutShort, ARefusedRotationIsReportedAndTheFileStillReplacedWhole) {
    TSettings settings;
    settings.SelectUser("Bob");
    settings.Reload();
    SetGeneration(settings, "Bob", 2);
    SetFileChangeHook([](const char* operation) { return std::string(operation) != "move"; });
    ::testing::internal::CaptureStderr();
    settings.Save(true);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    SetFileChangeHook(nullptr);

    EXPECT_NE(errors.find("Could not move the profile file"), std::string::npos) << errors;
    EXPECT_NE(errors.find("2.set"), std::string::npos) << errors;
    EXPECT_EQ(Read("2.bac"), baseline_.at("2.bac"));  // the older copy stays
    EXPECT_FALSE(Exists("2.bak"));
    EXPECT_FALSE(Exists("2.set.tmp"));
    TSettings again;
    again.LoadProfile("Bob");
    EXPECT_EQ(GenerationOf(again, "Bob"), 2);
}

TEST_F(ProfileFiles, AnUnusableSetAndBakFallBackToTheBac) {
    Write("0.bac", Golden);
    const struct {
        const char* what;
        const char* set;  // null: absent
        const char* bak;
    } cases[] = {{"empty .set, no .bak", "", nullptr},
                 {"no .set, empty .bak", nullptr, ""},
                 {"both empty", "", ""}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::filesystem::remove(File("0.set"));
        std::filesystem::remove(File("0.bak"));
        if (test.set != nullptr) Write("0.set", test.set);
        if (test.bak != nullptr) Write("0.bak", test.bak);
        ::testing::internal::CaptureStderr();
        TSettings settings;
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Dump(*settings.FindProfile("default")).substr(0, 11), "i:a=1 i:b=2");
        EXPECT_NE(errors.find("0.set"), std::string::npos) << errors;
        // The previous version is the ".set" again, so the next rotation keeps a good copy.
        EXPECT_EQ(Read("0.set"), Golden);
        EXPECT_EQ(Read("0.bac"), Golden);
        EXPECT_FALSE(Exists("0.bak"));
    }
}

TEST_F(ProfileFiles, ADeletionCutShortByAnEmptiedListLosesNoPlayer) {
    // What an in-place write of "0.set" killed half-way used to leave: an empty list, with the
    // players' files and the previous list intact.
    {
        TSettings settings;
        StartGameAsAnn(settings);
        settings.SetInt("level", 7, "Ann");
        settings.Save(true);
        settings.Save(true);
    }
    Write("0.set", "");
    TSettings settings;
    EXPECT_EQ(settings.GetString("users", ""), ";Ann;");
    EXPECT_EQ(settings.GetCurrentUser(), "Ann");
    settings.Reload();
    EXPECT_EQ(settings.GetInt("level", 0, "Ann"), 7);
}

class ProfileFilesOnAFreshAccount : public SettingsFolderTest {
protected:
    ProfileFilesOnAFreshAccount() : SettingsFolderTest("home/.local/share", false) {}
};

TEST_F(ProfileFilesOnAFreshAccount, TheDataFolderIsCreatedWithItsMissingParents) {
    ASSERT_FALSE(std::filesystem::exists(AppData()));
    TSettings settings;
    StartGameAsAnn(settings);
    settings.SetInt("level", 1, "Ann");
    settings.Save(true);
    EXPECT_TRUE(Exists("0.set"));
    EXPECT_TRUE(Exists("1.set"));
    TSettings again;
    again.Reload();
    EXPECT_EQ(again.GetInt("level", 0, "Ann"), 1);
}
