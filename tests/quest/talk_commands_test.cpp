// The talk, Professor, medallion and text-task colour commands, called from Lua the way location
// scripts call them, in a loaded quest with its HUD: each call with what it changes, and the
// same calls in a dry run, which change nothing (GetSoulCount answers then too).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "foundation/xml_node.h"
#include "media/sound_effect.h"
#include "animation/anim_function.h"
#include "quest/lua_state_pool.h"
#include "scene/entity.h"
#include "scene/item_movers.h"
#include "screens/hidden_panel.h"
#include "screens/hog_task_list.h"
#include "screens/text_task.h"
#include "tests/screens/talk_fixture.h"

namespace {

const TPoint kScene(640, 300);

class TalkCommandsTest : public TalkTest {
public:
    // The cases below reach the fixture through a reference.
    using TalkTest::Button;
    using TalkTest::Catcher;
    using TalkTest::Hall;
    using TalkTest::Hud;
    using TalkTest::Player;
    using TalkTest::quest_;
    using TalkTest::Line;
    using TalkTest::Settle;
    using TalkTest::Talk;

protected:
    void SetUp() override {
        TalkTest::SetUp();
        for (const char* file : {"hog_task.xml", "text_task.xml"})
            Write(std::string("assets/effects/") + file,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("screens/hog/") + file)));
        Write("assets/tasks.xml",
              "<?xml version=\"1.0\"?>\n<ROOT><TEXT id=\"note\" label=\"note\"><TARGET id=\"a\"/></TEXT>"
              "<HEAP name=\"vase\"/></ROOT>");
        SetUpList();
    }
    void TearDown() override {
        DropCover();
        if (quest_ != nullptr) quest_->GetHiddenPanel()->SetHogList(nullptr);
        list_.reset();
        TalkTest::TearDown();
    }

    // A task list of the hidden-object panel with a text task "note" and a hidden-object task
    // for vases, whose task name is empty.
    void SetUpList() {
        list_ = std::make_unique<CHogContent>(quest_->GetHiddenPanel());
        TXmlNode document;
        document.Load("assets/tasks.xml");
        TXmlNode* root = nullptr;
        TXmlNode* child = nullptr;
        if (document.NextChild(root))
            while (root->NextChild(child)) list_->CreateTask(*child);
        quest_->GetHiddenPanel()->SetHogList(list_.get());
    }
    // A fresh quest with its list, and no window over it.
    void Reload() {
        DropCover();
        quest_->GetHiddenPanel()->SetHogList(nullptr);
        list_.reset();
        LoadTalkQuest(true);
        SetUpList();
    }

public:
    // A window shown over the quest, as a dialog would be.
    void Cover() {
        cover_ = new TWindow();  // the window manager's until DropCover deletes it
        ShowTopWindow(cover_);
    }
    void DropCover() {
        delete cover_;
        cover_ = nullptr;
    }

    // The value of one command call, as text.
    std::string Eval(const std::string& expression) {
        lua_State* state = quest_->GetScript() != nullptr ? quest_->GetScript()->GetState()->GetCurrentState() : nullptr;
        if (state == nullptr) return "<no state>";
        CLuaStatePool::DoString(state, "result_ = " + expression);
        lua_getglobal(state, "result_");
        const std::string text = lua_isstring(state, -1) ? lua_tostring(state, -1) : "<nil>";
        lua_pop(state, 1);
        return text;
    }

public:
    std::string TaskColour(const std::string& name) const {
        IVisualTask* task = list_->FindShownTask(name);
        return task != nullptr ? task->GetColorName() : "<none>";
    }
    int Sounds() const {
        int count = 0;
        for (const auto& effect : quest_->GetEffects()) count += DynamicCast<CSoundEffect>(effect.get()) != nullptr ? 1 : 0;
        return count;
    }

    // Everything these commands may change, as one text.
    std::string Snapshot() const {
        CSoulCatcher& catcher = *Catcher();
        return std::string("talk=") + (Talk()->IsVisible() ? Line() : "-") + "/" + Talk()->GetQueuedId() +
               " shown=" + (quest_->IsTalkShown() ? "1" : "0") + " dialog=" + (Player()->IsRunning() ? "1" : "0") +
               " medal=" + (catcher.IsAcquired() ? "1" : "0") + (catcher.IsHolding() ? "H" : "") +
               (catcher.IsCatching() ? "C" : "") + std::to_string(catcher.GetSoulCount()) +
               " amulet=" + (Hall()->FindEntity("amulet") != nullptr ? "1" : "0") +
               " diary=" + (Hud()->GetDiary()->IsAcquired() ? "1" : "0") + (Hall()->FindEntity("journal") != nullptr ? "J" : "") +
               " book=" + std::to_string(Hud()->GetFloat("book_trans.mult")) +
               " hand=" + (quest_->GetHandEntity() != nullptr ? quest_->GetHandEntity()->GetName() : "-") +
               " note=" + TaskColour("note") + " heap=" + TaskColour("") + " sounds=" + std::to_string(Sounds()) +
               " hint=" + std::to_string(Button()->GetHintCharge());
    }

    std::unique_ptr<CHogContent> list_;
    TWindow* cover_ = nullptr;
};

struct CommandCase {
    const char* label;
    std::function<void(TalkCommandsTest&)> prepare;
    const char* lua;
    std::function<void(TalkCommandsTest&)> check;
};

void NoPreparation(TalkCommandsTest&) {}
// A talk line fully shown in the box.
void ShowTalkLine(TalkCommandsTest& t) {
    t.Hud()->ShowTalk("line");
    TalkCommandsTest::Settle();
    EXPECT_TRUE(t.Talk()->IsVisible());
}

// The first effect of that class in the list, or null.
template <class T>
T* FindEffect(const TEffectList& effects) {
    for (const auto& effect : effects)
        if (auto* found = DynamicCast<T>(effect.get())) return found;
    return nullptr;
}

// The start and end points of an item flight.
TVec2 FlightPoint(CScriptEffect* mover, bool end) {
    CAnimator::CAnim* move = mover->GetAnimator()->FindAnimation("move");
    auto* moving = move != nullptr ? DynamicCast<CAnimFunction2D>(move->FindFunction("moving")) : nullptr;
    if (moving == nullptr || moving->GetPoints().GetKeys().empty()) return TVec2(-1, -1);
    return end ? moving->GetPoints().GetKeys().back().value : moving->GetPoints().GetKeys().front().value;
}

// Each call and its effect; then the same call under the dry-run flag, which changes nothing.
TEST_F(TalkCommandsTest, EachCallAndItsEffectAndItsDryRun) {
    const CommandCase cases[] = {
        {"two talk lines in one script show the first", NoPreparation, "QuestTalk('first', 'x') QuestTalk('second')",
         [](TalkCommandsTest& t) {
             EXPECT_EQ(t.Line(), "first");
             EXPECT_TRUE(t.quest_->IsTalkShown());
         }},
        {"a talk line while a dialog runs shows nothing",
         [](TalkCommandsTest& t) { t.Hud()->StartTalkDialog("greeting", ""); }, "QuestTalk('line')",
         [](TalkCommandsTest& t) {
             EXPECT_EQ(t.Line(), "hello");
             EXPECT_EQ(t.Talk()->GetQueuedId(), "");
             EXPECT_FALSE(t.quest_->IsTalkShown());
         }},
        {"a dialog hides the talk line and starts", ShowTalkLine, "QuestTalkDialog('greeting', 'ring')",
         [](TalkCommandsTest& t) {
             EXPECT_TRUE(t.Player()->IsRunning());
             EXPECT_EQ(t.Line(), "hello");
             EXPECT_TRUE(t.Talk()->IsClickToClose());
             Settle();
             EXPECT_TRUE(t.Talk()->IsVisible());
         }},
        {"an unknown dialog only hides the talk line", ShowTalkLine, "QuestTalkDialog('nobody', 'ring')",
         [](TalkCommandsTest& t) {
             EXPECT_FALSE(t.Player()->IsRunning());
             Settle();
             EXPECT_FALSE(t.Talk()->IsVisible());
         }},
        {"a dialog while one runs is refused", [](TalkCommandsTest& t) { t.Hud()->StartTalkDialog("silent", ""); },
         "QuestTalkDialog('greeting', 'ring')",
         [](TalkCommandsTest& t) {
             EXPECT_TRUE(t.Player()->IsRunning());
             EXPECT_EQ(t.Line(), "");  // "greeting" would show "hello"
         }},
        {"the medallion flies from the scene to the HUD", NoPreparation, "AcquireMedalion('amulet')",
         [](TalkCommandsTest& t) {
             EXPECT_EQ(t.Hall()->FindEntity("amulet"), nullptr);
             EXPECT_EQ(t.Sounds(), 1);  // "click_mini_wnd" at once
             auto* flight = FindEffect<CEntityMoverExt>(t.quest_->GetEffects());
             ASSERT_NE(flight, nullptr);
             EXPECT_EQ(flight->GetEntity()->GetName(), "amulet");
             EXPECT_FALSE(t.Catcher()->IsAcquired());
             for (int i = 0; i < 5; ++i) Step(0.1f);
             EXPECT_FALSE(t.Catcher()->IsAcquired());  // half way
             for (int i = 0; i < 10; ++i) Step(0.1f);
             EXPECT_TRUE(t.Catcher()->IsAcquired());
         }},
        {"an entity with no picture of its own is taken away, not acquired",
         [](TalkCommandsTest& t) { t.Hall()->AddEntity(std::make_unique<CEntity>("token", t.Hall(), nullptr)); },
         "AcquireMedalion('token') AcquireMedalion('nothing')",
         [](TalkCommandsTest& t) {
             EXPECT_EQ(t.Hall()->FindEntity("token"), nullptr);
             EXPECT_EQ(FindEffect<CEntityMoverExt>(t.quest_->GetEffects()), nullptr);
             for (int i = 0; i < 15; ++i) Step(0.1f);
             EXPECT_FALSE(t.Catcher()->IsAcquired());
         }},
        {"the diary flies from the scene to the HUD's book", NoPreparation, "AcquireDiary('journal')",
         [](TalkCommandsTest& t) {
             EXPECT_EQ(t.Hall()->FindEntity("journal"), nullptr);
             EXPECT_EQ(t.Sounds(), 1);  // "click_mini_wnd" at once
             auto* flight = FindEffect<CEntityMoverExt>(t.quest_->GetEffects());
             ASSERT_NE(flight, nullptr);
             CBaseEntity* journal = flight->GetEntity();
             ASSERT_NE(journal, nullptr);
             EXPECT_EQ(journal->GetName(), "journal");
             EXPECT_TRUE(t.quest_->IsKept(journal));  // the flight's entity lives on
             // From the entity's place to the centre of the HUD layout's "book".
             const TVec2 from = FlightPoint(flight, false);
             const TVec2 to = FlightPoint(flight, true);
             EXPECT_EQ(std::to_string(from.x) + "," + std::to_string(from.y), "500.000000,150.000000");
             EXPECT_EQ(std::to_string(to.x) + "," + std::to_string(to.y), "70.000000,680.000000");
             EXPECT_FALSE(t.Hud()->GetDiary()->IsAcquired());
             for (int i = 0; i < 5; ++i) Step(0.1f);
             EXPECT_FALSE(t.Hud()->GetDiary()->IsAcquired());  // half way
             EXPECT_EQ(t.Hud()->GetFloat("book_trans.mult"), 0.0f);
             for (int i = 0; i < 10; ++i) Step(0.1f);
             // Arrived: the diary is acquired and its book shows on the HUD.
             EXPECT_TRUE(t.Hud()->GetDiary()->IsAcquired());
             EXPECT_EQ(t.Hud()->GetFloat("book_trans.mult"), 1.0f);
             EXPECT_EQ(FindEffect<CEntityMoverExt>(t.quest_->GetEffects()), nullptr);
         }},
        {"a diary entity with no picture of its own is taken away, not acquired",
         [](TalkCommandsTest& t) { t.Hall()->AddEntity(std::make_unique<CEntity>("token", t.Hall(), nullptr)); },
         "AcquireDiary('token') AcquireDiary('nothing')",
         [](TalkCommandsTest& t) {
             EXPECT_EQ(t.Hall()->FindEntity("token"), nullptr);
             EXPECT_EQ(FindEffect<CEntityMoverExt>(t.quest_->GetEffects()), nullptr);
             for (int i = 0; i < 15; ++i) Step(0.1f);
             EXPECT_FALSE(t.Hud()->GetDiary()->IsAcquired());
             EXPECT_EQ(t.Hud()->GetFloat("book_trans.mult"), 0.0f);
         }},
        {"a soul is not caught before the medallion is acquired", NoPreparation, "CatchSoul()",
         [](TalkCommandsTest& t) { EXPECT_FALSE(t.Catcher()->IsCatching()); }},
        {"a soul is not caught with the medallion on the HUD", [](TalkCommandsTest& t) { t.Catcher()->Acquire(); },
         "CatchSoul()", [](TalkCommandsTest& t) { EXPECT_FALSE(t.Catcher()->IsCatching()); }},
        {"a soul is caught with the medallion in the hand",
         [](TalkCommandsTest& t) {
             t.Catcher()->Acquire();
             t.Catcher()->TakeToHand();
         },
         "CatchSoul()",
         [](TalkCommandsTest& t) {
             EXPECT_TRUE(t.Catcher()->IsCatching());
             EXPECT_FALSE(t.Catcher()->IsHolding());
             EXPECT_EQ(t.quest_->GetHandEntity(), nullptr);
         }},
        {"only a text task takes a colour", NoPreparation,
         "SetHogTextTaskColor('note', 'red') SetHogTextTaskColor('', 'red') SetHogTextTaskColor('gone', 'red')",
         [](TalkCommandsTest& t) {
             EXPECT_EQ(t.TaskColour("note"), "red");
             EXPECT_EQ(t.TaskColour(""), "");  // the hidden-object task (its name is empty)
         }},
        {"the Professor under a dialog plays on for 10 s at once",
         [](TalkCommandsTest& t) {
             t.Button()->SetCharges(0.0f, 0.0f);
             t.Cover();
         },
         "ShowProf('hello', 'vial3', '') AddProfFrase('more')",
         [](TalkCommandsTest& t) {
             // 10 s of the HUD's updates: a sixth of the 60 s recharge.
             EXPECT_NEAR(t.Button()->GetHintCharge(), 10.0f / 60.0f, 0.01f);
             EXPECT_EQ(t.quest_->FindChildWindow("professor"), nullptr);
         }},
        {"the Professor over the quest", [](TalkCommandsTest& t) { t.Button()->SetCharges(0.0f, 0.0f); },
         "ShowProf('hello', 'vial3', '')",
         [](TalkCommandsTest& t) {
             EXPECT_EQ(t.Button()->GetHintCharge(), 0.0f);
             EXPECT_EQ(t.quest_->FindChildWindow("professor"), nullptr);
         }},
    };
    for (const bool dry : {false, true}) {
        for (const CommandCase& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (dry ? " (dry run)" : ""));
            Reload();
            c.prepare(*this);
            const std::string before = Snapshot();
            if (dry) quest_->SetDryRun();
            Call(c.lua);
            quest_->ClearDryRun();
            if (dry) {
                EXPECT_EQ(Snapshot(), before);
            } else {
                c.check(*this);
            }
        }
    }
}

// After a press in the scene a new talk line shows; the flag that held the second one back is
// the one the press cleared.
TEST_F(TalkCommandsTest, ANewTalkLineShowsAfterAPressInTheScene) {
    Call("QuestTalk('first') QuestTalk('second')");
    EXPECT_EQ(Line(), "first");
    Settle();
    ClickAt(kScene);
    EXPECT_FALSE(quest_->IsTalkShown());
    // The box shows "first" in full: "third" waits for its hide and follows.
    Call("QuestTalk('third')");
    EXPECT_EQ(Talk()->GetQueuedId(), "third");
    Settle();
    EXPECT_EQ(Line(), "third");
    EXPECT_TRUE(Talk()->IsVisible());
}

// The diary picked in the scene: its own script acquires it and runs on after the call (the
// entity lives on in the flight), and the book arrives a second later.
TEST_F(TalkCommandsTest, TheDiaryPickedInTheSceneFliesToTheBook) {
    ClickAt(TPoint(500, 150));
    EXPECT_EQ(Hall()->GetValue("picked"), "journal");
    EXPECT_EQ(Hall()->FindEntity("journal"), nullptr);
    ASSERT_NE(FindEffect<CEntityMoverExt>(quest_->GetEffects()), nullptr);
    for (int i = 0; i < 15; ++i) Step(0.1f);
    EXPECT_TRUE(Hud()->GetDiary()->IsAcquired());
    EXPECT_EQ(Hud()->GetFloat("book_trans.mult"), 1.0f);
    // The diary opens from the book now.
    ClickAt(TPoint(70, 680));
    EXPECT_NE(GetWindowManager()->FindChild("diary"), nullptr);
}

// The count of souls in decimal, also during a dry run.
TEST_F(TalkCommandsTest, GetSoulCountAnswersAlsoInADryRun) {
    EXPECT_EQ(Eval("GetSoulCount()"), "0");
    Catcher()->Acquire();
    for (int soul = 0; soul < 2; ++soul) {
        Catcher()->StartCatch();
        Play(25);
    }
    EXPECT_EQ(Eval("GetSoulCount()"), "2");
    quest_->SetDryRun();
    EXPECT_EQ(Eval("GetSoulCount()"), "2");
    quest_->ClearDryRun();
}

}  // namespace
