// The hint search on small locations of tests/data/quest/hint_search/: the next pick, the next
// use of an item (in the hand, and of the inventory through a test quest that names its items,
// while the quest has no strip), the door of a hidden-object scene and the scene's own answers,
// a locked close-up, an open close-up with nothing left, nothing to do at all; the tree's shape
// and the activity rules; the relax-mode hint that marks each target in turn; and that a search
// leaves every value, the hand and the effects as they were.
#include "quest/hint_search.h"

#include <functional>
#include <string>
#include <vector>

#include "quest/script.h"
#include "scene/entity.h"
#include "media/sound_effect.h"
#include "scene/hint_effects.h"
#include "scene/hog_effects.h"
#include "scene/visual.h"
#include "tests/quest/quest_fixture.h"
#include "ui/window_manager.h"

namespace {

// A quest whose inventory strip holds the items a test names.
class InventoryQuest : public CQuest {
public:
    std::vector<std::string> GetInventoryItemNames() const override { return items; }
    std::vector<std::string> items;
};

class HintSearchTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        for (const char* name : {"view_switcher.xml", "shot_switcher.xml", "mini_view.xml", "view_fader.xml", "fade.xml"})
            CopyData(std::string("quest/play/effects/") + name, std::string("assets/effects/") + name);
        for (const char* name : {"hint_effect_single.xml", "star_hint.xml", "star_area.xml", "shine.xml"})
            CopyData(std::string("quest/hint_effects/") + name, std::string("assets/effects/") + name);
        CopyData("quest/hint_search/hint.xml", std::string(kScenes) + "hint.xml");
        CreateWindowManager();
    }
    void TearDown() override {
        if (quest_ != nullptr) {
            quest_->ClearHand();
            HideTopWindow(quest_.get());
        }
        quest_.reset();
        DestroyWindowManager();
        QuestTest::TearDown();
    }
    void CopyData(const std::string& from, const std::string& to) {
        Write(to, testing_support::ReadFile(testing_support::TestDataPath(from)));
    }

    // The location of the fixture, started in the hall and shown.
    InventoryQuest* Start(const std::string& fixture) {
        CopyData("quest/hint_search/" + fixture, std::string(kScenes) + "quest.xml");
        Write(std::string(kScenes) + "loc.xml", R"(<LOCATION loc="hall"/>)");
        auto quest = std::make_unique<InventoryQuest>();
        InventoryQuest* raw = quest.get();
        quest_ = std::move(quest);
        quest_->Load("start");
        ShowTopWindow(quest_.get());
        return raw;
    }

    IView* View(const std::string& name) const { return quest_->FindView(name); }
    CBaseEntity* Entity(const std::string& name) const { return quest_->FindEntity(name); }

    // Where the hint flight of the quest's list points, or "none".
    std::string HintTarget() const {
        const CHintEffect* hint = quest_->FindHintEffect();
        return hint != nullptr ? Str(hint->GetTarget()) : "none";
    }
    static std::string Str(const TVec2& v) { return std::to_string(int(v.x)) + "," + std::to_string(int(v.y)); }
    // The marks, and the sound of the HUD's button as the hint is spent.
    static bool IsHintMark(CBaseEffect* effect) {
        return DynamicCast<CHintEffect>(effect) != nullptr || DynamicCast<CStarHint>(effect) != nullptr ||
               DynamicCast<CSoundEffect>(effect) != nullptr;
    }
    // Drops the hint marks the last search made.
    void ClearHints() {
        auto& effects = quest_->GetEffects();
        std::erase_if(effects, [](const std::unique_ptr<CBaseEffect>& e) { return IsHintMark(e.get()); });
        for (const auto& view : quest_->GetViews())
            std::erase_if(view->GetEffects(), [](const std::unique_ptr<CBaseEffect>& e) { return IsHintMark(e.get()); });
    }

    // Everything a search must leave alone: the views, their values and entities with their
    // values and attached effects, the effects that are not hint marks, the hand, the current
    // views, the pending activations and messages.
    std::string Snapshot() const {
        std::string text;
        auto values = [&text](const std::map<std::string, std::string>& map) {
            for (const auto& [key, value] : map) text += key + "=" + value + ";";
        };
        for (const auto& view : quest_->GetViews()) {
            text += view->GetName() + "{";
            values(view->GetValues());
            for (const auto& entity : view->GetEntities()) {
                text += entity->GetName() + "(";
                values(entity->GetValues());
                text += std::to_string(entity->GetEffects().size()) + ")";
            }
            for (const auto& effect : view->GetEffects()) text += IsHintMark(effect.get()) ? "" : "e";
            text += "}";
        }
        for (const auto& effect : quest_->GetEffects()) text += IsHintMark(effect.get()) ? "" : "E";
        CBaseEntity* held = quest_->GetHandEntity();
        text += " hand=" + (held != nullptr ? held->GetName() : std::string());
        text += " active=" + (quest_->GetActiveView() != nullptr ? quest_->GetActiveView()->GetName() : std::string());
        text += " current=" + (quest_->GetCurrentView() != nullptr ? quest_->GetCurrentView()->GetName() : std::string());
        for (const auto& view : quest_->GetActivations()) text += " pending " + view;
        for (const auto& [view, lua] : quest_->GetMessages()) text += " message " + view + ":" + lua;
        return text;
    }

    // Runs the search and checks that it changed nothing but the hint marks.
    bool Search() {
        const std::string before = Snapshot();
        const bool result = quest_->RequestHint();
        EXPECT_EQ(Snapshot(), before);
        EXPECT_FALSE(quest_->IsDryRun());
        return result;
    }

    // The tree of the view's definition as text: name(view)[children].
    std::string Tree(const std::string& view) {
        quest_->SetDryRun();
        SHintSearchNode root(quest_.get(), quest_->GetDefinition(view));
        root.BuildChildren();
        quest_->ClearDryRun();
        std::function<std::string(const SHintSearchNode&)> dump = [&dump](const SHintSearchNode& node) {
            std::string text = node.name + "(" + node.GetViewName() + ")[";
            for (const auto& child : node.children) text += dump(*child);
            return text + "]";
        };
        return dump(root);
    }
    std::string Walk(const std::string& view, const std::vector<std::string>& items = {}, SHintAnswer* why = nullptr) {
        quest_->SetDryRun();
        SHintSearchNode root(quest_.get(), quest_->GetDefinition(view));
        root.BuildChildren();
        const std::string answer = root.Walk(items, why);
        quest_->ClearDryRun();
        return answer;
    }

    // Enough idle time for the relax-mode hint to run once.
    void IdlePeriod() { quest_->Update(16.0f); }
};

TEST_F(HintSearchTest, TheNextPickIsHintedAndTheSearchChangesNothing) {
    Start("pick.xml");
    // The order of the quick attempts is random: every order finds the key.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Search());
        EXPECT_EQ(HintTarget(), "300,200");
        EXPECT_TRUE(quest_->IsHintEffectRunning());
        int flights = 0;
        for (const auto& effect : quest_->GetEffects()) flights += DynamicCast<CHintEffect>(effect.get()) != nullptr;
        EXPECT_EQ(flights, 1);
        // The view fader ends it when the view changes.
        quest_->FinishHintEffect();
        EXPECT_FALSE(quest_->IsHintEffectRunning());
        ClearHints();
    }
    EXPECT_EQ(Entity("key")->GetValue("taken"), "");
    EXPECT_EQ(View("hall")->GetValue("left"), "");
}

TEST_F(HintSearchTest, AnItemIsHintedWhereItAppliesHereOrAtTheDoorOfTheViewThatWantsIt) {
    InventoryQuest* quest = Start("items.xml");

    // In the hand: the place where it applies (the lock's point of hint.xml); the hand keeps its
    // rules (the item goes back to the strip once the hand commands exist).
    CEntity key("key", nullptr, nullptr);
    quest_->SetHandEntity(&key);
    EXPECT_TRUE(Search());
    EXPECT_EQ(HintTarget(), "455,355");
    quest_->ClearHand();
    ClearHints();

    // In the strip: tried in random order; the key applies here.
    quest->items = {"rope", "key"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Search());
        EXPECT_EQ(HintTarget(), "455,355");
        ClearHints();
    }
    EXPECT_EQ(Entity("lock")->GetValue("open"), "");

    // Marking every place of an item: one flight per place that takes it.
    quest_->SetDryRun();
    EXPECT_TRUE(View("hall")->ApplyHand("key", true));
    EXPECT_FALSE(View("hall")->ApplyHand("rope", true));
    quest_->ClearDryRun();
    EXPECT_EQ(HintTarget(), "455,355");
    ClearHints();

    // Only the rope: wanted in the vault, a close-up that is not loaded; its door is the hint.
    quest->items = {"rope"};
    EXPECT_FALSE(Search());
    EXPECT_EQ(HintTarget(), "100,600");
    SHintAnswer why;
    EXPECT_EQ(Walk("hall", {"rope"}, &why), "vault_door");
    EXPECT_EQ(why.subject, "view vault:");
    EXPECT_EQ(why.reason, "apply rope on hook");
    ClearHints();

    // The key is not wanted there ("active" false), and without items nothing is to be done.
    EXPECT_EQ(Walk("hall", {"key"}, &why), "");
    EXPECT_FALSE(why);
    EXPECT_EQ(why.subject, "");
    quest->items.clear();
    EXPECT_FALSE(Search());
    EXPECT_EQ(HintTarget(), "none");
}

TEST_F(HintSearchTest, AHiddenObjectSceneIsHintedAtItsDoorAndOnScreenThroughItsOwnPicks) {
    Start("hog.xml");
    EXPECT_FALSE(Search());
    EXPECT_EQ(HintTarget(), "640,200");
    SHintAnswer why;
    EXPECT_EQ(Walk("hall", {}, &why), "shelf");
    EXPECT_EQ(why.subject, "hog shelf_hog:");
    EXPECT_EQ(why.reason, "IsActive");
    ClearHints();

    // On screen, the scene answers for itself: what it has to pick.
    IView* hog = View("shelf_hog");
    ASSERT_NE(hog, nullptr);
    EXPECT_EQ(hog->GetKind(), "HOG");
    quest_->SetCurrentView(hog);
    EXPECT_TRUE(Search());
    ASSERT_NE(quest_->FindHintEffect(), nullptr);
}

TEST_F(HintSearchTest, ALockedCloseUpIsHintedOnceItOpensAndTheKeyIsHintedAtItsLock) {
    InventoryQuest* quest = Start("closeup.xml");
    // Locked: the work lies in the gallery, through its door.
    EXPECT_FALSE(Search());
    EXPECT_EQ(HintTarget(), "1100,300");
    ClearHints();

    // With the key: the cabinet door, where the key applies.
    quest->items = {"key"};
    EXPECT_TRUE(Search());
    EXPECT_EQ(HintTarget(), "200,300");
    EXPECT_EQ(Entity("cabinet_door")->GetValue("locked"), "true");
    ClearHints();
    quest->items.clear();

    // Unlocked: the door opens a close-up with a coin in it.
    Entity("cabinet_door")->SetValue("locked", "false");
    EXPECT_TRUE(Search());
    EXPECT_EQ(HintTarget(), "200,300");
    EXPECT_EQ(Entity("coin")->GetValue("there"), "true");
}

TEST_F(HintSearchTest, AnOpenCloseUpWithNothingLeftSaysBoringAndPointsAtItsCloseCross) {
    Start("closeup.xml");
    Entity("cabinet_door")->SetValue("locked", "false");
    quest_->OpenView("cabinet", "");
    IView* cabinet = View("cabinet");
    ASSERT_EQ(quest_->GetCurrentView(), cabinet);

    // The coin inside is the hint while it is there, on screen where the frame shows it.
    EXPECT_TRUE(Search());
    const TPoint coin = cabinet->LocalToParent(TPoint(50, 60));
    EXPECT_EQ(HintTarget(), Str(TVec2(static_cast<float>(coin.x), static_cast<float>(coin.y))));
    ClearHints();

    // Taken: the scene under it has work only in the gallery, not in the close-up.
    Entity("coin")->SetValue("there", "false");
    EXPECT_FALSE(Search());
    EXPECT_EQ(HintTarget(), "1010,110");
}

TEST_F(HintSearchTest, NothingToDoGivesNoHintAndAnswersFalse) {
    Start("links.xml");
    EXPECT_FALSE(Search());
    EXPECT_EQ(HintTarget(), "none");
    EXPECT_TRUE(quest_->GetEffects().empty());
}

TEST_F(HintSearchTest, TheTreeHoldsEachViewOnceAndFindsWorkBehindAPendingActivation) {
    Start("links.xml");
    // The second door to the attic, the way back to the hall and the loft's way back to the attic
    // add nothing; the door to a view without a definition adds nothing; the cellar is off.
    EXPECT_EQ(Tree("hall"), "root(hall)[door_a(attic)[ladder(loft)[]]arrow(yard)[]]");
    EXPECT_EQ(Walk("hall"), "");

    // The yard behind the arrow is activated: the hint flies to the inventory panel's area.
    quest_->Activise("yard");
    EXPECT_EQ(Walk("hall"), "arrow");
    EXPECT_FALSE(Search());
    const CHintEffect* arrow = quest_->FindHintEffect();
    ASSERT_NE(arrow, nullptr);
    ClearHints();

    // A pending activation makes the switched-off cellar count: found through the attic door.
    quest_->Activise("cellar");
    EXPECT_EQ(Tree("hall"), "root(hall)[door_a(attic)[ladder(loft)[trapdoor(cellar)[]]]arrow(yard)[]]");
    EXPECT_EQ(Walk("hall"), "door_a");
    const SHintAnswer work = HintDefinitionHasWork(quest_.get(), quest_->GetDefinition("cellar"));
    EXPECT_TRUE(work);
    EXPECT_EQ(work.subject, "view cellar:");
    EXPECT_EQ(work.reason, "active flag");
}

TEST_F(HintSearchTest, TheActivityRulesAnswerForDefinitionsAndLoadedViewsWithTheirReasons) {
    Start("links.xml");
    struct Case {
        const char* view;
        bool active;
        const char* subject;
        const char* reason;
    };
    const Case cases[] = {
        {"drawer", true, "view drawer:object ring pick=true", ""},  // the saved object names its view
        {"pantry", true, "hog pantry:", "IsActive"},
        {"laser", false, "", ""},   // a mini-game not yet started
        {"attic", false, "", ""},   // a scene is reached through the tree, not asked
        {"hall", false, "", ""},    // loaded, and not a close-up
        {"nowhere", false, "", ""}, // no definition
    };
    for (const Case& c : cases) {
        const SHintAnswer answer = quest_->IsNodeActive(c.view);
        EXPECT_EQ(answer.found, c.active) << c.view;
        EXPECT_EQ(answer.subject, c.subject) << c.view;
        EXPECT_EQ(answer.reason, c.reason) << c.view;
    }
    // A pending activation starts the mini-game.
    quest_->Activise("laser");
    EXPECT_TRUE(quest_->IsNodeActive("laser"));
    EXPECT_TRUE(IsMiniDefinitionPlayable(quest_.get(), quest_->GetDefinition("laser")));
    EXPECT_FALSE(IsMiniDefinitionPlayable(quest_.get(), quest_->GetDefinition("pantry")));

    // A loaded mini-game answers from its values: playable once started and until solved, and
    // the view says so itself.
    IView* stones = View("stones");
    ASSERT_NE(stones, nullptr);
    EXPECT_FALSE(quest_->IsNodeActive("stones"));
    stones->SetValue("is_init", "true");
    EXPECT_TRUE(quest_->IsNodeActive("stones"));
    const SHintAnswer target = static_cast<CView*>(stones)->HasHintTarget();
    EXPECT_TRUE(target);
    EXPECT_EQ(target.subject, "minigame stones:");
    EXPECT_EQ(target.reason, "IsInit");
    stones->SetValue("is_done", "true");
    EXPECT_FALSE(quest_->IsNodeActive("stones"));
}

TEST_F(HintSearchTest, ALoadedCloseUpIsActiveWhileItHasSomethingToPick) {
    Start("closeup.xml");
    quest_->SetDryRun();
    const SHintAnswer active = quest_->IsNodeActive("cabinet");
    EXPECT_TRUE(active);
    EXPECT_EQ(active.subject, "view cabinet:");
    EXPECT_EQ(active.reason, "object coin pick=true");
    quest_->ClearDryRun();
    Entity("coin")->SetValue("there", "false");
    quest_->SetDryRun();
    EXPECT_FALSE(quest_->IsNodeActive("cabinet"));
    quest_->ClearDryRun();
}

TEST_F(HintSearchTest, CloseUpsThatLeadToEachOtherEndTheQuestionInsteadOfAskingForEver) {
    Start("cycle.xml");
    quest_->SetDryRun();
    EXPECT_FALSE(quest_->IsNodeActive("box_a"));
    quest_->ClearDryRun();
    EXPECT_FALSE(HintDefinitionHasWork(quest_.get(), quest_->GetDefinition("chest_a")));
    EXPECT_FALSE(HintDefinitionAcceptsItem(quest_.get(), quest_->GetDefinition("chest_a"), "key"));
    EXPECT_FALSE(Search());
    EXPECT_EQ(HintTarget(), "none");
}

TEST_F(HintSearchTest, AFlightIntoAViewNotOnScreenOpensItForRealAndTheDryRunGoesOn) {
    Start("closeup.xml");
    Entity("cabinet_door")->SetValue("locked", "false");
    ASSERT_EQ(quest_->GetCurrentView(), nullptr);
    quest_->SetDryRun();
    CHintEffect flight(Entity("coin"));
    EXPECT_TRUE(quest_->IsDryRun());
    quest_->ClearDryRun();
    EXPECT_EQ(quest_->GetCurrentView(), View("cabinet"));
}

TEST_F(HintSearchTest, RelaxModeMarksEachTargetInTurnAndANewEntityOfTheSameNameIsNew) {
    Start("pick.xml");
    GetSettings()->SetString("game_mode_" + GetSettings()->GetCurrentUser(), "relax", "default");
    IView* hall = View("hall");
    auto stars = [hall] {
        int count = 0;
        for (const auto& effect : hall->GetEffects()) count += DynamicCast<CStarHint>(effect.get()) != nullptr;
        return count;
    };

    // The key sparkles in its view; no flight, no state changed.
    const std::string before = Snapshot();
    IdlePeriod();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(stars(), 1);
    EXPECT_EQ(quest_->GetHintedTargetCount(), 1u);
    EXPECT_EQ(quest_->FindHintEffect(), nullptr);
    EXPECT_FALSE(quest_->IsAutoHint());

    // Already marked: the first try marks nothing, the list starts over and the key is marked
    // again.
    IdlePeriod();
    EXPECT_EQ(stars(), 2);
    EXPECT_EQ(quest_->GetHintedTargetCount(), 1u);

    // The key is replaced by a new entity of the same name: it is not taken for the old one.
    std::unique_ptr<CBaseEntity> old = hall->RemoveEntity(Entity("key"));
    ASSERT_NE(old, nullptr);
    old.reset();
    auto visual = std::make_unique<CVisual>();
    visual->CreateEntitySprite();
    visual->SetVector("entity.pos", TVec2(300, 200));
    auto fresh = std::make_unique<CEntity>("key", hall, std::move(visual));
    auto* text = new std::string(MakeEntityScriptText("function Pick() return 'true' end", "key", "hall"));
    fresh->SetScript(std::unique_ptr<std::string>(text), std::make_unique<TMScript<CQuest>>(quest_.get(), text, 1));
    hall->AddEntity(std::move(fresh));
    IdlePeriod();
    EXPECT_EQ(quest_->GetHintedTargetCount(), 2u);
    EXPECT_EQ(stars(), 3);
}

TEST_F(HintSearchTest, HintPointsTheFlightOfAFoundObjectAndTheRandomUtility) {
    Start("pick.xml");
    EXPECT_FALSE(quest_->HasHogFlyEffect());
    quest_->AddEffect(std::make_unique<CHogFlyEffect>(nullptr, 0.0f, 0.0f, 10.0f, 10.0f));
    EXPECT_TRUE(quest_->HasHogFlyEffect());

    EXPECT_EQ(Str(quest_->GetHintPoint("kp_cross:close")), "1010,110");
    EXPECT_EQ(Str(quest_->GetHintPoint("no_such_point")), "0,0");
    // The skull's point is where the piece "ch00" is; without it (0, 0).
    EXPECT_EQ(Str(quest_->GetHintPoint("22_secret_room_minigame:hint_skull")), "0,0");
    for (int i = 0; i < 50; ++i) EXPECT_EQ(TRandom::NextInt(0, 1), 0);
    for (int i = 0; i < 50; ++i) {
        const int value = TRandom::NextInt(3, 7);
        EXPECT_TRUE(value >= 3 && value < 7) << value;
    }
}

}  // namespace

TEST_F(HintSearchTest, AViewExplainsWhereAnItemApplies) {
    Start("closeup.xml");
    auto* hall = DynamicCast<CView>(View("hall"));
    ASSERT_NE(hall, nullptr);
    struct Case {
        const char* item;
        bool found;
        const char* subject;
        const char* reason;
    };
    const Case cases[] = {
        {"key", true, "view hall:", "apply key on cabinet_door"},
        {"rope", false, "", ""},  // no script takes it
    };
    quest_->SetDryRun();
    for (const Case& c : cases) {
        const SHintAnswer answer = hall->ExplainApply(c.item);
        EXPECT_EQ(answer.found, c.found) << c.item;
        EXPECT_EQ(answer.subject, c.subject) << c.item;
        EXPECT_EQ(answer.reason, c.reason) << c.item;
    }
    quest_->ClearDryRun();
    EXPECT_EQ(Entity("cabinet_door")->GetValue("locked"), "true");
}
