// Text tasks: their text stepping down with the remaining targets, the script's OnCheck,
// OnOpenTask and OnCloseTask, the marks of hidden-object targets and the pickable state of the
// controlled entities, and the saved form read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "foundation/error_log.h"
#include "media/text_model.h"
#include "quest/lua_state_pool.h"
#include "tests/screens/hog_task_fixture.h"

namespace {

constexpr DWORD kNamedRed = 0xFFFF4A4Au;
constexpr DWORD kNamedWhite = 0xFFFFFFFFu;

DWORD TextColor(const CTextTask& task) {
    auto* text = DynamicCast<CText>(task.GetAnimator()->GetModel("text"));
    return text != nullptr ? text->GetStyle().color.GetArgb() : 0u;
}

std::string At(const IPanelTask& task) {
    return std::to_string(task.GetPosition().x) + "," + std::to_string(task.GetPosition().y);
}

// A Lua global of the task's script, as text.
std::string Global(CTextTask& task, const std::string& function) {
    return task.GetScript()->GetState()->CallFunction(function, true);
}

const char kScript[] = R"(<SCRIPT>
opened = ""
closed = ""
opens = 0
allowed = false
function OnOpenTask(id) opened = id; opens = opens + 1 end
function OnCloseTask(id) closed = id end
function OnCheck(item) if item == "bad" and not allowed then return "red" end return "true" end
function Allow() allowed = true end
function State() return opened .. "/" .. closed .. "/" .. opens end
</SCRIPT>)";

}  // namespace

TEST_F(HogTaskTest, TheTextStepsDownWithTheRemainingTargetsAndTheTaskHidesAtTheLast) {
    struct Case {
        const char* label;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"vase", {"three vases", "two vases", "one vase"}},  // a text for each remaining number
        {"coin", {"Coins(3)", "Coins(2)", "Coins(1)"}},       // the label's text with a count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        list_->Clear();
        CreateTasks(std::string("<TEXT id=\"t\" label=\"") + c.label +
                    "\"><TARGET id=\"a\"/><TARGET id=\"b\"/><TARGET id=\"c\"/></TEXT>");
        auto* task = DynamicCast<CTextTask>(list_->FindShownTask("t"));
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->GetText(), c.texts[0]);
        EXPECT_EQ(task->Collect("use_a"), "");
        EXPECT_EQ(task->Collect("collect_x"), "");
        EXPECT_EQ(task->Collect("collect_a"), "false");
        EXPECT_EQ(task->GetText(), c.texts[1]);
        EXPECT_EQ(task->Collect("collect_a"), "");  // no longer a target
        EXPECT_EQ(task->Collect("collect_b"), "false");
        EXPECT_EQ(task->GetText(), c.texts[2]);
        EXPECT_TRUE(task->IsOpen());
        EXPECT_EQ(task->Collect("collect_c"), "true");
        EXPECT_TRUE(task->IsComplete());
        EXPECT_FALSE(task->IsVisible());
        EXPECT_FALSE(task->IsOpen());
    }
}

TEST_F(HogTaskTest, TheScriptAcceptsOrRefusesItemsAndFollowsTheTaskOpeningAndClosing) {
    CreateTasks(std::string("<TEXT id=\"lamp\" label=\"coin\">") + kScript +
                "<TARGET id=\"bad\"/><TARGET id=\"good\"/></TEXT>"
                "<TEXT id=\"one\" label=\"plain\">" + kScript + "<TARGET id=\"bad\"/></TEXT>");
    auto* lamp = DynamicCast<CTextTask>(list_->FindShownTask("lamp"));
    auto* one = DynamicCast<CTextTask>(list_->FindShownTask("one"));
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Global(*lamp, "State"), "lamp//1");
    EXPECT_EQ(TextColor(*lamp), kNamedWhite);

    // "red" refuses the item and colours the text; the item stays a target.
    EXPECT_EQ(list_->Command("lamp", "collect_bad"), "false");
    EXPECT_EQ(lamp->GetColorName(), "red");
    EXPECT_EQ(TextColor(*lamp), kNamedRed);
    EXPECT_TRUE(lamp->HasTarget("bad"));
    EXPECT_EQ(lamp->GetCurrent(), 0);
    // A label without a text of its own keeps showing the label after a refusal.
    EXPECT_EQ(one->GetText(), "plain");
    EXPECT_EQ(one->Collect("collect_bad"), "false");
    EXPECT_EQ(one->GetText(), "plain");

    // A visible task whose targets are no hidden-object items is not shown again by its updates.
    Run(0.5f);
    EXPECT_EQ(Global(*lamp, "State"), "lamp//1");

    EXPECT_EQ(lamp->Collect("collect_good"), "false");
    Global(*lamp, "Allow");
    EXPECT_EQ(lamp->Collect("collect_bad"), "true");
    EXPECT_EQ(Global(*lamp, "State"), "lamp/lamp/1");
    EXPECT_TRUE(lamp->RunScript("OnCheck", "good"));
    EXPECT_FALSE(lamp->RunScript("Missing", ""));
}

TEST_F(HogTaskTest, AnOpenTaskMarksItsItemsAndMakesItsControlledEntitiesPickable) {
    CHogItem* cup = AddHogItem("cup");
    CBaseEntity* door = AddEntity("door", "");
    AddEntity("note", "");
    TXmlNode* element = Parse(R"(<TEXT id="tools" label="coin"><TARGET id="cup"/><TARGET id="cup2"/>
        <TARGET id="note"/><TARGET_APPLY id="door"/><TARGET_APPLY id="ghost"/></TEXT>)");
    ASSERT_NE(element, nullptr);
    ForgetLoggedErrors();
    testing::internal::CaptureStderr();
    CTextTask task(list_.get(), *element);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "The task \"coin\" names the target \"ghost\", which no entity of the quest has\n");
    // Until the task opens, its controlled entity cannot be picked, and the text is red.
    EXPECT_EQ(door->GetValue("pick"), "false");
    EXPECT_EQ(task.GetEntities().size(), 1u);  // "ghost" is no entity
    EXPECT_EQ(task.GetApplyState(), 1);
    EXPECT_EQ(TextColor(task), kNamedRed);

    EXPECT_FALSE(cup->IsActive());
    task.Show();
    EXPECT_TRUE(cup->IsActive());
    EXPECT_EQ(task.GetMarkedCount(), 1);
    EXPECT_EQ(door->GetValue("pick"), "true");
    task.Update(0.05f);
    EXPECT_EQ(task.GetMarkedCount(), 1);
    // A target that becomes a hidden-object item of the scene is marked at the next update.
    CHogItem* cup2 = AddHogItem("cup2");
    task.Update(0.05f);
    EXPECT_TRUE(cup2->IsActive());
    EXPECT_EQ(task.GetMarkedCount(), 2);

    task.Hide();
    EXPECT_FALSE(cup->IsActive());
    EXPECT_FALSE(cup2->IsActive());
    EXPECT_EQ(door->GetValue("pick"), "false");

    // Once the scene deletes the controlled entity the text turns white.
    view_->DeleteEntity(door);
    task.Update(0.05f);
    EXPECT_EQ(task.GetApplyState(), 1);  // the view deletes it at its next update
    view_->Update(0.0f);
    task.Update(0.05f);
    EXPECT_EQ(task.GetApplyState(), 2);
    EXPECT_EQ(task.GetColorName(), "white");
    EXPECT_EQ(TextColor(task), kNamedWhite);
}

TEST_F(HogTaskTest, ASavedTaskKeepsItsTargetsColourCentreAndScriptAndNeedsNoMoreItems) {
    AddEntity("door", "");
    const std::string script = "function OnCheck(item) if item == \"v2\" then return \"red\" end return \"true\" end";
    TXmlNode* element = Parse("<TEXT id=\"vase\" label=\"vase\" x=\"300\" y=\"80\" color=\"blue\" entity=\"lid\">"
                              "<SCRIPT>" + script + "</SCRIPT><TARGET id=\"v1\"/><TARGET id=\"v2\"/>"
                              "<TARGET id=\"v3\"/><TARGET_APPLY id=\"door\"/></TEXT>");
    ASSERT_NE(element, nullptr);
    CTextTask task(list_.get(), *element);
    EXPECT_EQ(task.GetCount(), 3);  // the "entity" target is not counted
    EXPECT_EQ(task.GetTargets(), (std::vector<std::string>{"v1", "v2", "v3", "lid"}));
    EXPECT_EQ(task.Collect("collect_v1"), "false");

    TXmlNode saved("TEXT");
    task.Save(saved);
    saved.Finalize();
    EXPECT_EQ(saved.GetAttribute("id"), "vase");
    EXPECT_EQ(saved.GetAttribute("label"), "vase");
    EXPECT_EQ(saved.GetAttribute("color"), "blue");
    EXPECT_EQ(saved.GetAttribute("x") + "," + saved.GetAttribute("y"), "300,80");
    EXPECT_EQ(saved.GetAttribute("entity"), "lid");
    EXPECT_EQ(saved.GetAttribute("cur"), "");
    std::vector<std::string> children;
    TXmlNode* child = nullptr;
    while (saved.NextChild(child))
        children.push_back(child->GetName() + ":" + (child->IsName("SCRIPT") ? child->GetContent() : child->GetAttribute("id")));
    EXPECT_EQ(children, (std::vector<std::string>{"TARGET:v2", "TARGET:v3", "TARGET_APPLY:door", "SCRIPT:" + script}));

    CTextTask reloaded(list_.get(), saved);
    EXPECT_EQ(At(reloaded), At(task));
    EXPECT_EQ(reloaded.GetColorName(), "blue");
    EXPECT_EQ(reloaded.GetTargets(), (std::vector<std::string>{"v2", "v3", "lid"}));
    EXPECT_EQ(reloaded.GetText(), "two vases");
    EXPECT_EQ(reloaded.GetEntities().count("door"), 1u);
    // The script came back: it still refuses "v2".
    EXPECT_EQ(reloaded.Collect("collect_v2"), "false");
    EXPECT_EQ(reloaded.GetColorName(), "red");
    // Two more items finish it, as they would have before the save.
    EXPECT_EQ(reloaded.Collect("collect_v3"), "false");
    EXPECT_EQ(reloaded.Collect("collect_lid"), "true");
}
