// The hidden-object task list: counted tasks counting every collect command and leaving after
// their hide animation, the six-slot grid of text tasks refilled from the hidden ones, the
// points found items fly to, the open-task state and the saved list read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/animator.h"
#include "media/text_model.h"
#include "tests/screens/hog_task_fixture.h"

namespace {

std::string Text(const IVisualTask* task, const char* model) {
    auto* text = DynamicCast<CText>(task->GetAnimator()->GetModel(model));
    return text != nullptr ? text->GetText() : "<none>";
}

std::string At(const IPanelTask* task) {
    return std::to_string(task->GetPosition().x) + "," + std::to_string(task->GetPosition().y);
}

}  // namespace

TEST_F(HogTaskTest, CountedTasksCountEveryCollectAndLeaveOnceTheirHideAnimationEnds) {
    CreateTasks(R"(<HEAP name="feather" count="3" cur="2"/><HEAP name="coin" count="5"/>)");
    const auto& tasks = list_->GetShownTasks();
    ASSERT_EQ(tasks.size(), 2u);
    IVisualTask* feather = tasks[0].get();
    IVisualTask* coin = tasks[1].get();
    // Placed with its top-left on the middle of the content rectangle, and shown.
    EXPECT_EQ(At(feather), "325,68");
    EXPECT_TRUE(feather->IsVisible());
    EXPECT_EQ(Text(feather, "text"), "Feathers");
    EXPECT_EQ(Text(feather, "counter"), "2/3");
    EXPECT_EQ(Text(coin, "counter"), "0/5");

    EXPECT_EQ(list_->Command("", "open_door"), "");
    EXPECT_EQ(Text(feather, "counter"), "2/3");
    // Counted tasks have no name: a named command reaches none of them.
    EXPECT_EQ(list_->Command("feather", "collect_x"), "");

    // Whatever item the command names, every counted task counts it.
    EXPECT_EQ(list_->Command("", "collect_anything"), "");
    EXPECT_EQ(Text(feather, "counter"), "3/3");
    EXPECT_EQ(Text(coin, "counter"), "1/5");
    EXPECT_FALSE(feather->IsComplete());  // it hides at its next update
    list_->Update(0.05f);
    EXPECT_TRUE(feather->IsComplete());
    EXPECT_FALSE(feather->IsVisible());
    EXPECT_TRUE(feather->IsAnimating());
    EXPECT_EQ(tasks.size(), 2u);
    Run(0.3f);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].get(), coin);
    EXPECT_EQ(At(coin), "325,68");
}

TEST_F(HogTaskTest, EightTextTasksFillTheGridAndAHiddenOneTakesTheSlotOfAFinishedOne) {
    std::string xml;
    for (int i = 0; i < 8; ++i)
        xml += "<TEXT id=\"t" + std::to_string(i) + "\" label=\"coin\"><TARGET id=\"i" + std::to_string(i) + "\"/></TEXT>";
    CreateTasks(xml);
    const auto& tasks = list_->GetShownTasks();
    ASSERT_EQ(tasks.size(), 8u);
    const std::vector<std::string> slots = {"140,65", "140,95", "400,65", "400,95", "620,65", "620,95", "0,0", "0,0"};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(At(tasks[i].get()), slots[i]) << i;
        EXPECT_EQ(tasks[i]->IsVisible(), i < 6) << i;
    }

    EXPECT_EQ(list_->Command("", "collect_i4"), "");
    EXPECT_TRUE(tasks[4]->IsComplete());
    EXPECT_EQ(At(tasks[6].get()), "620,65");
    EXPECT_TRUE(tasks[6]->IsVisible());
    EXPECT_FALSE(tasks[7]->IsVisible());
    // A finished slot is given to a hidden task only; one that is shown stays where it is.
    EXPECT_EQ(list_->Command("", "collect_i0"), "");
    EXPECT_EQ(At(tasks[7].get()), "140,65");
    EXPECT_EQ(list_->Command("", "collect_i1"), "");
    EXPECT_EQ(At(tasks[6].get()), "620,65");

    // A named command reaches only the task of that name.
    EXPECT_EQ(list_->Command("t2", "collect_i3"), "");
    EXPECT_EQ(list_->Command("t2", "collect_i2"), "true");
    Run(0.3f);
    std::vector<std::string> left;
    for (const auto& task : tasks) left.push_back(task->GetName() + "@" + At(task.get()));
    EXPECT_EQ(left, (std::vector<std::string>{"t3@400,95", "t5@620,95", "t6@620,65", "t7@140,65"}));
}

TEST_F(HogTaskTest, AFoundItemFliesToItsTextTaskOrToTheCounterOfACountedTask) {
    CreateTasks(R"(<TEXT id="key" label="key_task" x="300" y="80"><TARGET id="key1"/></TEXT>)");
    // No task targets the name: no point.
    EXPECT_EQ(Str(list_->GetTaskPoint("stone")), V(0, 0));
    // The centre of the rendered text "aa" (20 x 20), drawn from the left of its 200 x 25 box
    // centred on (300, 79.5).
    EXPECT_EQ(Str(list_->GetTaskPoint("key1")), V(210, 77));
    CreateTasks(R"(<HEAP name="coin" count="2"/>)");
    EXPECT_EQ(Str(list_->GetTaskPoint("key1")), V(210, 77));
    // Any other item counts for the counted task: its counter, 150 pixels right of its centre.
    EXPECT_EQ(Str(list_->GetTaskPoint("stone")), V(675, 93));
}

TEST_F(HogTaskTest, TheListHasAnOpenTaskUntilTheLastHideAnimationEnds) {
    EXPECT_FALSE(list_->HasOpenTask());
    // Without "count" a counted task finishes at its first update.
    CreateTasks(R"(<HEAP name="coin"/>)");
    EXPECT_TRUE(list_->HasOpenTask());
    list_->Update(0.05f);
    ASSERT_EQ(list_->GetShownTasks().size(), 1u);
    EXPECT_TRUE(list_->GetShownTasks()[0]->IsComplete());
    EXPECT_TRUE(list_->HasOpenTask());
    Run(0.3f);
    EXPECT_FALSE(list_->HasOpenTask());
}

TEST_F(HogTaskTest, ASavedListReadsBackAsItWasWritten) {
    CreateTasks(R"(<HEAP name="feather" count="3" cur="1"/>
                   <TEXT id="vase" label="vase" x="300" y="80"><TARGET id="v1"/><TARGET id="v2"/></TEXT>
                   <HEAP name="coin" count="2"/>)");
    list_->Command("", "collect_v1");
    list_->GetShownTasks()[2]->Hide();  // finished tasks are not saved
    TXmlNode tree("HOG");
    list_->Save(tree);
    tree.Finalize();

    CHogContent reloaded(panel_.get());
    reloaded.SetRect(TRect(150, 25, 500, 112));
    reloaded.Load(tree);
    const auto& tasks = reloaded.GetShownTasks();
    ASSERT_EQ(tasks.size(), 2u);  // each task once, though the factory both appends and answers
    EXPECT_EQ(tasks[0]->GetKind(), "HEAP");
    EXPECT_EQ(Text(tasks[0].get(), "counter"), "2/3");
    auto* vase = DynamicCast<CTextTask>(tasks[1].get());
    ASSERT_NE(vase, nullptr);
    EXPECT_EQ(vase->GetTargets(), (std::vector<std::string>{"v2"}));
    EXPECT_EQ(At(vase), "200,67");
    EXPECT_TRUE(vase->IsVisible());
}
