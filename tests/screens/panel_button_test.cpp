// The panel's scroll buttons: their pictures by pixels and their clicks through the window
// manager's input, disabled buttons, and the hover and click sounds, which play once per entry
// and leave the button when they have ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "media/sound.h"
#include "screens/panel.h"
#include "screens/panel_button.h"
#include "tests/media/sound_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/input_event.h"

namespace {

const std::string kButtons = "assets/buttons/";
const std::vector<std::string> kSounds = {"button_over", "button_click"};

// A panel that records the names its buttons send it.
class RecordingPanel : public IPanel {
public:
    explicit RecordingPanel(std::vector<std::string>* clicks) : IPanel(nullptr), clicks_(clicks) {}
    void OnButton(const std::string& name) override { clicks_->push_back(name); }

private:
    std::vector<std::string>* clicks_;
};

CButton<IPanel>* AddScrollButton(IPanel& panel, const std::string& name, const std::string& picture) {
    return DynamicCast<CButton<IPanel>>(panel.AddButton(name, "_" + name, picture, "MU", kSounds));
}

SInputEvent Mouse(int type, int x, int y) {
    SInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    return event;
}

// The inventory panel at the bottom of the screen (y 600, 168 high) as a top window, with
// "button_left" (all four pictures) at (100, 50) and "button_right" (its normal picture only)
// at (300, 50) of the panel, both 40 x 20.
class PanelButtonTest : public DialogTest {
protected:
    static constexpr DWORD kRight = 0xFFFFFF00u;

    void SetUp() override {
        DialogTest::SetUp();
        Write(kButtons + "batch.xml",
              R"(<BATCH name="sheet" w="200" h="20">)"
              R"(<ITEM id="panel_left" left="0" top="0" right="40" bottom="20"/>)"
              R"(<ITEM id="panel_left_down" left="40" top="0" right="80" bottom="20"/>)"
              R"(<ITEM id="panel_left_move" left="80" top="0" right="120" bottom="20"/>)"
              R"(<ITEM id="panel_left_gray" left="120" top="0" right="160" bottom="20"/>)"
              R"(<ITEM id="panel_right" left="160" top="0" right="200" bottom="20"/></BATCH>)");
        Write(kButtons + "sheet.png", Blocks({kNormal, kPressed, kHover, kGray, kRight}, 40, 20));
        ASSERT_NE(GetAtlas(kButtons), nullptr);
        panel_ = new RecordingPanel(&clicks_);
        panel_->SetPosition(0, 600);
        panel_->SetSize(1280, 168);
        left_ = AddScrollButton(*panel_, "button_left", "panel_left");
        right_ = AddScrollButton(*panel_, "button_right", "panel_right");
        ASSERT_NE(left_, nullptr);
        ASSERT_NE(right_, nullptr);
        left_->SetPosition(100, 50);
        right_->SetPosition(300, 50);
        ShowTopWindow(panel_);  // the window manager owns it from here
    }

    void Send(int type, int x, int y) {
        const SInputEvent event = Mouse(type, x, y);
        GetWindowManager()->DispatchInput(&event);
    }
    void ExpectLeft(DWORD color, int line = __builtin_LINE()) {
        SCOPED_TRACE(line);
        ExpectPictures(color, kRight);
    }
    // The two buttons' screen rectangles show these colours.
    void ExpectPictures(DWORD left, DWORD right) {
        const std::vector<DWORD> pixels = Frame();
        EXPECT_EQ(CountInsideOutside(pixels, kWidth, 100, 650, 140, 670, left).first, 40 * 20);
        EXPECT_EQ(CountInsideOutside(pixels, kWidth, 300, 650, 340, 670, right).first, 40 * 20);
    }

    std::vector<std::string> clicks_;
    RecordingPanel* panel_ = nullptr;
    CButton<IPanel>* left_ = nullptr;
    CButton<IPanel>* right_ = nullptr;
};

TEST_F(PanelButtonTest, ThePicturesFollowTheMouseAndAReleaseOverTheButtonClicksIt) {
    EXPECT_EQ(left_->GetMoveSound(), "button_over");
    EXPECT_EQ(left_->GetUpSound(), "button_click");
    ExpectLeft(kNormal);
    Send(SInputEvent::MouseMove, 120, 660);
    ExpectLeft(kHover);
    Send(SInputEvent::LeftDown, 120, 660);
    ExpectLeft(kPressed);
    Send(SInputEvent::LeftUp, 120, 660);
    EXPECT_EQ(clicks_, std::vector<std::string>{"button_left"});
    // The panel's buttons stay lit after a click, even once the mouse has left, until the next
    // visit ends.
    ExpectLeft(kHover);
    Send(SInputEvent::MouseMove, 600, 700);
    ExpectLeft(kHover);
    Send(SInputEvent::MouseMove, 120, 660);
    Send(SInputEvent::MouseMove, 600, 700);
    ExpectLeft(kNormal);

    // Pressed beside the buttons, then moved onto one: the release clicks it.
    Send(SInputEvent::LeftDown, 600, 700);
    Send(SInputEvent::MouseMove, 320, 655);
    Send(SInputEvent::LeftUp, 320, 655);
    EXPECT_EQ(clicks_, (std::vector<std::string>{"button_left", "button_right"}));
    // Pressed on a button and released beside it: no click.
    Send(SInputEvent::LeftDown, 120, 660);
    Send(SInputEvent::MouseMove, 600, 700);
    Send(SInputEvent::LeftUp, 600, 700);
    EXPECT_EQ(clicks_.size(), 2u);
}

TEST_F(PanelButtonTest, ADisabledButtonShowsItsGreyPictureOrItsNormalOneAndIgnoresTheMouse) {
    left_->Disable();
    right_->Disable();
    ExpectPictures(kGray, kRight);  // "panel_right" has no grey picture
    for (const TPoint p : {TPoint(120, 660), TPoint(320, 660)}) {
        Send(SInputEvent::MouseMove, p.x, p.y);
        Send(SInputEvent::LeftDown, p.x, p.y);
        Send(SInputEvent::LeftUp, p.x, p.y);
    }
    EXPECT_TRUE(clicks_.empty());
    EXPECT_TRUE(left_->GetEffects().empty());
    ExpectPictures(kGray, kRight);
    left_->Enable();
    ExpectLeft(kNormal);
    Send(SInputEvent::MouseMove, 121, 661);
    Send(SInputEvent::LeftDown, 121, 661);
    Send(SInputEvent::LeftUp, 121, 661);
    EXPECT_EQ(clicks_, std::vector<std::string>{"button_left"});
}

// The sounds on the hand-driven mixer, so that they end at exact times.
class PanelButtonSoundTest : public SoundTest {
protected:
    void SetUp() override {
        StartEngine();
        WriteSound("button_over", 0.2);
        WriteSound("button_click", 0.5);
        // Without an atlas the button has no pictures; its hit rectangle makes it clickable.
        button_ = AddScrollButton(panel_, "button_left", "panel_left");
        ASSERT_NE(button_, nullptr);
        button_->SetHitRect(TRect(100, 50, 140, 70));
    }
    std::vector<std::string> Playing() const {
        std::vector<std::string> names;
        for (const auto& effect : button_->GetEffects()) {
            const auto* sound = DynamicCast<CSoundEffect>(effect.get());
            names.push_back(sound != nullptr && sound->GetChannel() != nullptr
                                ? std::filesystem::path(sound->GetChannel()->GetName()).stem().string()
                                : "?");
        }
        return names;
    }
    // A frame of the game: the mixer and the resource manager, then the panel.
    void Step() {
        Frame();
        panel_.Update(kFrame);
    }

    std::vector<std::string> clicks_;
    RecordingPanel panel_{&clicks_};
    CButton<IPanel>* button_ = nullptr;
};

TEST_F(PanelButtonSoundTest, EnteringPlaysTheHoverSoundOnceAndEndedSoundsLeaveTheButton) {
    panel_.OnMouseMove(TPoint(110, 60));
    panel_.OnMouseMove(TPoint(120, 60));  // within: nothing more
    EXPECT_EQ(Playing(), std::vector<std::string>{"button_over"});
    panel_.OnMouseMove(TPoint(500, 60));
    panel_.OnMouseMove(TPoint(110, 60));  // entered again
    panel_.OnMouseDown(TPoint(110, 60));
    panel_.OnMouseUp(TPoint(110, 60));
    EXPECT_EQ(clicks_, std::vector<std::string>{"button_left"});
    EXPECT_EQ(Playing(), (std::vector<std::string>{"button_over", "button_over", "button_click"}));

    // While they sound they stay; once each has ended the panel's updates drop it.
    for (int i = 0; i < 2; ++i) Step();
    EXPECT_EQ(Playing().size(), 3u);
    while (Now() < 0.27) Step();
    EXPECT_EQ(Playing(), std::vector<std::string>{"button_click"});
    while (Now() < 0.65) Step();
    EXPECT_TRUE(Playing().empty());
    // A long session of hovering piles nothing up.
    for (int i = 0; i < 20; ++i) {
        panel_.OnMouseMove(TPoint(500, 60));
        panel_.OnMouseMove(TPoint(110, 60));
        for (int j = 0; j < 6; ++j) Step();
    }
    EXPECT_LE(Playing().size(), 1u);
}

}  // namespace
