// The flight of a found item in the cellar with a real spark file: the sparks' source follows
// the curve from the item to its task, the item waits in the scene for as long as the flight
// lasts, and its arrival collects it into the task and deletes it; the effect ends once the last
// spark has died.
#include <gtest/gtest.h>

#include <string>

#include "ambient/particle_system.h"
#include "ambient/spawn_gizmo.h"
#include "scene/hog_effects.h"
#include "tests/quest/hog_scene_fixture.h"

namespace {

CHogFlyEffect* FindFlight(CQuest* quest) {
    for (const auto& effect : quest->GetEffects())
        if (auto* flight = DynamicCast<CHogFlyEffect>(effect.get())) return flight;
    return nullptr;
}

TEST_F(HogSceneTest, AFoundItemFliesAsSparksToItsTaskAndIsCollectedOnArrival) {
    testing_support::WriteFile(dir_.Path() / "assets/effects/hog_fly_effect.xml",
                               testing_support::ReadFile(testing_support::TestDataPath("quest/hog_cellar/hog_fly_effect.xml")));
    WritePicture(dir_.Path() / "assets/images/spark.png", 8, 8);
    CQuest* quest = StartGame();
    Frames(2);
    CHogView* cellar = Cellar(quest);
    ASSERT_NE(cellar, nullptr);
    const TVec2 task = quest->GetHiddenPanel()->GetTaskPoint("jar1");

    Click(200, 200);  // jar1
    CHogFlyEffect* flight = nullptr;
    for (int frame = 0; frame < 20 && flight == nullptr; ++frame) {
        Frames(1);
        flight = FindFlight(quest);
    }
    ASSERT_NE(flight, nullptr);
    ASSERT_NE(flight->GetSparks(), nullptr);
    EXPECT_EQ(flight->GetItem(), cellar->FindEntity("jar1"));
    // The curve runs from the item (the middle of the bottom edge of its split picture, 40 x 40
    // about (200, 200)) to its task.
    EXPECT_FLOAT_EQ(flight->PathPoint(0.0f).x, 200.0f);
    EXPECT_FLOAT_EQ(flight->PathPoint(0.0f).y, 220.0f);
    EXPECT_FLOAT_EQ(flight->PathPoint(1.0f).x, task.x);
    EXPECT_FLOAT_EQ(flight->PathPoint(1.0f).y, task.y);

    // In flight: sparks are born along the way, the item is still in the scene, not collected.
    Frames(7);
    ASSERT_EQ(FindFlight(quest), flight);
    EXPECT_FALSE(flight->IsDone());
    EXPECT_FALSE(flight->GetSparks()->IsEmpty());
    const TVec2 source = flight->GetSparks()->GetEmitter()->GetSource()->GetPos();
    EXPECT_GT(source.x, 200.0f);
    EXPECT_LT(source.x, task.x);
    ASSERT_NE(cellar->FindEntity("jar1"), nullptr);
    EXPECT_EQ(Tasks(cellar->GetHogContent()), "jars:2;chest:1;");

    // Arrived after 1.5 s: collected, deleted, and the sparks die out.
    int frames = 0;
    while (FindFlight(quest) == flight && !flight->IsDone() && frames < 20) {
        Frames(1);
        ++frames;
    }
    // 1.5 s of 100 ms frames from the first one that saw the flight.
    EXPECT_GE(1 + 7 + frames, 14);
    EXPECT_LE(1 + 7 + frames, 18);
    EXPECT_EQ(cellar->FindEntity("jar1"), nullptr);
    EXPECT_EQ(Tasks(cellar->GetHogContent()), "jars:1;chest:1;");
    EXPECT_EQ(cellar->GetValue("checked"), "jar1;");
    Frames(5);
    EXPECT_EQ(FindFlight(quest), nullptr);
    EXPECT_EQ(cellar->GetValue("checked"), "jar1;");  // collected once
    QuitQuest(quest);
}

}  // namespace
