// The cursor over an entity as one table of hovered entities and what their Pick would do: open
// a close-up, a full scene, the full scene "micro", a hidden-object scene, a view without a
// definition, pick the entity up, give an item, ask for a cursor directly, or nothing at all; a
// text entity; and any entity while a clip of its view plays.
#include <gtest/gtest.h>

#include "quest/quest.h"
#include "quest/view.h"
#include "scene/clip_entity.h"
#include "tests/quest/quest_fixture.h"

namespace {

class EntityCursorTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        ClearClipIndexesForTesting();
        Write(std::string(kScenes) + "loc.xml", "<?xml version=\"1.0\"?>\n<LOCATION loc=\"yard\"/>\n");
        Write(std::string(kScenes) + "quest.xml",
              testing_support::ReadFile(testing_support::TestDataPath("scene/kinds_cursor/quest.xml")));
        LoadQuest();
        yard_ = quest_->GetActiveView();
        ASSERT_NE(yard_, nullptr);
        ASSERT_EQ(yard_->GetName(), "yard");
    }
    void TearDown() override {
        QuestTest::TearDown();
        ClearClipIndexesForTesting();
    }
    CBaseEntity* Find(const std::string& id) const { return yard_->FindEntity(id); }

    IView* yard_ = nullptr;
};

}  // namespace

TEST_F(EntityCursorTest, TheCursorTellsWhatAPickWouldDo) {
    struct SCase {
        const char* entity;
        const char* cursor;
        const char* autoCursor;  // "auto_cursor" afterwards
    };
    const SCase cases[] = {
        {"door", "lupa", "lupa"},   // a close-up
        {"gate", "away", "away"},   // another full scene
        {"scope", "lupa", "lupa"},  // the full scene "micro"
        {"hole", "lupa", "lupa"},   // a hidden-object scene
        {"gone", "", ""},           // a view without a definition
        {"apple", "hand", "hand"},  // picked up by its default pick
        {"box", "hand", "hand"},    // gives an item
        {"well", "hand", ""},       // its own "cursor_over": no probe
        {"stone", "", ""},          // nothing visible
        {"bell", "six", ""},        // asks for the special cursor
        {"locked", "", ""},         // not pickable: no probe
        {"label", "six", ""},       // a text entity: no probe
        {"caption", "", ""},
        {"reel", "", ""},           // a clip entity: no probe
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.entity);
        CBaseEntity* entity = Find(c.entity);
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(quest_->GetEntityCursor(entity), c.cursor);
        EXPECT_EQ(entity->GetValue("auto_cursor"), c.autoCursor);
        EXPECT_FALSE(quest_->IsDryRun());
    }
    // The probe ran under the dry run: the script changed nothing.
    EXPECT_EQ(Find("stone")->GetValue("ran"), "");
    EXPECT_EQ(quest_->GetEntityCursor(nullptr), "");

    // An early answer leaves the script-call context of the last probe as it was.
    quest_->GetEntityCursor(Find("door"));
    EXPECT_EQ(quest_->GetLastOpenedView(), "closeup");
    quest_->GetEntityCursor(Find("well"));
    EXPECT_EQ(quest_->GetLastOpenedView(), "closeup");
    // A probe empties it first: a text entity's answer comes after the emptying.
    quest_->GetEntityCursor(Find("label"));
    EXPECT_EQ(quest_->GetLastOpenedView(), "");
}

TEST_F(EntityCursorTest, WhileAClipOfTheViewPlaysNoEntityHasACursor) {
    auto* reel = DynamicCast<CClipEntity>(Find("reel"));
    ASSERT_NE(reel, nullptr);
    reel->PlayClip();
    ASSERT_TRUE(yard_->HasPlayingClips());
    for (const char* id : {"door", "gate", "well", "bell", "label"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(quest_->GetEntityCursor(Find(id)), "");
    }
    reel->StopClip();
    EXPECT_EQ(quest_->GetEntityCursor(Find("door")), "lupa");
    // The view asks the quest while the mouse moves: the cursor follows.
    yard_->BeginAnimation();
    EXPECT_EQ(quest_->GetEntityCursor(Find("door")), "");
    yard_->EndAnimation();
}
