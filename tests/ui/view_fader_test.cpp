// The close-up frame on a real device: the frame folder by the view's size, a close-up that
// opens in its frame, closes by its close button and hands its view back, and the "border" and
// "enclosed" values with the click-away close.
//
// The box (510 x 510) sits at (385, 86), its centre at (640, 341); its frame bar is drawn from
// y 56 to 86 and the close cross at (875, 71).
#include "quest/view_fader.h"

#include "quest/view.h"
#include "scene/tutorial.h"
#include "tests/ui/switcher_fixture.h"

namespace {

TEST(ViewFrameFolderTest, SizesChooseTheirFolders) {
    struct Case {
        float width, height;
        bool framed;
        const char* folder;
    };
    const Case cases[] = {
        {800, 123, true, "caller/"},
        {800, 600, true, "caller/"},
        {510, 510, true, "assets/view_back/mini/"},
        {510, 375, true, "assets/view_back/mini_510_375/"},
        {470, 470, true, "assets/view_back/mini_470_470/"},
        {450, 500, true, "assets/view_back/mini_450_500/"},
        {500, 600, true, "assets/view_back/mini_500_600/"},
        {1024, 548, true, "assets/view_back/mini_1024_548/"},
        {600, 510, true, "assets/view_back/mini_600_510/"},
        // A width of the table without its height: the bare folder.
        {600, 600, true, "assets/view_back/"},
        {510, 400, true, "assets/view_back/"},
        // Any other width: no frame.
        {300, 200, false, ""},
        {510.5f, 510, false, ""},
    };
    for (const Case& c : cases) {
        std::string folder;
        EXPECT_EQ(ChooseViewFrameFolder(c.width, c.height, "caller/", folder), c.framed) << c.width << " x " << c.height;
        EXPECT_EQ(folder, c.folder) << c.width << " x " << c.height;
    }
}

}  // namespace

TEST_F(SwitcherTest, CloseUpOpensInItsFrameAndClosesByItsButton) {
    CQuest* quest = quest_.get();
    IView* box = quest->FindView("box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetValue("log"), "");
    auto* fader = new TViewFader(quest, "box", FaderFilePath("mini_view.xml"), "assets/view_back/");
    EXPECT_EQ(fader->GetParent(), quest);
    EXPECT_EQ(fader->GetName(), "box");
    EXPECT_EQ(quest->GetCurrentView(), box);
    EXPECT_TRUE(quest->IsViewInFader(box));
    EXPECT_EQ(fader->GetFrameAtlas(), FindAtlas("assets/view_back/mini/"));
    // The bar's centre (255, -15) less the view's (255, 255).
    EXPECT_EQ(fader->GetFrameOffset().x, 0.0f);
    EXPECT_EQ(fader->GetFrameOffset().y, -270.0f);
    ASSERT_NE(fader->GetCloseButton(), nullptr);
    // Carried, not yet a child: the view has not opened.
    EXPECT_EQ(box->GetParent(), fader);
    EXPECT_FALSE(fader->HasChildren());
    EXPECT_EQ(box->GetValue("log"), "");

    // Half-way through "show": the picture of view and frame at half strength over the
    // half-dark hall; the picture holds the bar too.
    Step(0.5f);
    std::vector<DWORD> pixels = Draw();
    EXPECT_TRUE(Near(At(pixels, 640, 341), 63, 0, 127));
    EXPECT_TRUE(Near(At(pixels, 640, 71), 191, 127, 0));
    EXPECT_TRUE(Near(At(pixels, 100, 700), 127, 0, 0));

    Step(0.6f);  // "show" has ended: the live view, its frame and the cross over a dark scene
    EXPECT_EQ(fader->GetChildren(), std::vector<TWindow*>{box});
    EXPECT_EQ(box->GetValue("log"), "o");
    pixels = Draw();
    EXPECT_EQ(At(pixels, 640, 341), kBlue);
    EXPECT_EQ(At(pixels, 640, 71), kYellow);
    EXPECT_EQ(At(pixels, 875, 71), kMagenta);
    EXPECT_EQ(At(pixels, 100, 700), kBlack);

    // The cross, through the window manager's input path.
    Click(875, 71);
    EXPECT_TRUE(fader->IsHideRequested());
    Step(0.5f);  // the hide runs: the view is carried again and the picture half gone
    EXPECT_FALSE(fader->HasChildren());
    EXPECT_EQ(box->GetParent(), fader);
    EXPECT_TRUE(Near(At(Draw(), 640, 341), 63, 0, 127));

    Step(0.6f);  // "hide" has ended: the fader has gone and the view is back with the quest
    EXPECT_EQ(quest->GetCurrentView(), nullptr);
    EXPECT_EQ(box->GetParent(), nullptr);
    EXPECT_EQ(box->GetValue("log"), "oc");
    EXPECT_EQ(quest->FindView("box"), box);
    EXPECT_EQ(quest->GetChildren(), (std::vector<TWindow*>{quest->FindView("hall"), quest->GetPanel()}));
    pixels = Draw();
    EXPECT_EQ(At(pixels, 640, 341), kRed);
    EXPECT_EQ(At(pixels, 640, 71), kRed);
}

TEST_F(SwitcherTest, WhileATutorialShowsTheCloseButtonTakesItsPressAndTheCloseUpStays) {
    auto* fader = new TViewFader(quest_.get(), "box", FaderFilePath("mini_view.xml"), "assets/view_back/");
    Step(1.1f);
    CTutorWindow tutorial(nullptr, "", TPoint(0, 0));
    ASSERT_TRUE(TViewFader::IsTutorialShown());
    // The press on the cross is the button's; elsewhere it is left to the view.
    EXPECT_TRUE(fader->PreMouseDown(fader->ScreenToLocal(TPoint(875, 71))));
    EXPECT_FALSE(fader->PreMouseDown(fader->ScreenToLocal(TPoint(640, 341))));
    Click(875, 71);
    EXPECT_FALSE(fader->IsHideRequested());
}

// Without a border the frame is neither drawn nor in the picture; an enclosed close-up does not
// darken the scene. A press beside the view closes it; a requested hide waits while another
// window is above the quest. The quest is torn down with the close-up open.
TEST_F(SwitcherTest, BorderlessEnclosedCloseUpAndTheClickAwayClose) {
    CQuest* quest = quest_.get();
    IView* box = quest->FindView("box");
    box->SetValue("border", "false");
    box->SetValue("enclosed", "true");
    auto* fader = new TViewFader(quest, "box", FaderFilePath("mini_view.xml"), "assets/view_back/");
    // The picture is the view's own layers only.
    ASSERT_TRUE(fader->GetSnapshotTexture1().IsValid());
    EXPECT_EQ(fader->GetSnapshotTexture1().Get()->GetWidth(), 510);
    EXPECT_EQ(fader->GetSnapshotTexture1().Get()->GetHeight(), 510);
    Step(1.1f);
    std::vector<DWORD> pixels = Draw();
    EXPECT_EQ(At(pixels, 640, 341), kBlue);
    EXPECT_EQ(At(pixels, 640, 71), kRed);
    EXPECT_EQ(At(pixels, 100, 700), kRed);

    // A window above the quest holds the hide back.
    auto* menu = new TWindow();
    ShowTopWindow(menu);
    fader->RequestHide();
    Step(0.1f);
    EXPECT_TRUE(fader->HasChildren());
    CloseTopWindow(menu);

    Click(100, 700);
    EXPECT_TRUE(fader->IsHideRequested());
    Step(0.1f);
    EXPECT_FALSE(fader->HasChildren());
    // Torn down mid-hide: the quest deletes its view once, the fader lets go of it.
}
