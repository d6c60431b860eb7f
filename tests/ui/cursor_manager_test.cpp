// The cursor manager on the real device: drawn sets registered from cursor files and drawn after
// the window tree, the Windows cursor of each mode, the one-frame-late show and hide that keeps
// the display counter at 0 or -1, and the lock.
#include "ui/cursor_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/animator.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/settings.h"
#include "media/sprite.h"
#include "media/texture_ref.h"
#include "platform/win32_cursor.h"
#include "tests/media/texture_fixture.h"
#include "ui/window.h"
#include "ui/input_event.h"
#include "ui/window_manager.h"

using testing_support::ReadFile;
using testing_support::TestDataPath;

namespace {

constexpr DWORD kRed = 0xFFFF0000u;
constexpr DWORD kGreen = 0xFF00FF00u;
constexpr DWORD kBlue = 0xFF0000FFu;

// The display counter, read without changing it.
int DisplayCounter() {
    ShowCursor(TRUE);
    return ShowCursor(FALSE);
}

// A window that fills its rectangle with one colour.
class FillWindow : public TWindow {
public:
    FillWindow() : buffer_(4) { RendererTest::PutQuad(buffer_, 0, 0, 0, 1280, 768, kBlue); }
    void Draw() override {
        GetDevice()->SetTexture(0, nullptr);
        GetRenderer()->SetBlend(0);
        buffer_.Draw(1, 0, 2);
    }

private:
    TVertexBuffer buffer_;
};

class CursorTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        for (const char* name : {"default.xml", "hand.xml", "apply.xml"})
            Write(std::string("assets/cursors/") + name, ReadFile(TestDataPath(std::string("cursors/") + name)));
        WriteSolid("assets/cursors/arrow.png", 8, 8, kGreen);
        WriteSolid("assets/cursors/hand.png", 8, 8, kRed);
        // The settings outlive a test on disk: each starts in drawn mode.
        GetSettings()->SetHardwareCursor(false);
        CreateWindowManager();
        ASSERT_NE(GetCursorManager(), nullptr);
        counterBefore_ = DisplayCounter();
        SetMousePosition(TPoint(300, 200));
        for (const char* name : {"default", "hand", "apply"}) RegisterCursor(std::string("cursors/") + name + ".xml", name);
    }
    void TearDown() override {
        DestroyWindowManager();
        // The manager leaves the counter as it found it.
        EXPECT_EQ(DisplayCounter(), counterBefore_);
        TextureTest::TearDown();
    }
    void WriteSolid(const std::string& path, int w, int h, DWORD argb) { Write(path, SolidPng(w, h, argb)); }
    // Clears and draws the window tree with the cursor last.
    std::vector<DWORD> Frame() {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        GetWindowManager()->Draw();
        return TargetPixels();
    }
    static void SetHardware(bool hardware) { GetSettings()->SetHardwareCursor(hardware); }

    int counterBefore_ = 0;
};

}  // namespace

TEST_F(CursorTest, ADrawnCursorFollowsThePointerOverTheWindowsAndDefaultLeavesItToWindows) {
    auto* window = new FillWindow();
    ShowTopWindow(window);
    SetCursorByName("hand");
    EXPECT_EQ(GetCursorName(), "hand");
    // Drawn mode: the Windows cursor is the application cursor, shown until the second frame.
    EXPECT_EQ(GetCursor(), GetCursorManager()->applicationCursor);

    // Selected at the stored pointer position, drawn over the window, centred there.
    std::vector<DWORD> pixels = Frame();
    ExpectRect(pixels, kWidth, 296, 196, 304, 204, kRed);
    EXPECT_EQ(pixels[100 * kWidth + 100], kBlue);

    // Moves follow the pointer through the window manager; the position is capped at (1276, 764).
    SInputEvent move;
    move.type = SInputEvent::MouseMove;
    move.x = 1279;
    move.y = 767;
    GetWindowManager()->DispatchInput(&move);
    pixels = Frame();
    EXPECT_EQ(CountInsideOutside(pixels, kWidth, 1272, 760, 1280, 768, kRed).first, 8 * 8);

    // "default" draws no set: the Windows arrow is the pointer.
    SetCursorByName("default");
    pixels = Frame();
    EXPECT_EQ(CountInsideOutside(pixels, kWidth, 0, 0, 1, 1, kRed).second, 0);
    EXPECT_EQ(CountInsideOutside(pixels, kWidth, 0, 0, 1, 1, kGreen).second, 0);
    EXPECT_EQ(GetCursorName(), "default");
}

TEST_F(CursorTest, TheWindowsCursorHidesAndShowsAtTheSecondFrameAndTheCounterStaysAtZeroOrMinusOne) {
    const int shown = DisplayCounter();
    SetCursorByName("hand");
    UpdateSystemCursor();
    EXPECT_EQ(DisplayCounter(), shown);
    UpdateSystemCursor();
    EXPECT_EQ(DisplayCounter(), shown - 1);
    for (int i = 0; i < 3; ++i) UpdateSystemCursor();
    EXPECT_EQ(DisplayCounter(), shown - 1);

    SetCursorByName("default");
    EXPECT_EQ(GetCursorName(), "none");  // the Windows cursor is still hidden
    UpdateSystemCursor();
    EXPECT_EQ(GetCursorName(), "none");
    UpdateSystemCursor();
    EXPECT_EQ(DisplayCounter(), shown);
    EXPECT_EQ(GetCursorName(), "default");

    // A wish that lasts one frame only changes nothing.
    SetCursorByName("hand");
    UpdateSystemCursor();
    SetCursorByName("default");
    for (int i = 0; i < 3; ++i) UpdateSystemCursor();
    EXPECT_EQ(DisplayCounter(), shown);
}

TEST_F(CursorTest, HardwareModeSelectsTheTablesWindowsCursorAndDrawsOnlyTheHeldItem) {
    SetHardware(true);
    const TCursorManager& manager = *GetCursorManager();
    struct Case {
        const char* name;
        HCURSOR expected;
    } cases[] = {{"default", manager.arrow},        {"six", manager.six},         {"hand", manager.hand},
                 {"lupa", manager.lupa},            {"away", manager.away},       {"arrow_down", manager.awayDown},
                 {"arrow_right", manager.awayRight}, {"arrow_left", manager.awayRight}};
    for (const Case& c : cases) {
        SetCursorByName(c.name);
        EXPECT_EQ(GetCursor(), c.expected) << c.name;
    }
    // Names the table does not list leave the Windows cursor.
    SetCursorByName("unknown");
    EXPECT_EQ(GetCursor(), manager.awayRight);
    // Every distinct cursor has a handle of its own.
    EXPECT_NE(manager.arrow, nullptr);
    EXPECT_NE(manager.applicationCursor, manager.arrow);
    EXPECT_NE(manager.hand, manager.lupa);

    // No set is drawn for "hand" ...
    SetCursorByName("hand");
    EXPECT_EQ(CountInsideOutside(Frame(), kWidth, 0, 0, 1, 1, kRed).second, 0);
    // ... and "apply" draws its set without the pointer picture, which the Windows hand replaces.
    SetCursorByName("apply");
    EXPECT_EQ(GetCursor(), manager.hand);
    EXPECT_EQ(CountInsideOutside(Frame(), kWidth, 0, 0, 1, 1, kRed).second, 0);
    SetHardware(false);
    SetCursorByName("apply");
    EXPECT_EQ(CountInsideOutside(Frame(), kWidth, 0, 0, 1, 1, kRed).second, 8 * 8);

    // Hardware mode wants the Windows cursor shown whatever the name.
    SetHardware(true);
    const int shown = DisplayCounter();
    SetCursorByName("hand");
    UpdateSystemCursor();
    UpdateSystemCursor();
    EXPECT_EQ(DisplayCounter(), shown);
}

TEST_F(CursorTest, TheLockHidesThePointerAndIgnoresSelectionsUntilUnlocked) {
    const int shown = DisplayCounter();
    LockCursorHidden();
    EXPECT_TRUE(IsCursorLocked());
    EXPECT_EQ(DisplayCounter(), shown - 1);
    SetCursorByName("hand");
    UpdateSystemCursor();
    UpdateSystemCursor();
    EXPECT_EQ(CountInsideOutside(Frame(), kWidth, 0, 0, 1, 1, kRed).second, 0);
    UnlockCursor();
    EXPECT_FALSE(IsCursorLocked());
    EXPECT_EQ(DisplayCounter(), shown - 1);  // the selection was lost: the cursor is not "default"

    SetCursorByName("default");
    LockCursorHidden();
    UnlockCursor();
    EXPECT_EQ(DisplayCounter(), shown);
}

TEST_F(CursorTest, SelectingApplyShowsTheItemThatTheHandItemHookGives) {
    const HandItemHook registered = GetHandItemHook();
    // The hook stands in for the game's hand: a 40 x 30 item with the 8 x 8 green picture.
    SetHandItemHook([] { ShowHandItemPicture(TVec2(40, 30), TTextureRef("cursors/arrow"), false); });
    SetCursorByName("apply");
    EXPECT_EQ(CountInsideOutside(Frame(), kWidth, 290, 190, 310, 210, kGreen).first, 64);
    SetHandItemHook(registered);
}

TEST_F(CursorTest, TheHeldItemFitsASixtyFivePixelBoxAndIsNeverEnlarged) {
    SetCursorByName("apply");
    // The 8 x 8 green picture over the 8 x 8 red hand, at the pointer (300, 200).
    TTextureRef texture("cursors/arrow");
    for (const auto& [size, side] : std::vector<std::pair<TVec2, int>>{{TVec2(130, 65), 4}, {TVec2(40, 30), 8}}) {
        ShowHandItemPicture(size, texture, false);
        UpdateCursorAnimation(0.0f);
        EXPECT_EQ(CountInsideOutside(Frame(), kWidth, 290, 190, 310, 210, kGreen).first, side * side) << size.x;
    }
    // An entity whose value "cursor" is "none" hides the set.
    ShowHandItemPicture(TVec2(40, 30), texture, true);
    EXPECT_EQ(CountInsideOutside(Frame(), kWidth, 0, 0, 1, 1, kGreen).second, 0);
}
