// The navigation, film, sound and music commands, called from Lua as a location script calls
// them: a table of calls and their effects, the same calls in a dry run (which changes nothing
// but the view the hint search reads), and the quest's sound queries.
#include <functional>
#include <ostream>
#include <tuple>

#include "foundation/error_log.h"
#include "media/music_player.h"
#include "tests/quest/quest_fixture.h"
#include "ui/dialog.h"
#include "quest/view_fader.h"
#include "quest/view_switcher.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"
#include "video/video_window.h"

namespace {

const char* const kQuest = R"(<QUEST>
  <VIEW name="hall" type="base">
    <LINKS><VIEW name="drawer"/><VIEW name="box"/><VIEW name="study"/></LINKS>
    <ENTITY id="lamp"/>
  </VIEW>
  <VIEW name="study" type="base"><LINKS><VIEW name="hall"/></LINKS></VIEW>
  <VIEW name="drawer" type="closeup" w="800" h="600"/>
  <VIEW name="box" type="closeup"/>
  <VIEW name="far" type="closeup"/>
</QUEST>)";

const char* const kPlaylists = R"(<PLAYLISTS>
  <PLAYLIST type="back" name="hall_back"><SOUND name="loop"/></PLAYLIST>
  <PLAYLIST type="events" name="hall_events"><SOUND name="loop"/></PLAYLIST>
  <PLAYLIST type="music" name="main"><SOUND name="loop"/></PLAYLIST>
  <PLAYLIST type="music" name="calm"><SOUND name="loop"/></PLAYLIST>
</PLAYLISTS>)";

class NavigationTest : public QuestTest {
protected:
    void SetUp() override {
        // The playlists are read when the resource manager creates the music player.
        Write("assets/sounds/playlists.xml", kPlaylists);
        QuestTest::SetUp();
        Write(std::string(kScenes) + "loc.xml", R"(<LOCATION loc="hall"/>)");
        Write(std::string(kScenes) + "quest.xml", kQuest);
        for (const char* name : {"view_switcher.xml", "shot_switcher.xml", "mini_view.xml", "view_fader.xml", "fade.xml"})
            Write(std::string("assets/effects/") + name,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("quest/play/effects/") + name)));
        CreateWindowManager();
        LoadQuest();
        ShowTopWindow(quest_.get());
    }
    void TearDown() override {
        HideTopWindow(quest_.get());
        quest_.reset();
        DestroyWindowManager();
        QuestTest::TearDown();
    }

    void Run(const std::string& lua) { quest_->CreateScript(lua); }
    std::vector<std::string> Queue(int queue) const {
        std::vector<std::string> events;
        for (const SQuestEvent& event : quest_->PendingEvents(queue)) {
            std::string text = event.type;
            for (const std::string& param : event.params) text += "|" + param;
            events.push_back(text);
        }
        return events;
    }
    // Frames of the window manager (which deletes closed windows first).
    static void Frames(int count, float seconds = 0.25f) {
        for (int i = 0; i < count; ++i) GetWindowManager()->Update(seconds);
    }
    TViewFader* Fader() const {
        for (TWindow* child : quest_->GetChildren())
            if (auto* fader = DynamicCast<TViewFader>(child)) return fader;
        return nullptr;
    }
    static CMusicPlayer& Music() { return *GetMusicPlayer(); }
    // Lets the player's list fades run out.
    static void SettleMusic() {
        for (int i = 0; i < 10; ++i) Music().Update(0.2f);
    }
};

using Names = std::vector<std::string>;

// Each call, and what it leaves behind; the same calls in a dry run leave nothing.
struct SCallCase {
    const char* name;
    const char* lua;
    std::function<void(CQuest&)> before;
    std::function<void(CQuest&)> effect;
    std::function<void(CQuest&)> dryEffect;
};

void PrintTo(const SCallCase& call, std::ostream* out) { *out << call.name; }

void Nothing(CQuest&) {}
void NoViewRecorded(CQuest& q) {
    EXPECT_EQ(q.GetLastOpenedView(), "");
    EXPECT_EQ(q.GetLastRefusedView(), "");
}

const SCallCase kCallCases[] = {
    {"ADeletedViewIsRemembered", "OpenView('gone', '')",
     [](CQuest&) { GetSettings()->SetBinary("gone", "x", 1, GetSettings()->GetCurrentUser()); },
     [](CQuest& q) {
         EXPECT_EQ(q.GetLastRefusedView(), "gone");
         EXPECT_EQ(q.GetLastOpenedView(), "");
     },
     // Refusing a deleted view changes nothing: a dry run remembers it too.
     [](CQuest& q) { EXPECT_EQ(q.GetLastRefusedView(), "gone"); }},
    {"AnUnknownViewIsIgnored", "OpenView('nowhere', '') OpenViewShot('nowhere')", Nothing, NoViewRecorded,
     NoViewRecorded},
    {"AShotToACloseUpIsIgnored", "OpenViewShot('drawer')", Nothing, NoViewRecorded, NoViewRecorded},
    {"DeleteViewMarksOnlyALoadedView", "DeleteView('hall') DeleteView('far')", Nothing,
     [](CQuest& q) {
         EXPECT_EQ(q.FindView("hall")->GetValue("deleted"), "true");
         EXPECT_EQ(q.GetActiveView(), q.FindView("hall"));
         q.SaveState();
         EXPECT_EQ(QuestTest::ProfileTree("hall"), "<1 bytes:0>");
     },
     [](CQuest& q) { EXPECT_EQ(q.FindView("hall")->GetValue("deleted"), ""); }},
    {"AFilmForTheNextFrameIsQueued", "ShowFilmDouble('intro', 'b', 'c', 'd')", Nothing,
     [](CQuest& q) {
         ASSERT_EQ(q.PendingEvents(2).size(), 1u);
         EXPECT_EQ(q.PendingEvents(2)[0].type, "video_next_event");
         EXPECT_EQ(q.PendingEvents(2)[0].params, (std::vector<std::string>{"intro", "b", "c", "d"}));
     },
     [](CQuest& q) { EXPECT_TRUE(q.PendingEvents(2).empty()); }},
    {"SetMusicIsRemembered", "SetMusic('calm')", Nothing,
     [](CQuest&) { EXPECT_EQ(QuestTest::ProfileString("cur_music"), "calm"); },
     [](CQuest&) { EXPECT_EQ(QuestTest::ProfileString("cur_music"), "main"); }},
    {"ALoopSoundJoinsItsList", "AddLoopSound('hall_back', 'wind', 'false', '') AddLoopSound('nolist', 'wind')",
     Nothing, [](CQuest&) { EXPECT_EQ(GetMusicPlayer()->GetLoop("hall_back")->GetLoops().size(), 1u); },
     [](CQuest&) { EXPECT_TRUE(GetMusicPlayer()->GetLoop("hall_back")->GetLoops().empty()); }},
};

class NavigationCallTest : public NavigationTest,
                           public testing::WithParamInterface<std::tuple<SCallCase, bool>> {};

TEST_P(NavigationCallTest, HasItsEffectAndNoneInADryRun) {
    const auto& [call, dry] = GetParam();
    call.before(*quest_);
    if (dry) quest_->SetDryRun();
    Run(call.lua);
    quest_->ClearDryRun();
    (dry ? call.dryEffect : call.effect)(*quest_);
}

INSTANTIATE_TEST_SUITE_P(Calls, NavigationCallTest, testing::Combine(testing::ValuesIn(kCallCases), testing::Bool()),
                         [](const testing::TestParamInfo<NavigationCallTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_DryRun" : "");
                         });

TEST_F(NavigationTest, AViewOpenedInADryRunIsOnlyRecorded) {
    const std::pair<const char*, const char*> calls[] = {
        {"OpenView('study', 'door')", "study"}, {"OpenView('drawer', '')", "drawer"}, {"OpenViewShot('study')", "study"}};
    for (const auto& [lua, view] : calls) {
        SCOPED_TRACE(lua);
        quest_->ClearOpenViewContext();
        quest_->SetDryRun();
        Run(lua);
        quest_->ClearDryRun();
        EXPECT_EQ(quest_->GetLastOpenedView(), view);
        EXPECT_EQ(GetTopOpenWindow(), quest_.get());
        EXPECT_EQ(Current(), "hall");
        EXPECT_EQ(quest_->GetChildren().size(), 2u);  // the current view and the panel
        EXPECT_EQ(ViewSwitchFlag, 0);
        EXPECT_TRUE(quest_->GetEffects().empty());
    }
}

TEST_F(NavigationTest, ASoundEventWaitsWhileAFilmIsOnTop) {
    Run("SoundEvent('thunder', '')");
    EXPECT_TRUE(Queue(0).empty());

    auto* film = new TVideoWindow(quest_.get(), "intro", "", "", "");
    ShowTopWindow(film);
    Run("SoundEvent('thunder', 'false')");
    EXPECT_EQ(Queue(0), Names{"sound_event|thunder|true"});
    // Back at the quest the held event runs; the film still on top would hold it again, once.
    quest_->OnReturnToQuest();
    EXPECT_EQ(Queue(0), Names{"sound_event|thunder|true"});
    CloseTopWindow(film);
    quest_->OnReturnToQuest();
    EXPECT_TRUE(Queue(0).empty());
}

TEST_F(NavigationTest, AFilmForTheNextFrameWaitsForTheQuestWhenAnotherWindowIsOnTop) {
    Run("ShowFilmDouble('intro', 'two', 'three', '')");
    auto* menu = new TWindow();
    ShowTopWindow(menu);
    quest_->Update(0.0f);
    EXPECT_TRUE(Queue(2).empty());
    EXPECT_EQ(Queue(0), Names{"video_event|intro|two|three|"});
    CloseTopWindow(menu);
}

TEST_F(NavigationTest, MusicAndLoopSoundsFollowTheirLists) {
    Run("SetMusic('calm')");
    SettleMusic();
    EXPECT_EQ(ProfileString("cur_music"), "calm");
    EXPECT_EQ(Music().GetLine()->GetMusic(), Music().FindMusic("calm"));

    // Back from a film: the view's own lists and the remembered music, not the view's names
    // shifted into the wrong slots.
    quest_->StopMusic();
    EXPECT_TRUE(Music().IsSilent());
    quest_->RestoreViewSounds();
    SettleMusic();
    EXPECT_FALSE(Music().IsSilent());
    EXPECT_EQ(Music().GetLine()->GetBack(), Music().FindBack("hall_back"));
    EXPECT_EQ(Music().GetEvents(), Music().FindEvents("hall_events"));
    EXPECT_EQ(Music().GetLine()->GetMusic(), Music().FindMusic("calm"));
    EXPECT_EQ(ProfileString("cur_music"), "calm");

    IPlayList* back = Music().GetLoop("hall_back");
    Run("AddLoopSound('hall_back', 'wind', 'false', '') AddLoopSound('hall_back', 'rain', '', 'true')");
    ASSERT_EQ(back->GetLoops().size(), 2u);
    Run("StopLoopSound('hall_back', 'wind', 'false') StopLoopSound('nolist', 'rain', '')");
    EXPECT_EQ(back->GetLoops().size(), 1u);
}

TEST_F(NavigationTest, ASceneOpensThroughTheSwitcherOverAnOpenMenu) {
    new TDialogFader("assets/effects/mini_view.xml", quest_.get());
    quest_->PostEvent(SQuestEvent("frame"), 2);
    Run("OpenView('study', '')");
    // The menu went at once; the switcher has the screen, the per-frame events ran, the
    // transition sound plays.
    for (TWindow* child : quest_->GetChildren()) EXPECT_EQ(DynamicCast<TDialogFader>(child), nullptr);
    EXPECT_NE(DynamicCast<CViewSwitcher>(GetTopOpenWindow()), nullptr);
    EXPECT_EQ(ViewSwitchFlag, 1);
    EXPECT_TRUE(Queue(2).empty());
    EXPECT_EQ(quest_->GetEffects().size(), 1u);
    EXPECT_EQ(quest_->GetLastOpenedView(), "study");
    EXPECT_EQ(Current(), "hall");  // until the switch

    Frames(8);
    EXPECT_EQ(GetTopOpenWindow(), quest_.get());
    EXPECT_EQ(Current(), "study");
    EXPECT_EQ(ProfileString("cur_view"), "study");
    EXPECT_EQ(ViewSwitchFlag, 0);
}

TEST_F(NavigationTest, ASceneIsNotOpenedOverAnotherWindowOrABlockingFaderOrDuringAnOpening) {
    // Each obstacle with the calls it holds back: a shot has no top-window test.
    const std::pair<std::function<std::function<void()>(CQuest&)>, const char*> obstacles[] = {
        {[](CQuest&) -> std::function<void()> {
             auto* menu = new TWindow();
             ShowTopWindow(menu);
             return [menu] { CloseTopWindow(menu); };
         },
         "OpenView('study', '')"},
        {[](CQuest& quest) -> std::function<void()> {
             auto* fader = quest.AddChild(std::make_unique<TWindowFader>());
             return [fader, &quest] { quest.RemoveChild(fader); };
         },
         "OpenView('study', '') OpenViewShot('study')"},
        {[](CQuest&) -> std::function<void()> {
             ViewOpeningFlag = 1;
             return [] { ViewOpeningFlag = 0; };
         },
         "OpenView('study', '') OpenViewShot('study')"},
    };
    for (const auto& [obstacle, lua] : obstacles) {
        SCOPED_TRACE(lua);
        const std::function<void()> remove = obstacle(*quest_);
        TWindow* top = GetTopOpenWindow();
        Run(lua);
        EXPECT_EQ(GetTopOpenWindow(), top);
        EXPECT_EQ(ViewSwitchFlag, 0);
        EXPECT_EQ(quest_->GetLastOpenedView(), "");
        remove();
        Frames(1);
    }
}

TEST_F(NavigationTest, ACloseUpOpensInItsFrameAndCloses) {
    IView* drawer = quest_->FindView("drawer");
    drawer->SetValue("custom_sound", "creak");
    Run("OpenView('drawer', '')");
    // 800 x 600 placed across the middle, a quarter of the free height above it.
    EXPECT_EQ(drawer->GetPosition().x, 240);
    EXPECT_EQ(drawer->GetPosition().y, 42);
    EXPECT_EQ(drawer->GetSize().x, 800.0f);
    EXPECT_EQ(drawer->GetSize().y, 600.0f);
    ASSERT_NE(Fader(), nullptr);
    EXPECT_EQ(Fader()->GetView(), drawer);
    EXPECT_EQ(quest_->GetCurrentView(), drawer);
    EXPECT_TRUE(quest_->IsViewInFader(drawer));
    EXPECT_TRUE(quest_->IsFaderIdle());  // opening: the view is not attached yet
    EXPECT_EQ(quest_->GetEffects().size(), 1u);
    EXPECT_EQ(GetTopOpenWindow(), quest_.get());
    Frames(4);
    EXPECT_EQ(drawer->GetParent(), Fader());
    EXPECT_FALSE(quest_->IsFaderIdle());

    Run("CloseView('other')");
    EXPECT_FALSE(Fader()->IsHideRequested());
    Run("CloseView('')");
    EXPECT_TRUE(Fader()->IsHideRequested());
    Frames(4);
    EXPECT_EQ(Fader(), nullptr);
    EXPECT_EQ(quest_->GetCurrentView(), nullptr);
    EXPECT_FALSE(quest_->IsFaderIdle());
    // The close-up stays loaded, hidden again.
    EXPECT_EQ(quest_->FindView("drawer"), drawer);
    EXPECT_EQ(drawer->GetParent(), nullptr);
}

TEST_F(NavigationTest, ACloseUpWithoutASizeKeepsItsOwnAndClosesAtOnce) {
    Run("CloseViewInstant('')");  // none open: nothing
    IView* box = quest_->FindView("box");
    const TRect before = box->GetLocalRect();
    Run("OpenView('box', '') OpenView('far', '')");  // the far close-up is not loaded
    EXPECT_EQ(box->GetLocalRect().left, before.left);
    EXPECT_EQ(box->GetLocalRect().Width(), before.Width());
    EXPECT_EQ(quest_->GetLastOpenedView(), "box");
    ASSERT_NE(Fader(), nullptr);
    Frames(4);
    Run("CloseViewInstant('drawer')");  // no fader of that name
    EXPECT_NE(Fader(), nullptr);
    Run("CloseViewInstant('box')");
    EXPECT_EQ(Fader(), nullptr);
    EXPECT_EQ(quest_->GetCurrentView(), nullptr);

    Run("OpenView('box', '')");
    Frames(4);
    Run("CloseViewInstant('')");
    EXPECT_EQ(Fader(), nullptr);
    Frames(1);
}

TEST_F(NavigationTest, AShotWaitsForTheMenuToHideAndClosesOneThatNeverWill) {
    // A menu whose dialog is shown hides within the call; one still showing has dropped the
    // request and is closed after the bounded wait.
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown menu" : "menu still showing");
        auto* menu = new TDialogFader("assets/effects/mini_view.xml", quest_.get());
        if (shown) {
            // A dialog: the fader tells its dialog that it hides.
            menu->AddPending(std::make_unique<TDialog>());
            menu->Show();
            for (int i = 0; i < 4; ++i) menu->Update(0.25f);
            ASSERT_TRUE(menu->HasChildren());
        }
        quest_->SetViewValue("hall", "seen", "yes");
        Run("OpenViewShot('study')");
        for (TWindow* child : quest_->GetChildren()) EXPECT_EQ(DynamicCast<TDialogFader>(child), nullptr);
        EXPECT_NE(DynamicCast<CShotSwitcher>(GetTopOpenWindow()), nullptr);
        EXPECT_EQ(ViewSwitchFlag, 0);
        Frames(8);
        EXPECT_EQ(GetTopOpenWindow(), quest_.get());
        EXPECT_EQ(Current(), "study");
        // The reload kept the hall's values in its definition.
        EXPECT_EQ(quest_->FindView("hall")->GetValue("seen"), "yes");
        Run("OpenViewShot('hall')");
        Frames(8);
        EXPECT_EQ(Current(), "hall");
    }
}

TEST_F(NavigationTest, AFilmTakesTheQuestsPlaceOrOpensOverAMenu) {
    Run("ShowFilm('intro', 'x', 'study')");
    EXPECT_TRUE(Music().IsSilent());
    Frames(1);  // the film transition (this data set has no animation for it) hands over at once
    auto* film = DynamicCast<TVideoWindow>(GetTopOpenWindow());
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->GetName(), "intro");
    EXPECT_EQ(film->GetReturnView(), "study");
    EXPECT_TRUE(Music().IsSilent());
    // The quest is off the screen, not gone.
    EXPECT_EQ(quest_->GetParent(), nullptr);
    SwitchTopWindow(film, quest_.get(), true);
    Frames(1);

    auto* menu = new TWindow();
    ShowTopWindow(menu);
    Run("ShowFilmDouble('first', '', 'second', 'hall')");
    quest_->Update(0.0f);
    EXPECT_EQ(GetTopOpenWindow(), menu);  // held for the quest's return
    Run("ShowFilm('outro', '', '')");
    film = DynamicCast<TVideoWindow>(GetTopOpenWindow());
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->GetName(), "outro");
    CloseTopWindow(film);
    CloseTopWindow(menu);
    Frames(1);
    // Back at the quest, the held film of the pair plays with its follow-ups.
    quest_->OnReturnToQuest();
    Frames(1);
    film = DynamicCast<TVideoWindow>(GetTopOpenWindow());
    ASSERT_NE(film, nullptr);
    EXPECT_EQ(film->GetName(), "first");
    EXPECT_EQ(film->GetReturnView(), "hall");
    SwitchTopWindow(film, quest_.get(), true);
    Frames(1);
}

}  // namespace

namespace {

// A sound that a script plays but that no file holds is named once; the script goes on.
TEST_F(NavigationTest, ASoundAScriptPlaysThatCannotBeReadIsLoggedOnce) {
    ForgetLoggedErrors();
    testing::internal::CaptureStderr();
    Run("PlaySound('no_such_sound'); PlaySound('no_such_sound')");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "The sound \"no_such_sound\" that a script plays cannot be read\n");
    ForgetLoggedErrors();
}

}  // namespace
