// The item popup on a real device inside its dialog fader: the icon it shows (pixels) and how it
// is fitted, its label, the click anywhere that acquires the item, the other ways the popup can
// go (a view change deletes it at once, the quest goes while it waits) and the acquisition that
// each of them keeps.
#include <algorithm>
#include <string>
#include <vector>

#include "foundation/string_table.h"
#include "media/text_model.h"
#include "scene/item_movers.h"
#include "screens/collect_panel.h"
#include "screens/item_popup.h"
#include "tests/quest/quest_fixture.h"
#include "ui/input_event.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

namespace {

constexpr DWORD kGreen = 0xFF00FF00u;
constexpr DWORD kYellow = 0xFFFFFF00u;
constexpr DWORD kGrey = 0xFF404040u;
constexpr DWORD kBlue = 0xFF0000FFu;
// The popup is 300 x 250, centred: (490, 259) to (790, 509); its icon is centred on (640, 359).
const TPoint kIconCentre(640, 359);
const TPoint kOutside(40, 40);

class ItemPopupTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        const std::string data = "screens/popup/";
        auto copy = [&](const std::string& from, const std::string& to) {
            Write(to, testing_support::ReadFile(testing_support::TestDataPath(from)));
        };
        copy(data + "loc.xml", std::string(kScenes) + "loc.xml");
        copy(data + "quest.xml", std::string(kScenes) + "quest.xml");
        copy(data + "icons_batch.xml", "assets/images/icons/batch.xml");
        copy(data + "icons_layers.xml", "assets/images/icons/layers.xml");
        copy(data + "item_batch.xml", std::string(kItemPopupFolder) + "batch.xml");
        copy(data + "item_layers.xml", std::string(kItemPopupFolder) + "layers.xml");
        copy(data + "item_animator.xml", std::string(kItemPopupFolder) + "animator.xml");
        copy(data + "strings.xml", "assets/strings.xml");
        copy("quest/play/effects/mini_view.xml", "assets/effects/mini_view.xml");
        copy("quest/play/effects/view_switcher.xml", "assets/effects/view_switcher.xml");
        copy("ui/fade_menu.xml", "assets/effects/fade_menu.xml");
        copy("quest/items_effects/entity_fly.xml", "assets/effects/entity_fly.xml");
        // The key's icon green, the wide one yellow; the popup dark grey; the darkening blue but
        // transparent, so that the scene behind stays black.
        Write("assets/images/icons/icons.png", Sheet());
        Write(std::string(kItemPopupFolder) + "back.png", Solid(kGrey, 300, 250));
        Write("assets/images/dark.png", Solid(kBlue & 0x00FFFFFFu, 16, 16));
        strings_.Load();
        GetApplication()->SetStringTable(&strings_);
        CreateWindowManager();
        LoadQuest();
        ShowTopWindow(quest_.get());
    }
    void TearDown() override {
        HideTopWindow(quest_.get());
        quest_.reset();
        DestroyWindowManager();
        GetApplication()->SetStringTable(nullptr);
        QuestTest::TearDown();
    }

    static std::string Solid(DWORD color, int width, int height) {
        Pixels rgba;
        for (int i = 0; i < width * height; ++i)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                                     static_cast<unsigned char>(color), static_cast<unsigned char>(color >> 24)});
        return EncodePng(rgba, width, height);
    }
    static std::string Sheet() {
        Pixels rgba;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 400; ++x) {
                const DWORD color = x < 100 ? (y < 80 ? kGreen : 0u) : kYellow;
                rgba.insert(rgba.end(), {static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                                         static_cast<unsigned char>(color), static_cast<unsigned char>(color >> 24)});
            }
        return EncodePng(rgba, 400, 150);
    }

    static void Frames(int count, float seconds = 0.25f) {
        for (int i = 0; i < count; ++i) GetWindowManager()->Update(seconds);
    }
    std::vector<DWORD> Draw() {
        GetWindowManager()->Update(0.0f);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        GetWindowManager()->Draw();
        return TargetPixels();
    }
    static DWORD At(const std::vector<DWORD>& pixels, const TPoint& point) { return pixels[point.y * kWidth + point.x]; }
    static void Press(const TPoint& point) {
        SInputEvent event;
        event.type = SInputEvent::LeftDown;
        event.x = point.x;
        event.y = point.y;
        GetWindowManager()->DispatchInput(&event);
    }

    // The popup of the quest's topmost dialog fader, or null.
    CGetItem* Popup() const {
        TDialogFader* fader = quest_->GetTopDialogFader();
        return fader != nullptr ? DynamicCast<CGetItem>(fader->GetDialog()) : nullptr;
    }
    CBaseEntity* KeyInHall() const { return quest_->FindView("hall")->FindEntity("key"); }

    TStringTable strings_;
};

TEST_F(ItemPopupTest, ThePopupShowsTheItemsIconAndNameAndHidesTheItemInItsScene) {
    quest_->AcquireItem("key", "");
    CGetItem* popup = Popup();
    ASSERT_NE(popup, nullptr);
    // The item leaves the scene and cannot be picked again, but is still there.
    ASSERT_NE(KeyInHall(), nullptr);
    EXPECT_EQ(KeyInHall()->GetValue("draw"), "false");
    EXPECT_EQ(KeyInHall()->GetValue("pick"), "false");
    auto* label = DynamicCast<CText>(popup->GetLayers().GetModel("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "Brass key");

    Frames(3);  // "show" has ended: the popup is a live child of its fader
    ASSERT_TRUE(popup->GetParent() != nullptr && popup->GetParent()->HasChildren());
    const std::vector<DWORD> pixels = Draw();
    // The 100 x 80 icon at its own size in the middle of its place, on the popup's background.
    EXPECT_EQ(At(pixels, kIconCentre), kGreen);
    EXPECT_EQ(At(pixels, TPoint(kIconCentre.x - 45, kIconCentre.y - 35)), kGreen);
    EXPECT_EQ(At(pixels, TPoint(kIconCentre.x - 55, kIconCentre.y)), kGrey);
    EXPECT_EQ(At(pixels, TPoint(kIconCentre.x, kIconCentre.y + 45)), kGrey);
    EXPECT_EQ(At(pixels, TPoint(500, 500)), kGrey);
    EXPECT_EQ(At(pixels, kOutside), 0xFF000000u);
}

TEST_F(ItemPopupTest, TheIconIsShrunkToFitAndNeverEnlarged) {
    struct Case {
        const char* item;
        float scale;
        int width;
    };
    // 300 x 150 fits 150 x 150 at one half; 100 x 80 stays as it is; no icon anywhere leaves an
    // empty picture at scale 1.
    const Case cases[] = {{"wide", 0.5f, 300}, {"key", 1.0f, 100}, {"nothing", 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        CGetItem popup(quest_.get(), c.item, "");
        EXPECT_FLOAT_EQ(popup.GetLayers().GetFloat("item.scale"), c.scale);
        EXPECT_EQ(popup.GetIconPicture().rect.Width(), c.width);
        // Left for the next load instead of being acquired when the test's popup goes.
        popup.PostPendingAcquire();
    }
    // Without a collector the recorded event has the item as its one parameter.
    const std::vector<SQuestEvent> recorded = quest_->PendingEvents(0);
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].type, "show_acquire");
    EXPECT_EQ(recorded[0].params, std::vector<std::string>{"wide"});
    // Drawn, the wide icon is 150 pixels wide.
    quest_->AcquireItem("wide", "");
    Frames(3);
    const std::vector<DWORD> pixels = Draw();
    EXPECT_EQ(At(pixels, TPoint(kIconCentre.x - 70, kIconCentre.y)), kYellow);
    EXPECT_EQ(At(pixels, TPoint(kIconCentre.x - 80, kIconCentre.y)), kGrey);
}

TEST_F(ItemPopupTest, TheIconIdIsCutTo31Characters) {
    EXPECT_EQ(CGetItem::IconId("key"), "key_ico");
    EXPECT_EQ(CGetItem::IconId(std::string(27, 'n')), std::string(27, 'n') + "_ico");
    EXPECT_EQ(CGetItem::IconId(std::string(28, 'n')), std::string(28, 'n') + "_ic");
    EXPECT_EQ(CGetItem::IconId(std::string(40, 'n')), std::string(31, 'n'));
}

TEST_F(ItemPopupTest, AClickAnywhereAcquiresTheItemAndThePopupGoes) {
    quest_->AcquireItem("key", "");
    CGetItem* popup = Popup();
    Frames(3);
    // Far outside the popup: still its click.
    Press(kOutside);
    EXPECT_TRUE(popup->IsClicked());
    Frames(1, 0.0f);
    // The hide has begun: the icon flew and the item is no longer pending.
    EXPECT_EQ(popup->GetItemName(), "");
    Frames(1, 0.0f);
    // The entity still in the scene is told at once (its own OnAcquireItem) and leaves the hall.
    EXPECT_EQ(quest_->FindView("hall")->GetValue("acquired"), "key");
    EXPECT_EQ(quest_->FindView("hall")->GetValue("view_acquired"), "");
    EXPECT_EQ(KeyInHall(), nullptr);
    // The icon flies into the strip (a second) and only then takes its place there.
    auto* panel = DynamicCast<IPanel>(quest_->GetQuestPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(CEntityMover::GetLiveCount(), 1);
    EXPECT_EQ(panel->GetContent()->GetEntity("key"), nullptr);
    Frames(4);
    EXPECT_EQ(quest_->GetTopDialogFader(), nullptr);
    EXPECT_EQ(At(Draw(), kIconCentre), 0xFF000000u);
    Frames(2);
    EXPECT_NE(panel->GetContent()->GetEntity("key"), nullptr);
    Frames(4);
    EXPECT_EQ(CEntityMover::GetLiveCount(), 0);
}

TEST_F(ItemPopupTest, HiddenWithoutAClickThePopupAcquiresTheItemToo) {
    quest_->AcquireItem("key", "");
    CGetItem* popup = Popup();
    Frames(3);
    popup->OnCommand("ok");
    Frames(2, 0.0f);
    EXPECT_FALSE(popup->IsClicked());
    EXPECT_EQ(popup->GetItemName(), "");
    EXPECT_EQ(quest_->FindView("hall")->GetValue("acquired"), "key");
}

TEST_F(ItemPopupTest, AnItemWithoutASceneEntityIsAcquiredThroughTheView) {
    quest_->AcquireItem("ghost", "");
    Frames(3);
    Press(kOutside);
    Frames(3);
    // Told when the item has landed.
    EXPECT_EQ(quest_->FindView("hall")->GetValue("view_acquired"), "");
    Frames(3);
    EXPECT_EQ(quest_->FindView("hall")->GetValue("view_acquired"), "ghost");
}

TEST_F(ItemPopupTest, AViewChangeThatDeletesThePopupStillAcquiresTheItem) {
    quest_->AcquireItem("key", "");
    Frames(3);
    // The view change deletes the open dialog at once, before any click.
    quest_->OpenView("yard", "");
    EXPECT_EQ(quest_->GetTopDialogFader(), nullptr);
    // The scene's entity was told and is gone from the scene, flying into the inventory.
    EXPECT_EQ(quest_->FindView("hall")->GetValue("acquired"), "key");
    EXPECT_EQ(quest_->FindView("hall")->FindEntity("key"), nullptr);
    auto* panel = DynamicCast<IPanel>(quest_->GetQuestPanel());
    ASSERT_NE(panel, nullptr);
    Frames(8);
    EXPECT_NE(panel->GetContent()->GetEntity("key"), nullptr);
    // Nothing is left to show again later.
    for (const SQuestEvent& event : quest_->PendingEvents(0)) EXPECT_NE(event.type, "show_acquire");
}

TEST_F(ItemPopupTest, AQuestThatGoesWhileThePopupWaitsShowsItAgainAtTheNextLoad) {
    quest_->AcquireItem("key", "ring");
    Frames(3);
    HideTopWindow(quest_.get());
    RestartQuest();
    ShowTopWindow(quest_.get());
    // The event was saved with the quest and showed the popup again, item and collector kept;
    // nothing was acquired meanwhile.
    CGetItem* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetItemName(), "key");
    EXPECT_EQ(popup->GetCollectorName(), "ring");
    EXPECT_EQ(quest_->FindView("hall")->GetValue("acquired"), "");
}

}  // namespace
