// The way into the game on a started engine, driven through SDL events: the logo sequence, the
// main menu and its scene, the first name entry and its filters, the player list, starting the
// game, the profile on disk, and the tutorial question.
#include <gtest/gtest.h>

#include <string>

#include "animation/sprite_models.h"
#include "foundation/settings.h"
#include "media/text_model.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "media/base_effect.h"
#include "screens/choose_player.h"
#include "screens/confirm_menu.h"
#include "screens/enter_name.h"
#include "screens/logo.h"
#include "screens/main_menu.h"
#include "screens/menu.h"
#include "tests/screens/front_end_fixture.h"

namespace {

// Screen points of the fixture's layouts: the menu's "play" button and player-name zone; the
// centred player list (400 x 400 at 440, 184) with its buttons and rows; the centred name entry
// (400 x 200 at 440, 284) with "ok".
const TPoint kPlay(640, 220);
const TPoint kNameZone(640, 630);
const TPoint kListOk(480, 554), kListEdit(580, 554);
TPoint ListRow(int k) { return TPoint(640, 264 + 50 * k); }

Menu* FindMenu() {
    for (TWindow* window : GetWindowManager()->OpenWindows())
        if (auto* menu = DynamicCast<Menu>(window)) return menu;
    return nullptr;
}

// A player who plays in a window, as the tests' clicks expect.
void AddPlayer(const std::string& name) {
    GetSettings()->AddUser(name);
    GetSettings()->SetInt("fullscreen_" + name, 0);
}

}  // namespace

TEST_F(FrontEndTest, TheLogoShowsItsThreePicturesAndOnlyAHeldPictureAnswersAClick) {
    for (int n = 1; n <= 3; ++n) WriteSolid("assets/logo/" + std::to_string(n) + ".png", 32, 32, 0xFF00FF00u);
    Start();
    Logo* logo = FindLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(GetSettings()->IsLocked());

    Step();
    EXPECT_EQ(logo->GetPictureNumber(), 1);
    auto* sprite = DynamicCast<CSpriteAnimModel>(logo->GetLayers().GetModel("logo"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(sprite->GetTexture().Get(), nullptr);
    EXPECT_EQ(logo->GetLayers().GetCurrentAnimationName(), "fade_in");

    // A click while the picture fades in changes nothing: the fade runs its full 0.2 s.
    Click(640, 384);
    EXPECT_EQ(logo->GetLayers().GetCurrentAnimationName(), "fade_in");
    Steps(3);
    EXPECT_EQ(logo->GetLayers().GetCurrentAnimationName(), "fade_in");
    Steps(2);
    EXPECT_EQ(logo->GetLayers().GetCurrentAnimationName(), "hold");

    // A click while it is held starts the fade-out at once.
    Click(640, 384);
    EXPECT_EQ(logo->GetLayers().GetCurrentAnimationName(), "fade_out");
    Steps(5);
    EXPECT_EQ(logo->GetPictureNumber(), 2);
    EXPECT_EQ(logo->GetLayers().GetCurrentAnimationName(), "fade_in");

    // Untouched, pictures 2 and 3 run through; picture 4 is missing and the window closes,
    // releasing the settings.
    int shown = 2;
    for (int i = 0; i < 100 && !logo->IsClosed(); ++i) {
        Step();
        if (!logo->IsClosed()) shown = logo->GetPictureNumber();
    }
    EXPECT_TRUE(logo->IsClosed());
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(logo->GetPictureNumber(), 4);
    EXPECT_FALSE(GetSettings()->IsLocked());
    Step();
    EXPECT_EQ(FindLogo(), nullptr);
}

TEST_F(FrontEndTest, TheMenuSceneLoadsItsQuestAndKeepsItsDialogInFront) {
    Start();
    Menu* menu = FindMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(CQuest::GetCurrent(), nullptr);  // never the current game quest
    EXPECT_EQ(menu->GetQuestName(), "menu");
    EXPECT_NE(menu->GetScriptText().find("OnTutorStart"), std::string::npos);
    ASSERT_NE(menu->GetActiveView(), nullptr);
    EXPECT_EQ(menu->GetActiveView()->GetName(), "menu");
    ASSERT_FALSE(menu->GetChildren().empty());
    EXPECT_EQ(menu->GetChildren().back(), menu->GetMainMenu());
    EXPECT_EQ(menu->GetPanel(), nullptr);
    EXPECT_EQ(QuestLoadingFlag, 0);
    EXPECT_EQ(ViewOpeningFlag, 0);

    // The dialog's buttons wake at its first draw; the hidden background stays hidden.
    TMainMenu* dialog = menu->GetMainMenu();
    auto* play = DynamicCast<CBaseButton<TDialog>>(dialog->FindButton("play"));
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->IsDisabled());
    auto* background = DynamicCast<CSpriteTransformModel>(dialog->GetLayers().GetModel("background"));
    ASSERT_NE(background, nullptr);
    EXPECT_FALSE(background->IsVisible());
    EXPECT_EQ(dialog->GetPlayerNameZone().left, 500);
    EXPECT_EQ(dialog->GetPlayerNameZone().bottom, 660);
}

TEST_F(FrontEndTest, WithoutAPlayerTheNameEntryOpensAndCommandsAreIgnored) {
    Start();
    ASSERT_TRUE(LetLogoEnd());
    ASSERT_NE(ShownDialog<CEnterName>(), nullptr);
    // Cancelled, it comes back as soon as the menu is on top again.
    Escape();
    for (int i = 0; i < 10 && GetTopWindowFader() != nullptr; ++i) Step();
    Step();
    ASSERT_NE(ShownDialog<CEnterName>(), nullptr);

    // "play" does nothing without a player.
    FindMenu()->GetMainMenu()->OnCommand("play");
    EXPECT_EQ(CQuest::GetCurrent(), nullptr);
    EXPECT_EQ(GetSettings()->GetCurrentUser(), "default");
}

TEST_F(FrontEndTest, TheNameEntryRefusesListedSignsAnEleventhByteAndGlyphsTheFontLacks) {
    Start();
    ASSERT_TRUE(LetLogoEnd());
    CEnterName* entry = ShownDialog<CEnterName>();
    ASSERT_NE(entry, nullptr);
    struct Case {
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {"ab.c d#e", "abcde"},            // full stop, blank and hash are refused
        {"\xC3\x9F", "abcde"},            // sharp s: no glyph in the name font
        {"fghij", "abcdefghij"},          // ten bytes fill the name
        {"k", "abcdefghij"},              // the eleventh byte is refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(c.typed);
        EXPECT_EQ(entry->GetText()->GetText(), c.text);
    }
    // Nine bytes and a two-byte letter would make eleven: refused too.
    Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    EXPECT_EQ(entry->GetText()->GetText(), "abcdefghi");
    Type("\xC3\xA9");
    EXPECT_EQ(entry->GetText()->GetText(), "abcdefghi");
}

TEST_F(FrontEndTest, AnAccentedNameTypedAtTheFirstEntryIsStoredShownAndFoundByTheNextRun) {
    Start();
    ASSERT_TRUE(LetLogoEnd());
    CEnterName* entry = ShownDialog<CEnterName>();
    ASSERT_NE(entry, nullptr);
    Type("Zo\xC3\xA9");  // arrives as the WM_CHAR bytes 'Z', 'o', 0xE9
    EXPECT_EQ(entry->GetText()->GetText(), "Zo\xC3\xA9");
    const std::string player = "Zo\xC3\xA9@" + GetSettings()->GetUserCounter();
    Enter();
    EXPECT_EQ(GetSettings()->GetCurrentUser(), player);
    EXPECT_EQ(GetSettings()->GetString("users", ""), ";" + player + ";");

    // The menu shows the display name as UTF-8 once the entry has gone.
    Steps(10);
    EXPECT_EQ(GetTopWindowFader(), nullptr);
    CText* shown = FindMenu()->GetMainMenu()->GetPlayerNameText();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetText(), "Zo\xC3\xA9");
    EXPECT_NE(shown->GetStyle().encoding, 2);

    // The normal shutdown writes the profiles; the next run finds the player and asks nothing.
    Stop();
    const auto data = home_.Path() / "Halvenor" / "Velmora";
    EXPECT_TRUE(std::filesystem::exists(data / "0.set"));
    EXPECT_NE(testing_support::ReadFile(data / "0.set").find(player), std::string::npos);
    Start();
    EXPECT_EQ(GetSettings()->GetCurrentUser(), player);
    ASSERT_TRUE(LetLogoEnd());
    Steps(5);
    EXPECT_EQ(GetTopWindowFader(), nullptr);
    EXPECT_EQ(FindMenu()->GetMainMenu()->GetPlayerNameText()->GetText(), "Zo\xC3\xA9");
}

TEST_F(FrontEndTest, PlayStartsAtOnceWithAStoredModeAndWaitsForAModeOtherwise) {
    Start();
    AddPlayer("anna@0");
    GetSettings()->SelectUser("anna@0");
    ASSERT_TRUE(LetLogoEnd());

    // A finished game forgets its mode and asks before it starts again: nothing starts yet.
    GetSettings()->SetString("game_mode_anna@0", "relax");
    GetSettings()->SetString("game_complete_anna@0", "true");
    Steps(2);  // the first draw would enable the buttons; this is driven without drawing
    FindMenu()->GetMainMenu()->EnableButtons();
    Click(kPlay.x, kPlay.y);
    EXPECT_EQ(GetSettings()->GetString("game_mode_anna@0", "x"), "");
    EXPECT_EQ(CQuest::GetCurrent(), nullptr);
    auto* question = DynamicCast<TDialogFader>(GetTopWindowFader());
    ASSERT_NE(question, nullptr);
    EXPECT_NE(DynamicCast<CConfirmMenu>(question->GetDialog()), nullptr);

    // No mode: the mode is asked for first; the game does not start.
    FindMenu()->GetMainMenu()->StartGame("yes");
    EXPECT_EQ(CQuest::GetCurrent(), nullptr);
    EXPECT_FALSE(FindMenu()->GetMainMenu()->StartGame("no"));

    // A stored mode starts the game from the button: the quest replaces the menu scene.
    GetSettings()->SetString("game_mode_anna@0", "relax");
    GetSettings()->SetString("game_complete_anna@0", "");
    while (GetTopWindowFader() != nullptr) {
        GetTopWindowFader()->Close();
        Step();
    }
    Click(kPlay.x, kPlay.y);
    ASSERT_NE(CQuest::GetCurrent(), nullptr);
    EXPECT_EQ(GetTopOpenWindow(), CQuest::GetCurrent());
    EXPECT_TRUE(GetSettings()->IsGameStarted());
    EXPECT_EQ(GetSettings()->GetString("disable_tutor", "", "anna@0"), "false");
    Step();
    EXPECT_EQ(FindMenu(), nullptr);
}

TEST_F(FrontEndTest, ThePlayerListRenamesOnlyOnOkAndDeletesAtOnce) {
    Start();
    AddPlayer("anna@0");
    AddPlayer("ben@1");
    AddPlayer("carl@2");
    GetSettings()->SelectUser("anna@0");
    GetSettings()->SetString("game_mode_anna@0", "expert");
    ASSERT_TRUE(LetLogoEnd());

    Click(kNameZone.x, kNameZone.y);
    CChoosePlayer* list = ShownDialog<CChoosePlayer>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetRows().size(), 3u);
    EXPECT_EQ(list->GetRows()[1]->GetCaption(), "ben");
    EXPECT_EQ(list->GetRows()[2]->GetPosition().y, 60 + 2 * 50);
    EXPECT_EQ(list->GetSelectedName(), "anna@0");
    EXPECT_TRUE(list->GetRows()[0]->IsSelected());

    // Rename anna to dora, then leave with Esc: the store is unchanged.
    Click(kListEdit.x, kListEdit.y);
    CEnterName* entry = ShownDialog<CEnterName>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetText()->GetText(), "anna");
    for (int i = 0; i < 4; ++i) Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Type("dora");
    Enter();
    EXPECT_EQ(list->GetSelectedName(), "dora@0");
    EXPECT_EQ(list->GetPendingRenames().at("anna@0"), "dora@0");
    Steps(10);
    ASSERT_EQ(ShownDialog<CChoosePlayer>(), list);
    Escape();
    Steps(10);
    EXPECT_EQ(GetSettings()->GetString("users", ""), ";anna@0;ben@1;carl@2;");
    EXPECT_EQ(GetSettings()->GetCurrentUser(), "anna@0");
    EXPECT_EQ(GetSettings()->GetString("game_mode_anna@0", ""), "expert");

    // Again, with "ok": the player and its keys move to the new name, and it stays current.
    Click(kNameZone.x, kNameZone.y);
    list = ShownDialog<CChoosePlayer>();
    ASSERT_NE(list, nullptr);
    Click(kListEdit.x, kListEdit.y);
    entry = ShownDialog<CEnterName>();
    ASSERT_NE(entry, nullptr);
    for (int i = 0; i < 4; ++i) Key(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    Type("dora");
    Enter();
    Steps(10);
    ASSERT_EQ(ShownDialog<CChoosePlayer>(), list);
    Click(kListOk.x, kListOk.y);
    EXPECT_EQ(GetSettings()->GetString("users", ""), ";dora@0;ben@1;carl@2;");
    EXPECT_EQ(GetSettings()->GetCurrentUser(), "dora@0");
    EXPECT_EQ(GetSettings()->GetString("game_mode_dora@0", ""), "expert");
    EXPECT_EQ(GetSettings()->GetString("game_mode_anna@0", ""), "");
    Steps(10);

    // Deleting the last row selects the one before it; deleting the current player makes the
    // new selection current at once, so an Esc cannot leave the game on a deleted profile.
    Click(kNameZone.x, kNameZone.y);
    list = ShownDialog<CChoosePlayer>();
    ASSERT_NE(list, nullptr);
    Click(ListRow(2).x, ListRow(2).y);
    EXPECT_EQ(list->GetSelectedName(), "carl@2");
    EXPECT_TRUE(list->GetRows()[2]->IsSelected());
    EXPECT_FALSE(list->GetRows()[0]->IsSelected());
    list->OnDeleteConfirmed("yes");
    ASSERT_EQ(list->GetRows().size(), 2u);
    EXPECT_EQ(list->GetSelectedName(), "ben@1");
    EXPECT_EQ(GetSettings()->GetString("users", ""), ";dora@0;ben@1;");
    EXPECT_EQ(GetSettings()->GetCurrentUser(), "dora@0");

    Click(ListRow(0).x, ListRow(0).y);
    list->OnDeleteConfirmed("yes");
    EXPECT_EQ(list->GetSelectedName(), "ben@1");
    EXPECT_EQ(list->GetRows()[0]->GetPosition().y, 60);  // laid out again from the top
    EXPECT_EQ(GetSettings()->GetCurrentUser(), "ben@1");
    list->OnDeleteConfirmed("yes");  // the only row
    EXPECT_TRUE(list->GetRows().empty());
    EXPECT_EQ(list->GetSelectedName(), "default");
    Escape();
    EXPECT_EQ(GetSettings()->GetCurrentUser(), "default");
    EXPECT_EQ(GetSettings()->GetString("users", ""), ";");
}

TEST_F(FrontEndTest, APendingRenameFreesTheFormerNameAndTakesTheNewOne) {
    Start();
    AddPlayer("anna@0");
    AddPlayer("ben@1");
    GetSettings()->SelectUser("anna@0");
    ASSERT_TRUE(LetLogoEnd());
    Click(kNameZone.x, kNameZone.y);
    CChoosePlayer* list = ShownDialog<CChoosePlayer>();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->IsNameFree("anna@5"));
    ASSERT_TRUE(list->OnEditName("carl@0"));
    EXPECT_TRUE(list->IsNameFree("anna@5"));
    EXPECT_FALSE(list->IsNameFree("carl@5"));
    EXPECT_FALSE(list->OnNewName("ben@7"));
    EXPECT_TRUE(list->OnNewName("anna@2"));
    EXPECT_EQ(list->GetSelectedName(), "anna@2");
    EXPECT_EQ(GetSettings()->GetString("users", ""), ";anna@0;ben@1;anna@2;");
}

TEST_F(FrontEndTest, TheMenuSceneEventsAndTheTutorialQuestion) {
    Start();
    AddPlayer("anna@0");
    GetSettings()->SelectUser("anna@0");
    ASSERT_TRUE(LetLogoEnd());
    Menu* menu = FindMenu();
    ASSERT_NE(menu, nullptr);

    // The answer: anything but "yes" switches the tutorial off; "yes" runs OnTutorStart, whose
    // sound plays because the scene is on top.
    EXPECT_TRUE(menu->OnTutorAnswer(""));
    EXPECT_EQ(GetSettings()->GetString("disable_tutor", "", "anna@0"), "true");
    const std::size_t before = menu->GetEffects().size();
    GetSettings()->SetString("disable_tutor", "", "anna@0");
    EXPECT_TRUE(menu->OnTutorAnswer("yes"));
    EXPECT_EQ(menu->GetEffects().size(), before + 1);
    EXPECT_EQ(GetSettings()->GetString("disable_tutor", "", "anna@0"), "");

    // PlaySound from a covered quest plays nothing, nor in a dry run.
    auto* cover = new TWindow();
    ShowTopWindow(cover);
    menu->PlaySound("x");
    EXPECT_EQ(menu->GetEffects().size(), before + 1);
    CloseTopWindow(cover);
    Step();
    const std::size_t settled = menu->GetEffects().size();
    menu->SetDryRun();
    menu->PlaySound("x");
    menu->ClearDryRun();
    EXPECT_EQ(menu->GetEffects().size(), settled);

    // In the default mode the question is asked; in expert mode never.
    menu->ShowTutorConfirm();
    auto* question = DynamicCast<TDialogFader>(GetTopWindowFader());
    ASSERT_NE(question, nullptr);
    EXPECT_NE(DynamicCast<CConfirmMenu>(question->GetDialog()), nullptr);
    question->Close();
    Step();
    GetSettings()->SetString("game_mode_anna@0", "expert");
    menu->ShowTutorConfirm();
    EXPECT_EQ(GetTopWindowFader(), nullptr);

    // "clear" empties the current player's profile.
    GetSettings()->SetString("cur_view", "hall", "anna@0");
    menu->OnEvent(SQuestEvent("clear"));
    EXPECT_EQ(GetSettings()->GetString("cur_view", "", "anna@0"), "");
    menu->OnEvent(SQuestEvent("anything"));
}

TEST(UnionRectTest, HoldsBothRectangles) {
    const TRect a(10, 20, 30, 40), b(-5, 25, 20, 60);
    const TRect u = UnionRect(a, b);
    EXPECT_EQ(u.left, -5);
    EXPECT_EQ(u.top, 20);
    EXPECT_EQ(u.right, 30);
    EXPECT_EQ(u.bottom, 60);
}
