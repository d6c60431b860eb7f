// Loading a location: the quest parts, the start view and its links, moving through the linked
// views with the loaded set, the atlas map and the definitions kept consistent, and the
// command line's start view.
#include "foundation/error_log.h"
#include "tests/quest/quest_fixture.h"

namespace {

using Names = std::vector<std::string>;

TEST_F(QuestTest, LoadBuildsTheStartViewWithItsLinksFromTheFirstDefinitions) {
    CopyQuestFiles();
    CQuest* quest = LoadQuest();

    // loc.xml's last "loc" names the hall; its first LINKS names the kitchen.
    EXPECT_EQ(Current(), "hall");
    EXPECT_EQ(LoadedViews(), (Names{"hall", "kitchen"}));
    EXPECT_EQ(AtlasNames(), (Names{"hall", "kitchen"}));
    // Parts one and two are read, the fourth is not (the third is missing); other tags are not
    // definitions.
    EXPECT_EQ(DefinitionNames(), (Names{"attic", "cellar", "garden", "hall", "kitchen"}));
    // The hall of quest.xml wins over the one of quest2.xml.
    EXPECT_NE(quest->FindEntity("lamp"), nullptr);
    EXPECT_EQ(quest->FindEntity("impostor"), nullptr);
    // Every loaded view got OnLoad once; the quest script is the part's SCRIPT.
    EXPECT_EQ(quest->FindView("hall")->GetValue("loads"), "x");
    EXPECT_EQ(quest->FindView("kitchen")->GetValue("loads"), "x");
    EXPECT_EQ(quest->RunGlobal("Greet", "you", ""), "hello you");
    // The current view is the quest's only view child, under the panel, and the profile knows it.
    ASSERT_EQ(quest->GetChildren().size(), 2u);
    EXPECT_EQ(quest->GetChildren()[0], quest->FindView("hall"));
    EXPECT_EQ(quest->GetChildren()[1], quest->GetPanel());
    EXPECT_EQ(ProfileString("cur_view"), "hall");
    EXPECT_EQ(ProfileString("curView", "default"), "hall");
    EXPECT_EQ(QuestLoadingFlag, 0);
}

TEST_F(QuestTest, MovingAlongTheLinksLoadsAndUnloadsTheRightViews) {
    CopyQuestFiles();
    CQuest* quest = LoadQuest();
    IView* hall = quest->FindView("hall");

    struct Step {
        const char* view;
        Names loaded;
    };
    // Only the named view and the views of its first LINKS stay; kept views keep their objects
    // and get OnLoad again; a linked name without a definition is skipped.
    const Step steps[] = {
        {"kitchen", {"hall", "kitchen", "cellar"}},
        {"cellar", {"kitchen", "cellar"}},
        {"attic", {"attic"}},
        {"hall", {"hall", "kitchen"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.view);
        quest->SetCurrentView(nullptr);
        quest->LoadViewWithLinks(step.view);
        quest->SetCurrentView(quest->FindView(step.view));
        EXPECT_EQ(LoadedViews(), step.loaded);
        Names sorted = step.loaded;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(AtlasNames(), sorted);
        EXPECT_EQ(Current(), step.view);
        ASSERT_EQ(quest->GetChildren().size(), 2u);  // the current view and the panel
        for (const auto& view : quest->GetViews()) EXPECT_EQ(quest->FindAtlas(view->GetName()), view->GetAtlas());
        if (std::string(step.view) == "kitchen") {
            EXPECT_EQ(quest->FindView("hall"), hall);
            EXPECT_EQ(hall->GetValue("loads"), "xx");
        }
    }
    // Every definition survives the moves.
    EXPECT_EQ(DefinitionNames(), (Names{"attic", "cellar", "garden", "hall", "kitchen"}));
}

TEST_F(QuestTest, ANameWithoutADefinitionKeepsTheLoadedSet) {
    CopyQuestFiles();
    CQuest* quest = LoadQuest();
    quest->LoadViewWithLinks("nowhere");
    quest->ReloadViewWithLinks("tower");
    EXPECT_EQ(LoadedViews(), (Names{"hall", "kitchen"}));
    EXPECT_EQ(AtlasNames(), (Names{"hall", "kitchen"}));
    EXPECT_EQ(Current(), "hall");
}

TEST_F(QuestTest, TheStartViewComesFromTheProfileTheCommandLineOrLocXml) {
    struct Case {
        const char* name;
        const char* force;
        const char* saved;
        const char* cmd;
        const char* expected;
    };
    const Case cases[] = {
        {"loc.xml", "", "", "", "hall"},
        {"command line first word", "", "", "attic key1 key2", "attic"},
        {"profile over command line", "", "cellar", "attic", "cellar"},
        {"forced over profile", "garden", "cellar", "attic", "garden"},
        {"leading space gives no start view: the first definition", "", "", " attic", "attic"},
        {"saved view without a definition falls back to loc.xml", "", "ruin", "", "hall"},
    };
    CopyQuestFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quest_.reset();
        GetSettings()->SetString("cur_view_force", c.force, User());
        GetSettings()->SetString("cur_view", c.saved, User());
        GetApplication()->SetParam("cmd", c.cmd);
        LoadQuest();
        EXPECT_EQ(Current(), c.expected);
        // A forced view is used once.
        EXPECT_EQ(ProfileString("cur_view_force"), "");
        // No current view when the quest goes, so its save leaves "cur_view" to the next case.
        quest_->SetCurrentView(nullptr);
    }
}

TEST_F(QuestTest, WithoutQuestFilesNothingLoadsAndNothingBreaks) {
    CQuest* quest = LoadQuest();
    EXPECT_TRUE(quest->GetViews().empty());
    EXPECT_EQ(quest->GetActiveView(), nullptr);
    // The inventory panel alone.
    EXPECT_EQ(quest->GetChildren(), std::vector<TWindow*>{quest->GetPanel()});
}

TEST_F(QuestTest, HintPointsAreTheCentresOfTheLayersWithoutTheNamesFirstLetter) {
    Write(std::string(kScenes) + "hint.xml",
          "<HINTS><LAYER x='10' y='20' w='5' h='7' tex='_door'/><LAYER x='0' y='0' w='2' h='2' tex='_door'/>"
          "<LAYER x='100' y='50' w='40' h='30' tex='xkey'/></HINTS>");
    CQuest* quest = LoadQuest();
    const auto& points = quest->GetHintPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points.at("door").x, 12.0f);
    EXPECT_EQ(points.at("door").y, 23.0f);
    EXPECT_EQ(points.at("key").x, 120.0f);
    EXPECT_EQ(points.at("key").y, 65.0f);
}

}  // namespace

namespace {

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

}  // namespace

// Names in the quest files that find nothing: each is named in errors.txt once, however often it
// is met, and the quest goes on with what exists.
TEST_F(QuestTest, NamesThatFindNothingAreLoggedTheFirstTimeOnly) {
    ForgetLoggedErrors();
    Write(std::string(kScenes) + "loc.xml", "<LOCATION loc='hall'/>");
    Write(std::string(kScenes) + "quest.xml",
          "<QUEST><VIEW name='hall' back='no_such_picture'><LINKS><VIEW name='ghost'/></LINKS></VIEW>"
          "<VIEW name='yard'/></QUEST>");
    testing::internal::CaptureStderr();
    CQuest* quest = LoadQuest();
    quest->LoadViewWithLinks("nowhere");
    quest->LoadViewWithLinks("nowhere");
    quest->LoadViewWithLinks("yard");
    quest->LoadViewWithLinks("hall");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LoadedViews(), (Names{"hall"}));
    EXPECT_EQ(CountOf(log, "The view \"hall\" names the background picture \"no_such_picture\", which its atlas does not hold"), 1) << log;
    EXPECT_EQ(CountOf(log, "The view \"ghost\" named in the LINKS of \"hall\" is defined by no quest file"), 1) << log;
    EXPECT_EQ(CountOf(log, "The view \"nowhere\" named as a view to open is defined by no quest file"), 1) << log;
    EXPECT_EQ(CountOf(log, "The hint file assets/images/scenes/hint.xml cannot be read"), 1) << log;
    EXPECT_EQ(CountOf(log, "yard"), 0) << log;
    ForgetLoggedErrors();
}
