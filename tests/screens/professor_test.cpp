// The companion window on the real device with a driven clock: it arrives through "show",
// speaks its phrases in order in the bubble (each moved on by a click), leaves through "hide",
// then runs the view's "OnProfTalk" and hands its item over once; the pose by item, drawn.
#include "screens/professor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ambient/dynamic_object.h"
#include "ambient/mesh_object.h"
#include "app/application.h"
#include "foundation/string_table.h"
#include "media/text_model.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/character_effect.h"
#include "tests/media/text_fixture.h"
#include "tests/support/test_environment.h"

namespace {

constexpr DWORD kGreen = 0xFF00FF00u;
constexpr DWORD kBlue = 0xFF0000FFu;
constexpr float kStep = 0.1f;

// A quest that keeps every item it is handed.
class RecordingQuest : public CQuest {
public:
    void AcquireItem(const std::string& item, const std::string& second) override {
        acquired.emplace_back(item, second);
    }
    std::vector<std::pair<std::string, std::string>> acquired;
};

// A view whose script a test gives it directly.
class ScriptedView : public CView {
public:
    using CView::CView;
    using IView::SetScript;
};

std::string StringRow(const std::string& id, const std::string& text) {
    return "<Row><Cell><Data ss:Type=\"String\">" + id + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
           "</Data></Cell></Row>";
}

class ProfessorTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        LoadTestFonts();
        for (const char* name : {"professor.xml", "character.xml", "professor_mesh.xml"})
            Write(std::string("assets/effects/") + name,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("screens/professor/") + name)));
        WriteSolid("assets/images/professor.png", 4, kGreen);
        WriteSolid("assets/images/effects/bubble.png", 30, kBlue);
        Write("assets/strings.xml",
              "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
              "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet><Table>" +
                  StringRow("first", "aaa") + StringRow("second", "ab") + StringRow("third", "ba") +
                  "</Table></Worksheet></Workbook>");
        strings_.Load();
        SetApplication(new TApplication());
        GetApplication()->SetStringTable(&strings_);

        quest_ = std::make_unique<RecordingQuest>();
        auto view = std::make_unique<ScriptedView>(quest_.get(), nullptr);
        view->SetName("hall");
        view->SetValue("type", "base");
        view->SetScript("function OnProfTalk() SetViewValue('hall', 'talks', GetViewValue('hall', 'talks') .. 'x') end",
                        quest_.get());
        view_ = quest_->AddView(std::move(view));
        quest_->SetCurrentView(view_);
        professor_ = std::make_unique<Professor>(quest_.get());
    }
    void TearDown() override {
        professor_.reset();
        quest_.reset();
        GetApplication()->SetStringTable(nullptr);
        delete GetApplication();
        SetApplication(nullptr);
        TextTest::TearDown();
    }

    void WriteSolid(const std::string& path, int side, DWORD argb) { Write(path, SolidPng(side, side, argb)); }

    // Updates in steps of 0.1 s; the number of steps taken until the condition held (or the
    // limit of 100 steps).
    template <typename F>
    int RunUntil(F done) {
        for (int step = 1; step <= 100; ++step) {
            professor_->Update(kStep);
            if (done()) return step;
        }
        return -1;
    }
    CText* BubbleText() {
        return DynamicCast<CText>(professor_->GetCharacterEffect()->GetAnimator().GetModel("bubble_text"));
    }
    CCharacterEffect& Bubble() { return *professor_->GetCharacterEffect(); }
    std::string Talks() const { return view_->GetValue("talks"); }

    std::vector<DWORD> Draw() {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        professor_->RenderTree();
        return TargetPixels();
    }
    static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[y * kWidth + x]; }

    TStringTable strings_;
    std::unique_ptr<RecordingQuest> quest_;
    IView* view_ = nullptr;
    std::unique_ptr<Professor> professor_;
};

}  // namespace

TEST_F(ProfessorTest, FinishedUntilShownAndAFullScreenWindowOfItsName) {
    EXPECT_EQ(professor_->GetName(), "professor");
    EXPECT_EQ(professor_->GetLocalRect().left, 0);
    EXPECT_EQ(professor_->GetLocalRect().top, 0);
    EXPECT_EQ(professor_->GetSize().x, 1280.0f);
    EXPECT_EQ(professor_->GetSize().y, 768.0f);
    ASSERT_NE(professor_->GetModel(), nullptr);
    EXPECT_EQ(professor_->GetModel()->GetObjects().size(), 7u);
    EXPECT_TRUE(professor_->IsFinished());
    // A window that was never shown does nothing: no phrase, no script, no item.
    professor_->AddPhrase("first");
    for (int i = 0; i < 40; ++i) professor_->Update(kStep);
    EXPECT_TRUE(Bubble().IsBubbleHidden());
    EXPECT_EQ(professor_->GetPhrases().size(), 1u);
    EXPECT_EQ(Talks(), "");
    EXPECT_TRUE(quest_->acquired.empty());
}

TEST_F(ProfessorTest, ArrivesSpeaksEachPhraseInOrderOnClicksThenLeavesAndHandsOverTheItem) {
    professor_->Show("first", "vial3", "box");
    professor_->AddPhrase("second");
    EXPECT_FALSE(professor_->IsFinished());
    EXPECT_EQ(professor_->GetAnimator().GetCurrentAnimationName(), "show");

    // Nothing is said while the character arrives (one second of "show").
    const int arrival = RunUntil([&] { return !Bubble().IsBubbleHidden(); });
    EXPECT_GE(arrival, 10);
    EXPECT_LE(arrival, 11);
    EXPECT_EQ(BubbleText()->GetText(), "aaa");
    EXPECT_EQ(professor_->GetPhrases().size(), 1u);

    // A click while the bubble still fades in is taken and changes nothing.
    EXPECT_TRUE(professor_->OnMouseDown(TPoint(5, 5)));
    ASSERT_GT(RunUntil([&] { return Bubble().IsBubbleShown(); }), 0);
    // With the bubble shown the phrase stays, however long: only a click moves on.
    for (int i = 0; i < 80; ++i) professor_->Update(kStep);
    EXPECT_TRUE(Bubble().IsBubbleShown());
    EXPECT_EQ(BubbleText()->GetText(), "aaa");

    // A phrase added while it speaks comes after the queued one, before it leaves.
    professor_->AddPhrase("third");
    for (const char* expected : {"ab", "ba"}) {
        EXPECT_TRUE(professor_->OnMouseDown(TPoint(640, 400)));
        ASSERT_GT(RunUntil([&] { return BubbleText()->GetText() == expected; }), 0) << expected;
        ASSERT_GT(RunUntil([&] { return Bubble().IsBubbleShown(); }), 0);
    }
    EXPECT_TRUE(professor_->GetPhrases().empty());
    EXPECT_EQ(professor_->GetAnimator().GetCurrentAnimationName(), "show");

    // The last click: the bubble fades out, then "hide" plays for a second.
    EXPECT_TRUE(professor_->OnMouseDown(TPoint(640, 400)));
    ASSERT_GT(RunUntil([&] { return professor_->GetAnimator().GetCurrentAnimationName() == "hide"; }), 0);
    EXPECT_TRUE(Bubble().IsBubbleHidden());
    EXPECT_FALSE(professor_->IsFinished());
    EXPECT_TRUE(quest_->acquired.empty());
    const int departure = RunUntil([&] { return professor_->IsFinished(); });
    EXPECT_GE(departure, 10);
    EXPECT_LE(departure, 11);

    EXPECT_EQ(Talks(), "x");
    ASSERT_EQ(quest_->acquired.size(), 1u);
    EXPECT_EQ(quest_->acquired[0], std::make_pair(std::string("vial3"), std::string("box")));
    EXPECT_EQ(professor_->GetItem(), "");

    // Finished stays finished: no second script call or hand-over.
    for (int i = 0; i < 30; ++i) professor_->Update(kStep);
    EXPECT_EQ(Talks(), "x");
    EXPECT_EQ(quest_->acquired.size(), 1u);
}

TEST_F(ProfessorTest, AOnePhraseVisitWithoutAnItemAndAPhraseWithoutText) {
    // "missing" has no text: it is skipped and "first" follows at once.
    professor_->Show("missing", "", "");
    professor_->AddPhrase("first");
    ASSERT_GT(RunUntil([&] { return !Bubble().IsBubbleHidden(); }), 0);
    EXPECT_EQ(BubbleText()->GetText(), "aaa");
    ASSERT_GT(RunUntil([&] { return Bubble().IsBubbleShown(); }), 0);
    professor_->OnMouseDown(TPoint(0, 0));
    ASSERT_GT(RunUntil([&] { return professor_->IsFinished(); }), 0);
    EXPECT_EQ(Talks(), "x");
    EXPECT_TRUE(quest_->acquired.empty());

    // Shown again after finishing, it comes back and speaks again.
    professor_->Show("second", "key_case", "");
    EXPECT_FALSE(professor_->IsFinished());
    ASSERT_GT(RunUntil([&] { return BubbleText()->GetText() == "ab"; }), 0);
    ASSERT_GT(RunUntil([&] { return Bubble().IsBubbleShown(); }), 0);
    professor_->OnMouseDown(TPoint(0, 0));
    ASSERT_GT(RunUntil([&] { return professor_->IsFinished(); }), 0);
    EXPECT_EQ(Talks(), "xx");
    ASSERT_EQ(quest_->acquired.size(), 1u);
    EXPECT_EQ(quest_->acquired[0], std::make_pair(std::string("key_case"), std::string("")));
}

TEST_F(ProfessorTest, ThePoseByItemAndTheBubbleByPixels) {
    struct Case {
        const char* item;
        std::vector<bool> shown;  // arm, flask, key, shoulder, forearm, cepohca, blik6
    };
    const Case cases[] = {
        {"vial3", {true, true, false, false, false, false, false}},
        {"key_case", {true, false, true, false, false, false, false}},
        {"lamp", {false, false, false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        professor_->Show("first", c.item, "");
        // Fully arrived and the bubble fully shown.
        ASSERT_GT(RunUntil([&] { return Bubble().IsBubbleShown(); }), 0) << c.item;
        const std::vector<DWORD> pixels = Draw();
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(At(pixels, 110 + 40 * k, 610), c.shown[k] ? kGreen : kBlack) << c.item << " object " << k;
        // The bubble's top-left corner around the pivot (800, 350).
        EXPECT_EQ(At(pixels, 777, 342), kBlue) << c.item;

        professor_->OnMouseDown(TPoint(0, 0));
        ASSERT_GT(RunUntil([&] { return professor_->IsFinished(); }), 0) << c.item;
    }
    // Gone: the character faded out and the bubble hidden.
    const std::vector<DWORD> pixels = Draw();
    EXPECT_EQ(At(pixels, 230, 610), kBlack);
    EXPECT_EQ(At(pixels, 777, 342), kBlack);
}

TEST_F(ProfessorTest, TheTalkEventsForTheQuestsOpenerQueue) {
    professor_->Show("first", "vial3", "box");
    professor_->QueueTalkEvents();
    std::vector<SQuestEvent> events = quest_->PendingEvents(0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, "prof_talk");
    EXPECT_TRUE(events[0].params.empty());
    EXPECT_EQ(events[1].type, "show_acquire");
    EXPECT_EQ(events[1].params, (std::vector<std::string>{"vial3", "box"}));

    // Drained, they do what the direct calls do.
    quest_->OnReturnToQuest();
    EXPECT_EQ(Talks(), "x");
    ASSERT_EQ(quest_->acquired.size(), 1u);
    EXPECT_EQ(quest_->acquired[0], std::make_pair(std::string("vial3"), std::string("box")));

    professor_->Show("first", "key_case", "");
    professor_->QueueTalkEvents();
    events = quest_->PendingEvents(0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].params, std::vector<std::string>{"key_case"});
}
