// The film window: the skip band, subtitles at their whole-second times, what is drawn, the sound
// track's pause and resume, the decoder flags the shell reads, what follows a film, and the
// replay record written at shutdown.
#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "foundation/xml_node.h"
#include "media/music_player.h"
#include "media/sound.h"
#include "quest/view.h"
#include "screens/credits.h"
#include "screens/menu.h"
#include "ui/window_fader.h"
#include "tests/support/ogg_writer.h"
#include "tests/video/film_window_fixture.h"

namespace {

TEST_F(FilmWindowTest, TheTopBandSkipsTheFilmAndEveryPressIsTaken) {
    struct Case {
        int x, y;
        bool skips;
    };
    const Case cases[] = {{0, 0, true}, {1279, 54, true}, {640, 54, true}, {640, 55, false}, {1280, 10, false}, {5, 400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        TVideoWindow* window = Show(nullptr, "intro");
        WaitUntilReady(window);
        EXPECT_TRUE(window->OnMouseDown(TPoint(c.x, c.y)));
        EXPECT_EQ(window->GetDecoder()->StopRequestedNow(), c.skips);
        EXPECT_TRUE(window->OnMouseUp(TPoint(c.x, c.y)));
        EXPECT_TRUE(window->OnMouseMove(TPoint(c.x, c.y)));
        CloseTopWindow(window);
        GetWindowManager()->Update(0.0f);
    }
}

TEST_F(FilmWindowTest, ASkippedFilmReturnsToItsQuestWhichRunsOnCloseVideoOnce) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "worker thread" : "main thread");
        CQuest* quest = GameQuest();
        TVideoWindow* window = Show(quest, "intro", "", "", threaded);
        WaitUntilReady(window);
        window->Update(1.0f);
        window->OnMouseDown(TPoint(100, 10));
        ASSERT_TRUE(RunUntilLeft(window, 0.05f));
        EXPECT_EQ(Top(), quest);
        EXPECT_EQ(ClosedFilms(quest), "intro;");
        GetWindowManager()->Update(0.0f);  // the film window is deleted now
        EXPECT_EQ(TVideoWindow::GetCurrent(), nullptr);
        delete quest;
    }
}

TEST_F(FilmWindowTest, AMissingFilmEndsAtOnce) {
    CQuest* quest = GameQuest();
    TVideoWindow* window = Show(quest, "absent");
    ASSERT_TRUE(RunUntilLeft(window, 0.05f));
    EXPECT_EQ(Top(), quest);
    EXPECT_EQ(ClosedFilms(quest), "absent;");
}

TEST_F(FilmWindowTest, SubtitlesAreShownAndHiddenAtWholeSecondsOneAfterAnother) {
    TVideoWindow* window = Show(nullptr, "intro");
    ASSERT_EQ(window->GetSubtitles().size(), 3u);
    EXPECT_EQ(window->GetSubtitles()[0].start, 2.0f);  // "2.9"
    EXPECT_EQ(window->GetSubtitles()[0].end, 5.0f);
    EXPECT_EQ(window->GetSubtitles()[2].label, "sub_two");  // the second VIDEO element's line comes last
    EXPECT_EQ(window->GetSubtitles()[2].end, 9.0f);         // "9.7"
    WaitUntilReady(window);
    CText* text = DynamicCast<CText>(window->GetSubtitleAnimator().GetModel("text"));
    ASSERT_NE(text, nullptr);

    // Steps of a quarter second keep the clock exact. Record when each line appears and when
    // its "hide" starts.
    struct Event {
        std::string what;
        float clock;
    };
    std::vector<Event> events;
    std::string shownText;
    std::string animation;
    for (int step = 0; step < 44; ++step) {
        window->Update(0.25f);
        const std::string now = window->GetSubtitleAnimator().GetCurrentAnimationName();
        if (now == "show" && (animation != "show" || text->GetText() != shownText))
            events.push_back({"show " + text->GetText(), window->GetSubtitleClock()});
        if (now == "hide" && animation != "hide") events.push_back({"hide", window->GetSubtitleClock()});
        animation = now;
        shownText = text->GetText();
    }
    ASSERT_EQ(events.size(), 6u);
    // The first line: shown once the clock passes 2 s, hidden once it passes 5 s.
    EXPECT_EQ(events[0].what, "show a b");  // the string table's text of "sub_one"
    EXPECT_EQ(events[0].clock, 2.25f);
    EXPECT_EQ(events[1].what, "hide");
    EXPECT_EQ(events[1].clock, 5.25f);
    // The overlapping line waits until the first one's "hide" has finished, then shows its label
    // unchanged (not an id), and is hidden as soon as its own "show" has finished.
    EXPECT_EQ(events[2].what, "show ab");
    EXPECT_GE(events[2].clock, 5.75f);
    EXPECT_LE(events[2].clock, 6.0f);
    EXPECT_EQ(events[3].what, "hide");
    EXPECT_GE(events[3].clock, events[2].clock + 0.5f);
    EXPECT_LE(events[3].clock, events[2].clock + 0.75f);
    EXPECT_EQ(events[4].what, "show e");
    EXPECT_EQ(events[4].clock, 8.25f);
    EXPECT_EQ(events[5].what, "hide");
    EXPECT_EQ(events[5].clock, 9.25f);
    EXPECT_EQ(window->GetSubtitleCursor(), 3u);
}

TEST_F(FilmWindowTest, NoSubtitlesBeforeTheFilmStartsOrForAFilmWithoutThem) {
    auto* waiting = new TVideoWindow(nullptr, "intro", "", "", "");
    ShowTopWindow(waiting);
    for (int i = 0; i < 20; ++i) waiting->Update(0.25f);  // never started
    EXPECT_EQ(waiting->GetSubtitleClock(), 0.0f);
    EXPECT_EQ(waiting->GetSubtitleAnimator().GetCurrentAnimation(), nullptr);
    EXPECT_EQ(waiting->GetVideo()->GetFilmWidth(), 0);  // not open: the scale is left alone
    CloseTopWindow(waiting);

    TVideoWindow* plain = Show(nullptr, "second");
    EXPECT_TRUE(plain->GetSubtitles().empty());
    WaitUntilReady(plain);
    for (int i = 0; i < 20; ++i) plain->Update(0.25f);
    EXPECT_EQ(plain->GetSubtitleAnimator().GetCurrentAnimation(), nullptr);
}

TEST_F(FilmWindowTest, DrawsTheFilmAcrossTheWidthAndOnlyTheSkipTextOfItsDialog) {
    TVideoWindow* window = Show(nullptr, "intro");
    WaitUntilReady(window);
    window->Update(1.0f);  // the first frame: grey 40
    const std::vector<DWORD> pixels = Frame();
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * kWidth + x]; };
    // The 64-pixel film is scaled by 1280 / 64 about the screen centre: it covers the screen.
    for (const TPoint& p : {TPoint(2, 100), TPoint(1277, 700), TPoint(640, 384)}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_NEAR(static_cast<int>(at(p.x, p.y) & 0xFF), 40, 4);
        EXPECT_EQ(at(p.x, p.y) >> 24, 0xFFu);
    }
    // The skip text ("aaaa", yellow) sits inside the right end of the top band; the dialog's
    // background (dark grey) is never drawn.
    int yellowLeft = kWidth, yellowRight = -1, yellowBottom = -1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_NE(at(x, y), kBack) << x << "," << y;
            if ((at(x, y) & 0xFFFFFF) == (kYellow & 0xFFFFFF)) {
                yellowLeft = std::min(yellowLeft, x);
                yellowRight = std::max(yellowRight, x);
                yellowBottom = std::max(yellowBottom, y);
            }
            if (HasFailure()) return;
        }
    }
    ASSERT_GE(yellowRight, 0);
    EXPECT_LE(yellowRight, kWidth - 20);
    EXPECT_GE(yellowLeft, kWidth - 20 - 100);
    EXPECT_LT(yellowBottom, 55);
}

TEST_F(FilmWindowTest, PauseAndResumeReachTheSoundTrackOnly) {
    std::filesystem::create_directories(dir_.Path() / "assets" / "sounds");
    ASSERT_TRUE(testing_support::WriteOggFile(dir_.Path() / "assets" / "sounds" / "intro.ogg", 22050, 1,
                                              testing_support::ConstantSamples(1, 22050 * 20, 0.5f)));
    ClearNativePathCache();
    TVideoWindow* window = Show(nullptr, "intro");
    WaitUntilReady(window);
    window->Update(0.0f);
    TSoundChannel* track = window->GetVideo()->GetAudioTrack();
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->IsPlaying());
    window->Pause();
    EXPECT_FALSE(track->IsPlaying());
    window->Update(1.0f);  // the picture goes on with game time; the paused track is not restarted
    EXPECT_FALSE(track->IsPlaying());
    EXPECT_EQ(window->GetSubtitleClock(), 1.0f);
    window->Resume();
    EXPECT_TRUE(track->IsPlaying());
}

TEST_F(FilmWindowTest, TheDecoderFlagsTheShellReadsBeforeAFullScreenSwitch) {
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "worker thread" : "main thread");
        TVideoWindow* window = Show(nullptr, "intro", "", "", threaded);
        EXPECT_EQ(TVideoWindow::GetCurrent(), window);
        WaitUntilReady(window);
        // Running: Alt+Enter may switch.
        EXPECT_TRUE(window->GetDecoder()->IsReady());
        EXPECT_TRUE(window->GetDecoder()->HasMoreFrames());
        for (int i = 0; i < 4000 && !window->GetVideo()->IsFinished(); ++i) {
            window->Update(1.0f);
            if (threaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Finished (the window waits for its replacement): no more frames, so no switch.
        EXPECT_TRUE(window->IsFilmEnded());
        EXPECT_TRUE(window->GetDecoder()->IsReady());
        EXPECT_FALSE(window->GetDecoder()->HasMoreFrames());
        CloseTopWindow(window);
        GetWindowManager()->Update(0.0f);
        EXPECT_EQ(TVideoWindow::GetCurrent(), nullptr);
    }
}

TEST_F(FilmWindowTest, OkEndsTheFilmOnceAndStopsIt) {
    CQuest* quest = GameQuest();
    TVideoWindow* window = Show(quest, "intro");
    WaitUntilReady(window);
    window->OnCommand("other");
    EXPECT_FALSE(window->IsFilmEnded());
    window->OnCommand("ok");
    EXPECT_TRUE(window->IsFilmEnded());
    EXPECT_TRUE(window->GetDecoder()->StopRequestedNow());
    EXPECT_NE(DynamicCast<CVideoSwitcher>(Top()), nullptr);
    for (int i = 0; i < 5; ++i) window->Update(0.5f);  // still alive until the manager's update
    ASSERT_TRUE(RunUntilLeft(window, 0.05f));
    EXPECT_EQ(Top(), quest);
    EXPECT_EQ(ClosedFilms(quest), "intro;");
}

TEST_F(FilmWindowTest, TwoPartFilmsWithAndWithoutAStoryPage) {
    // "storied" has a story text in the string table, "intro" has none.
    struct Case {
        const char* first;
        bool story;
    };
    for (const Case& c : {Case{"intro", false}, Case{"storied", true}}) {
        SCOPED_TRACE(c.first);
        CQuest* quest = GameQuest();
        TVideoWindow* window = Show(quest, c.first, "second", "hall");
        EXPECT_EQ(window->GetNextFilm(), "second");
        EXPECT_EQ(window->GetReturnView(), "hall");
        WaitUntilReady(window);
        window->OnMouseDown(TPoint(10, 10));
        ASSERT_TRUE(RunUntilLeft(window, 0.05f));
        TWindow* next = Top();
        if (c.story) {
            auto* page = DynamicCast<TStoryWindow>(next);
            ASSERT_NE(page, nullptr);
            CText* text = DynamicCast<CText>(page->GetLayers().GetModel("text"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetText(), "ab");
            EXPECT_EQ(ClosedFilms(quest), "");  // a story page is a plain window switch
            ASSERT_TRUE(RunUntilLeft(page, 0.5f));
            next = Top();
        } else {
            EXPECT_EQ(ClosedFilms(quest), std::string(c.first) + ";");
        }
        auto* second = DynamicCast<TVideoWindow>(next);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetName(), "second");
        EXPECT_TRUE(second->IsFilmStarted());
        EXPECT_TRUE(second->GetNextFilm().empty());
        EXPECT_EQ(second->GetReturnView(), "hall");
        EXPECT_EQ(TVideoWindow::GetCurrent(), second);
        CloseTopWindow(second);
        GetWindowManager()->Update(0.0f);
        delete quest;
    }
}

TEST_F(FilmWindowTest, ShutdownDuringAFilmRecordsItsReplay) {
    struct Case {
        const char* name;
        const char* next;
        const char* returnView;
        const char* view;
        const char* message;
    };
    const Case cases[] = {
        {"single film with a return view", "", "hall", "hall", "ShowFilm('intro','intro');"},
        {"first part of a two-part film", "second", "hall", "hall", "ShowFilm('second','intro');"},
    };
    GetSettings()->AddUser("ann");
    GetSettings()->SelectUser("ann");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuest* quest = GameQuest();
        TVideoWindow* window = *c.next ? Show(quest, "intro", c.next, c.returnView) : Show(quest, "intro", c.returnView);
        window->RunEndScript();
        EXPECT_EQ(GetSettings()->GetString("cur_view_force", "", GetSettings()->GetCurrentUser()), c.view);
        ASSERT_EQ(quest->GetMessages().size(), 1u);
        EXPECT_EQ(quest->GetMessages()[0].first, c.view);
        EXPECT_EQ(quest->GetMessages()[0].second, c.message);
        CloseTopWindow(window);
        GetWindowManager()->Update(0.0f);
        delete quest;
    }
    // Without a view to return to (no return view, no active view) nothing is recorded.
    CQuest* quest = GameQuest();
    GetSettings()->SetString("cur_view_force", "", GetSettings()->GetCurrentUser());
    TVideoWindow* window = Show(quest, "intro");
    window->RunEndScript();
    EXPECT_TRUE(quest->GetMessages().empty());
    EXPECT_EQ(GetSettings()->GetString("cur_view_force", "", GetSettings()->GetCurrentUser()), "");
}

TEST_F(FilmWindowTest, TheFinalFilmEndsTheGameAndOpensTheMenu) {
    GetSettings()->AddUser("ann");
    GetSettings()->SelectUser("ann");
    // The last view's loop and ambience, and a menu with one view of its own.
    Write("assets/sounds/playlists.xml",
          R"(<PLAYLISTS><PLAYLIST type="back" name="street_back"><SOUND name="traffic"/></PLAYLIST>)"
          R"(<PLAYLIST type="events" name="street_events"><SOUND name="horn"/></PLAYLIST></PLAYLISTS>)");
    for (const char* sound : {"traffic", "horn"})
        ASSERT_TRUE(testing_support::WriteOggFile(dir_.Path() / "assets" / "sounds" / (std::string(sound) + ".ogg"), 22050, 1,
                                                  testing_support::ConstantSamples(1, 22050 * 5, 0.5f)));
    Write("assets/images/menu/quest.xml", R"(<QUEST><VIEW name="menu" type="base"/></QUEST>)");
    ClearNativePathCache();
    DestroyMusicPlayer();
    CreateMusicPlayer();
    CQuest* quest = GameQuest();
    TXmlNode street("VIEW");
    street.SetAttribute("name", "street");
    street.Finalize();
    IView* view = quest->AddView(std::make_unique<CView>(street, quest, nullptr));
    quest->AttachChild(view);
    quest->SetCurrentView(view);
    TVideoWindow* window = Show(quest, "35_killing_Fruad_Star");
    WaitUntilReady(window);
    // The film silenced the game's sounds; the game gives them back before it goes.
    ASSERT_NE(GetMusicPlayer(), nullptr);
    GetMusicPlayer()->SetSilent(true);
    window->StopFilm();
    ASSERT_TRUE(RunUntilLeft(window, 0.05f));
    EXPECT_FALSE(GetMusicPlayer()->IsSilent());
    // The menu's silence holds: the last view's loop and ambience do not go on under the credits.
    CMusicPlayer* music = GetMusicPlayer();
    for (int i = 0; i < 20; ++i) {
        GetWindowManager()->Update(0.05f);
        music->Update(0.05f);
    }
    EXPECT_EQ(music->GetLine()->GetBack(), nullptr);
    EXPECT_NE(music->GetEvents(), music->FindEvents("street_events"));
    for (const auto& track : music->FindBack("street_back")->GetTracks()) EXPECT_FALSE(track->IsPlaying());
    EXPECT_EQ(CQuest::GetCurrent(), nullptr);  // the game quest is gone
    // The menu scene, with the credits it was asked for in their fader above it.
    EXPECT_NE(DynamicCast<Menu>(GetTopOpenWindow()), nullptr);
    auto* credits = DynamicCast<TDialogFader>(GetTopWindowFader());
    ASSERT_NE(credits, nullptr);
    EXPECT_NE(DynamicCast<CCredits>(credits->GetDialog()), nullptr);
    EXPECT_EQ(GetSettings()->GetString("game_complete_" + GetSettings()->GetCurrentUser(), "", "default"), "true");
}

}  // namespace
