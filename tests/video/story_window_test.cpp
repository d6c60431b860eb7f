// The story page: its text, the 12-second timer that hands over to the next film once, clicks
// that change nothing, and the record written when the game is shut down on the page.
#include <gtest/gtest.h>

#include "foundation/settings.h"
#include "tests/video/film_window_fixture.h"

namespace {

using StoryWindowTest = FilmWindowTest;

TEST_F(StoryWindowTest, TheStoryPageHandsOverOnceAfterTwelveSeconds) {
    CQuest* quest = GameQuest();
    auto* page = new TStoryWindow(quest, "second", "hall");
    ShowTopWindow(page);
    page->SetText("ab");
    CText* text = DynamicCast<CText>(page->GetLayers().GetModel("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "ab");

    // Clicks change nothing.
    page->OnMouseDown(TPoint(640, 10));
    page->OnMouseUp(TPoint(640, 10));
    for (int i = 0; i < 48; ++i) page->Update(0.25f);  // exactly 12 s: not yet
    EXPECT_EQ(page->GetTimer(), 12.0f);
    EXPECT_FALSE(page->IsFired());
    EXPECT_EQ(Top(), page);

    page->Update(0.25f);
    EXPECT_TRUE(page->IsFired());
    auto* switcher = DynamicCast<CVideoSwitcher>(Top());
    ASSERT_NE(switcher, nullptr);
    page->Update(0.25f);  // fires once only
    EXPECT_EQ(Top(), switcher);
    auto* film = DynamicCast<TVideoWindow>(switcher->GetNewWindow());
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->GetName(), "second");
    EXPECT_EQ(film->GetReturnView(), "hall");
    EXPECT_TRUE(film->GetNextFilm().empty());

    ASSERT_TRUE(RunUntilLeft(page, 0.05f));
    EXPECT_EQ(Top(), film);
    EXPECT_TRUE(film->IsFilmStarted());
    EXPECT_EQ(ClosedFilms(quest), "");  // leaving a page runs no OnCloseVideo
    GetWindowManager()->Update(0.0f);   // the switcher is deleted now
    EXPECT_EQ(GetWindowManager()->OpenWindows().size(), 2u);  // the quest and the film
}

TEST_F(StoryWindowTest, ShutdownOnTheStoryPageRecordsTheNextFilmAsSeen) {
    GetSettings()->AddUser("ann");
    GetSettings()->SelectUser("ann");
    CQuest* quest = GameQuest();
    auto* page = new TStoryWindow(quest, "second", "hall");
    ShowTopWindow(page);
    page->RunCloseScript();
    EXPECT_EQ(GetSettings()->GetString("cur_view_force", "", "ann"), "hall");
    ASSERT_EQ(quest->GetMessages().size(), 1u);
    EXPECT_EQ(quest->GetMessages()[0].first, "hall");
    EXPECT_EQ(quest->GetMessages()[0].second, "RunGlobal('OnCloseVideo','second');");

    // Without a return view and without an active view there is nowhere to record it.
    auto* lost = new TStoryWindow(quest, "second", "");
    GetSettings()->SetString("cur_view_force", "", "ann");
    lost->RunCloseScript();
    EXPECT_EQ(quest->GetMessages().size(), 1u);
    EXPECT_EQ(GetSettings()->GetString("cur_view_force", "", "ann"), "");
    delete lost;
}

}  // namespace
