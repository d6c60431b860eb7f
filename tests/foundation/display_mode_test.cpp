// Choice of the full-screen display mode and the viewport of the logical screen.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "platform/win32_window.h"

namespace {

// The depth defaults to 32 because a 16-bit mode is never chosen, so a case spells out the depth
// only where it matters.
DEVMODEA Mode(DWORD width, DWORD height, DWORD bits = 32) {
    DEVMODEA mode;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    return mode;
}

class DisplayModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateSettings();
        CreateRenderer();
    }
    void TearDown() override {
        DestroyRenderer();
        DestroySettings();
        ClearDisplayModesForTesting();
    }
    // Chooses the mode for this desktop and list, with "blackbars" at the given value (-1 unset).
    TVec2 Choose(const DEVMODEA& desktop, const std::vector<DEVMODEA>& modes, int blackbars) {
        // The desktop and the mode list have to be in place before ChooseDisplayMode picks from
        // them.
        SetDisplayModesForTesting(desktop, modes);
        // A new store drops the "blackbars" value of the previous case, so that -1 really means
        // unset. The renderer from SetUp lives on and has to work with the replaced store.
        DestroySettings();
        CreateSettings();
        if (blackbars >= 0) GetSettings()->SetInt("blackbars", blackbars, "default");
        GetSettings()->SetInt("fullscreen", 1, "default");
        GetRenderer()->ChooseDisplayMode();
        return GetDisplayModeSize();
    }
};

}  // namespace

TEST_F(DisplayModeTest, ChoosesTheModeByAspectAndHeight) {
    struct Case {
        const char* name;
        DEVMODEA desktop;
        std::vector<DEVMODEA> modes;
        int blackbars;
        float width, height;
    };
    // A full-screen mode is at most 768 high, and height counts before aspect. With no 768-high
    // mode, 1280x720 and 1152x720 beat 1024x600, although 1024/600 = 1.71 is nearer to 5:3 (1.67)
    // than either. Between those two the aspect decides: 1152/720 = 1.6 is off by 0.07, 1280/720 =
    // 1.78 by 0.11. An empty list gives the size 1x1.
    const std::vector<Case> cases = {
        {"4:3 desktop takes 1024x768", Mode(1600, 1200),
         {Mode(800, 600), Mode(1024, 768), Mode(1280, 768), Mode(1600, 1200)}, -1, 1024, 768},
        {"16:10 desktop takes the 768-high mode closest to 5:3", Mode(1680, 1050),
         {Mode(1024, 768), Mode(1280, 768), Mode(1360, 768), Mode(1680, 1050)}, -1, 1280, 768},
        {"among equals the last enumerated wins", Mode(1920, 1080),
         {Mode(1280, 768, 32), Mode(1280, 768, 32)}, 0, 1280, 768},
        {"16-bit and portrait modes never qualify", Mode(1920, 1080),
         {Mode(1280, 768, 16), Mode(700, 768), Mode(1366, 768)}, 0, 1366, 768},
        {"no 768-high mode: the tallest below", Mode(1920, 1080),
         {Mode(1024, 600), Mode(1280, 720), Mode(1280, 1024), Mode(1152, 720)}, 0, 1152, 720},
        {"letterbox keeps the desktop mode", Mode(1920, 1080), {Mode(1280, 768)}, 1, 1920, 1080},
        {"1280x1024 letterboxes by default", Mode(1280, 1024), {Mode(1280, 768)}, -1, 1280, 1024},
        {"no mode at all", Mode(1920, 1080), {}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TVec2 size = Choose(c.desktop, c.modes, c.blackbars);
        EXPECT_EQ(size.x, c.width);
        EXPECT_EQ(size.y, c.height);
    }
}

TEST_F(DisplayModeTest, ViewportPlacesTheLogicalScreenOnTheBackBuffer) {
    struct Case {
        const char* name;
        DEVMODEA desktop;
        DEVMODEA mode;
        int blackbars;
        float scale;
        TRect viewport;
    };
    // The logical screen is 1280x768 and is centred, so an offset is half the difference and turns
    // negative when the mode is smaller: (1024 - 1280) / 2 = -128. With "blackbars" at 0 a
    // 720-high mode shrinks the screen instead: 720 / 768 = 0.9375, 1280 * 0.9375 = 1200 wide, and
    // (1280 - 1200) / 2 = 40 on the left.
    const std::vector<Case> cases = {
        {"1024x768 cut at the sides", Mode(1600, 1200), Mode(1024, 768), -1, 1, TRect(-128, 0, 1152, 768)},
        {"1366x768 with side bars", Mode(1920, 1080), Mode(1366, 768), 0, 1, TRect(43, 0, 1323, 768)},
        {"1280x720 scaled", Mode(1920, 1080), Mode(1280, 720), 0, 0.9375f, TRect(40, 0, 1240, 720)},
        {"1280x720 cut at top and bottom", Mode(1920, 1080), Mode(1280, 720), -1, 1, TRect(0, -24, 1280, 744)},
        {"1920x1080 letterboxed", Mode(1920, 1080), Mode(1920, 1080), 1, 1, TRect(320, 156, 1600, 924)},
        {"1280x1024 letterboxed", Mode(1280, 1024), Mode(1280, 1024), -1, 1, TRect(0, 128, 1280, 896)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetupViewport is not called here, so ChooseDisplayMode itself must leave the scale and
        // the viewport up to date.
        Choose(c.desktop, {c.mode}, c.blackbars);
        EXPECT_EQ(GetRenderer()->Scale(), c.scale);
        const TRect v = GetViewportRect();
        EXPECT_EQ(v.left, c.viewport.left);
        EXPECT_EQ(v.top, c.viewport.top);
        EXPECT_EQ(v.right, c.viewport.right);
        EXPECT_EQ(v.bottom, c.viewport.bottom);
    }

    // Windowed, whatever the mode: 1:1 at the origin, and a windowed back buffer of 1280x768.
    GetSettings()->SetInt("fullscreen", 0, "default");
    // The last case left a viewport from 128 to 896, so a bottom of 768 shows that it was worked
    // out again after the setting changed.
    GetRenderer()->SetupViewport();
    const TRect v = GetViewportRect();
    EXPECT_EQ(v.left, 0);
    EXPECT_EQ(v.right, 1280);
    EXPECT_EQ(v.bottom, 768);
    EXPECT_EQ(GetBackBufferSize().x, 1280);
}

TEST_F(DisplayModeTest, ASmallDesktopNeverGetsTheLetterbox) {
    Choose(Mode(1024, 768), {Mode(1024, 768)}, 1);
    EXPECT_FALSE(GetRenderer()->IsDesktopLargeEnough());
    // The width overrules even an explicit "blackbars" of 1.
    EXPECT_FALSE(GetSettings()->UseBlackBars(1024));
    Choose(Mode(1280, 768), {Mode(1280, 768)}, -1);
    // With "blackbars" unset the answer depends on the width passed in: the same store says yes
    // for 1280 and no for 1920.
    EXPECT_TRUE(GetSettings()->UseBlackBars(1280));
    EXPECT_FALSE(GetSettings()->UseBlackBars(1920));
}
