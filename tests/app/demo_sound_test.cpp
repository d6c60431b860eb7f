// The demo's sounds: every sound the engine plays by name opens as a sound of some length, and the
// music player plays the demo's lists: "main" in the menu and the game, the hall's loop and its
// events in the hall.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "media/asset_map.h"
#include "media/music_player.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "tests/app/demo_fixture.h"

using namespace demo_testing;

TEST_F(DemoGameTest, EverySoundTheEngineAsksForByNameIsThereAndTheViewsPlayTheirMusic) {
    game_.RunFrames(30);
    const char* const names[] = {"button_over", "button_click", "open_kp",      "perehod",   "flash_tree",
                                 "pick_obj1",   "item_in_panel4", "take_item1", "click_mini_wnd", "not_take",
                                 "hog_click",   "pick_hog",     "hint",         "dnevnik_open", "dnevnik_next_paper",
                                 "game_win",    "11_mi_rotate_nube", "11_mi_loop_gaz_move"};
    for (const char* name : names) {
        std::unique_ptr<TSoundChannel> sound(GetAssetMap()->GetSound(name));
        ASSERT_NE(sound, nullptr) << name;
        EXPECT_GT(sound->GetLength(), 0.0f) << name;
    }

    // The menu plays "main".
    CMusicPlayer* music = GetMusicPlayer();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(music->GetLine(), nullptr);
    ASSERT_NE(music->GetLine()->GetMusic(), nullptr);
    EXPECT_EQ(music->GetLine()->GetMusic()->GetName(), "main");
    EXPECT_EQ(music->GetLine()->GetMusic()->GetTracks().size(), 2u);
    for (const char* list : {"hall_back", "garden_back"}) {
        ASSERT_NE(music->GetLoop(list), nullptr) << list;
        EXPECT_EQ(music->GetLoop(list)->GetTracks().size(), 1u) << list;
    }

    // In the hall: its loop in the back slot, its events, and "main" still the music.
    EnterTheGameAs("Mia");
    ASSERT_EQ(ActiveViewName(), "hall");
    game_.RunFrames(40);
    ASSERT_NE(music->GetLine()->GetBack(), nullptr);
    EXPECT_EQ(music->GetLine()->GetBack()->GetName(), "hall_back");
    ASSERT_NE(music->GetEvents(), nullptr);
    EXPECT_EQ(music->GetEvents()->GetName(), "hall_events");
    ASSERT_NE(music->GetLine()->GetMusic(), nullptr);
    EXPECT_EQ(music->GetLine()->GetMusic()->GetName(), "main");
    TSoundChannel* back = music->GetLine()->GetBack()->GetCurrent();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsPlaying());
}
