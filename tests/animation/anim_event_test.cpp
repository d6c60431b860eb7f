/*
 * Checks when animation events fire and what their items do, using a real animator and test models
 * whose handles can be read back. Most tests build animations from fixture events, start them with
 * SetAnimation, step the clock with Update and then look at handle values or at the number of
 * writes to m.count. That number runs on through a whole test, so later expectations include
 * earlier firings. The last tests build a binary event record by hand and load it whole and cut
 * short at many lengths.
 */
#include "animation/anim_event.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "tests/animation/anim_test_model.h"

using anim_test::PutByte;
using anim_test::PutFloat;
using anim_test::TestModel;

namespace {

// Models "z", "m" and "src"; animations made of fixture events and functions.
class AnimEventTest : public ::testing::Test {
protected:
    AnimEventTest() = default;

    // Builds an animation from fixture ids and returns a pointer that stays owned by the animator.
    // The events are sorted after the last one is added, so callers may list them in any order.
    CAnimator::CAnim* Make(const std::string& name, std::initializer_list<const char*> events,
                           std::initializer_list<const char*> functions = {}) {
        CAnimator::CAnim* animation = animator_.AddAnimation(name);
        for (const char* id : events) animation->GetEvents().emplace_back(anim_test::LoadEvent(id));
        for (const char* function : functions) {
            animation->GetFunctions().emplace_back(anim_test::LoadFunction(&animator_, function));
        }
        animation->SortEvents();
        return animation;
    }

    int Fired() const { return m_->count.writes; }

    // Members are initialised in this order, so the animator has to stand before the models that
    // it creates. The model order z, m, src is also the starting point of the push test.
    CAnimator animator_;
    TestModel* z_ = animator_.AddModel(std::make_unique<TestModel>(&animator_, "z"));
    TestModel* m_ = animator_.AddModel(std::make_unique<TestModel>(&animator_, "m"));
    TestModel* src_ = animator_.AddModel(std::make_unique<TestModel>(&animator_, "src"));
};

TEST_F(AnimEventTest, TimeZeroEventsFireInsideTheStartOnly) {
    Make("a", {"start"});
    animator_.SetAnimation("a");
    // The event has fired before any Update; the two updates that follow must not fire it again,
    // even the one with a step of 0.
    EXPECT_EQ(Fired(), 1);
    animator_.Update(0.0f);
    animator_.Update(0.5f);
    EXPECT_EQ(Fired(), 1);

    // Not current: started animations fire their time-0 events and nothing after.
    Make("s", {"start", "at08"});
    animator_.StartAnimation("s");
    EXPECT_EQ(Fired(), 2);
    animator_.Update(1.0f);
    EXPECT_EQ(Fired(), 2);
    EXPECT_EQ(animator_.GetCurrentAnimationName(), "a");
}

TEST_F(AnimEventTest, BothEndsOfTheFrameIntervalCount) {
    Make("a", {"at1"});
    animator_.SetAnimation("a");
    std::vector<int> fired;
    for (int i = 0; i < 3; ++i) {
        animator_.Update(0.4f);
        fired.push_back(Fired());
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 0, 1}));  // old 0.8, new 1.2

    Make("b", {"at08"});
    animator_.SetAnimation("b");
    animator_.Update(0.4f);
    animator_.Update(0.4f);  // new time 0.8 equals t
    EXPECT_EQ(Fired(), 2);
    animator_.Update(0.4f);  // old time 0.8 equals t, but it is done
    EXPECT_EQ(Fired(), 2);
}

TEST_F(AnimEventTest, CyclicEventsCatchUpAndKeepTheirTimeAcrossRestarts) {
    CAnimator::CAnim* catchup = Make("catchup", {"catchup"});
    animator_.SetAnimation("catchup");
    animator_.Update(1.0f);  // fires at 0.5, 0.75 and 1.0
    EXPECT_EQ(Fired(), 3);
    // Each firing moves the event's own time on by its cycle, here 0.25, so after 0.5, 0.75 and
    // 1.0 it waits for 1.25.
    EXPECT_FLOAT_EQ(catchup->GetEvents()[0]->GetTime(), 1.25f);

    CAnimator::CAnim* once = Make("once", {"once"});  // cycle_time 0
    animator_.SetAnimation("once");
    animator_.Update(2.0f);
    EXPECT_EQ(Fired(), 4);
    // A cycle of 0 could never move the time past the clock, so such an event fires once and is
    // then done.
    EXPECT_TRUE(once->GetEvents()[0]->IsDone());

    Make("period", {"period"});  // 0.5, then every second
    animator_.SetAnimation("period");
    animator_.Update(1.6f);
    EXPECT_EQ(Fired(), 6);  // 0.5 and 1.5
    // The restart sets the clock back but not the event, which still waits for 2.5. Had its time
    // been reset too, 0.5 and 1.5 would fire again within the next 2.4 seconds and the count would
    // be 8.
    animator_.SetAnimation("period");
    animator_.Update(2.4f);
    EXPECT_EQ(Fired(), 6);
    animator_.Update(0.1f);  // 2.5
    EXPECT_EQ(Fired(), 7);
}

TEST_F(AnimEventTest, SetValueFromASourcePathCopiesAtFiringTime) {
    Make("a", {"copy"});
    src_->pos.SetValue(TVec2(3, 4));
    animator_.SetAnimation("a");
    // The source changes after the start but before the event fires. A value captured at the start
    // would give 3 instead of 42.
    src_->pos.SetValue(TVec2(42, 4));
    animator_.Update(0.5f);
    EXPECT_FLOAT_EQ(m_->alpha.Get(), 42.0f);
}

TEST_F(AnimEventTest, SetValueAttributesChooseConstantOrSourcePath) {
    src_->alpha.Set(8.0f);
    struct Case {
        const char* type;
        const char* value;  // null: absent
        float alpha;
        TVec2 pos;
    };
    // Rows with an empty type write m.alpha and leave pos at 9, 9; the "2d" row does the reverse.
    // A missing value counts as 0, and so does the missing y in the last row, which gives 5, 0.
    const Case cases[] = {
        {"", "0", 0.0f, {9, 9}},          {"", "0.0", 0.0f, {9, 9}},
        {"", "2.5", 2.5f, {9, 9}},        {"", "src.alpha", 8.0f, {9, 9}},
        {"", nullptr, 0.0f, {9, 9}},      {"", "-0", 0.0f, {9, 9}},
        {"", "0.00", 0.0f, {9, 9}},       {"2d", nullptr, 9.0f, {5, 0}},
    };
    for (const Case& c : cases) {
        // Starting from 9 makes a written 0 distinguishable from no write at all.
        m_->alpha.Set(9.0f);
        m_->pos.SetValue(TVec2(9, 9));
        TXmlNode element("EVENT");
        TXmlNode* item = element.AddChild("SET_VALUE");
        item->SetAttribute("handler", *c.type == '\0' ? "m.alpha" : "m.pos");
        if (*c.type != '\0') {
            item->SetAttribute("type", c.type);
            item->SetAttribute("x", "5");
        }
        if (c.value != nullptr) item->SetAttribute("value", c.value);
        element.Finalize();
        CAnimEvent event;
        event.LoadXml(element);
        event.ExecuteItems(animator_);
        const std::string what = c.value != nullptr ? c.value : "(absent)";
        EXPECT_FLOAT_EQ(m_->alpha.Get(), c.alpha) << what;
        EXPECT_FLOAT_EQ(m_->pos.GetValue().x, c.pos.x) << what;
        EXPECT_FLOAT_EQ(m_->pos.GetValue().y, c.pos.y) << what;
    }
}

TEST_F(AnimEventTest, ItemsRunInOrderAndSeeTheAnimationTheySet) {
    Make("a", {"switch"});
    Make("b", {"b_start"});
    animator_.SetAnimation("a");
    animator_.Update(0.5f);
    EXPECT_EQ(animator_.GetCurrentAnimationName(), "b");
    EXPECT_FLOAT_EQ(m_->beta.Get(), 7.0f);  // b's time-0 event ran before the copy

    Make("c", {"start"});
    Make("d", {"start_c"});  // "no_set" "false" still means no_set
    animator_.SetAnimation("d");
    EXPECT_EQ(animator_.GetCurrentAnimationName(), "d");
    EXPECT_EQ(Fired(), 1);
    EXPECT_TRUE(animator_.FindAnimation("c")->IsPlaying());
}

TEST_F(AnimEventTest, AnAnimationThatStartsItselfAtTimeZeroDoesNotRecurse) {
    CAnimator::CAnim* self = Make("self", {"self"});
    // The event starts its own animation while that start is still running. The inner start is
    // dropped, so there is one firing and no endless recursion.
    animator_.SetAnimation("self");
    EXPECT_EQ(Fired(), 1);
    EXPECT_EQ(animator_.GetCurrentAnimationName(), "self");
    EXPECT_TRUE(self->IsPlaying());
    animator_.Update(0.25f);
    EXPECT_FLOAT_EQ(self->GetTime(), 0.25f);
    EXPECT_EQ(Fired(), 1);

    // a sets b at time 0 and b sets a: the start of a reached inside its own start is dropped.
    Make("a", {"to_b"});
    Make("b", {"to_a"});
    animator_.SetAnimation("a");
    // One firing is left from "self" and one is new. A round adds a single write to each of the
    // two counters, and b stays current because the nested start of a is dropped.
    EXPECT_EQ(Fired(), 2);
    EXPECT_EQ(src_->count.writes, 1);
    EXPECT_EQ(animator_.GetCurrentAnimationName(), "b");
    animator_.Update(0.25f);
    animator_.SetAnimation("a");  // again, from outside: the same single round
    EXPECT_EQ(Fired(), 3);
    EXPECT_EQ(src_->count.writes, 2);
    EXPECT_EQ(animator_.GetCurrentAnimationName(), "b");
}

TEST_F(AnimEventTest, UnhandleDeactivateAndPushModel) {
    CAnimator::CAnim* a = Make("a", {"unhandle", "deactivate"}, {"long"});
    a->SetActiveFunctionName("long");
    animator_.SetAnimation("a");
    animator_.Update(0.4f);
    EXPECT_FLOAT_EQ(m_->alpha.Get(), 4.0f);
    EXPECT_TRUE(a->IsPlaying());
    // The function writes 10 per second, so it sets 6 at 0.6 s before the handle is released. At
    // 0.8 s it would have written 8.
    animator_.Update(0.2f);  // both fire at 0.5, after the functions ran
    animator_.Update(0.2f);
    EXPECT_FLOAT_EQ(m_->alpha.Get(), 6.0f);  // the function runs on without writing
    EXPECT_TRUE(animator_.IsFunctionActive(a->FindFunction("long")));
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(animator_.GetCurrentAnimation(), a);

    Make("p", {"push"});
    animator_.SetAnimation("p");
    std::vector<std::string> order;
    for (const auto& model : animator_.GetModels()) order.push_back(model->GetName());
    // Pushing moves m to the end of the model list and keeps the others in order.
    EXPECT_EQ(order, (std::vector<std::string>{"z", "src", "m"}));
}

// t 0.5, id "ev", then: a float set-value, an unknown record byte, a vector set-value with an
// id, a set-value of an unknown kind, a SET_ANIMATION with no_set, an UNHANDLE with an id, the
// end byte and a byte of the next record. itemEnds receives where the items that count end.
SBinary EventRecord(std::vector<std::uint32_t>& itemEnds) {
    SBinary out;
    PutFloat(out, 0.5f);
    // Optional fields begin with a flag byte: 0 means that the value follows, 1 that it is absent.
    PutByte(out, 0);
    out.WriteString("ev");
    PutByte(out, 1);
    out.WriteString("m.alpha");
    PutByte(out, 1);
    PutByte(out, 1);
    PutFloat(out, 3.0f);
    itemEnds.push_back(out.GetSize());
    // An unknown record byte has no body, so reading goes on with the very next byte.
    PutByte(out, 9);
    PutByte(out, 1);
    out.WriteString("m.pos");
    PutByte(out, 0);
    out.WriteString("v");
    PutByte(out, 2);
    PutFloat(out, 1.0f);
    PutFloat(out, 2.0f);
    itemEnds.push_back(out.GetSize());
    PutByte(out, 1);
    out.WriteString("m.beta");
    PutByte(out, 1);
    // Kind 7 is neither float (1) nor vector (2). No value follows and no item results, which is
    // why no end is noted here.
    PutByte(out, 7);
    PutByte(out, 2);
    out.WriteString("b");
    PutByte(out, 1);
    PutByte(out, 0);
    PutByte(out, 1);
    itemEnds.push_back(out.GetSize());
    PutByte(out, 3);
    out.WriteString("m.alpha");
    PutByte(out, 0);
    out.WriteString("u");
    itemEnds.push_back(out.GetSize());
    PutByte(out, 0);
    PutByte(out, 0x55);
    return out;
}

TEST_F(AnimEventTest, BinaryRecordIsReadToItsEnd) {
    std::vector<std::uint32_t> itemEnds;
    SBinary record = EventRecord(itemEnds);
    CAnimEvent event;
    event.LoadBinary(record);
    // Reading the marker byte next proves that the loader took the record's end byte and nothing
    // beyond it.
    EXPECT_EQ(record.ReadByte(), 0x55);
    EXPECT_FLOAT_EQ(event.GetTime(), 0.5f);
    EXPECT_EQ(event.GetId(), "ev");
    EXPECT_FALSE(event.IsCyclic());
    ASSERT_EQ(event.GetItems().size(), 4u);
    EXPECT_NE(DynamicCast<CAnimEvent::CSetValue2d>(event.FindItem("v")), nullptr);
    EXPECT_NE(DynamicCast<CAnimEvent::CUnhandle>(event.FindItem("u")), nullptr);
    EXPECT_NE(DynamicCast<CAnimEvent::CSetAnimation>(event.GetItems()[2].get()), nullptr);
    EXPECT_EQ(event.FindItem("none"), nullptr);

    Make("b", {"start"});
    event.ExecuteItems(animator_);
    EXPECT_FLOAT_EQ(m_->alpha.Get(), 3.0f);
    EXPECT_FLOAT_EQ(m_->pos.GetValue().y, 2.0f);
    EXPECT_EQ(Fired(), 1);  // b started,
    EXPECT_EQ(animator_.GetCurrentAnimation(), nullptr);  // not made current
}

TEST_F(AnimEventTest, TruncatedBinaryRecordKeepsTheWholeItemsBeforeTheCut) {
    std::vector<std::uint32_t> itemEnds;
    const SBinary full = EventRecord(itemEnds);
    // The limit leaves out the end byte and the marker, so even the longest cut loses the last
    // byte of the UNHANDLE item and at most three items are whole.
    for (std::uint32_t size = 0; size < full.GetSize() - 2; ++size) {
        SBinary cut;
        anim_test::CopyPrefix(full, size, cut);
        CAnimEvent event;
        event.LoadBinary(cut);
        std::size_t whole = 0;
        // An item counts only if its last byte lies inside the prefix; one that is cut in the
        // middle must not be kept.
        for (std::uint32_t end : itemEnds) whole += end <= size ? 1 : 0;
        EXPECT_EQ(event.GetItems().size(), whole) << size;
        EXPECT_TRUE(cut.IsAtEnd()) << size;
    }
}

}  // namespace
