// The tutorial of a first game in the demo's hall, played through the platform's input path: its
// note and its arrow at the key, the strip and the door in turn, the door held back until its
// step, the skip that the player's profile remembers, and the expert mode that shows none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "screens/collect_panel.h"
#include "tests/app/demo_fixture.h"

using namespace demo_testing;

namespace {

constexpr std::uint32_t kArrowCyan = 0xFF30D0FFu;
constexpr std::uint32_t kNoteLow = 0xFF1D2836u;  // the note's panel near its bottom edge
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kStudyDoorX = 160, kStudyDoorY = 346;  // the study's door back to the hall
constexpr int kNoteX = 640, kNoteY = 60;             // a point of the note clear of its texts

// The pixels of the frame within the box (right and bottom exclusive) close to the colour.
int CountNear(const std::vector<std::uint32_t>& frame, int left, int top, int right, int bottom,
              std::uint32_t colour, int tolerance = 12) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (IsClose(frame[static_cast<std::size_t>(y) * 1280 + x], colour, tolerance)) ++count;
    return count;
}

std::uint32_t At(const std::vector<std::uint32_t>& frame, int x, int y) {
    return frame[static_cast<std::size_t>(y) * 1280 + x];
}

CTutorEntity* Tutor() {
    IView* view = ActiveView();
    CBaseEntity* entity = view != nullptr ? view->FindEntity("tutor") : nullptr;
    return entity != nullptr && entity->GetType() == "TUTOR" ? static_cast<CTutorEntity*>(entity) : nullptr;
}

// The step of that name is built and its note is on screen (not the former step's note still
// fading out).
bool StepShown(const std::string& name) {
    CTutorEntity* tutor = Tutor();
    return tutor != nullptr && tutor->GetPendingState().empty() && tutor->GetValue("state") == name &&
           CTutorWindow::GetCurrent() == tutor->GetWindow();
}

std::string PlayerSetting(const std::string& key) {
    return GetSettings()->GetString(key, "", GetSettings()->GetCurrentUser());
}

// The boxes the arrows stand in: above the key (560..650 x 640..680), above the strip's first
// place, and left of the door (910..1130 x 165..545).
struct Box {
    int left, top, right, bottom;
};
constexpr Box kAboveKey{585, 578, 626, 622};
constexpr Box kAboveStrip{kStripFirstX - 20, 600, kStripFirstX + 21, 645};
constexpr Box kLeftOfDoor{862, 335, 903, 376};

int Cyan(const std::vector<std::uint32_t>& frame, const Box& box) {
    return CountNear(frame, box.left, box.top, box.right, box.bottom, kArrowCyan);
}

}  // namespace

TEST_F(DemoGameTest, AFirstCasualGameShowsTheKeyTheStripAndTheDoorInTurn) {
    const std::string before = ReadLog();
    EnterTheGameAs("Tom", {.skipTutorial = false});
    ASSERT_EQ(ActiveViewName(), "hall");

    // Step 1: the note at the top of the hall (480 x 120 from (400, 4)) with its white text, and
    // the arrow above the key, pointing down at it.
    ASSERT_TRUE(StepShown("key"));
    std::vector<std::uint32_t> frame = game_.ReadFrame();
    EXPECT_TRUE(IsClose(At(frame, 410, 100), kNoteLow, 10)) << std::hex << At(frame, 410, 100);
    EXPECT_TRUE(IsClose(At(frame, 870, 100), kNoteLow, 10)) << std::hex << At(frame, 870, 100);
    EXPECT_FALSE(IsClose(At(frame, 390, 100), kNoteLow, 10)) << "the hall left of the note";
    EXPECT_GT(CountNear(frame, 420, 12, 820, 80, kWhite, 40), 30) << "the note's text";
    EXPECT_GT(Cyan(frame, kAboveKey), 150) << "the arrow above the key";
    EXPECT_EQ(CountNear(frame, 585, 640, 626, 680, kArrowCyan), 0) << "the key itself is not covered";
    EXPECT_EQ(Cyan(frame, kAboveStrip) + Cyan(frame, kLeftOfDoor), 0);

    // The door waits for its step.
    game_.Click(kHallDoorX, kHallDoorY);
    game_.RunFrames(30);
    EXPECT_EQ(ActiveViewName(), "hall");

    // Step 2: the key's arrival in the strip brings the strip's note, and the arrow stands over
    // the key's place while the strip is up.
    game_.Click(kKeyX, kKeyY);
    ASSERT_TRUE(game_.RunUntil([] { return StepShown("strip"); }));
    EXPECT_NE(CQuest::GetCurrent()->GetInventoryContent()->GetEntity("key"), nullptr);
    game_.RunFrames(8);
    frame = game_.ReadFrame();
    EXPECT_GT(Cyan(frame, kAboveStrip), 150) << "the arrow over the strip's first place";
    EXPECT_EQ(Cyan(frame, kAboveKey) + Cyan(frame, kLeftOfDoor), 0);
    EXPECT_TRUE(IsClose(At(frame, 410, 100), kNoteLow, 10));

    // A click on the note leads to the door: the arrow left of it points right, at the door.
    game_.Click(kNoteX, kNoteY);
    ASSERT_TRUE(game_.RunUntil([] { return StepShown("door"); }));
    game_.RunFrames(8);
    frame = game_.ReadFrame();
    EXPECT_GT(Cyan(frame, kLeftOfDoor), 150) << "the arrow at the door";
    EXPECT_EQ(Cyan(frame, kAboveStrip), 0);
    EXPECT_TRUE(IsClose(At(frame, 886, 348), kArrowCyan)) << "the head on the door's side";
    EXPECT_FALSE(IsClose(At(frame, 868, 343), kArrowCyan)) << "the narrow shaft away from it";
    EXPECT_TRUE(IsClose(At(frame, 410, 100), kNoteLow, 10));

    // Through the door the tutorial is over for the player: the study opens and the note fades.
    ASSERT_TRUE(ClickUntil(kHallDoorX, kHallDoorY, [] { return ActiveViewName() == "study"; }));
    EXPECT_EQ(PlayerSetting("disable_tutor"), "true");
    ASSERT_TRUE(game_.RunUntil(
        [] { return CTutorWindow::GetCurrent() == nullptr || CTutorWindow::GetCurrent()->IsHidden(); }, 3000));
    game_.RunFrames(2);
    EXPECT_FALSE(IsClose(game_.PixelAt(410, 100), kNoteLow, 10)) << "the note is gone";
    EXPECT_FALSE(IsBlockedByTutorial("door"));
    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}

TEST_F(DemoGameTest, ASkippedTutorialDoesNotComeBackForThatPlayer) {
    const std::string before = ReadLog();
    EnterTheGameAs("Una", {.skipTutorial = false});
    ASSERT_TRUE(StepShown("key"));
    game_.Click(kTutorSkipX, kTutorSkipY);
    EXPECT_EQ(PlayerSetting("disable_tutor"), "true");
    ASSERT_TRUE(game_.RunUntil([] { return CTutorWindow::GetCurrent() == nullptr; }));
    game_.RunFrames(2);
    std::vector<std::uint32_t> frame = game_.ReadFrame();
    EXPECT_FALSE(IsClose(At(frame, 410, 100), kNoteLow, 10)) << "the note is gone";
    EXPECT_EQ(Cyan(frame, kAboveKey), 0) << "and so is the arrow";

    // Nothing waits any more: the door opens at once, and back in the hall no note shows.
    ASSERT_TRUE(ClickUntil(kHallDoorX, kHallDoorY, [] { return ActiveViewName() == "study"; }));
    game_.RunFrames(40);
    ASSERT_TRUE(ClickUntil(kStudyDoorX, kStudyDoorY, [] { return ActiveViewName() == "hall"; }));
    game_.RunFrames(20);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);

    // Nor in the player's next game, from the profile on disk.
    game_.Stop();
    ASSERT_TRUE(game_.Start(testing_support::BinaryPath("")));
    ASSERT_TRUE(game_.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000));
    game_.RunFrames(20);
    game_.Click(kPlayX, kPlayY);
    ASSERT_TRUE(game_.RunUntil([] { return ActiveViewName() == "hall"; }));
    game_.RunFrames(20);
    EXPECT_EQ(PlayerSetting("disable_tutor"), "true");
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    frame = game_.ReadFrame();
    EXPECT_FALSE(IsClose(At(frame, 410, 100), kNoteLow, 10));
    EXPECT_EQ(Cyan(frame, kAboveKey), 0);
    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}

TEST_F(DemoGameTest, AnExpertGameShowsNoTutorial) {
    const std::string before = ReadLog();
    EnterTheGameAs("Vic", {.skipTutorial = false, .modeX = kExpertX, .modeY = kExpertY});
    ASSERT_EQ(ActiveViewName(), "hall");
    EXPECT_EQ(GetSettings()->GetString("game_mode_" + GetSettings()->GetCurrentUser(), ""), "expert");
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    ASSERT_NE(Tutor(), nullptr);
    EXPECT_TRUE(Tutor()->GetValues().empty()) << "the expert's tutorial takes no value";
    const std::vector<std::uint32_t> frame = game_.ReadFrame();
    EXPECT_FALSE(IsClose(At(frame, 410, 100), kNoteLow, 10));
    EXPECT_EQ(Cyan(frame, kAboveKey), 0);
    // The key's arrival asks for the next step in vain; the door opens at once.
    ASSERT_TRUE(ClickUntil(kKeyX, kKeyY, [] {
        return CQuest::GetCurrent()->GetInventoryContent()->GetEntity("key") != nullptr;
    }));
    game_.RunFrames(20);
    EXPECT_EQ(CTutorWindow::GetCurrent(), nullptr);
    ASSERT_TRUE(ClickUntil(kHallDoorX, kHallDoorY, [] { return ActiveViewName() == "study"; }));
    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
}
