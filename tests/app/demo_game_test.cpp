// The game on the demo data set that the build makes beside it (build/assets), played through
// the platform's input path: the logo, the first name entry, the mode, the location.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "media/texture.h"
#include "scene/hint_effects.h"
#include "screens/collect_panel.h"
#include "screens/confirm_menu.h"
#include "screens/quest_menu.h"
#include "screens/quest_hud.h"
#include "tests/app/demo_fixture.h"
#include "ui/window_fader.h"

using namespace demo_testing;

TEST_F(DemoGameTest, AFirstRunGoesFromTheLogoThroughTheNameAndTheModeIntoTheHallWithoutAnError) {
    const std::string before = ReadLog();
    // The logo's first picture, then the main menu behind it.
    game_.RunFrames(30);
    ASSERT_NE(FindOpen<Logo>(), nullptr);
    ASSERT_NE(FindOpen<Menu>(), nullptr);

    EnterTheGameAs("Ann");
    CQuest* quest = CQuest::GetCurrent();
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->GetActiveView()->GetName(), "hall");
    EXPECT_EQ(GetSettings()->GetString("game_mode_" + GetSettings()->GetCurrentUser(), ""), "relax");
    // The hall is drawn: the key's gold lies on its floor and the hint button glows on the HUD.
    EXPECT_TRUE(IsClose(game_.PixelAt(566, 660), 0xFFD8B050u)) << std::hex << game_.PixelAt(566, 660);
    EXPECT_TRUE(IsClose(game_.PixelAt(1205, 690), 0xFFE0B040u, 40)) << std::hex << game_.PixelAt(1205, 690);

    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
    // The profile on disk holds the player, and a second run finds them.
    ASSERT_TRUE(game_.Start(testing_support::BinaryPath("")));
    game_.RunFrames(5);
    EXPECT_NE(GetSettings()->GetString("users", "").find("Ann"), std::string::npos);
}

TEST_F(DemoGameTest, TheLocationIsPlayedThroughThePuzzleAndTheHiddenObjectSceneThenSavedQuitAndResumed) {
    EnterTheGameAs("Bea");
    ASSERT_EQ(ActiveViewName(), "hall");
    CQuest* quest = CQuest::GetCurrent();

    // The key flies into the strip.
    ASSERT_TRUE(ClickUntil(kKeyX, kKeyY, [quest] {
        return quest->GetInventoryContent() != nullptr && quest->GetInventoryContent()->GetEntity("key") != nullptr &&
               quest->FindEntity("key") != nullptr && quest->FindEntity("key")->GetView() == nullptr;
    }));
    game_.RunFrames(30);
    // Through the door into the study; the key is taken from the strip and opens the chest.
    ASSERT_TRUE(ClickUntil(kHallDoorX, kHallDoorY, [] { return ActiveViewName() == "study"; }));
    game_.RunFrames(40);
    game_.MoveMouse(640, 740);  // the strip slides up under the pointer
    game_.RunFrames(30);
    ASSERT_TRUE(ClickUntil(kStripFirstX, kStripFirstY, [quest] {
        return quest->GetHandEntity() != nullptr && quest->GetHandEntity()->GetName() == "key";
    }));
    // The held key follows the pointer as the hand cursor's picture.
    game_.MoveMouse(640, 250);
    game_.RunFrames(3);
    {
        const std::vector<std::uint32_t> frame = game_.ReadFrame();
        int gold = 0;
        for (int y = 200; y < 320; ++y)
            for (int x = 580; x < 720; ++x)
                if (IsClose(frame[static_cast<std::size_t>(y) * 1280 + x], 0xFFD8B050u, 12)) ++gold;
        EXPECT_GT(gold, 20) << "the key's picture at the pointer";
    }
    game_.MoveMouse(kChestX, kChestY);
    ASSERT_TRUE(ClickUntil(kChestX, kChestY, [] {
        return ActiveView() != nullptr && ActiveView()->FindEntity("chest_open") != nullptr &&
               ActiveView()->FindEntity("chest_open")->GetValue("draw") == "true";
    }));
    EXPECT_EQ(quest->FindEntity("key"), nullptr);  // used up
    game_.RunFrames(30);

    // The passage leads into the cellar: four items are found by clicks, the fifth with the lamp.
    ASSERT_TRUE(ClickUntil(kPassageX, kPassageY, [] { return ActiveViewName() == "cellar"; }));
    game_.RunFrames(60);

    // One hint. Relax mode's own sparkle (every 10 to 15 s) keeps the scene busy while it plays,
    // and the button does not answer then: the press comes once the button is charged and a
    // sparkle has just ended. It lands in the HUD's hint corner (below y 715) on the button.
    CQuestHud* hud = quest->GetHud();
    ASSERT_TRUE(game_.RunUntil([hud] { return hud->IsHintReady(); }, 40000));
    game_.RunUntil([] { return ActiveView()->IsBusy(); }, 20000);
    ASSERT_TRUE(game_.RunUntil([] { return !ActiveView()->IsBusy(); }));
    const struct { const char* id; int x, y; } hintPoints[] = {
        {"cup", 270, 132}, {"book", 560, 146}, {"candle", 895, 320}, {"bell", 390, 332}, {"ring", 1062, 574}};
    // The burst's sparks: near white, brighter than anything the cellar shows.
    const auto sparksAround = [](const std::vector<std::uint32_t>& frame, int cx, int cy) {
        int bright = 0;
        for (int y = cy - 30; y < cy + 30; ++y)
            for (int x = cx - 30; x < cx + 30; ++x) {
                const std::uint32_t p = frame[static_cast<std::size_t>(y) * 1280 + x];
                if (((p >> 16) & 0xFF) >= 0xF0 && ((p >> 8) & 0xFF) >= 0xE0 && (p & 0xFF) >= 0x90) ++bright;
            }
        return bright;
    };
    const std::vector<std::uint32_t> unhinted = game_.ReadFrame();
    ASSERT_TRUE(ClickUntil(1205, 730, [quest] { return quest->FindHintEffect() != nullptr; }, 1000));
    EXPECT_FALSE(hud->IsHintReady()) << "the charge is spent";
    const TVec2 target = quest->FindHintEffect()->GetTarget();
    const auto* hinted = std::find_if(std::begin(hintPoints), std::end(hintPoints), [&target](const auto& point) {
        return std::abs(target.x - point.x) < 1.0f && std::abs(target.y - point.y) < 1.0f;
    });
    ASSERT_NE(hinted, std::end(hintPoints)) << target.x << "," << target.y;
    CBaseEntity* hintedItem = ActiveView()->FindEntity(hinted->id);
    ASSERT_NE(hintedItem, nullptr) << hinted->id;
    EXPECT_NE(hintedItem->GetValue("go"), "true") << "not found yet";
    ASSERT_TRUE(game_.RunUntil([quest] {
        return quest->FindHintEffect() != nullptr && quest->FindHintEffect()->IsArrived();
    }, 3000));
    game_.RunFrames(1);
    EXPECT_EQ(sparksAround(unhinted, hinted->x, hinted->y), 0);
    EXPECT_GT(sparksAround(game_.ReadFrame(), hinted->x, hinted->y), 40) << "the hint's sparks on the " << hinted->id;
    ASSERT_TRUE(game_.RunUntil([quest] { return quest->FindHintEffect() == nullptr; }, 5000));

    ASSERT_NO_FATAL_FAILURE(FindTheCellarsItems());
    EXPECT_EQ(ActiveViewName(), "cellar");
    ASSERT_TRUE(ClickUntil(kToolX, kToolY, [quest] {
        return quest->GetHandEntity() != nullptr && quest->GetHandEntity()->GetName() == "lamp";
    }));
    game_.MoveMouse(1062, 574);
    // The ring found with the lamp ends the scene, which leads back to the study.
    ASSERT_TRUE(ClickUntil(1062, 574, [] { return ActiveViewName() == "study"; }, 20000));
    EXPECT_EQ(ActiveView()->GetValue("cellar_done"), "true");
    game_.RunFrames(40);

    // Save and leave through the in-game menu, then quit the game.
    game_.Click(kMenuX, kMenuY);
    game_.RunFrames(20);
    game_.Click(kSaveAndExitX, kSaveAndExitY);
    ASSERT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent() == nullptr && FindOpen<Menu>() != nullptr; }));
    game_.RunFrames(20);
    // "quit" asks first; "yes" ends the game.
    game_.Click(kQuitX, kQuitY);
    game_.RunFrames(20);
    EXPECT_FALSE(game_.HasQuit());
    game_.Click(kYesX, kYesY);
    ASSERT_TRUE(game_.RunUntil([this] { return game_.HasQuit(); }));
    game_.Stop();

    // The next run finds the game where it was: in the study, the chest open.
    ASSERT_TRUE(game_.Start(testing_support::BinaryPath("")));
    ASSERT_TRUE(game_.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000));
    game_.RunFrames(20);
    game_.Click(kPlayX, kPlayY);
    ASSERT_TRUE(game_.RunUntil([] { return ActiveViewName() != ""; }));
    EXPECT_EQ(ActiveViewName(), "study");
    ASSERT_NE(ActiveView()->FindEntity("chest_open"), nullptr);
    EXPECT_EQ(ActiveView()->FindEntity("chest_open")->GetValue("draw"), "true");
}

// Escape on a question in the game answers "no" and nothing else: the in-game menu that Escape
// opens in the hall stays shut.
TEST_F(DemoGameTest, EscapeOnAQuestionInTheGameAnswersNoAndOpensNoMenu) {
    EnterTheGameAs("Fay");
    ASSERT_EQ(ActiveViewName(), "hall");
    game_.CloseWindow();
    ASSERT_TRUE(game_.RunUntil([] {
        CConfirmMenu* question = GetOpenQuitConfirm();
        return question != nullptr && question->GetOwner()->HasChildren();
    }));
    game_.PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    ASSERT_TRUE(game_.RunUntil([] { return GetOpenQuitConfirm() == nullptr; }));
    game_.RunFrames(20);
    EXPECT_FALSE(game_.HasQuit());
    EXPECT_EQ(CQuestMenu::GetCurrent(), nullptr);
    EXPECT_EQ(GetTopOpenWindow(), CQuest::GetCurrent());

    // Without a question Escape opens the menu.
    game_.PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    game_.RunFrames(2);
    EXPECT_NE(CQuestMenu::GetCurrent(), nullptr);
}
