// The quest's inventory panel on the real device with a driven clock: its layout at the bottom
// centre from its background (by pixels), the slide down after two idle seconds and up again at
// its lip, what keeps it up, the scroll buttons by the number of places, the strip clipped to
// its window; and, through the quest, the current panel of a scene view and the inventory saved
// and loaded again.
#include "screens/quest_panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/anim_function.h"
#include "animation/handle.h"
#include "platform/crt.h"
#include "quest/quest.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/panel_button.h"
#include "screens/quest_hud.h"
#include "tests/quest/quest_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/clipper.h"

namespace {

std::string Text(const TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

constexpr DWORD kPanel = 0xFF303030u;
constexpr DWORD kItem = 0xFF00FF00u;

void CopyPanelData(const std::function<void(const std::string&, const std::string&)>& write) {
    for (const char* name : {"quest_panel_move.xml", "item_hint.xml", "entity_collector.xml"})
        write(std::string("assets/effects/") + name,
              testing_support::ReadFile(testing_support::TestDataPath(std::string("screens/panel/") + name)));
    write("assets/dialogs/panel/batch.xml",
          testing_support::ReadFile(testing_support::TestDataPath("screens/panel/batch.xml")) +
              R"(<BATCH name="item" w="40" h="40"><ITEM id="item" left="0" top="0" right="40" bottom="40"/></BATCH>)");
    write("assets/dialogs/panel/layers.xml",
          testing_support::ReadFile(testing_support::TestDataPath("screens/panel/layers.xml")));
}

class QuestPanelTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        SetProcessClockForTesting([this] { return now_; });
        CopyPanelData([this](const std::string& path, const std::string& bytes) { Write(path, bytes); });
        Write("assets/dialogs/panel/back.png", Blocks({kPanel}, 920, 168));
        Write("assets/dialogs/panel/item.png", Blocks({kItem}, 40, 40));
        SetMousePosition(TPoint(10, 10));
        quest_ = new CQuest();
        ShowTopWindow(quest_);  // the window manager owns it from here
        panel_ = quest_->GetInventoryPanel();
        ASSERT_NE(panel_, nullptr);
        // The HUD lays the panel atlas out too, with the same picture at its own place; these
        // tests look at the panel alone.
        ASSERT_NE(quest_->GetHud(), nullptr);
        auto* hudPicture = DynamicCast<CFloatHandle>(quest_->GetHud()->GetHandle("panel_back_trans.mult"));
        ASSERT_NE(hudPicture, nullptr);
        hudPicture->Set(0.0f);
        quest_->GetHud()->Update(0.0f);
    }
    void TearDown() override {
        DestroyWindowManager();
        SetProcessClockForTesting({});
        DialogTest::TearDown();
    }
    // An item of the panel atlas's 40 x 40 picture, in the strip.
    CEntity* Carry(const std::string& id) {
        auto visual = std::make_unique<CVisual>();
        visual->CreateEntitySprite();
        visual->SetTexture(GetAtlas("assets/dialogs/panel/")->FindItem("item"), "icon!" + id, "entity");
        auto entity = std::make_unique<CEntity>(id, nullptr, std::move(visual));
        CEntity* carried = entity.get();
        panel_->GetStrip()->Add(carried);
        EXPECT_EQ(panel_->GetStrip()->PutBack(std::move(entity)), nullptr);
        return carried;
    }
    void Run(float seconds, float step = 0.05f) {
        for (float t = 0.0f; t < seconds; t += step) panel_->Update(step);
    }

    std::uint32_t now_ = 0;
    CQuest* quest_ = nullptr;
    CQuestPanel* panel_ = nullptr;
};

TEST_F(QuestPanelTest, ItStandsShownAtTheBottomCentreLaidOutFromItsBackground) {
    EXPECT_EQ(quest_->GetPanel(), panel_);
    EXPECT_EQ(quest_->GetQuestPanel(), panel_);
    EXPECT_EQ(panel_->GetParent(), quest_);
    EXPECT_TRUE(panel_->IsShown());
    EXPECT_EQ(Text(panel_->GetRect()), "180,600,1100,768");
    EXPECT_EQ(Text(panel_->GetPanelRect()), "180,600,1100,768");
    // The first layout runs before the slide is built, while the panel does not count as shown
    // yet: the part that brings it up is its lip.
    EXPECT_EQ(Text(panel_->GetActiveRect()), "180,723,1100,891");
    EXPECT_EQ(panel_->GetDropPoint().x, 180);
    EXPECT_EQ(panel_->GetDropPoint().y, 600);
    EXPECT_EQ(panel_->GetHiddenCorner().y, 768);
    EXPECT_EQ(Text(panel_->GetContent()->GetRect()), "120,60,800,125");
    EXPECT_EQ(Text(panel_->GetClipper()->GetLocalRect()), "120,35,800,165");
    EXPECT_EQ(panel_->GetButtons().size(), 2u);

    // The background is drawn 2 pixels right of the panel's left edge.
    const std::vector<DWORD> pixels = Frame();
    EXPECT_EQ(pixels[700 * kWidth + 181], kBlack);
    EXPECT_EQ(pixels[700 * kWidth + 182], kPanel);
    EXPECT_EQ(pixels[700 * kWidth + 1099], kPanel);
    EXPECT_EQ(pixels[599 * kWidth + 640], kBlack);
}

TEST_F(DialogTest, TheHudStandsOverTheMiddleOfTheQuestPanel) {
    // A panel one pixel wider than even: its middle is a pixel left of the screen's.
    CopyPanelData([this](const std::string& path, const std::string& bytes) {
        std::string text = bytes;
        for (std::size_t at; (at = text.find("920")) != std::string::npos;) text.replace(at, 3, "921");
        Write(path, text);
    });
    Write("assets/dialogs/panel/back.png", Blocks({kPanel}, 921, 168));
    auto* quest = new CQuest();
    ShowTopWindow(quest);
    EXPECT_EQ(Text(quest->GetInventoryPanel()->GetPanelRect()), "179,600,1100,768");
    auto* position = DynamicCast<CVectorHandle>(quest->GetHud()->GetHandle("pos.h"));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetValue().x, 639.0f);
    EXPECT_EQ(position->GetValue().y, 652.0f);
    DestroyWindowManager();
}

TEST_F(QuestPanelTest, ItSlidesDownToItsLipAfterTwoIdleSecondsAndUpWhenTheMouseReachesTheLip) {
    now_ = 1500;
    Run(0.1f);
    EXPECT_EQ(panel_->GetPosition().y, 600);  // not idle long enough
    now_ = 2100;
    Run(0.05f, 0.05f);
    EXPECT_FALSE(panel_->IsShown());
    EXPECT_EQ(panel_->GetLayers().GetCurrentAnimationName(), "back");
    EXPECT_EQ(Text(panel_->GetActiveRect()), "180,723,1100,891");
    Run(0.8f);
    EXPECT_EQ(panel_->GetPosition().y, 723);  // the 45-pixel lip stays on screen

    // Resting on the lip brings it up in the share of 0.65 s that the way is of its height.
    SetMousePosition(TPoint(640, 740));
    panel_->Update(0.0f);
    EXPECT_TRUE(panel_->IsShown());
    EXPECT_EQ(panel_->GetLayers().GetCurrentAnimationName(), "go");
    auto* move = DynamicCast<CAnimFunction2D>(panel_->GetLayers().FindAnimation("go")->FindFunction("move"));
    ASSERT_NE(move, nullptr);
    EXPECT_NEAR(move->GetPoints().GetKeys().back().t, 123.0f / 168.0f * 0.65f, 1e-4f);
    Run(0.6f);
    EXPECT_EQ(panel_->GetPosition().y, 600);
    EXPECT_EQ(Text(panel_->GetActiveRect()), "180,600,1100,768");

    // A show while it stands shown changes nothing.
    panel_->Show();
    EXPECT_FALSE(panel_->IsMoving());
    // The mouse resting on it is no use: once it leaves after two seconds, down it goes.
    now_ = 5000;
    Run(0.1f);
    EXPECT_EQ(panel_->GetLayers().GetCurrentAnimationName(), "go");
    SetMousePosition(TPoint(640, 100));
    Run(0.05f, 0.05f);
    EXPECT_EQ(panel_->GetLayers().GetCurrentAnimationName(), "back");
}

TEST_F(QuestPanelTest, AHeldItemKeepsItUpAndADisallowedShowKeepsItDown) {
    CEntity held("key", nullptr, nullptr);
    quest_->SetHandEntity(&held);
    now_ = 10000;
    Run(0.2f);
    EXPECT_TRUE(panel_->IsShown());
    EXPECT_EQ(panel_->GetPosition().y, 600);
    quest_->SetHandEntity(nullptr);
    now_ = 12100;
    Run(0.8f);
    EXPECT_EQ(panel_->GetPosition().y, 723);
    panel_->DisableShow();
    SetMousePosition(TPoint(640, 740));
    Run(0.8f);
    EXPECT_EQ(panel_->GetPosition().y, 723);
    panel_->AllowShow();
    Run(0.8f);
    EXPECT_EQ(panel_->GetPosition().y, 600);
}

TEST_F(QuestPanelTest, TheScrollButtonsWakeWithTheEighthItemAndScrollTheStrip) {
    for (int i = 0; i < 7; ++i) Carry("item" + std::to_string(i));
    panel_->Update(0.0f);
    ASSERT_EQ(panel_->GetButtons().size(), 2u);
    auto* left = DynamicCast<CButton<IPanel>>(panel_->GetButtons()[0].get());
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->IsDisabled());
    // Both sound on hover and on the click.
    for (const auto& button : panel_->GetButtons()) {
        auto* sounding = DynamicCast<CSoundButton<IPanel>>(button.get());
        ASSERT_NE(sounding, nullptr);
        EXPECT_EQ(sounding->GetMoveSound(), "button_over") << sounding->GetName();
        EXPECT_EQ(sounding->GetUpSound(), "button_click") << sounding->GetName();
    }
    Carry("item7");
    panel_->Update(0.0f);
    EXPECT_FALSE(left->IsDisabled());
    TPanel& strip = panel_->GetStrip()->GetStrip();
    panel_->OnButton("button_right");
    EXPECT_EQ(strip.GetHiddenLeft(), 1);
    panel_->OnButton("button_left");
    EXPECT_EQ(strip.GetHiddenLeft(), 0);
    panel_->OnButton("other");
    EXPECT_EQ(strip.GetHiddenRight(), 1);
}

TEST_F(QuestPanelTest, TheStripIsDrawnOnlyInsideTheClipper) {
    for (int i = 0; i < 8; ++i) Carry("item" + std::to_string(i));
    const std::vector<DWORD> pixels = Frame();
    // The first place at the strip's left edge (panel x 120 + 25), the eighth beyond the
    // clipper's right edge (panel x 800).
    const int y = 600 + 60 + 20;
    EXPECT_EQ(pixels[y * kWidth + 180 + 120 + 25 + 20], kItem);
    const TPoint eighth = panel_->GetStrip()->FindPlace("item7")->GetPosition();
    EXPECT_GT(eighth.x, 800);
    EXPECT_EQ(pixels[y * kWidth + 180 + eighth.x + 20], kPanel);
}

TEST_F(QuestPanelTest, WithAnItemInTheHandTheItemFollowsTheMouseOverThePanel) {
    auto visual = std::make_unique<CVisual>();
    visual->CreateEntitySprite();
    CEntity held("key", nullptr, std::move(visual));
    quest_->SetHandEntity(&held);
    EXPECT_TRUE(panel_->OnMouseMove(TPoint(100, 50)));
    EXPECT_EQ(held.GetCVisual()->GetPos().x, 280);
    EXPECT_EQ(held.GetCVisual()->GetPos().y, 650);
    quest_->SetHandEntity(nullptr);
}

// Through the quest's load and save.
class QuestInventoryTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        CopyPanelData([this](const std::string& path, const std::string& bytes) { Write(path, bytes); });
    }
};

TEST_F(QuestInventoryTest, ASceneViewShowsTheInventoryPanelOnTopOfIt) {
    CopyQuestFiles();
    CQuest* quest = LoadQuest();
    ASSERT_NE(quest->GetActiveView(), nullptr);
    EXPECT_EQ(quest->GetPanel(), quest->GetQuestPanel());
    EXPECT_EQ(quest->GetChildren().back(), quest->GetPanel());
    quest->SetCurrentView(nullptr);
    EXPECT_EQ(quest->GetChildren(), std::vector<TWindow*>{quest->GetPanel()});
}

TEST_F(QuestInventoryTest, ASavedInventoryComesBackInItsOrderWithItsValues) {
    CopyQuestFiles();
    CQuest* quest = LoadQuest();
    CActivePanel* strip = quest->GetInventoryPanel()->GetStrip();
    for (const char* id : {"rope", "key", "lamp"}) {
        auto item = std::make_unique<CEntity>(id, nullptr, nullptr);
        item->SetValue("panel_str", std::string(id) + "_caption");
        strip->Add(item.get());
        EXPECT_EQ(strip->PutBack(std::move(item)), nullptr);
    }
    // The held item goes back to its place before the save.
    quest->SaveState();
    EXPECT_EQ(ProfileTree("panel").rfind("PANEL{ENTITY id=rope", 0), 0u) << ProfileTree("panel");

    quest = RestartQuest();
    strip = quest->GetInventoryPanel()->GetStrip();
    std::vector<std::string> names;
    strip->GetItemNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"rope", "key", "lamp"}));
    ASSERT_NE(quest->FindEntity("key"), nullptr);
    EXPECT_EQ(quest->FindEntity("key")->GetValue("panel_str"), "key_caption");
    // Saved and loaded once more, the same strip.
    quest = RestartQuest();
    names.clear();
    quest->GetInventoryPanel()->GetStrip()->GetItemNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"rope", "key", "lamp"}));
}

}  // namespace
