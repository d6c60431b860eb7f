// Dialogs: building from an atlas folder with and without its layout, buttons bound to layers
// with their captions, text layers from the string table, mouse handling, the faded dialog's
// sounds, closing from a click; and the whole road of a running game: a dialog with a text and a
// button drawn by the frame and clicked through SDL events.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "app/application.h"
#include "app/engine.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "media/atlas.h"
#include "media/sound_effect.h"
#include "media/text_model.h"
#include "platform/sdl_bridge.h"
#include "platform/win32_window.h"
#include "tests/support/bft_writer.h"
#include "tests/support/game_folder_test.h"
#include "tests/ui/dialog_fixture.h"
#include "tests/support/main_loop.h"
#include "ui/dialog.h"

namespace {

// A dialog that records its commands and its end.
class RecordingDialog : public TDialog {
public:
    RecordingDialog(const std::string& folder, std::vector<std::string>& log) : TDialog(folder), log_(log) {}
    ~RecordingDialog() override { log_.push_back("deleted"); }
    void OnCommand(const std::string& name) override {
        log_.push_back(name);
        if (name == "ok" && closeOnOk) CloseTopWindow(this);
        if (name == "ok" && quitOnOk) DestroyWindowManager();
    }
    bool closeOnOk = false;
    bool quitOnOk = false;

private:
    std::vector<std::string>& log_;
};

// A window that records the presses that reach it.
class Behind : public TWindow {
public:
    bool OnMouseDown(const TPoint&) override {
        ++presses;
        return true;
    }
    int presses = 0;
};

// Where the dialog's layers land on the screen: the 600 x 400 dialog at (340, 184); the button
// "ok" (local 280, 300, 40 x 20) and the title "a" (10 x 20, centred on local 250, 40).
constexpr int kLeft = 340, kTop = 184;
const TRect kOk(620, 484, 660, 504);
const TRect kTitleGlyph(585, 214, 595, 234);

SInputEvent Mouse(int type, int x, int y) {
    SInputEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    return event;
}

}  // namespace

TEST_F(DialogTest, AFolderWithALayoutGivesACentredDialogOfItsFirstLayer) {
    auto& log = log_;
    auto* dialog = new RecordingDialog(kFolder, log);
    EXPECT_EQ(dialog->GetAtlas(), GetAtlas(kFolder));
    EXPECT_EQ(dialog->GetLocalRect().left, kLeft);
    EXPECT_EQ(dialog->GetLocalRect().top, kTop);
    EXPECT_EQ(dialog->GetSize().x, 600.0f);
    EXPECT_EQ(dialog->GetSize().y, 400.0f);
    // The layout's centre sits at the centre of the dialog's own rectangle.
    EXPECT_EQ(dialog->GetLayers().GetVector("pos.h").x, 300.0f);
    EXPECT_EQ(dialog->GetLayers().GetVector("pos.h").y, 200.0f);
    EXPECT_NE(DynamicCast<CSpriteAnimModel>(dialog->GetLayers().GetModel("ok")), nullptr);
    EXPECT_NE(DynamicCast<CText>(dialog->GetLayers().GetModel("_$title")), nullptr);
    EXPECT_NE(dialog->GetLayers().FindAnimation("open"), nullptr);

    dialog->AddButton("ok");
    dialog->SetLayerText("_$title", "title", false, false, "title_style");
    ShowTopWindow(dialog);
    const std::vector<DWORD> pixels = Frame();
    ExpectRect(pixels, kWidth, kOk.left, kOk.top, kOk.right, kOk.bottom, kNormal);
    ExpectRect(pixels, kWidth, kTitleGlyph.left, kTitleGlyph.top, kTitleGlyph.right, kTitleGlyph.bottom, kYellow);
    // The background fills the rest of the dialog's rectangle and nothing outside it. The
    // caption "b" of "ok" has no font here, so nothing covers the button.
    const auto [back, backOutside] = CountInsideOutside(pixels, kWidth, kLeft, kTop, kLeft + 600, kTop + 400, kBack);
    EXPECT_EQ(back, 600 * 400 - 40 * 20 - 10 * 20);
    EXPECT_EQ(backOutside, 0);
}

TEST_F(DialogTest, AFolderWithoutALayoutGivesAFullScreenDialogWithOnlyItsAnimatorFile) {
    const std::string folder = "assets/dialogs/bare/";
    WriteDialogFolder(folder, false, true);
    TDialog dialog(folder);
    EXPECT_EQ(dialog.GetAtlas(), nullptr);
    EXPECT_EQ(FindAtlas(folder), nullptr);
    EXPECT_EQ(dialog.GetLocalRect().left, 0);
    EXPECT_EQ(dialog.GetLocalRect().right, 1280);
    EXPECT_EQ(dialog.GetLocalRect().bottom, 768);
    EXPECT_EQ(dialog.GetLayers().GetModel("ok"), nullptr);
    EXPECT_NE(dialog.GetLayers().FindAnimation("open"), nullptr);
    // A button without a layer takes its pictures from the shared atlas and shows nothing.
    dialog.AddButton("ok");
    ASSERT_EQ(dialog.GetButtons().size(), 1u);
    EXPECT_FALSE(dialog.GetButtons()[0]->HitTest(TPoint(640, 384)));

    // Neither file: still a full-screen window without models.
    TDialog empty("assets/dialogs/nothing/");
    EXPECT_TRUE(empty.GetLayers().GetModels().empty());
    EXPECT_EQ(empty.GetSize().x, 1280.0f);
}

TEST_F(DialogTest, ButtonsBindToLayersWithPicturesCaptionsAndSounds) {
    // The shared atlas holds the picture of "go", which the dialog's own atlas lacks.
    Write("assets/buttons/batch.xml",
          R"(<BATCH name="sheet" w="40" h="20"><ITEM id="go" left="0" top="0" right="40" bottom="20"/></BATCH>)");
    Write("assets/buttons/sheet.png", Blocks({kHover}, 40, 20));
    GetAtlas("assets/buttons/");

    TDialog dialog(kFolder);
    dialog.AddButton("ok");
    const std::vector<std::string> sounds = {"over", "click"};
    dialog.AddButton("go", "", "", "", "MU", &sounds);
    dialog.AddButton("quiet", "go", "go", "", "MU", nullptr);
    ASSERT_EQ(dialog.GetButtons().size(), 3u);

    auto* ok = DynamicCast<CBaseButton<TDialog>>(dialog.FindButton("ok"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(DynamicCast<CSoundButton<TDialog>>(dialog.FindButton("ok")), nullptr);
    EXPECT_EQ(ok->GetSprite(), dialog.GetLayers().GetModel("ok"));
    EXPECT_EQ(ok->GetPressedPicture().rect.left, 40);  // "ok_down" of the dialog's own sheet
    auto* go = DynamicCast<CSoundButton<TDialog>>(dialog.FindButton("go"));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetMoveSound(), "over");
    EXPECT_EQ(go->GetUpSound(), "click");
    EXPECT_EQ(go->GetNormalPicture().texture.Get(), FindAtlas("assets/buttons/")->FindItem("go")->texture.Get());
    // Sound letters without names make a plain button.
    EXPECT_EQ(DynamicCast<CSoundButton<TDialog>>(dialog.FindButton("quiet")), nullptr);

    // "ok" has a text in the string table, "go" none: only "ok" gets a caption, in a box of
    // 80% by 60% of its picture, white, centred, that follows the layer.
    EXPECT_EQ(dialog.GetLayers().GetModel("go_text"), nullptr);
    CText* caption = DynamicCast<CText>(dialog.GetLayers().GetModel("ok_text"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetText(), "b");
    const TTextStyle style = caption->GetStyle();
    EXPECT_EQ(style.width, 32);
    EXPECT_EQ(style.height, 12);
    EXPECT_EQ(style.size, 20);
    EXPECT_EQ(style.font, "Verdana_b");
    EXPECT_EQ(style.color.GetArgb(), 0xFFFFFFFFu);
    EXPECT_EQ(style.alignX, 1);
    EXPECT_EQ(style.alignY, 1);
    EXPECT_EQ(dialog.GetLayers().GetVector("ok_text.pos").x, 300.0f);
    EXPECT_EQ(dialog.GetLayers().GetVector("ok_text.pos").y, 310.0f);
    auto* root = DynamicCast<CVectorHandle>(dialog.GetLayers().GetHandle("pos.h"));
    ASSERT_NE(root, nullptr);
    root->SetValue(TVec2(310.0f, 200.0f));
    dialog.Update(0.0f);
    EXPECT_EQ(dialog.GetLayers().GetVector("ok_text.pos").x, 310.0f);
    EXPECT_EQ(dialog.GetLayers().GetVector("ok.pos").x, 310.0f);

    // Disabling and enabling reach every button.
    dialog.DisableButtons();
    EXPECT_TRUE(ok->IsDisabled());
    EXPECT_TRUE(go->IsDisabled());
    dialog.EnableButtons();
    EXPECT_FALSE(ok->IsDisabled());
}

TEST_F(DialogTest, TextLayersTakeTheStringTablesTextInANamedStyleSizedToTheLayer) {
    TDialog dialog(kFolder);
    CText* title = DynamicCast<CText>(dialog.GetLayers().GetModel("_$title"));
    ASSERT_NE(title, nullptr);
    struct Case {
        const char* key;
        bool bold, italic;
        bool literal;
        const char* shown;
    } cases[] = {
        {"title", false, false, false, "a"},
        {"missing_key", false, false, false, "missing_key"},
        {"title", true, true, false, "<i><b>a</b></i>"},
        {"title", true, false, true, "<b>title</b>"},
    };
    for (const Case& c : cases) {
        if (c.literal)
            dialog.SetLayerTextLiteral("_$title", c.key, c.bold, c.italic, "title_style", 2);
        else
            dialog.SetLayerText("_$title", c.key, c.bold, c.italic, "title_style", 2);
        EXPECT_EQ(title->GetText(), c.shown);
    }
    const TTextStyle style = title->GetStyle();
    EXPECT_EQ(style.width, 300);  // the layer's size
    EXPECT_EQ(style.height, 40);
    EXPECT_EQ(style.encoding, 2);
    EXPECT_EQ(style.color.GetArgb(), kYellow);

    // A name that is not a text model changes nothing.
    dialog.SetLayerText("back", "title", false, false, "title_style");
    dialog.SetLayerText("nothing", "title", false, false, "title_style");

    // A text model without a layer of its name keeps its own box in the new style.
    CText* loose = dialog.GetLayers().AddModel(std::make_unique<CText>(&dialog.GetLayers(), "$loose"));
    TTextStyle box = Style(70, 30);
    loose->SetStyle(box);
    dialog.SetLayerText("$loose", "title", false, false, "title_style");
    EXPECT_EQ(loose->GetStyle().width, 70);
    EXPECT_EQ(loose->GetStyle().height, 30);
    EXPECT_EQ(loose->GetStyle().color.GetArgb(), kYellow);
}

TEST_F(DialogTest, PressesStayInTheDialogAndMovesResetTheCursor) {
    auto* behind = new Behind;
    ShowTopWindow(behind);
    auto& log = log_;
    auto* dialog = new RecordingDialog(kFolder, log);
    dialog->AddButton("ok");
    ShowTopWindow(dialog);

    // Local points: a press outside every button is the dialog's all the same.
    EXPECT_TRUE(dialog->OnMouseDown(TPoint(10, 10)));
    SetCursorByName("hand");
    EXPECT_FALSE(dialog->OnMouseMove(TPoint(10, 10)));
    EXPECT_EQ(GetCursorName(), "default");
    EXPECT_TRUE(dialog->OnMouseMove(TPoint(300, 310)));
    SetCursorByName("none");
    // The Windows cursor hides two frames later; only then does the cursor in effect read "none".
    UpdateSystemCursor();
    UpdateSystemCursor();
    dialog->OnMouseMove(TPoint(10, 10));
    EXPECT_EQ(GetCursorName(), "none");
    EXPECT_TRUE(dialog->OnMouseUp(TPoint(10, 10)));
    EXPECT_TRUE(log.empty());  // the move away took the button out of play

    // Through the window manager with screen points: the hover and pressed pictures, then the
    // click; a press over the dialog never reaches the window behind it.
    const SInputEvent over = Mouse(SInputEvent::MouseMove, 640, 494);
    GetWindowManager()->DispatchInput(&over);
    ExpectRect(Frame(), kWidth, kOk.left, kOk.top, kOk.right, kOk.bottom, kHover);
    const SInputEvent down = Mouse(SInputEvent::LeftDown, 640, 494);
    GetWindowManager()->DispatchInput(&down);
    ExpectRect(Frame(), kWidth, kOk.left, kOk.top, kOk.right, kOk.bottom, kPressed);
    const SInputEvent up = Mouse(SInputEvent::LeftUp, 640, 494);
    GetWindowManager()->DispatchInput(&up);
    EXPECT_EQ(log, std::vector<std::string>{"ok"});
    const SInputEvent corner = Mouse(SInputEvent::LeftDown, kLeft + 1, kTop + 1);
    GetWindowManager()->DispatchInput(&corner);
    EXPECT_EQ(behind->presses, 0);
    const SInputEvent away = Mouse(SInputEvent::LeftDown, 5, 5);
    GetWindowManager()->DispatchInput(&away);
    EXPECT_EQ(behind->presses, 1);
}

TEST_F(DialogTest, AClickThatClosesOrEndsTheGameLeavesNothingBehind) {
    auto& log = log_;
    auto* dialog = new RecordingDialog(kFolder, log);
    const std::vector<std::string> sounds = {"click"};
    dialog->AddButton("ok", "", "", "", "U", &sounds);
    dialog->closeOnOk = true;
    ShowTopWindow(dialog);
    dialog->OnMouseDown(TPoint(300, 310));
    dialog->OnMouseUp(TPoint(300, 310));
    // Closed from its own click: alive until the next update, deleted there.
    EXPECT_EQ(log, std::vector<std::string>{"ok"});
    GetWindowManager()->Update(0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "deleted"}));

    // A handler that takes the window manager away ends the release loop; the sound button that
    // was clicked is gone with its dialog.
    log.clear();
    dialog = new RecordingDialog(kFolder, log);
    dialog->AddButton("ok", "", "", "", "U", &sounds);
    dialog->AddButton("go");
    dialog->quitOnOk = true;
    ShowTopWindow(dialog);
    dialog->OnMouseDown(TPoint(300, 310));
    EXPECT_TRUE(dialog->OnMouseUp(TPoint(300, 310)));
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "deleted"}));
    EXPECT_EQ(GetWindowManager(), nullptr);
    CreateWindowManager();
}

TEST_F(DialogTest, AFadedDialogPlaysItsOpeningSoundAtOpenAndAtEachHide) {
    TFadedDialog dialog(nullptr, kFolder);
    EXPECT_NE(DynamicCast<TFadedDialog>(static_cast<TWindow*>(&dialog)), nullptr);
    TDialog plain(kFolder);
    EXPECT_EQ(DynamicCast<TFadedDialog>(static_cast<TWindow*>(&plain)), nullptr);

    ASSERT_EQ(dialog.GetEffects().size(), 1u);
    EXPECT_EQ(SoundOf(dialog.GetEffects()[0].get()), "open_kp");
    dialog.OnShow();
    dialog.OnShow();
    EXPECT_EQ(dialog.GetEffects().size(), 3u);
    // Finished effects go one per update.
    dialog.Update(0.1f);
    EXPECT_EQ(dialog.GetEffects().size(), 2u);
    dialog.Update(0.1f);
    dialog.Update(0.1f);
    EXPECT_TRUE(dialog.GetEffects().empty());
}

// A running game: the engine started on a small data set (a font, a string table, the dialog
// folder), the main window with its device. The frame draws the dialog with its text and button,
// and a click sent as SDL events travels the window procedure, the input filter and the window
// manager to the dialog's handler.
class DialogInGame : public testing_support::GameFolderTest {
protected:
    // Outlives the game, whose stop in TearDown deletes the dialog that writes to it.
    std::vector<std::string> log;
};

TEST_F(DialogInGame, ATextAndAButtonDrawnByTheFrameAndClickedThroughThePlatform) {
    auto write = [&](const std::string& relative, const std::string& bytes) { Write(relative, bytes); };
    testing_support::WriteBftFont(dir_.Path(), "T", {TextTest::FaceT()});
    write("assets/strings.xml", testing_support::ReadFile(testing_support::TestDataPath("ui/strings.xml")));
    for (const char* file : {"batch.xml", "layers.xml", "animator.xml"})
        write(DialogTest::kFolder + file,
              testing_support::ReadFile(testing_support::TestDataPath(std::string("ui/dialog/") + file)));
    write(DialogTest::kFolder + "back.png", DialogTest::Blocks({DialogTest::kBack}, 600, 400));
    write(DialogTest::kFolder + "sheet.png",
          DialogTest::Blocks({DialogTest::kNormal, DialogTest::kPressed, DialogTest::kHover, DialogTest::kGray}, 40, 20));
    ClearNativePathCache();

    ASSERT_TRUE(StartGame(true));
    TTextStyle title;
    title.font = "T";
    title.size = 20;
    title.color = TColor::FromArgb(DialogTest::kYellow);
    GetFontManager()->AddStyle("title_style", title);

    auto* dialog = new RecordingDialog(DialogTest::kFolder, log);
    dialog->AddButton("ok");
    dialog->SetLayerText("_$title", "title", false, false, "title_style");
    ShowTopWindow(dialog);

    auto pump = [] { testing_support::DispatchMessages(); };
    auto push = [&](Uint32 type, int x, int y) {
        int windowX = 0, windowY = 0;
        testing_support::GameToWindow(x, y, windowX, windowY);
        if (type == SDL_MOUSEMOTION) testing_support::PushMouseMotion(windowX, windowY);
        else testing_support::PushMouseButton(windowX, windowY, type == SDL_MOUSEBUTTONDOWN);
    };
    auto frame = [] {
        GetRenderer()->RunFrame();
        const std::vector<std::uint32_t> pixels = testing_support::ReadBackBuffer();
        EXPECT_FALSE(pixels.empty());
        return std::vector<DWORD>(pixels.begin(), pixels.end());
    };

    std::vector<DWORD> pixels = frame();
    RendererTest::ExpectRect(pixels, 1280, kTitleGlyph.left, kTitleGlyph.top, kTitleGlyph.right, kTitleGlyph.bottom,
                             DialogTest::kYellow);
    RendererTest::ExpectRect(pixels, 1280, kOk.left, kOk.top, kOk.right, kOk.bottom, DialogTest::kNormal);

    push(SDL_MOUSEMOTION, 640, 494);
    pump();
    RendererTest::ExpectRect(frame(), 1280, kOk.left, kOk.top, kOk.right, kOk.bottom, DialogTest::kHover);
    push(SDL_MOUSEBUTTONDOWN, 640, 494);
    pump();
    RendererTest::ExpectRect(frame(), 1280, kOk.left, kOk.top, kOk.right, kOk.bottom, DialogTest::kPressed);
    EXPECT_TRUE(log.empty());
    push(SDL_MOUSEBUTTONUP, 640, 494);
    pump();
    EXPECT_EQ(log, std::vector<std::string>{"ok"});
}
