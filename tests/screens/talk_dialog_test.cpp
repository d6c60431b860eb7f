// Talk dialogs of "dialogs.xml" played in the HUD's talk box of a loaded quest: the file read in
// order (and nothing from a missing or foreign file), a three-line dialog advanced by clicks
// through the window manager's input up to OnDialogComplete, the item acquired only at the end,
// the panel held back while the dialog runs, and dialogs unknown, empty or restarted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/panel.h"
#include "tests/screens/talk_fixture.h"

namespace {

using TalkDialogTest = TalkTest;

const TPoint kScene(640, 300);  // a spot of the scene far from the HUD's buttons

std::string Sentences(const SQuestTalkDialog& dialog) {
    std::string text;
    for (const auto& sentence : dialog.sentences) text += sentence.stringId + "(" + sentence.colour + ");";
    return text;
}

// Every QUESTTALKDIALOG of the file in order, duplicates and empty ones too, with only its
// SENTENCE children; a file that is missing, broken or has another first element gives none.
TEST_F(TalkDialogTest, TheDialogsAreReadInFileOrder) {
    const auto& dialogs = Player()->GetDialogs();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].id, "greeting");
    EXPECT_EQ(Sentences(dialogs[0]), "hello();warning(red);farewell();");
    EXPECT_EQ(dialogs[1].id, "silent");
    EXPECT_EQ(Sentences(dialogs[1]), "");
    EXPECT_EQ(dialogs[2].id, "greeting");
    EXPECT_EQ(Sentences(dialogs[2]), "never();");

    const char* const files[] = {
        "<TALKS><QUESTTALKDIALOG id=\"a\"><SENTENCE string_id=\"x\"/></QUESTTALKDIALOG></TALKS>",
        "<DIALOGS><QUESTTALKDIALOG id=\"a\">",
        "",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        Write("assets/other_dialogs.xml", std::string("<?xml version=\"1.0\"?>\n") + text);
        CQuestTalk talk;
        CTalkDialogPlayer player(quest_, &talk, "assets/other_dialogs.xml");
        EXPECT_TRUE(player.GetDialogs().empty());
        player.StartDialog("a", "");
        EXPECT_FALSE(player.IsRunning());
    }
    CQuestTalk talk;
    EXPECT_TRUE(CTalkDialogPlayer(quest_, &talk, "assets/no_such_file.xml").GetDialogs().empty());
}

// Three lines take three clicks after the start: two show the next lines (the red one in red,
// the one after it white again), the third hides the box, lets the panel slide in again, hands
// over the item and tells the view the dialog is over.
TEST_F(TalkDialogTest, AThreeLineDialogEndsAtTheThirdClick) {
    auto* panel = DynamicCast<IPanel>(quest_->GetPanel());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsShowAllowed());

    Hud()->StartTalkDialog("greeting", "ring");
    EXPECT_TRUE(Player()->IsRunning());
    EXPECT_EQ(Line(), "hello");
    EXPECT_TRUE(Talk()->IsClickToClose());
    EXPECT_FALSE(panel->IsShowAllowed());  // the panel may not slide in while the dialog runs
    Settle();
    EXPECT_TRUE(Talk()->IsVisible());
    Settle();
    EXPECT_TRUE(Talk()->IsVisible());  // a dialog's line stays until the click

    ClickAt(kScene);
    EXPECT_EQ(Line(), "warning");
    EXPECT_EQ(LineColour(), Named("red"));
    Settle();
    EXPECT_TRUE(Talk()->IsVisible());
    ClickAt(kScene);
    EXPECT_EQ(Line(), "farewell");
    EXPECT_EQ(LineColour(), Named("white"));
    Settle();
    EXPECT_TRUE(Talk()->IsVisible());
    EXPECT_TRUE(Player()->IsRunning());
    EXPECT_TRUE(talk_->acquired.empty());  // only at the end
    EXPECT_EQ(Hall()->GetValue("completed"), "");

    ClickAt(kScene);
    EXPECT_FALSE(Player()->IsRunning());
    Settle();
    EXPECT_FALSE(Talk()->IsVisible());
    EXPECT_TRUE(panel->IsShowAllowed());
    EXPECT_EQ(talk_->acquired, std::vector<std::string>{"ring|"});
    EXPECT_EQ(Hall()->GetValue("completed"), "greeting;");

    ClickAt(kScene);  // the dialog is over: the click goes on to the scene
    EXPECT_EQ(Hall()->GetValue("completed"), "greeting;");
    EXPECT_EQ(talk_->acquired.size(), 1u);
}

// An unknown id starts nothing; a dialog without lines shows no line and ends at the next click,
// without an item when none was named; a dialog started while one runs replaces it (the old
// line leaves the box), and only the new one is reported.
TEST_F(TalkDialogTest, UnknownEmptyAndReplacedDialogs) {
    Hud()->StartTalkDialog("nobody", "ring");
    EXPECT_FALSE(Player()->IsRunning());
    Settle();
    EXPECT_FALSE(Talk()->IsVisible());

    Hud()->StartTalkDialog("silent", "");
    EXPECT_TRUE(Player()->IsRunning());
    Settle();
    EXPECT_FALSE(Talk()->IsVisible());
    ClickAt(kScene);
    EXPECT_FALSE(Player()->IsRunning());
    EXPECT_EQ(Hall()->GetValue("completed"), "silent;");
    EXPECT_TRUE(talk_->acquired.empty());

    Hud()->StartTalkDialog("greeting", "ring");
    Settle();
    ClickAt(kScene);
    Settle();
    ASSERT_TRUE(Talk()->IsVisible());
    EXPECT_EQ(Line(), "warning");
    Hud()->StartTalkDialog("silent", "key");
    Settle();
    EXPECT_FALSE(Talk()->IsVisible());
    EXPECT_EQ(LineColour(), Named("white"));
    ClickAt(kScene);
    EXPECT_FALSE(Player()->IsRunning());
    EXPECT_EQ(Hall()->GetValue("completed"), "silent;silent;");
    EXPECT_EQ(talk_->acquired, std::vector<std::string>{"key|"});

    // The first of two dialogs of one id plays; a dialog replaced while its first line still
    // fades in leaves the box free for the new first line.
    Hud()->StartTalkDialog("greeting", "");
    EXPECT_EQ(Line(), "hello");
    Step(0.1f);  // the scene takes one press a frame
    ClickAt(kScene);
    EXPECT_EQ(Line(), "warning");
    Hud()->StartTalkDialog("greeting", "");
    EXPECT_EQ(Line(), "hello");
    Settle();
    EXPECT_TRUE(Talk()->IsVisible());
    EXPECT_EQ(Line(), "hello");
}

}  // namespace
