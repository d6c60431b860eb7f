// The task base's show, hide and complete states, and the task list: finished tasks replaced
// from the waiting queue or erased, one press per frame, saving of open tasks, the found count.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "foundation/xml_node.h"
#include "scene/entity.h"
#include "screens/panel.h"
#include "screens/panel_task.h"
#include "screens/task_list.h"

namespace {

// The base fields are set by hand in the constructor, while Show, Hide and the two state queries
// are left to the base class, so the tests see its own behaviour.
class FakeTask : public IVisualTask {
public:
    FakeTask(const TXmlNode& element, const std::string& name, int width = 100)
        : IVisualTask(element, false) {
        name_ = name;
        kind_ = "HEAP";
        size_ = TVec2(static_cast<float>(width), 40.0f);
        animator_ = std::make_unique<CAnimator>();
        entities_[name] = SNamedEntity{name, {}};
    }
    std::string Collect(const std::string&) override { return std::string(); }
    // The hit range is half open and ignores y: a task at x 0 takes 0 to 99 and leaves 100 to its
    // neighbour, so tasks set 100 apart never both claim a point.
    bool OnMouseDown(const TPoint& point) override { return point.x >= position_.x && point.x < position_.x + 100; }
    bool HasTarget(const std::string& name) const override { return name == name_; }
};

class TaskListTest : public ::testing::Test {
protected:
    // All tasks of the fixture are built from this one element, which is why they share the id
    // "src" when saved.
    TaskListTest() : element_("HEAP") { element_.SetAttribute("id", "src"); }

    // The raw pointer is taken before the move because the list owns the task afterwards; it is
    // good only while the list keeps that task.
    FakeTask* Shown(const std::string& name, int x) {
        auto task = std::make_unique<FakeTask>(element_, name);
        task->SetPosition(x, 10);
        FakeTask* raw = task.get();
        list_.AddShownTask(std::move(task));
        return raw;
    }
    void Waiting(const std::string& name) { list_.AddWaitingTask(std::make_unique<FakeTask>(element_, name)); }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& task : list_.GetShownTasks()) names.push_back(task->GetName());
        return names;
    }

    TXmlNode element_;
    // Declared before the list, which is given its address, so it is built first and destroyed
    // last.
    IPanel panel_{nullptr};
    CStaticPanel list_{&panel_};
};

// Completion is sticky: Hide sets it, and a later Show makes the task visible again without
// clearing it.
TEST(PanelTaskTest, HideCompletesAndShowAfterwardsKeepsItComplete) {
    TXmlNode element("HEAP");
    FakeTask task(element, "key");
    EXPECT_FALSE(task.IsVisible());
    task.Show();
    EXPECT_TRUE(task.IsVisible());
    EXPECT_FALSE(task.IsComplete());
    task.Hide();
    EXPECT_FALSE(task.IsVisible());
    EXPECT_TRUE(task.IsComplete());
    task.Show();
    EXPECT_TRUE(task.IsVisible());
    EXPECT_TRUE(task.IsComplete());
    // Without a script a check changes nothing.
    FakeTask open(element, "open");
    open.Check();
    EXPECT_FALSE(open.IsComplete());
}

TEST_F(TaskListTest, AFinishedTaskIsReplacedByTheFirstWaitingOneInItsPlace) {
    FakeTask* first = Shown("a", 0);
    Shown("b", 100);
    Shown("c", 200);
    Waiting("d");
    Waiting("e");
    (void)first;
    // The result only says that the name was found. The swap is checked after Update: "d" waited
    // first, so it takes slot 0 and the x of "a", and "e" is the one task still waiting.
    EXPECT_TRUE(list_.Remove("a"));
    list_.Update(0.1f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"d", "b", "c"}));
    EXPECT_EQ(list_.GetShownTasks()[0]->GetPosition().x, 0);
    EXPECT_EQ(list_.GetWaitingTasks().size(), 1u);
    EXPECT_FALSE(list_.GetShownTasks()[0]->IsVisible());  // its creator decides, not the list
    EXPECT_FALSE(list_.Remove("none"));
}

// Hide marks a task complete even when nothing waits, whereas Remove needs a waiting task to have
// an effect. Both calls are followed by an Update to show the difference.
TEST_F(TaskListTest, WithNoWaitingTaskAFinishedOneIsErasedAndTheOthersStay) {
    Shown("a", 0);
    Shown("b", 100);
    Shown("c", 200);
    list_.AddFound();
    list_.AddFound();
    EXPECT_FALSE(list_.IsAllFound());
    EXPECT_TRUE(list_.Remove("a"));  // nothing waits: the task is left as it is
    list_.Update(0.1f);
    EXPECT_EQ(Names().size(), 3u);
    list_.GetShownTasks()[0]->Hide();
    // Completing the first and the last task together checks that one Update erases both, even
    // though the first erasure moves the later indices.
    list_.GetShownTasks()[2]->Hide();
    list_.Update(0.1f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(list_.GetShownTasks()[0]->GetPosition().x, 100);
    // The count drops from 2 to 0 with the two erased tasks, so the one left needs its own
    // AddFound. An emptied list counts as all found.
    EXPECT_EQ(list_.GetFoundCount(), 0);
    EXPECT_FALSE(list_.IsAllFound());
    list_.AddFound();
    EXPECT_TRUE(list_.IsAllFound());
    list_.Clear();
    EXPECT_TRUE(list_.IsAllFound());
}

// A press that misses, as at x 500, does not use up the frame. Once one is taken, further presses
// and releases are refused until the next Update, even one of zero length.
TEST_F(TaskListTest, APressTakenByATaskEndsTheFramesPressesAndReleases) {
    Shown("a", 0);
    EXPECT_FALSE(list_.OnMouseDown(TPoint(500, 20)));
    EXPECT_TRUE(list_.OnMouseDown(TPoint(50, 20)));
    EXPECT_FALSE(list_.OnMouseDown(TPoint(50, 20)));
    EXPECT_FALSE(list_.OnMouseUp(TPoint(50, 20)));
    list_.Update(0.0f);
    EXPECT_TRUE(list_.OnMouseDown(TPoint(50, 20)));
}

TEST_F(TaskListTest, SavingWritesTheOpenShownTasksInTheirKindAndFindTaskUsesTheTargets) {
    Shown("a", 0);
    Shown("b", 100);
    Waiting("w");
    TXmlNode tree("HOG");
    list_.Save(tree);
    // The tree is finalized between the last write and the first read. The walk below then starts
    // from a null child and moves it on with each call.
    tree.Finalize();
    std::vector<std::string> saved;
    TXmlNode* child = nullptr;
    while (tree.NextChild(child)) saved.push_back(child->GetName() + ":" + child->GetAttribute("id"));
    // Two entries for three tasks: the waiting one is not written. The node name comes from the
    // task's kind and the id from the shared element.
    EXPECT_EQ(saved, (std::vector<std::string>{"HEAP:src", "HEAP:src"}));
    EXPECT_EQ(list_.FindTask("b"), list_.GetShownTasks()[1].get());
    EXPECT_EQ(list_.FindPlace("w"), nullptr);
    EXPECT_EQ(list_.FindShownTask("a"), list_.GetShownTasks()[0].get());
}

// A list that records what it is offered back.
class ReturningList : public CStaticPanel {
public:
    using CStaticPanel::CStaticPanel;
    // Records the offer and then forwards it, so the list's own handling still runs. The separator
    // would make a repeated offer show up as "ring;ring;".
    bool PutBackShared(CBaseEntity* entity) override {
        offered += entity->GetName() + ";";
        return CStaticPanel::PutBackShared(entity);
    }
    std::string offered;
};

TEST_F(TaskListTest, LoadingOffersTheReturnedEntitiesBackOnceAndForgetsThem) {
    ReturningList list(&panel_);
    auto ring = std::make_unique<CEntity>("ring", nullptr, nullptr);
    auto gone = std::make_unique<CEntity>("gone", nullptr, nullptr);
    list.AddReturnedEntity(ring.get());
    list.AddReturnedEntity(gone.get());
    // Deleted while the list still holds its entry: the size stays 2, and the dead entity is
    // passed over only when Load makes its offers.
    gone.reset();
    EXPECT_EQ(list.GetReturnedEntities().size(), 2u);
    TXmlNode empty("HOG");
    empty.Finalize();
    list.Load(empty);
    EXPECT_EQ(list.offered, "ring;");  // a deleted entity is skipped
    EXPECT_TRUE(list.GetReturnedEntities().empty());
    list.Load(empty);
    EXPECT_EQ(list.offered, "ring;");
}

}  // namespace
