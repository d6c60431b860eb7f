// The medallion soul catcher of a loaded quest: souls caught one by one up to seventeen with
// their pearls and shines, the eighteenth refused, a catch counted by a save (once, also when
// its clip ends afterwards) and carried into the next quest, the medallion's hand entity and
// its icon, and the medallion drawn on the HUD only while acquired and not held.
#include <gtest/gtest.h>

#include <string>

#include "animation/sprite_models.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "tests/screens/talk_fixture.h"

namespace {

// Which of the models "pearl1".."pearl17" and "shine1".."shine8" are visible, as two strings
// of 0 and 1.
std::string Pearls(CSoulCatcher& catcher) {
    std::string pearls;
    for (int i = 1; i <= 17; ++i) {
        auto* model = DynamicCast<CSpriteAnimModel>(catcher.GetAnimator().GetModel("pearl" + std::to_string(i)));
        pearls += model != nullptr && model->IsVisible() ? '1' : '0';
    }
    pearls += '/';
    for (int i = 1; i <= 8; ++i) {
        auto* model = DynamicCast<CSpriteAnimModel>(catcher.GetAnimator().GetModel("shine" + std::to_string(i)));
        pearls += model != nullptr && model->IsVisible() ? '1' : '0';
    }
    return pearls;
}

// The pearls and shines of n souls.
std::string Lit(int n) {
    return std::string(n, '1') + std::string(17 - n, '0') + "/" + std::string(n / 2, '1') + std::string(8 - n / 2, '0');
}

bool MedallionShown(CSoulCatcher& catcher) {
    auto* model = DynamicCast<CSpriteAnimModel>(catcher.GetAnimator().GetModel("medalion"));
    return model != nullptr && model->IsVisible();
}

std::string SavedCount() {
    TSettings* settings = GetSettings();
    std::uint32_t size = 0;
    std::unique_ptr<std::uint8_t, decltype(&std::free)> bytes(
        settings->GetBinary("soulcatcher", size, settings->GetCurrentUser()), &std::free);
    if (bytes == nullptr) return "<none>";
    TXmlNode node;
    node.Attach(bytes.get(), size);
    return node.GetAttribute("pearl_cnt") + "/" + node.GetAttribute("acquired");
}

using SoulCatcherTest = TalkTest;

// Each catch lights the next pearl when the soul's clip ends (2 s in) and every second one a
// shine; a catch asked for while one runs is ignored; the seventeenth lights "pearl17" without a
// shine and an eighteenth does not start.
TEST_F(SoulCatcherTest, SoulsAreCaughtUpToSeventeenAndTheNextIsRefused) {
    CSoulCatcher& catcher = *Catcher();
    catcher.StartCatch();  // not acquired yet
    EXPECT_FALSE(catcher.IsCatching());
    EXPECT_FALSE(MedallionShown(catcher));

    catcher.Acquire();
    EXPECT_TRUE(MedallionShown(catcher));
    EXPECT_EQ(Pearls(catcher), Lit(0));
    for (int soul = 1; soul <= 17; ++soul) {
        SCOPED_TRACE(soul);
        catcher.StartCatch();
        ASSERT_TRUE(catcher.IsCatching());
        EXPECT_EQ(catcher.GetSoulAnimator().GetCurrentAnimationName(), "soul_show");
        Play(15);
        catcher.StartCatch();  // during the catch: nothing
        Play(3);
        EXPECT_EQ(catcher.GetSoulCount(), soul - 1);
        EXPECT_EQ(Pearls(catcher), Lit(soul - 1));
        Play(5);
        EXPECT_FALSE(catcher.IsCatching());
        EXPECT_EQ(catcher.GetSoulAnimator().GetCurrentAnimationName(), "soul_hide");
        EXPECT_EQ(catcher.GetSoulCount(), soul);
        EXPECT_EQ(Pearls(catcher), Lit(soul));
    }
    EXPECT_EQ(Pearls(catcher), std::string(17, '1') + "/" + std::string(8, '1'));
    catcher.StartCatch();
    EXPECT_FALSE(catcher.IsCatching());
    Play(30);
    EXPECT_EQ(catcher.GetSoulCount(), 17);
}

// A save during a catch counts the soul being caught; the clip that ends after the save does
// not count it again. A quest that ends during a catch (it saves as it goes) hands the counted
// soul to the next one, whose medallion shows its pearls.
TEST_F(SoulCatcherTest, ASaveDuringACatchCountsTheSoulOnce) {
    Catcher()->Acquire();
    Catcher()->StartCatch();
    Play(10);
    Hud()->Save();
    EXPECT_EQ(SavedCount(), "1/true");
    EXPECT_FALSE(Catcher()->IsCatching());
    EXPECT_EQ(Pearls(*Catcher()), Lit(1));
    Play(30);  // the clip's play runs out
    EXPECT_EQ(Catcher()->GetSoulCount(), 1);

    Catcher()->StartCatch();
    Play(5);
    LoadTalkQuest();
    EXPECT_EQ(SavedCount(), "2/true");
    EXPECT_EQ(Catcher()->GetSoulCount(), 2);
    EXPECT_TRUE(Catcher()->IsAcquired());
    EXPECT_FALSE(Catcher()->IsCatching());
    EXPECT_TRUE(MedallionShown(*Catcher()));
    EXPECT_EQ(Pearls(*Catcher()), Lit(2));
}

// The hand entity has the entity name as its id and the icons atlas's picture of the name plus
// "_ico" (cut to 31 characters), else the fallback icon, at that layer's draw level; it is built
// once and kept. Before acquisition nothing goes into the hand.
TEST_F(SoulCatcherTest, TheMedallionGoesIntoTheHandWithItsIcon) {
    struct Case {
        const char* entity;
        const char* icon;
        int level;
        float width;
    };
    const Case cases[] = {
        {"amulet", "amulet_ico", 1, 30.0f},
        {"abcdefghijklmnopqrstuvwxyz12", "abcdefghijklmnopqrstuvwxyz12_ic", 2, 40.0f},
        {"pendant", CSoulCatcher::kFallbackIcon, 0, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        CSoulCatcher catcher(quest_, nullptr);
        catcher.SetEntityName(c.entity);
        catcher.TakeToHand();
        EXPECT_FALSE(catcher.IsHolding());
        EXPECT_EQ(quest_->GetHandEntity(), nullptr);

        catcher.Acquire();
        catcher.TakeToHand();
        ASSERT_TRUE(catcher.IsHolding());
        CEntity* held = catcher.GetHandEntity();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(quest_->GetHandEntity(), held);
        EXPECT_EQ(held->GetName(), c.entity);
        EXPECT_EQ(held->GetView(), nullptr);
        auto* visual = DynamicCast<CVisual>(held->GetVisual());
        ASSERT_NE(visual, nullptr);
        ASSERT_NE(visual->GetEntityTexture(), nullptr);
        EXPECT_EQ(visual->GetEntityTexture()->GetName(), std::string("icon!") + c.entity);
        ASSERT_NE(visual->GetEntityTexture()->GetItem(), nullptr);
        EXPECT_EQ(visual->GetEntityTexture()->GetItem()->id, c.icon);
        EXPECT_EQ(visual->GetSize().x, c.width);
        EXPECT_EQ(visual->GetLevel(), c.level);

        catcher.TakeToHand();  // already held: nothing
        catcher.ReleaseHand();
        EXPECT_FALSE(catcher.IsHolding());
        EXPECT_EQ(quest_->GetHandEntity(), nullptr);
        catcher.TakeToHand();
        EXPECT_EQ(catcher.GetHandEntity(), held);  // the same entity again
        catcher.ReleaseHand();
    }
}

// The medallion is drawn over the HUD once acquired, not while it is in the hand, and again when
// it is back.
TEST_F(SoulCatcherTest, TheMedallionDrawsOnlyWhenAcquiredAndOnTheHud) {
    auto medallionPixels = [this]() {
        renderer_->RunFrame();
        const std::vector<DWORD> pixels = TargetPixels();
        int count = 0;
        for (int y = 700; y < 740; ++y)
            for (int x = 600; x < 640; ++x) count += pixels[y * kWidth + x] == kMedal ? 1 : 0;
        return count;
    };
    EXPECT_EQ(medallionPixels(), 0);
    Catcher()->Acquire();
    EXPECT_EQ(medallionPixels(), 40 * 40);
    Catcher()->TakeToHand();
    EXPECT_EQ(medallionPixels(), 0);
    Catcher()->ReleaseHand();
    EXPECT_EQ(medallionPixels(), 40 * 40);
}

}  // namespace
