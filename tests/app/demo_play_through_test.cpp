// The whole demo location played through once by the platform's input path, from a first start
// to its end: every view visited, every puzzle solved, the hint pressed once in every view. After
// each stage the view on screen must have a way out, and a restart at that stage must resume the
// player in a view with a way out: no stage may leave the player stuck.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "quest/hog_view.h"
#include "scene/hint_effects.h"
#include "scene/talk_effects.h"
#include "screens/collect_panel.h"
#include "screens/hint_button.h"
#include "screens/quest_hud.h"
#include "tests/app/demo_fixture.h"
#include "quest/view_fader.h"

using namespace demo_testing;

namespace {

constexpr const char* kPlayer = "Pia";
constexpr int kHintX = 1205, kHintY = 730;

// Screen points of the views' doors and objects.
constexpr int kPaintingX = 310, kPaintingY = 230;
constexpr int kCoinX = 638, kCoinY = 440;
constexpr int kBoxX = 320, kBoxY = 470;
constexpr int kArchX = 570, kArchY = 345, kArchBackX = 120, kArchBackY = 345;
constexpr int kWorkshopDoorX = 80, kWorkshopDoorY = 355, kWorkshopBackX = 1190, kWorkshopBackY = 355;
constexpr int kWindowX = 770, kWindowY = 255, kGateX = 130, kGateY = 390;
constexpr int kStudyDoorX = 160, kStudyDoorY = 346;
constexpr int kBesideX = 990, kBesideY = 100;  // beside the close-ups, where the hint points
constexpr int kLetterX = 420, kLetterY = 425;

// The fader of the open close-up, or null.
TViewFader* OpenCloseUp() {
    CQuest* quest = CQuest::GetCurrent();
    IView* shown = quest != nullptr ? quest->GetCurrentView() : nullptr;
    for (TWindow* window = shown; window != nullptr; window = window->GetParent())
        if (auto* fader = DynamicCast<TViewFader>(window)) return fader;
    return nullptr;
}

// Whether an entity of the view leads to another view now: it is drawn, it takes clicks, and
// its Pick, asked in a dry run, accepts the click and opens a view.
bool LeadsAway(CQuest* quest, CBaseEntity* entity) {
    if (entity->GetValue("pick") == "false" || entity->GetValue("draw") == "false") return false;
    if (entity->FindInScript("OpenView(") <= 0) return false;
    quest->SetDryRun();
    const bool accepted = entity->RunScript("Pick", std::string(), std::string());
    quest->ClearDryRun();
    return accepted;
}

// The way out of what the player sees: an open close-up that a click beside it closes (the
// demo's close-ups have no close cross), else an entity of the scene that leads to another view, else (a hidden-object scene under way) its items still to
// be found, each of them findable now (the tool of a tool item in the scene's tool strip).
std::string WayOut() {
    CQuest* quest = CQuest::GetCurrent();
    if (quest == nullptr || quest->GetActiveView() == nullptr) return std::string();
    if (TViewFader* fader = OpenCloseUp())
        return fader->IsViewBlocking() ? std::string() : "a click beside " + quest->GetCurrentView()->GetName();
    IView* view = quest->GetActiveView();
    for (const auto& entity : view->GetEntities())
        if (LeadsAway(quest, entity.get())) return view->GetName() + ": " + entity->GetName();
    if (auto* scene = DynamicCast<CHogView>(view)) {
        std::string left;
        for (const auto& entity : view->GetEntities()) {
            if (entity->GetValue("hog") != scene->GetValue("curTask") || entity->GetValue("del") == "true") continue;
            if (entity->GetValue("draw") == "false") continue;
            const std::string tool = entity->GetValue("tool");
            if (tool.empty() && entity->GetValue("pick") == "false") continue;
            if (!tool.empty() && (quest->GetHiddenContent() == nullptr || quest->GetHiddenContent()->GetEntity(tool) == nullptr))
                return std::string();  // an item that nothing can find
            left += " " + entity->GetName();
        }
        if (!left.empty()) return view->GetName() + ": the items left," + left;
    }
    return std::string();
}

}  // namespace

class DemoPlayThroughTest : public DemoGameTest {
protected:
    CQuest* Quest() { return CQuest::GetCurrent(); }

    // The hint once, in the view on screen: it shows a target on the screen (never the corner
    // the hint falls back to without a point), or says in words that nothing is left.
    void PressTheHint(const std::string& where) {
        SCOPED_TRACE("the hint in " + where);
        CQuestHud* hud = Quest()->GetHud();
        // The charge is filled instead of waited for: a minute of charging a view is not what
        // this test plays.
        CHintButton* button = hud->GetHintButton();
        button->SetCharges(1.0f, button->GetSkipCharge());
        ASSERT_TRUE(game_.RunUntil([hud] { return hud->IsHintReady(); }, 5000));
        ASSERT_TRUE(game_.RunUntil([] {
            IView* shown = CQuest::GetCurrent()->GetCurrentView();
            return !(shown != nullptr ? shown : ActiveView())->IsBusy();
        }));
        CQuestTalk* talk = hud->GetTalk();
        const std::string talkBefore = talk->IsVisible() ? talk->GetShownText() : std::string();
        game_.MoveMouse(kHintX, kHintY);
        game_.RunFrames(2);
        game_.Click(kHintX, kHintY);
        bool sawTarget = false;
        game_.RunUntil([&] {
            if (CHintEffect* hint = CQuest::GetCurrent()->FindHintEffect()) {
                const TVec2 target = hint->GetTarget();
                EXPECT_TRUE(target.x > 20.0f || target.y > 20.0f) << "the hint flies to the corner";
                EXPECT_TRUE(target.x < 1280.0f && target.y < 768.0f) << target.x << "," << target.y;
                sawTarget = true;
            }
            return sawTarget;
        }, 1000);
        if (!sawTarget) {
            // Nothing to point at: the talk box says so, in words of the string table.
            ASSERT_TRUE(game_.RunUntil([talk] { return talk->IsVisible(); }, 2000)) << "no hint and no word";
            const std::string said = talk->GetShownText();
            EXPECT_NE(said, talkBefore);
            EXPECT_NE(said, "boring");
            EXPECT_FALSE(said.empty());
        }
        ASSERT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent()->FindHintEffect() == nullptr; }, 8000));
        game_.RunFrames(10);
    }

    // Goes from where the player is by a click, until the named view is on screen.
    void Go(int x, int y, const std::string& view) {
        game_.MoveMouse(x, y);
        game_.RunFrames(2);
        ASSERT_TRUE(ClickUntil(x, y, [&view] {
            IView* shown = CQuest::GetCurrent() != nullptr ? CQuest::GetCurrent()->GetCurrentView() : nullptr;
            return (shown != nullptr ? shown->GetName() : ActiveViewName()) == view;
        })) << "to " << view;
        game_.RunFrames(40);
    }

    // A click beside the close-up closes it.
    void CloseTheCloseUp() {
        ASSERT_NE(OpenCloseUp(), nullptr);
        game_.MoveMouse(kBesideX, kBesideY);
        game_.RunFrames(2);
        ASSERT_TRUE(ClickUntil(kBesideX, kBesideY, [] { return OpenCloseUp() == nullptr; }));
        game_.RunFrames(20);
    }

    // The view on screen has a way out; then the game is quit and started again, and the player
    // resumes in a view with a way out. Answers the view resumed in.
    std::string CheckTheWayOutAndRestart(const std::string& stage) {
        SCOPED_TRACE("stage: " + stage);
        const std::string way = WayOut();
        EXPECT_FALSE(way.empty()) << "no way out of " << ActiveViewName();
        log_ += stage + " | " + way;
        game_.Stop();
        EXPECT_TRUE(game_.Start(testing_support::BinaryPath("")));
        // The logo runs in long steps: only its end matters here.
        EXPECT_TRUE(game_.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000, 200));
        game_.RunFrames(20);
        game_.Click(kPlayX, kPlayY);
        EXPECT_TRUE(game_.RunUntil([] { return ActiveViewName() != ""; }));
        game_.RunFrames(30);
        const std::string resumed = WayOut();
        EXPECT_FALSE(resumed.empty()) << "resumed with no way out in " << ActiveViewName();
        log_ += " | resumed: " + resumed + "\n";
        return ActiveViewName();
    }

    std::string log_;
};

TEST_F(DemoPlayThroughTest, EveryStageOfTheLocationLeavesAWayOutAndResumesWithOne) {
    const std::string before = ReadLog();
    EnterTheGameAs(kPlayer, SGameEntry{true, true, kExpertX, kExpertY});
    ASSERT_EQ(ActiveViewName(), "hall");
    const auto inStrip = [](const char* item) {
        ICollectPanel* strip = CQuest::GetCurrent()->GetInventoryContent();
        return strip != nullptr && strip->GetEntity(item) != nullptr;
    };

    // The hall: the hint, the key.
    PressTheHint("the hall");
    ASSERT_TRUE(ClickUntil(kKeyX, kKeyY, [&] { return inStrip("key"); }));
    game_.RunFrames(30);
    CheckTheWayOutAndRestart("the hall, the key taken");

    // The painting's close-up: its coin, its hint; left by its close button.
    Go(kPaintingX, kPaintingY, "drawer");
    PressTheHint("the drawer");
    ASSERT_TRUE(ClickUntil(kCoinX, kCoinY, [&] { return inStrip("coin"); }));
    game_.RunFrames(30);
    EXPECT_FALSE(WayOut().empty());
    PressTheHint("the emptied drawer");
    CloseTheCloseUp();

    // The box's pipe puzzle: its hint is the skip, which solves it; the emerald is won.
    Go(kBoxX, kBoxY, "pipes");
    EXPECT_FALSE(WayOut().empty());
    {
        CHintButton* button = Quest()->GetHud()->GetHintButton();
        ASSERT_TRUE(game_.RunUntil([button] { return button->GetMode() == 1; }, 5000));
        button->SetCharges(button->GetHintCharge(), 1.0f);
        ASSERT_TRUE(game_.RunUntil([button] { return button->IsReady(); }, 5000));
        game_.MoveMouse(kHintX, kHintY);
        game_.RunFrames(2);
        game_.Click(kHintX, kHintY);
        ASSERT_TRUE(game_.RunUntil([] { return CQuest::GetCurrent()->GetCurrentView() == nullptr; }, 20000)) << "the puzzle closes won";
        ASSERT_TRUE(game_.RunUntil([&] { return inStrip("emerald"); }, 5000));
        game_.RunFrames(30);
    }
    CheckTheWayOutAndRestart("the hall, the puzzle won");

    // The gallery, the workshop and the garden, each with its hint, and back.
    Go(kArchX, kArchY, "gallery");
    PressTheHint("the gallery");
    EXPECT_EQ(CheckTheWayOutAndRestart("the gallery"), "gallery");
    Go(kArchBackX, kArchBackY, "hall");
    Go(kWorkshopDoorX, kWorkshopDoorY, "workshop");
    PressTheHint("the workshop");
    EXPECT_EQ(CheckTheWayOutAndRestart("the workshop"), "workshop");
    Go(kWorkshopBackX, kWorkshopBackY, "hall");
    Go(kWindowX, kWindowY, "garden");
    PressTheHint("the garden");
    EXPECT_EQ(CheckTheWayOutAndRestart("the garden"), "garden");
    Go(kGateX, kGateY, "hall");

    // The study: its hint, the letter, the key opens the chest and the passage. The lamp is not
    // the player's before the cellar is.
    Go(kHallDoorX, kHallDoorY, "study");
    EXPECT_FALSE(inStrip("lamp")) << "the cellar's tool before the cellar";
    PressTheHint("the study");
    ASSERT_TRUE(ClickUntil(kLetterX, kLetterY, [] {
        CBaseEntity* letter = ActiveView()->FindEntity("letter");
        return letter == nullptr || letter->GetValue("draw") == "false";
    }));
    game_.RunFrames(60);
    game_.MoveMouse(640, 740);
    game_.RunFrames(30);
    ASSERT_TRUE(ClickUntil(kStripFirstX, kStripFirstY, [] {
        return CQuest::GetCurrent()->GetHandEntity() != nullptr && CQuest::GetCurrent()->GetHandEntity()->GetName() == "key";
    }));
    game_.MoveMouse(kChestX, kChestY);
    ASSERT_TRUE(ClickUntil(kChestX, kChestY, [] {
        CBaseEntity* open = ActiveView()->FindEntity("chest_open");
        return open != nullptr && open->GetValue("draw") == "true";
    }));
    game_.RunFrames(30);
    EXPECT_FALSE(inStrip("lamp"));
    EXPECT_EQ(CheckTheWayOutAndRestart("the study, the chest open"), "study");

    // The cellar: the lamp comes with it; the cobweb hangs over the ring.
    Go(kPassageX, kPassageY, "cellar");
    EXPECT_TRUE(inStrip("lamp"));
    ASSERT_NE(ActiveView()->FindEntity("cobweb"), nullptr);
    EXPECT_NE(ActiveView()->FindEntity("cobweb")->GetValue("draw"), "false");
    {
        // The cobweb's grey threads cross the ring's corner of the cellar.
        const std::vector<std::uint32_t> frame = game_.ReadFrame();
        int threads = 0;
        for (int y = 500; y < 660; ++y)
            for (int x = 1000; x < 1160; ++x) {
                const std::uint32_t p = frame[static_cast<std::size_t>(y) * 1280 + x];
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                if (r > 0x70 && std::abs(r - g) < 12 && std::abs(g - b) < 12) ++threads;
            }
        EXPECT_GT(threads, 300) << "the cobweb is drawn";
    }
    PressTheHint("the cellar");
    ASSERT_NO_FATAL_FAILURE(FindTheCellarsItems());
    // Resumed there, the player is in the study above, and the passage hands the lamp over again.
    EXPECT_EQ(CheckTheWayOutAndRestart("the cellar, the ring left"), "study");
    Go(kPassageX, kPassageY, "cellar");
    EXPECT_TRUE(inStrip("lamp"));
    EXPECT_EQ(ActiveView()->FindEntity("cup"), nullptr) << "found items stay found";
    game_.MoveMouse(kToolX, kToolY);
    game_.RunFrames(2);
    ASSERT_TRUE(ClickUntil(kToolX, kToolY, [] {
        return CQuest::GetCurrent()->GetHandEntity() != nullptr && CQuest::GetCurrent()->GetHandEntity()->GetName() == "lamp";
    }));
    game_.MoveMouse(1062, 574);
    game_.RunFrames(2);
    ASSERT_TRUE(ClickUntil(1062, 574, [] { return ActiveViewName() == "study"; }, 20000));
    game_.RunFrames(40);

    // The scene is done: the lamp goes with it and the passage stays shut.
    EXPECT_FALSE(inStrip("lamp"));
    EXPECT_EQ(Quest()->GetHandEntity(), nullptr);
    game_.MoveMouse(kPassageX, kPassageY);
    game_.RunFrames(2);
    game_.Click(kPassageX, kPassageY);
    game_.RunFrames(60);
    EXPECT_EQ(ActiveViewName(), "study");
    PressTheHint("the finished study");
    EXPECT_EQ(CheckTheWayOutAndRestart("the study, the cellar done"), "study");
    Go(kStudyDoorX, kStudyDoorY, "hall");
    PressTheHint("the hall at the end");
    CheckTheWayOutAndRestart("the hall at the end");

    game_.Stop();
    EXPECT_EQ(ReadLog().substr(before.size()), "");
    // Every stage with its way out, and the way out it resumed with.
    std::printf("%s", log_.c_str());
}
