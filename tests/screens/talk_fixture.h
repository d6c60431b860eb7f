// The medallion, the diary and the talk dialogs in a loaded game quest: the HUD fixture with the
// quest of tests/data/screens/talk (the hall, where the medallion and the diary lie and whose
// script notes each dialog that ends), the talk box's layout, the soul catcher's and the soul's
// animator files, the items' one-second flight, "dialogs.xml" and the item icons atlas. The
// quest notes the items it is asked to acquire instead of opening the item popup.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/color.h"
#include "quest/view.h"
#include "scene/talk_effects.h"
#include "screens/soul_catcher.h"
#include "screens/talk_dialog.h"
#include "tests/screens/hud_fixture.h"

class TalkQuest : public CountingQuest {
public:
    void AcquireItem(const std::string& item, const std::string& second) override {
        acquired.push_back(item + "|" + second);
    }
    std::vector<std::string> acquired;
};

class TalkTest : public HudTest {
protected:
    void SetUp() override {
        // The talk box reads its layout once per run of the resource manager, when the first
        // HUD makes its box: the layout is there before the HUD fixture starts its quest.
        for (const char* name : {"layers.xml", "animator.xml"})
            Write(std::string("assets/dialogs/text_back/") + name,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("scene/effects/text_back/") + name)));
        HudTest::SetUp();
        auto copy = [this](const std::string& from, const std::string& to) {
            Write(to, testing_support::ReadFile(testing_support::TestDataPath("screens/talk/" + from)));
        };
        copy("soul_catcher.xml", "assets/effects/soul_catcher.xml");
        copy("soul.xml", "assets/effects/soul.xml");
        Write("assets/effects/entity_fly.xml",
              testing_support::ReadFile(testing_support::TestDataPath("quest/items_effects/entity_fly.xml")));
        copy("dialogs.xml", "assets/dialogs.xml");
        copy("loc.xml", "assets/images/scenes/loc.xml");
        copy("quest.xml", "assets/images/scenes/quest.xml");
        copy("icons_layers.xml", "assets/images/icons/layers.xml");
        copy("icons_batch.xml", "assets/images/icons/batch.xml");
        Write("assets/images/icons/icons.png", Blocks({{0xFF00FFFFu, 90}}, 40));
        LoadTalkQuest();
    }

    // The quest goes (it saves the HUD) and a new one is loaded from the profile, or, with
    // freshPlayer, for a player whose profile was emptied.
    void LoadTalkQuest(bool freshPlayer = false) {
        delete quest_;
        quest_ = nullptr;
        Step(0.0f);
        if (freshPlayer) GetSettings()->ClearUserProfile("tester");
        talk_ = new TalkQuest();
        quest_ = talk_;
        ShowTopWindow(quest_);
        quest_->Load("start");
    }

    CSoulCatcher* Catcher() const { return Hud()->GetSoulCatcher(); }
    CTalkDialogPlayer* Player() const { return Hud()->GetTalkPlayer(); }
    CQuestTalk* Talk() const { return Hud()->GetTalk(); }
    // The line in the talk box's text layer (the id itself: the string table has none of the
    // fixture's ids).
    std::string Line() const { return Talk()->GetShownText(); }
    // The box's fades play out: a line shown now is fully in after 0.6 s; the box's layer takes
    // the opacity one frame later.
    static void Settle() {
        for (int i = 0; i < 7; ++i) Step(0.1f);
    }
    // The talk box's text colour, and a named colour, as ARGB words.
    std::uint32_t LineColour() const { return Talk()->GetStyle().color.GetArgb(); }
    static std::uint32_t Named(const std::string& name) {
        TColor colour(0, 0, 0, 0);
        GetNamedColor(colour, name);
        return colour.GetArgb();
    }
    IView* Hall() const { return quest_->FindView("hall"); }
    // The soul catcher's animators advanced in steps of 0.1 s.
    void Play(int tenths) {
        for (int i = 0; i < tenths; ++i) Catcher()->Update(0.1f);
    }
    // Runs Lua text with the quest's commands, as a location script would.
    void Call(const std::string& lua) { quest_->CreateScript(lua); }

    TalkQuest* talk_ = nullptr;
};
