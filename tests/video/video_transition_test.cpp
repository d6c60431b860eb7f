// The film transitions on a real device: a quest handed to a film window and back (what the
// switcher shows of its captures while it fades, who is the top window at each step, when the film
// starts and when OnCloseVideo runs), a two-part film, the plain switch to a story page, a
// missing transition file, a mini-game's rules box brought on as a film is left, and a transition
// closed before it handed over.
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/xml_node.h"
#include "media/music_player.h"
#include "quest/view.h"
#include "scene/mini_game_effects.h"
#include "tests/media/texture_fixture.h"
#include "tests/support/test_environment.h"
#include "tests/video/film_window_fixture.h"
#include "quest/view_fader.h"

namespace {

constexpr DWORD kRed = 0xFFFF0000u;

// A game quest that paints the whole screen red and records the films OnCloseVideo ran for.
class PaintedQuest : public CQuest {
public:
    explicit PaintedQuest(IDirect3DDevice9* device) : device_(device) {
        SetScriptText(
            "closed = '' function OnCloseVideo(film) closed = closed .. film .. ';' end "
            "function Closed() return closed end");
    }
    void Draw() override { device_->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0); }

private:
    IDirect3DDevice9* device_;
};

class FilmTransitionTest : public FilmWindowTest {
protected:
    void SetUp() override {
        FilmWindowTest::SetUp();
        // "white": 20 frames of Y 235 (drawn as grey 235) at one frame per second.
        testing_support::SWebmOptions options;
        options.width = kFilmW;
        options.height = kFilmH;
        const std::vector<testing_support::SFilmColour> white(kFrames, testing_support::SFilmColour{235, 128, 128});
        const std::string film = testing_support::WebmBytes(testing_support::EncodeFrames(kFilmW, kFilmH, white), options);
        ASSERT_TRUE(testing_support::WriteBytes(dir_.Path() / "assets" / "video" / "white.webm", film));
        Write("assets/video/framerate.xml",
              "<FRAMERATES><VIDEO name=\"intro\" rate=\"1\"/><VIDEO name=\"second\" rate=\"1\"/>"
              "<VIDEO name=\"storied\" rate=\"1\"/><VIDEO name=\"white\" rate=\"1\"/></FRAMERATES>");
        ClearNativePathCache();
        quest_ = new PaintedQuest(device_);
        ShowTopWindow(quest_);
    }
    void TearDown() override {
        if (CQuest::GetCurrent() == quest_) HideTopWindow(quest_);
        FilmWindowTest::TearDown();  // deletes the current game quest
    }

    // A film window that is not on screen yet, decoding on the main thread.
    static TVideoWindow* NewFilm(CQuest* owner, const std::string& film, const std::string& first = "",
                                 const std::string& second = "") {
        auto* window = new TVideoWindow(owner, film, "", first, second);
        window->GetVideo()->SetThreadedForTesting(false);
        return window;
    }
    static void Step(float seconds) { GetWindowManager()->Update(seconds); }
    // The frame the last step reached, drawn by the window manager on a black back buffer.
    std::vector<DWORD> Draw() {
        Step(0.0f);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        GetWindowManager()->Draw();
        return TargetPixels();
    }
    // The pixel at (x, 400): each channel within 4 of the wanted grey or red mix.
    ::testing::AssertionResult Pixel(int x, int red, int green, int blue) {
        const DWORD pixel = Draw()[400 * kWidth + x];
        auto channel = [pixel](int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
        if (std::abs(channel(16) - red) <= 4 && std::abs(channel(8) - green) <= 4 && std::abs(channel(0) - blue) <= 4)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << std::hex << "pixel 0x" << pixel << std::dec << " at " << x << ", wanted "
                                             << red << ", " << green << ", " << blue;
    }
    static bool IsOpen(const TWindow* window) {
        for (TWindow* open : GetWindowManager()->OpenWindows())
            if (open == window) return true;
        return false;
    }

    PaintedQuest* quest_ = nullptr;
};

TEST_F(FilmTransitionTest, QuestToFilmAndBackFadesThroughTheCapturesAndRunsOnCloseVideoBetween) {
    CreateMusicPlayer();
    ASSERT_NE(GetMusicPlayer(), nullptr);
    EXPECT_FALSE(GetMusicPlayer()->IsSilent());
    TVideoWindow* film = NewFilm(quest_, "white");
    StartVideoTransition(quest_, film);
    EXPECT_TRUE(GetMusicPlayer()->IsSilent());  // the music falls silent before the film
    auto* in = DynamicCast<CVideoSwitcher>(Top());
    ASSERT_NE(in, nullptr);
    EXPECT_FALSE(IsOpen(quest_));  // hidden, not deleted: it comes back after the film
    EXPECT_FALSE(IsOpen(film));
    EXPECT_TRUE(in->GetFilmName().empty());
    EXPECT_EQ(in->GetLayers().GetCurrentAnimationName(), "start");
    // The capture of the quest, both halves of the screen, fading to black.
    for (int x : {100, 1200}) EXPECT_TRUE(Pixel(x, 255, 0, 0));
    Step(0.25f);
    EXPECT_TRUE(Pixel(100, 128, 0, 0));
    Step(0.3f);  // "start" is over: the film window is captured, not yet started
    EXPECT_EQ(in->GetLayers().GetCurrentAnimationName(), "end");
    EXPECT_EQ(Top(), in);
    EXPECT_FALSE(film->IsFilmStarted());
    Step(0.55f);  // "end" is over: the film has the screen and starts only now
    EXPECT_EQ(Top(), film);
    EXPECT_TRUE(film->IsFilmStarted());
    EXPECT_FALSE(IsOpen(in));
    EXPECT_EQ(ClosedFilms(quest_), "");  // no film was left

    WaitUntilReady(film);
    Step(1.0f);
    EXPECT_TRUE(Pixel(100, 235, 235, 235));
    film->OnMouseDown(TPoint(10, 10));  // skip: the film hands the screen back
    for (int i = 0; i < 200 && !IsSwitcher(Top()); ++i) Step(0.01f);
    auto* out = DynamicCast<CVideoSwitcher>(Top());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetFilmName(), "white");
    EXPECT_EQ(out->GetNewWindow(), quest_);
    EXPECT_TRUE(Pixel(1200, 235, 235, 235));  // the capture of the film
    EXPECT_EQ(TVideoWindow::GetCurrent(), nullptr);  // the film window went at the next update
    EXPECT_EQ(ClosedFilms(quest_), "");
    Step(0.55f);  // "start" is over: OnCloseVideo ran for the film before the quest is back
    EXPECT_EQ(ClosedFilms(quest_), "white;");
    EXPECT_EQ(Top(), out);
    EXPECT_TRUE(Pixel(100, 0, 0, 0));
    Step(0.25f);
    EXPECT_TRUE(Pixel(100, 128, 0, 0));  // the quest's capture comes up from black
    Step(0.3f);
    EXPECT_EQ(Top(), quest_);
    EXPECT_TRUE(Pixel(100, 255, 0, 0));
    EXPECT_EQ(ClosedFilms(quest_), "white;");  // once
    DestroyMusicPlayer();
}

// Without a story text the first film hands over to the second through the film transition:
// OnCloseVideo for the first between the two, the second started only once it is on screen, and
// OnCloseVideo for the second when the quest is back.
TEST_F(FilmTransitionTest, TwoPartFilmRunsOnCloseVideoForEachFilmInTurn) {
    TVideoWindow* first = NewFilm(quest_, "intro", "white", "hall");
    ShowTopWindow(first);
    first->StartFilm();
    WaitUntilReady(first);
    first->OnMouseDown(TPoint(10, 10));
    for (int i = 0; i < 200 && !IsSwitcher(Top()); ++i) Step(0.01f);
    auto* between = DynamicCast<CVideoSwitcher>(Top());
    ASSERT_NE(between, nullptr);
    auto* second = DynamicCast<TVideoWindow>(between->GetNewWindow());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "white");
    second->GetVideo()->SetThreadedForTesting(false);
    Step(0.55f);
    EXPECT_EQ(ClosedFilms(quest_), "intro;");
    EXPECT_FALSE(second->IsFilmStarted());
    Step(0.55f);
    EXPECT_EQ(Top(), second);
    EXPECT_TRUE(second->IsFilmStarted());

    WaitUntilReady(second);
    second->OnMouseDown(TPoint(10, 10));
    ASSERT_TRUE(RunUntilLeft(second, 0.05f));
    EXPECT_EQ(Top(), quest_);
    EXPECT_EQ(ClosedFilms(quest_), "intro;white;");
}

// The story page comes through the plain switch: no OnCloseVideo, the page on screen only at the
// end, the film window deleted at the manager's next update.
TEST_F(FilmTransitionTest, TheStoryPageArrivesThroughThePlainSwitch) {
    TVideoWindow* film = NewFilm(quest_, "storied", "second", "hall");
    ShowTopWindow(film);
    film->StartFilm();
    WaitUntilReady(film);
    film->OnMouseDown(TPoint(10, 10));
    for (int i = 0; i < 200 && !IsSwitcher(Top()); ++i) Step(0.01f);
    auto* switcher = DynamicCast<CFilmToStorySwitcher>(Top());
    ASSERT_NE(switcher, nullptr);
    TStoryWindow* page = switcher->GetNewWindow();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(IsOpen(page));
    EXPECT_EQ(TVideoWindow::GetCurrent(), film);
    Step(0.0f);
    EXPECT_EQ(TVideoWindow::GetCurrent(), nullptr);
    Step(1.1f);
    EXPECT_EQ(switcher->GetLayers().GetCurrentAnimationName(), "end");
    EXPECT_EQ(Top(), switcher);
    Step(1.1f);
    EXPECT_EQ(Top(), page);
    EXPECT_EQ(ClosedFilms(quest_), "");
}

// Without its animation file the transition does not hold the screen: it hands over at its first
// update, with OnCloseVideo run once for a film that was left.
TEST_F(FilmTransitionTest, AMissingTransitionFileHandsOverAtOnce) {
    std::filesystem::remove(dir_.Path() / "assets" / "effects" / "video_switcher.xml");
    TVideoWindow* film = NewFilm(quest_, "white");
    StartVideoTransition(quest_, film);
    ASSERT_TRUE(IsSwitcher(Top()));
    Step(0.01f);
    EXPECT_EQ(Top(), film);
    EXPECT_TRUE(film->IsFilmStarted());
    StartVideoTransition(film, quest_);
    ASSERT_TRUE(IsSwitcher(Top()));
    Step(0.01f);  // deletes the first switcher and the film window
    Step(0.01f);
    EXPECT_EQ(Top(), quest_);
    Step(0.01f);
    EXPECT_EQ(ClosedFilms(quest_), "white;");
}

// A mini-game's rules box on screen in the game's view is brought half a second on as the film
// is left, before the quest is back on screen.
TEST_F(FilmTransitionTest, LeavingAFilmBringsTheRulesBoxOfTheViewOnScreenOn) {
    std::filesystem::remove(dir_.Path() / "assets" / "effects" / "video_switcher.xml");
    for (const char* file : {"animator.xml", "layers.xml", "batch.xml"})
        Write(std::string("assets/dialogs/hint_mini_back/") + file,
              testing_support::ReadFile(testing_support::TestDataPath(std::string("minigames/hint_mini_back/") + file)));
    Write("assets/dialogs/hint_mini_back/box.png", TextureTest::EncodePng(TextureTest::Pattern(16, 16), 16, 16));
    ClearNativePathCache();
    TXmlNode board("VIEW");
    board.SetAttribute("name", "board");
    board.Finalize();
    quest_->AddView(std::make_unique<CView>(board, quest_, nullptr));
    // The game's close-up, in a frame without art.
    new TViewFader(quest_, "board", FaderFilePath("no_frame.xml"), "assets/view_back/");
    ASSERT_NE(quest_->GetCurrentView(), nullptr);
    auto box = std::make_unique<CMiniHint>("boardhint");
    CMiniHint* hint = box.get();
    ASSERT_TRUE(quest_->AddEffect(std::move(box)));
    ASSERT_NEAR(hint->GetTextOpacity(), 0.0f, 1e-4f);

    TVideoWindow* film = NewFilm(quest_, "white");
    StartVideoTransition(quest_, film);
    Step(0.01f);
    ASSERT_EQ(Top(), film);
    ASSERT_EQ(CMiniHint::GetCurrent(), hint);
    StartVideoTransition(film, quest_);
    Step(0.01f);
    EXPECT_EQ(ClosedFilms(quest_), "white;");
    ASSERT_EQ(CMiniHint::GetCurrent(), hint);
    // Faded in over its half second, not by the few hundredths the steps gave.
    EXPECT_NEAR(hint->GetTextOpacity(), 1.0f, 0.02f);
}

// A transition closed before its hand-over (the game shut down mid-way) deletes the film window
// it was bringing; the quest it left is kept.
TEST_F(FilmTransitionTest, AClosedTransitionDeletesTheFilmWindowItWasBringing) {
    TVideoWindow* film = NewFilm(quest_, "white");
    StartVideoTransition(quest_, film);
    TWindow* switcher = Top();
    ASSERT_TRUE(IsSwitcher(switcher));
    EXPECT_EQ(TVideoWindow::GetCurrent(), film);
    CloseTopWindow(switcher);
    Step(0.0f);
    EXPECT_EQ(TVideoWindow::GetCurrent(), nullptr);
    EXPECT_EQ(CQuest::GetCurrent(), quest_);
}

}  // namespace
