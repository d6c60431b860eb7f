// The music player: its playlists file, the switching rules, the saved state, and a table of
// timed scenarios driven by the audio stand-in's pump (frames of 50 ms of output each).
#include "media/music_player.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "tests/media/sound_fixture.h"

namespace {

// The entries after the first six lists are special cases: a second main, whose e1 must not reach
// the first main; a kind radio, which must make no list; and an empty vol, which must count as 1.
// Tests refer to the lists by name and track index, and the file order decides which random draw a
// list gets.
const char* const kPlaylists = R"(<PLAYLISTS>
  <PLAYLIST type="back" name="hall_back"><SOUND name="back1"/></PLAYLIST>
  <PLAYLIST type="back" name="yard_back" vol="0.5"><SOUND name="back2"/></PLAYLIST>
  <PLAYLIST type="music" name="main"><SOUND name="m1"/><SOUND name="m2"/></PLAYLIST>
  <PLAYLIST type="music" name="calm"><SOUND name="m3"/></PLAYLIST>
  <PLAYLIST type="events" name="hall_events"><SOUND name="e1"/><SOUND name="e2"/></PLAYLIST>
  <PLAYLIST type="events" name="yard_events"><SOUND name="e3"/></PLAYLIST>
  <PLAYLIST type="music" name="main"><SOUND name="e1"/></PLAYLIST>
  <PLAYLIST type="radio" name="other"><SOUND name="m1"/></PLAYLIST>
  <PLAYLIST type="back" name="menu_back" vol=""><SOUND name="m1"/></PLAYLIST>
</PLAYLISTS>)";

// The sounds have fixed lengths, 2 s for back, 3 s for music and 1 s for events and loops; the
// timelines add these up, so a changed length moves the expected times. The helpers look lists and
// channels up anew on each call, because a scenario may destroy the player and create another,
// after which an old pointer would dangle.
class MusicPlayerTest : public SoundTest {
protected:
    void SetUp() override {
        for (const char* name : {"back1", "back2"}) WriteSound(name, 2.0);
        for (const char* name : {"m1", "m2", "m3"}) WriteSound(name, 3.0);
        for (const char* name : {"e1", "e2", "e3", "wind", "rain"}) WriteSound(name, 1.0);
        Write("assets/sounds/playlists.xml", kPlaylists);
        // Known random values: the lists made in file order draw 41, 18467, 6334 and 26500, so
        // main waits 5.041 s, calm 13.467 s, hall_events 22.668 s and yard_events 23 s.
        std::srand(1);
        // The player comes up with the engine and draws the pauses of its lists then, so the files
        // and the seed have to be in place first. The numbers fit 5 s plus the draw modulo 10000
        // as milliseconds for music, and 10 s plus twice that for events: 18467 gives 5 + 8.467 s,
        // 6334 gives 10 + 12.668 s. The draws are those of the Microsoft C runtime, so another
        // rand would move the times.
        StartEngine();
        ASSERT_NE(GetMusicPlayer(), nullptr);
    }

    CMusicPlayer& Player() { return *GetMusicPlayer(); }
    std::string User() { return GetSettings()->GetCurrentUser(); }

    // What the quest does on a scene change.
    void Enter(const std::string& view) {
        // A view without such a list, like cellar, leaves the back slot empty, and then the music
        // starts at once instead of after the ambience.
        Player().PlayBack(view + "_back");
        Player().PlayEvents(view + "_events");
        // PlayMusic stores its name under cur_music, so a view keeps the music last asked for and
        // falls back to main for a user with none stored.
        Player().PlayMusic(GetSettings()->GetString("cur_music", "main", User()));
        Player().SetSilent(false);
        Player().RestartLine();
    }

    IPlayList* List(const std::string& name) {
        if (IPlayList* list = Player().GetLoop(name)) return list;
        return Player().FindEvents(name);
    }
    // An unknown list or an index past its end gives null, which the Expect helpers report as a
    // failure instead of reading through it.
    TSoundChannel* Track(const std::string& list, int index = 0) {
        IPlayList* found = List(list);
        if (found == nullptr || index >= static_cast<int>(found->GetTracks().size())) return nullptr;
        return found->GetTracks()[static_cast<std::size_t>(index)].get();
    }
    TSoundChannel* Loop(const std::string& list, const std::string& path) {
        for (const auto& loop : List(list)->GetLoops())
            if (loop->GetName() == path) return loop.get();
        return nullptr;
    }
};

class MusicScenarioTest;
struct SScenario;
// GoogleTest finds this function by the argument's type, so it has to live in the same namespace
// as SScenario. Without it, failure text would show the raw bytes of the struct instead of its
// name.
void PrintTo(const SScenario& scenario, std::ostream* out);

// Runs steps at their times (seconds of output since the scenario began).
struct SStep {
    double at;
    // The fixture is passed in rather than captured, because the table is built before a fixture
    // exists; a step reaches the helpers through this argument.
    std::function<void(MusicScenarioTest&)> run;
};
struct SScenario {
    const char* name;
    std::vector<SStep> steps;
};

void PrintTo(const SScenario& scenario, std::ostream* out) { *out << scenario.name; }

class MusicScenarioTest : public MusicPlayerTest, public testing::WithParamInterface<SScenario> {
public:
    // Runs frames until a step's time is reached, then the step. Steps must stand in rising order,
    // since time cannot go back: a step with an earlier time would just run late. With 50 ms
    // frames the step at 0.25 runs after five frames, and one at 0.0 before the first. The small
    // tolerance keeps a rounding error in the summed time from adding a frame.
    void RunScenario() {
        const double start = Now();
        for (const SStep& step : GetParam().steps) {
            while (Now() - start < step.at - 1e-6) Frame();
            SCOPED_TRACE(testing::Message() << "at " << step.at << " s");
            step.run(*this);
        }
    }
    // Public views for the scenario table.
    using MusicPlayerTest::Enter;
    using MusicPlayerTest::Loop;
    using MusicPlayerTest::Player;
    using MusicPlayerTest::Track;
    using MusicPlayerTest::User;
    using SoundTest::Sounding;
    using SoundTest::StreamVolume;
};

using F = MusicScenarioTest;

void ExpectVolume(TSoundChannel* channel, float volume) {
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(F::Sounding(channel)) << channel->GetName();
    EXPECT_NEAR(F::StreamVolume(channel), volume, 1e-3f) << channel->GetName();
}
// Sounding, with its volume strictly between the two.
void ExpectRising(TSoundChannel* channel, float low, float high) {
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(F::Sounding(channel)) << channel->GetName();
    // The margin of 0.02 keeps out a fade that has not begun or has already finished. This tests a
    // position, not a direction: a volume falling from 1 to 0.4 passes as well.
    EXPECT_GT(F::StreamVolume(channel), low + 0.02f) << channel->GetName();
    EXPECT_LT(F::StreamVolume(channel), high - 0.02f) << channel->GetName();
}
void ExpectSilent(TSoundChannel* channel) {
    ASSERT_NE(channel, nullptr);
    EXPECT_FALSE(F::Sounding(channel)) << channel->GetName();
}

const SScenario kScenarios[] = {
    {"BackLoopFadesInAndAfter120sDucksUnderTheMusic",
     {
         {0.0, [](F& f) { f.Enter("hall"); }},
         {0.25,
          [](F& f) {
              // A fade lasts half a second, so 0.25 s is midway and 0.6 s is past the end.
              ExpectRising(f.Track("hall_back"), 0.0f, 1.0f);
              ExpectSilent(f.Track("main"));
              EXPECT_TRUE(f.Player().GetLine()->IsActive());
          }},
         {0.6, [](F& f) { ExpectVolume(f.Track("hall_back"), 1.0f); }},
         {121.9,
          [](F& f) {
              ExpectVolume(f.Track("hall_back"), 1.0f);
              ExpectSilent(f.Track("main"));
          }},
         // The pass that ends at 122 s is the first to end more than 120 s after the start.
         {122.3,
          [](F& f) {
              ExpectRising(f.Track("main"), 0.0f, 1.0f);
              ExpectRising(f.Track("hall_back"), 0.4f, 1.0f);
          }},
         {122.8,
          [](F& f) {
              ExpectVolume(f.Track("main"), 1.0f);
              // The back list stays at 0.4 even between tracks: m1 ends at about 125 s, so the
              // check at 126 s falls in the pause after it.
              ExpectVolume(f.Track("hall_back"), 0.4f);
          }},
         {126.0, [](F& f) { ExpectVolume(f.Track("hall_back"), 0.4f); }},
     }},
    {"AMusicChangeFadesTheOldMusicOutAndTheNewIn",
     {
         // A view without a back list starts its music at once.
         {0.0, [](F& f) { f.Enter("cellar"); }},
         {0.25, [](F& f) { ExpectRising(f.Track("main"), 0.0f, 1.0f); }},
         {0.7, [](F& f) { ExpectVolume(f.Track("main"), 1.0f); }},
         {1.0,
          [](F& f) {
              // The setting changes at once, while the sound takes a second: main fades out until
              // about 1.5 s, and calm starts its own fade after that, so the two are not heard
              // together.
              f.Player().PlayMusic("calm");
              EXPECT_EQ(GetSettings()->GetString("cur_music", "", f.User()), "calm");
          }},
         {1.25,
          [](F& f) {
              ExpectRising(f.Track("main"), 0.0f, 1.0f);
              ExpectSilent(f.Track("calm"));
          }},
         {1.7,
          [](F& f) {
              ExpectSilent(f.Track("main"));
              ExpectRising(f.Track("calm"), 0.0f, 1.0f);
          }},
         {2.3,
          [](F& f) {
              ExpectVolume(f.Track("calm"), 1.0f);
              EXPECT_EQ(f.Player().GetLine()->GetMusic(), f.Player().FindMusic("calm"));
          }},
     }},
    {"MusicTracksFollowAfterTheirLengthAndARandomPause",
     {
         // srand(1): the draws are 41 and 18467, pauses of 5.041 s and 13.467 s.
         {0.0,
          [](F& f) {
              // Seeded again right before the view starts, so the pauses drawn here do not depend
              // on how many draws came earlier.
              std::srand(1);
              f.Enter("cellar");
          }},
         {2.9, [](F& f) { ExpectVolume(f.Track("main", 0), 1.0f); }},
         {3.2,
          [](F& f) {
              ExpectSilent(f.Track("main", 0));
              ExpectSilent(f.Track("main", 1));
          }},
         {7.95, [](F& f) { ExpectSilent(f.Track("main", 1)); }},  // 3 s + 5.041 s
         {8.2, [](F& f) { ExpectVolume(f.Track("main", 1), 1.0f); }},
         {24.4, [](F& f) { ExpectSilent(f.Track("main", 0)); }},  // 8.05 + 3 + 13.467
         {24.7, [](F& f) { ExpectVolume(f.Track("main", 0), 1.0f); }},
     }},
    {"AGameStartedDuringTheMenusSecondTrackPlaysOneTrackThatTheOldEndLeavesAlone",
     {
         // The menu's view has no back list: "main" plays at once, its second track from 8.04 s.
         {0.0,
          [](F& f) {
              std::srand(1);
              f.Enter("cellar");
          }},
         {8.5, [](F& f) { ExpectVolume(f.Track("main", 1), 1.0f); }},
         // The game starts: the menu goes (the line deactivated), the game loads its state and
         // enters its first view, which restarts the line.
         {9.0,
          [](F& f) {
              // The old second track was due to end at about 11.04 s. If that end still counted,
              // it would move the list on while m1, restarted at 9 s, is playing.
              f.Player().ClearLine();
              f.Player().LoadState();
              f.Enter("cellar");
          }},
         {9.25,
          [](F& f) {
              EXPECT_TRUE(F::Sounding(f.Track("main", 0)));
              ExpectSilent(f.Track("main", 1));
          }},
         // Where the menu's track would have ended (11.04 s), the game's plays on.
         {11.5,
          [](F& f) {
              ExpectVolume(f.Track("main", 0), 1.0f);
              ExpectSilent(f.Track("main", 1));
          }},
         {12.3,
          [](F& f) {
              ExpectSilent(f.Track("main", 0));
              EXPECT_EQ(f.Player().FindMusic("main")->GetCurrentIndex(), 1);
          }},
     }},
    {"EventsPlayInTurnEachItsLengthAndARandomGapAfterThePrevious",
     {
         {0.0, [](F& f) { f.Enter("hall"); }},
         // The first event is due 22.668 s after the list became current; the next draws
         // are made with srand(1): 41, a gap of 10.082 s.
         {22.0,
          [](F& f) {
              std::srand(1);
              ExpectSilent(f.Track("hall_events", 0));
          }},
         {22.6, [](F& f) { ExpectSilent(f.Track("hall_events", 0)); }},
         {22.8, [](F& f) { ExpectVolume(f.Track("hall_events", 0), 1.0f); }},
         {23.9,
          [](F& f) {
              ExpectSilent(f.Track("hall_events", 0));
              // Seeding again gives the second gap the draw 41 as well. With the sequence left
              // running it would get another draw, and the times below would not hold.
              std::srand(1);
          }},
         {33.7, [](F& f) { ExpectSilent(f.Track("hall_events", 1)); }},  // 22.7 + 1 + 10.082
         {33.9, [](F& f) { ExpectVolume(f.Track("hall_events", 1), 1.0f); }},
         {44.8, [](F& f) { ExpectSilent(f.Track("hall_events", 0)); }},  // 33.8 + 1 + 10.082
         {45.0, [](F& f) { ExpectVolume(f.Track("hall_events", 0), 1.0f); }},
     }},
    {"SilenceFadesEverythingOutAndHoldsRestartsBackUntilItEnds",
     {
         {0.0, [](F& f) { f.Enter("hall"); }},
         {1.0,
          [](F& f) {
              f.Player().SetSilent(true);
              EXPECT_TRUE(f.Player().IsSilent());
          }},
         {1.25, [](F& f) { ExpectRising(f.Track("hall_back"), 0.0f, 1.0f); }},
         {1.7,
          [](F& f) {
              ExpectSilent(f.Track("hall_back"));
              EXPECT_EQ(f.Player().GetEvents(), nullptr);
              EXPECT_EQ(f.Player().GetLine()->GetBack(), nullptr);
              EXPECT_FALSE(f.Player().GetLine()->IsActive());
          }},
         {2.0, [](F& f) { f.Player().PlayMusic("main"); }},
         {3.0,
          [](F& f) {
              // The request made during silence is remembered, not played, and lifting the silence
              // lets it go ahead in the next frames. The back slot is empty by now, so main need
              // not wait 120 s.
              ExpectSilent(f.Track("main"));
              EXPECT_TRUE(f.Player().IsRestartPending());
              f.Player().SetSilent(false);
          }},
         {3.2,
          [](F& f) {
              EXPECT_TRUE(f.Player().GetLine()->IsActive());
              ExpectRising(f.Track("main"), 0.0f, 1.0f);
          }},
     }},
    {"StoppingAndANewViewsAmbienceInOneFrameKeepTheNewViewsSounds",
     {
         {0.0, [](F& f) { f.Enter("hall"); }},
         {1.0,
          [](F& f) {
              // The fade-out of the hall is still running when the yard's lists arrive. Its end
              // must not clear them; it makes way for yard_back, which fades in from about 1.5 s
              // to its list volume of 0.5.
              f.Player().SetSilent(true);
              f.Enter("yard");
          }},
         {1.7,
          [](F& f) {
              EXPECT_EQ(f.Player().GetEvents(), f.Player().FindEvents("yard_events"));
              EXPECT_EQ(f.Player().GetLine()->GetBack(), f.Player().FindBack("yard_back"));
              EXPECT_EQ(f.Player().GetLine()->GetMusic(), f.Player().FindMusic("main"));
              ExpectSilent(f.Track("hall_back"));
              ExpectRising(f.Track("yard_back"), 0.0f, 0.5f);
          }},
         {2.3, [](F& f) { ExpectVolume(f.Track("yard_back"), 0.5f); }},
         // yard_events became current at 1 s and waits 23 s.
         {23.8, [](F& f) { ExpectSilent(f.Track("yard_events")); }},
         {24.3, [](F& f) { ExpectVolume(f.Track("yard_events"), 1.0f); }},
     }},
    {"LoopSoundsAreSavedAndComeBackFadedInAtTheListsNextStart",
     {
         {0.0,
          [](F& f) {
              f.Enter("hall");
              IPlayList* back = f.Player().GetLoop("hall_back");
              back->AddLoopSound("wind", true, false);
              // The extension is optional: wind and wind.ogg name one sound, so the third call
              // adds nothing and the list holds two.
              back->AddLoopSound("rain.ogg", true, true);
              back->AddLoopSound("wind.ogg", true, true);  // the same sound
              f.Player().GetLoop("main")->AddLoopSound("bird", true, false);
              EXPECT_EQ(back->GetLoops().size(), 2u);
          }},
         {0.6,
          [](F& f) {
              ExpectVolume(f.Loop("hall_back", "assets/sounds/wind.ogg"), 1.0f);
              ExpectVolume(f.Loop("hall_back", "assets/sounds/rain.ogg"), 1.0f);
          }},
         {1.0,
          [](F& f) {
              f.Player().SaveState();
              // A new player, as after a restart of the game.
              DestroyMusicPlayer();
              // The next f.Player() call fetches the new player. LoadState restores the loops but
              // does not start them; they stay silent until Enter starts the list.
              CreateMusicPlayer();
              f.Player().LoadState();
              EXPECT_EQ(f.Player().GetLoop("hall_back")->GetLoops().size(), 2u);
              EXPECT_TRUE(f.Player().GetLoop("main")->GetLoops().empty());
              EXPECT_FALSE(f.Player().GetLine()->IsActive());
          }},
         {1.5, [](F& f) { ExpectSilent(f.Loop("hall_back", "assets/sounds/wind.ogg")); }},
         {2.0, [](F& f) { f.Enter("hall"); }},
         {2.25, [](F& f) { EXPECT_TRUE(F::Sounding(f.Loop("hall_back", "assets/sounds/wind.ogg"))); }},
         {2.7,
          [](F& f) {
              ExpectVolume(f.Loop("hall_back", "assets/sounds/wind.ogg"), 1.0f);
              ExpectVolume(f.Loop("hall_back", "assets/sounds/rain.ogg"), 1.0f);
              f.Player().GetLoop("hall_back")->StopLoopSound("wind", false);
              EXPECT_EQ(f.Player().GetLoop("hall_back")->GetLoops().size(), 1u);
          }},
         {2.9,
          [](F& f) {
              // Silent within 0.05 s, then deleted.
              EXPECT_TRUE(f.Player().GetFades().empty());
              EXPECT_EQ(GetAssetMap()->FindAsset("assets/sounds/wind.ogg"), nullptr);
              EXPECT_EQ(f.Player().GetAssetMap()->FindAsset("assets/sounds/wind.ogg"), nullptr);
          }},
     }},
};

}  // namespace

TEST_P(MusicScenarioTest, RunsOnTime) { RunScenario(); }

// Makes one test per scenario, each with a fresh fixture. The scenario's name becomes part of the
// test's name, so it must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Timeline, MusicScenarioTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<SScenario>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MusicPlayerTest, ThePlaylistsFileMakesTheListsOfEachKind) {
    EXPECT_NE(Player().FindBack("hall_back"), nullptr);
    EXPECT_NE(Player().FindMusic("calm"), nullptr);
    EXPECT_NE(Player().FindEvents("yard_events"), nullptr);
    EXPECT_EQ(Player().GetLoop("other"), nullptr);  // an unknown kind
    EXPECT_EQ(Player().FindEvents("other"), nullptr);
    // A repeated name: the first list stays with its sounds.
    ASSERT_EQ(Player().FindMusic("main")->GetTracks().size(), 2u);
    EXPECT_EQ(Track("main", 1)->GetName(), "assets/sounds/m2.ogg");
    EXPECT_FLOAT_EQ(Player().FindBack("yard_back")->GetListVolume(), 0.5f);
    EXPECT_FLOAT_EQ(Player().FindBack("menu_back")->GetListVolume(), 1.0f);
    EXPECT_FLOAT_EQ(Player().FindMusic("main")->GetListVolume(), 1.0f);

    struct Case {
        const char* list;
        std::int32_t category;
        bool loops;
    };
    // menu_back is declared as a back list, yet its track is expected in the Music category and
    // without the loop flag, unlike the track of hall_back.
    const Case cases[] = {{"hall_back", TSoundChannel::Effects, true},
                          {"main", TSoundChannel::Music, false},
                          {"hall_events", TSoundChannel::Effects, false},
                          {"menu_back", TSoundChannel::Music, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        TSoundChannel* track = Track(c.list);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->GetCategory(), c.category);
        // A mask of 0 changes nothing, so this call just reads the channel's flags.
        EXPECT_EQ((BASS_ChannelFlags(track->GetStream(), 0, 0) & BASS_SAMPLE_LOOP) != 0, c.loops);
        // The track reports its end to its list, which is how the list can move on to the next
        // track.
        EXPECT_EQ(track->GetEndCallback(), List(c.list));
    }
    // Every track comes from the player's own map.
    EXPECT_NE(Player().GetAssetMap()->FindAsset("assets/sounds/m1.ogg"), nullptr);
    EXPECT_EQ(GetAssetMap()->FindAsset("assets/sounds/m1.ogg"), nullptr);
}

TEST_F(MusicPlayerTest, PlayMusicStoresTheNameAndOnlyAKnownOrEmptyNameChangesTheSlot) {
    CMusicLine* line = Player().GetLine();
    Player().PlayMusic("main");
    EXPECT_EQ(line->GetMusic(), Player().FindMusic("main"));
    EXPECT_TRUE(Player().IsRestartPending());
    Player().PlayMusic("nothing");
    // Two effects are kept apart: an unknown name is stored but leaves the slot alone, while an
    // empty one leaves the stored name alone but clears the slot.
    EXPECT_EQ(line->GetMusic(), Player().FindMusic("main"));
    EXPECT_EQ(GetSettings()->GetString("cur_music", "", User()), "nothing");
    Player().PlayMusic("");
    EXPECT_EQ(GetSettings()->GetString("cur_music", "", User()), "nothing");
    // The slot held a list: it empties through a fade.
    EXPECT_EQ(line->GetFades().size(), 1u);
    Run(0.6);
    EXPECT_EQ(line->GetMusic(), nullptr);
}

TEST_F(MusicPlayerTest, BackSwitchesFadeOnceAndEndOnTheLastRequest) {
    CMusicLine* line = Player().GetLine();
    Enter("hall");
    Run(1.0);
    // The list already in the slot: no fade, no restart.
    Player().PlayBack("hall_back");
    EXPECT_TRUE(line->GetFades().empty());
    EXPECT_TRUE(Sounding(Track("hall_back")));

    struct Case {
        std::vector<const char*> requests;  // within 0.5 s of each other
        const char* ends;                   // null: the slot empties
    };
    const Case cases[] = {
        {{"yard_back", "menu_back"}, "menu_back"},
        {{"yard_back", "nothing"}, nullptr},
        {{"yard_back", "hall_back"}, "hall_back"},
        {{"menu_back", "yard_back", "menu_back"}, "menu_back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ends == nullptr ? "empty" : c.ends);
        // From hall_back playing, as after a switch into the hall.
        Player().SetSilent(true);
        // Returns to a known state: the silence clears what the previous case left, then hall_back
        // comes in and reaches full volume, each within 0.6 s.
        Run(0.6);
        Enter("hall");
        Run(0.6);
        for (const char* request : c.requests) {
            // One frame passes after a request, so even three take 0.15 s and the last arrives
            // while hall_back is still fading out.
            Player().PlayBack(request);
            Frame();
        }
        // Later requests change where the running fade ends instead of adding a fade of their own.
        // The second that follows covers the fade out and the fade in, half a second each.
        EXPECT_EQ(line->GetFades().size(), 1u);
        Run(1.0);
        IPlayList* expected = c.ends == nullptr ? nullptr : Player().FindBack(c.ends);
        EXPECT_EQ(line->GetBack(), expected);
        for (const char* other : {"hall_back", "yard_back", "menu_back"}) {
            IPlayList* list = Player().FindBack(other);
            EXPECT_EQ(Sounding(list->GetTracks()[0].get()), list == expected) << other;
        }
    }
}

TEST_F(MusicPlayerTest, LoadStateSkipsUnknownListsAndNamesOutsideTheSoundsFolder) {
    TXmlNode root("MUSIC");
    TXmlNode* gone = root.AddChild("LOOP");
    gone->SetAttribute("name", "removed_back");
    gone->AddChild("SOUND")->SetAttribute("name", "wind.ogg");
    TXmlNode* hall = root.AddChild("LOOP");
    hall->SetAttribute("name", "hall_back");
    // One name climbs out of the folder and the next is absolute; both are dropped, while rain.ogg
    // in the same list is kept.
    hall->AddChild("SOUND")->SetAttribute("name", "../../secret");
    hall->AddChild("SOUND")->SetAttribute("name", "/etc/passwd");
    hall->AddChild("SOUND")->SetAttribute("name", "rain.ogg");
    std::uint8_t* bytes = nullptr;
    root.CopyTo(bytes);
    GetSettings()->SetBinary("music", bytes, root.GetDataSize(), User());
    std::free(bytes);

    Player().LoadState();
    const auto& loops = Player().GetLoop("hall_back")->GetLoops();
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops.front()->GetName(), "assets/sounds/rain.ogg");
    EXPECT_FALSE(loops.front()->IsPlaying());

    // Saved again, the value holds what was restored.
    Player().SaveState();
    std::uint32_t size = 0;
    bytes = GetSettings()->GetBinary("music", size, User());
    ASSERT_NE(bytes, nullptr);
    TXmlNode saved;
    saved.Attach(bytes, size);
    EXPECT_TRUE(saved.IsName("MUSIC"));
    TXmlNode* loop = nullptr;
    // NextChild starts from a null pointer and returns false after the last child. The two false
    // answers further down show that the save holds one list with one sound, so lists without
    // loops are not written.
    ASSERT_TRUE(saved.NextChild(loop));
    EXPECT_EQ(loop->GetAttribute("name"), "hall_back");
    TXmlNode* sound = nullptr;
    ASSERT_TRUE(loop->NextChild(sound));
    EXPECT_EQ(sound->GetAttribute("name"), "rain.ogg");
    EXPECT_FALSE(loop->NextChild(sound));
    EXPECT_FALSE(saved.NextChild(loop));
    // Freed after the last look at the tree that was attached to these bytes.
    std::free(bytes);
}
