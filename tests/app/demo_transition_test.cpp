// The demo's transitions by their pixels: into the film, back out of it and from one scene to
// the next, every frame a switcher draws shows the old or the new picture at one opacity over
// the whole width (no bands), the old one fading out, the new one fading in, and the last
// frame of a switcher leads on to the screen after it without a jump. The logo keeps its black
// backdrop between its cards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "screens/logo.h"
#include "tests/app/demo_fixture.h"
#include "quest/view_switcher.h"
#include "video/video_transition.h"

using namespace demo_testing;

namespace {

using TFrame = std::vector<std::uint32_t>;

int Brightness(std::uint32_t argb) {
    return static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF));
}

// Points over the whole width, in the middle band of the screen (above the inventory strip and
// below the tutorial's note, which come and go between the captures and the live screen).
std::vector<int> SampleOffsets() {
    std::vector<int> offsets;
    for (int y : {200, 300, 450})
        for (int x = 8; x < 1280; x += 40) offsets.push_back(y * 1280 + x);
    return offsets;
}

// How a switcher frame relates to a picture: the opacity at which it shows it, and whether every
// sample point agrees with that one opacity.
struct SBlend {
    bool even = false;
    double alpha = 0.0;
};

SBlend BlendOf(const TFrame& frame, const TFrame& picture) {
    double shown = 0.0, full = 0.0;
    std::vector<int> points;
    for (int i : SampleOffsets())
        if (Brightness(picture[i]) >= 90) points.push_back(i);
    if (points.size() < 20) return {};
    for (int i : points) {
        shown += Brightness(frame[i]);
        full += Brightness(picture[i]);
    }
    SBlend blend{true, shown / full};
    // A few levels of rounding per channel, no more.
    for (int i : points)
        if (std::abs(Brightness(frame[i]) - blend.alpha * Brightness(picture[i])) > 9.0) blend.even = false;
    return blend;
}

bool IsBlack(const TFrame& frame) {
    for (int i : SampleOffsets())
        if (Brightness(frame[i]) > 9) return false;
    return true;
}

// The frames a switcher of type T drew, from the frame it first showed until it handed over;
// then the screen after it.
template <typename T>
struct SSwitch {
    std::vector<TFrame> frames;
    TFrame after;
};

template <typename T>
bool IsOnTop() {
    return DynamicCast<T>(GetTopOpenWindow()) != nullptr;
}

// Checks a switch: every frame an even blend of the first frame (the old picture) or of the
// screen after it (the new one), or black between them; the old picture only fades, the new one
// only comes up, and the new one reaches the screen at nearly full opacity.
template <typename T>
void ExpectEvenFades(const SSwitch<T>& change, const std::string& what, bool newPictureShown = true) {
    ASSERT_GE(change.frames.size(), 4u) << what;
    const TFrame& old = change.frames.front();
    bool inNew = false;
    double last = 1.0;
    int oldFades = 0, newFades = 0;
    for (std::size_t k = 0; k < change.frames.size(); ++k) {
        const TFrame& frame = change.frames[k];
        const SBlend fromOld = BlendOf(frame, old);
        const SBlend toNew = BlendOf(frame, change.after);
        if (IsBlack(frame)) {
            if (!inNew) last = 0.0;
            continue;
        }
        if (!inNew && fromOld.even && fromOld.alpha <= last + 0.02) {
            last = fromOld.alpha;
            if (fromOld.alpha > 0.05 && fromOld.alpha < 0.95) ++oldFades;
            continue;
        }
        ASSERT_TRUE(toNew.even) << what << ": frame " << k << " is no even blend of either picture (old "
                                << fromOld.alpha << ", new " << toNew.alpha << ")";
        if (!inNew) last = 0.0;
        inNew = true;
        EXPECT_GE(toNew.alpha, last - 0.02) << what << ": frame " << k;
        last = toNew.alpha;
        if (toNew.alpha > 0.05 && toNew.alpha < 0.95) ++newFades;
    }
    EXPECT_GE(oldFades, 2) << what << ": the old picture fades out";
    if (!newPictureShown) return;
    EXPECT_GE(newFades, 2) << what << ": the new picture fades in";
    EXPECT_GE(last, 0.75) << what << ": the screen comes back without a jump";
}

class DemoTransitionTest : public DemoGameTest {
protected:
    // Runs frame by frame while a switcher of type T is on top (starting from the frame that
    // shows it), then one frame more for the screen after it.
    template <typename T>
    SSwitch<T> Record() {
        SSwitch<T> change;
        EXPECT_TRUE(game_.RunUntil([] { return IsOnTop<T>(); }, 5000));
        for (int guard = 0; guard < 200 && IsOnTop<T>(); ++guard) {
            change.frames.push_back(game_.ReadFrame());
            game_.RunFrames(1);
        }
        game_.RunFrames(1);
        change.after = game_.ReadFrame();
        return change;
    }
};

}  // namespace

TEST_F(DemoTransitionTest, FilmAndSceneChangesFadeWholePicturesEvenlyAcrossTheScreen) {
    EnterTheGameAs("Eve", {.skipTheFilm = false});

    // The hall fades to black before the film; the film's picture is black until it starts.
    const SSwitch<CVideoSwitcher> intoFilm = Record<CVideoSwitcher>();
    ExpectEvenFades(intoFilm, "into the film", false);

    // Skipped: the film fades out, the hall comes up.
    ASSERT_TRUE(game_.RunUntil([] {
        TVideoWindow* film = FindOpen<TVideoWindow>();
        return film != nullptr && GetTopOpenWindow() == film && film->GetDecoder() != nullptr;
    }));
    game_.RunFrames(10);
    game_.Click(640, 20);
    const SSwitch<CVideoSwitcher> outOfFilm = Record<CVideoSwitcher>();
    ExpectEvenFades(outOfFilm, "out of the film");
    ASSERT_EQ(ActiveViewName(), "hall");

    if (CTutorWindow::GetCurrent() != nullptr) {
        game_.Click(kTutorSkipX, kTutorSkipY);
        ASSERT_TRUE(game_.RunUntil([] { return CTutorWindow::GetCurrent() == nullptr; }));
    }
    game_.RunFrames(10);

    // Through the hall's door into the study.
    game_.MoveMouse(kHallDoorX, kHallDoorY);
    game_.RunFrames(2);
    game_.Click(kHallDoorX, kHallDoorY);
    const SSwitch<CViewSwitcher> toStudy = Record<CViewSwitcher>();
    ExpectEvenFades(toStudy, "hall to study");
    EXPECT_EQ(ActiveViewName(), "study");
}

TEST_F(DemoTransitionTest, TheLogoKeepsItsBackdropBetweenItsCardsUntilItEnds) {
    // Away from the cards' words, every frame of the logo is black: the main menu behind it
    // never shows through, also while one card has faded out and the next has not come up.
    int frames = 0;
    while (FindOpen<Logo>() != nullptr && frames < 400) {
        const TFrame frame = game_.ReadFrame();
        for (int y : {40, 200, 600, 730})
            for (int x = 20; x < 1280; x += 60)
                ASSERT_LE(Brightness(frame[y * 1280 + x]), 6) << "frame " << frames << " at " << x << "," << y;
        game_.RunFrames(1);
        ++frames;
    }
    EXPECT_GT(frames, 100);  // two cards of four seconds at 50 ms a frame
    EXPECT_EQ(FindOpen<Logo>(), nullptr);
}

TEST_F(DemoTransitionTest, WhileTheGameLoadsAfterTheModeIsChosenTheScreenShowsNoFadingDialog) {
    ASSERT_TRUE(game_.RunUntil([] { return FindOpen<Logo>() == nullptr; }, 20000));
    ASSERT_TRUE(game_.RunUntil([] { return GetSettings() != nullptr && !GetSettings()->IsLocked(); }));
    game_.RunFrames(10);
    game_.TypeText("Fay");
    game_.RunFrames(2);
    game_.Click(kEnterOkX, kEnterOkY);
    game_.RunFrames(20);
    game_.Click(kPlayX, kPlayY);
    game_.RunFrames(20);
    game_.Click(kCasualX, kCasualY);
    // The game is created, and its location loaded, inside one update; all that time the screen
    // shows what was presented at the tick before, which is the frame drawn two ticks before the
    // quest exists. That frame must be the menu as the last one shows it, without the dialog.
    std::vector<TFrame> frames;
    for (int guard = 0; guard < 100 && CQuest::GetCurrent() == nullptr; ++guard) {
        frames.push_back(game_.ReadFrame());
        game_.RunFrames(1);
    }
    ASSERT_NE(CQuest::GetCurrent(), nullptr);
    ASSERT_GE(frames.size(), 2u);
    const TFrame& shownWhileLoading = frames[frames.size() - 2];
    const TFrame& menu = frames.back();
    for (int y = 200; y < 580; y += 20)
        for (int x = 300; x < 980; x += 20)
            ASSERT_LE(std::abs(Brightness(shownWhileLoading[y * 1280 + x]) - Brightness(menu[y * 1280 + x])), 6)
                << x << "," << y;
}
