// Window faders on a real device, driven by time: what each state draws (pixels) and which
// window gets the input, the pending windows becoming children only between the end of "show"
// and the start of "hide", the dialog snapshot, the dialog fader closing itself (and letting go of
// a dialog it does not own), the pause fader's sounds and the auto fader.
//
// The fixtures: a blue full-screen darkening that fades in over one second with "show" and out
// with "hide"; window sets whose "window" model fades the same way; a carried 200 x 100 red
// window in the middle of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "media/sound.h"
#include "tests/media/texture_fixture.h"
#include "ui/cursor_manager.h"
#include "ui/dialog.h"
#include "ui/input_event.h"
#include "ui/window_fader.h"
#include "ui/window_manager.h"

namespace {

constexpr DWORD kBlue = 0xFF0000FFu;
constexpr DWORD kRed = 0xFFFF0000u;
constexpr DWORD kGreen = 0xFF00FF00u;
// The carried window: 200 x 100 at (540, 334), centred on the screen.
const TRect kCarried(540, 334, 740, 434);
const TPoint kInside(640, 384);
const TPoint kOutside(100, 600);

// A window drawn as one opaque colour that counts the presses reaching it.
template <typename Base>
class Painted : public Base {
public:
    explicit Painted(std::vector<std::string>& log, DWORD color = kRed) : log_(log), color_(color) {
        this->SetPosition(kCarried.left, kCarried.top);
        this->SetSize(kCarried.Width(), kCarried.Height());
    }
    ~Painted() override { log_.push_back("deleted"); }
    void Draw() override {
        const TVec2 size = this->GetSize();
        RendererTest::DrawQuad(0.0f, 0.0f, size.x, size.y, color_);
    }
    bool OnMouseDown(const TPoint&) override {
        log_.push_back("press");
        return true;
    }

protected:
    std::vector<std::string>& log_;

private:
    DWORD color_;
};

using PaintedWindow = Painted<TWindow>;

// A dialog that records the fader's notifications; it takes the presses given to it by its
// fader only when told to.
class PaintedDialog : public Painted<TDialog> {
public:
    using Painted<TDialog>::Painted;
    bool OnMouseDown(const TPoint& point) override {
        log_.push_back("dialog press");
        return kCarried.Contains(point.x, point.y) || consumeAll;
    }
    void OnShow() override { log_.push_back("on show"); }
    void OnFilmEnd() override { log_.push_back("film end"); }
    bool consumeAll = false;
};

SInputEvent Press(const TPoint& point) {
    SInputEvent event;
    event.type = SInputEvent::LeftDown;
    event.x = point.x;
    event.y = point.y;
    return event;
}

int Channel(DWORD pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// Each channel within 3 of the expected one (blending rounds either way).
::testing::AssertionResult Near(DWORD pixel, int red, int green, int blue) {
    if (std::abs(Channel(pixel, 16) - red) <= 3 && std::abs(Channel(pixel, 8) - green) <= 3 &&
        std::abs(Channel(pixel, 0) - blue) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "pixel 0x" << pixel << std::dec << ", wanted " << red << ", "
                                         << green << ", " << blue;
}

bool Contains(const std::vector<TWindow*>& list, const TWindow* window) {
    return std::find(list.begin(), list.end(), window) != list.end();
}

}  // namespace

class WindowFaderTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        Write("assets/images/dark.png", EncodePng(Solid(kBlue, 1280, 768), 1280, 768));
        for (const char* name : {"fade.xml", "fade_menu.xml", "window_menu.xml", "window_back.xml"})
            Write(std::string("assets/effects/") + name,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("ui/") + name)));
        Write("assets/effects/window.xml",
              testing_support::ReadFile(testing_support::TestDataPath("ui/window_back.xml")));
        CreateWindowManager();
    }
    void TearDown() override {
        DestroyWindowManager();
        TextureTest::TearDown();
    }

    static Pixels Solid(DWORD color, int width, int height) {
        Pixels rgba;
        for (int i = 0; i < width * height; ++i)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                                     static_cast<unsigned char>(color), static_cast<unsigned char>(color >> 24)});
        return rgba;
    }

    // The window manager's update by that many seconds.
    static void Step(float seconds) { GetWindowManager()->Update(seconds); }
    // The manager's drawing on a cleared back buffer, after an update without time: the sprites
    // take their handles' values when the models update, before the functions advance, so this
    // shows the frame the last step reached.
    std::vector<DWORD> Draw() {
        Step(0.0f);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        GetWindowManager()->Draw();
        return TargetPixels();
    }
    static DWORD At(const std::vector<DWORD>& pixels, const TPoint& point) { return pixels[point.y * kWidth + point.x]; }
    static void Click(const TPoint& point) {
        const SInputEvent event = Press(point);
        GetWindowManager()->DispatchInput(&event);
    }

    std::vector<std::string> log_;
};

// The whole cycle of the plain fader: nothing of the carried window is drawn or reachable until
// "show" has ended, a hide asked for meanwhile is dropped, the window is a live child only
// between the end of "show" and the start of "hide", and the fader stays open when "hide" ends.
TEST_F(WindowFaderTest, PlainFaderCycleByPixelsAndInput) {
    auto* behind = new PaintedWindow(log_, kGreen);
    behind->SetPosition(0, 0);
    behind->SetSize(1280, 768);
    ShowTopWindow(behind);
    auto* fader = new TWindowFader(FaderFilePath("window_back.xml"), FaderFilePath("fade.xml"));
    ASSERT_EQ(GetTopWindowFader(), fader);
    auto* window = new PaintedWindow(log_);
    fader->AddPending(std::unique_ptr<TWindow>(window));
    EXPECT_EQ(window->GetParent(), fader);
    EXPECT_FALSE(fader->HasChildren());

    // Constructed: the fade set alone, at its loaded (transparent) frame, over the window behind.
    EXPECT_EQ(At(Draw(), kInside), kGreen);

    fader->Show();
    EXPECT_FALSE(fader->IsShown());
    // The first frame of "show": a transparent darkening, no picture (the plain fader takes
    // none) and no live window; the press reaches neither the carried window nor the one behind.
    EXPECT_EQ(At(Draw(), kInside), kGreen);
    Click(kInside);
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(fader->IsHideRequested());
    EXPECT_FALSE(fader->GetSnapshotTexture1().IsValid());

    Step(0.5f);  // the hide asked for during "show" is dropped
    EXPECT_FALSE(fader->IsHideRequested());
    EXPECT_TRUE(Near(At(Draw(), kInside), 0x00, 0x7F, 0x7F));  // half-dark blue over green
    EXPECT_TRUE(Contains(fader->GetPending(), window));

    Step(0.6f);  // "show" has ended
    EXPECT_TRUE(fader->IsShown());
    EXPECT_TRUE(fader->GetPending().empty());
    EXPECT_EQ(fader->GetChildren(), std::vector<TWindow*>{window});
    EXPECT_EQ(window->GetParent(), fader);
    // The window set stays at the last frame of "show".
    EXPECT_EQ(fader->GetWindowSet().GetFloat("window.trans"), 1.0f);
    std::vector<DWORD> pixels = Draw();
    EXPECT_EQ(At(pixels, kInside), kRed);
    EXPECT_EQ(At(pixels, kOutside), kBlue);
    Click(kInside);
    EXPECT_EQ(log_, std::vector<std::string>{"press"});
    EXPECT_FALSE(fader->IsHideRequested());
    Click(kOutside);  // taken by the fader, never by the window behind
    EXPECT_EQ(log_.size(), 1u);
    EXPECT_TRUE(fader->IsHideRequested());

    Step(0.5f);  // the hide runs: the window is pending again and the darkening half gone
    EXPECT_FALSE(fader->HasChildren());
    EXPECT_TRUE(Contains(fader->GetPending(), window));
    EXPECT_EQ(window->GetParent(), nullptr);
    EXPECT_TRUE(Near(At(Draw(), kInside), 0x00, 0x7F, 0x7F));
    EXPECT_FALSE(fader->IsHideFinished());
    Click(kInside);
    EXPECT_EQ(log_.size(), 1u);

    Step(0.6f);  // hidden: the plain fader stays open at the last frame
    EXPECT_TRUE(fader->IsHideFinished());
    EXPECT_EQ(fader->GetWindowSet().GetFloat("window.trans"), 0.0f);
    EXPECT_TRUE(Contains(GetWindowManager()->OpenWindows(), fader));
    EXPECT_EQ(At(Draw(), kInside), kGreen);

    // Shown again: the cycle restarts; the hidden flag stays as it was.
    fader->Show();
    Step(1.1f);
    EXPECT_TRUE(fader->IsShown());
    EXPECT_TRUE(fader->IsHideFinished());
    EXPECT_EQ(At(Draw(), kInside), kRed);
    CloseTopWindow(behind);
}

TEST_F(WindowFaderTest, AFaderClosedInTheMiddleOfShowDeletesItsPendingWindows) {
    auto* fader = new TWindowFader(FaderFilePath("window_back.xml"), FaderFilePath("fade.xml"));
    fader->AddPending(std::unique_ptr<TWindow>(new PaintedWindow(log_)));
    fader->Show();
    Step(0.5f);
    fader->Close();
    EXPECT_FALSE(Contains(GetWindowManager()->OpenWindows(), fader));
    EXPECT_TRUE(Contains(GetWindowManager()->WindowsToDelete(), fader));
    EXPECT_TRUE(log_.empty());
    Step(0.0f);
    EXPECT_EQ(log_, std::vector<std::string>{"deleted"});
    EXPECT_EQ(At(Draw(), kInside), kBlack);
}

TEST_F(WindowFaderTest, PlainFaderTakesMorePendingWindowsOnlyUntilItHasChildren) {
    auto* fader = new TWindowFader(FaderFilePath("window_back.xml"), FaderFilePath("fade.xml"));
    auto* first = new PaintedWindow(log_);
    auto* second = new PaintedWindow(log_);
    fader->AddPending(std::unique_ptr<TWindow>(first));
    fader->AddPending(std::unique_ptr<TWindow>(second));
    fader->Show();
    Step(1.1f);
    EXPECT_EQ(fader->GetChildren(), (std::vector<TWindow*>{first, second}));
    PaintedWindow late(log_);
    fader->AttachPending(&late);
    EXPECT_TRUE(fader->GetPending().empty());
    EXPECT_EQ(late.GetParent(), nullptr);
}

// A dialog fades in and out: its picture (taken at its own size) at the dialog's place over the
// darkening at the start, middle and end of "show", the live dialog once shown, and the fader
// closing itself when "hide" ends, the dialog deleted with it.
TEST_F(WindowFaderTest, DialogFaderFadesTheDialogInAndOutAndClosesItself) {
    auto* fader = new TDialogFader(FaderFilePath("window_menu.xml"), nullptr);
    ASSERT_EQ(GetTopWindowFader(), fader);
    auto* dialog = new PaintedDialog(log_);
    fader->AddPending(std::unique_ptr<TWindow>(dialog));
    EXPECT_EQ(fader->GetDialog(), dialog);
    EXPECT_EQ(dialog->GetParent(), nullptr);
    EXPECT_EQ(fader->GetWindowSet().GetVector("window.pos").x, 640.0f);
    EXPECT_EQ(fader->GetWindowSet().GetVector("window.pos").y, 384.0f);
    PaintedDialog second(log_);
    fader->AttachPending(&second);  // one dialog at a time
    EXPECT_EQ(fader->GetDialog(), dialog);
    EXPECT_EQ(fader->GetPending().size(), 1u);

    fader->Show();
    TTexture* picture = fader->GetSnapshotTexture1().Get();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 200);
    EXPECT_EQ(picture->GetHeight(), 100);
    const std::vector<DWORD> texels = Texels(picture);
    EXPECT_EQ(std::count(texels.begin(), texels.end(), kRed), 200 * 100);
    // Restored after the picture.
    EXPECT_EQ(dialog->GetPosition().x, kCarried.left);
    EXPECT_EQ(dialog->GetPosition().y, kCarried.top);

    EXPECT_EQ(At(Draw(), kInside), kBlack);  // start: everything transparent
    Step(0.5f);
    std::vector<DWORD> pixels = Draw();
    // Middle: the half-transparent picture over the half-dark screen, only where the dialog is.
    EXPECT_TRUE(Near(At(pixels, kInside), 0x7F, 0x00, 0x3F));
    EXPECT_TRUE(Near(At(pixels, TPoint(kCarried.left, kCarried.top)), 0x7F, 0x00, 0x3F));
    EXPECT_TRUE(Near(At(pixels, TPoint(kCarried.left - 1, kCarried.top)), 0, 0, 0x7F));
    EXPECT_TRUE(Near(At(pixels, TPoint(kCarried.right, kCarried.bottom - 1)), 0, 0, 0x7F));
    EXPECT_TRUE(Near(At(pixels, kOutside), 0, 0, 0x7F));
    Click(kInside);  // while fading the press reaches the dialog only through the fader
    EXPECT_EQ(log_, std::vector<std::string>{"dialog press"});
    EXPECT_FALSE(fader->IsHideRequested());

    Step(0.6f);  // end: the live dialog over the full darkening
    EXPECT_TRUE(fader->IsShown());
    EXPECT_EQ(fader->GetChildren(), std::vector<TWindow*>{dialog});
    pixels = Draw();
    ExpectRect(pixels, kWidth, kCarried.left, kCarried.top, kCarried.right, kCarried.bottom, kRed);
    EXPECT_EQ(At(pixels, kOutside), kBlue);

    // A press the dialog takes keeps it open; one it leaves starts the hide.
    log_.clear();
    dialog->consumeAll = true;
    Click(kOutside);
    EXPECT_FALSE(fader->IsHideRequested());
    dialog->consumeAll = false;
    Click(kOutside);
    EXPECT_TRUE(fader->IsHideRequested());
    EXPECT_EQ(log_, (std::vector<std::string>{"dialog press", "dialog press"}));

    log_.clear();
    Step(0.5f);
    EXPECT_EQ(log_, std::vector<std::string>{"on show"});
    EXPECT_FALSE(fader->HasChildren());
    pixels = Draw();
    EXPECT_TRUE(Near(At(pixels, kInside), 0x7F, 0x00, 0x3F));
    EXPECT_TRUE(Near(At(pixels, kOutside), 0, 0, 0x7F));

    Step(0.6f);
    EXPECT_TRUE(fader->IsHideFinished());
    EXPECT_FALSE(Contains(GetWindowManager()->OpenWindows(), fader));
    EXPECT_TRUE(Contains(GetWindowManager()->WindowsToDelete(), fader));
    EXPECT_EQ(log_, (std::vector<std::string>{"on show", "film end"}));
    Step(0.0f);
    EXPECT_EQ(log_, (std::vector<std::string>{"on show", "film end", "deleted"}));
    EXPECT_EQ(At(Draw(), kInside), kBlack);
}

TEST_F(WindowFaderTest, DialogFaderOfAnOwnerLeavesItAndLetsGoOfADialogItDoesNotOwn) {
    auto* owner = new TWindow();
    ShowTopWindow(owner);
    auto* fader = new TDialogFader(FaderFilePath("window_menu.xml"), owner);
    EXPECT_EQ(fader->GetParent(), owner);
    EXPECT_FALSE(Contains(GetWindowManager()->OpenWindows(), fader));
    auto dialog = std::make_unique<PaintedDialog>(log_);
    fader->AttachPending(dialog.get());
    fader->Show();
    Step(1.1f);
    EXPECT_EQ(fader->GetChildren(), std::vector<TWindow*>{dialog.get()});
    fader->RequestHide();
    Step(1.1f);
    EXPECT_FALSE(Contains(owner->GetChildren(), fader));
    EXPECT_TRUE(Contains(GetWindowManager()->WindowsToDelete(), fader));
    Step(0.0f);  // the fader is gone; the dialog lives on, detached
    EXPECT_EQ(log_, (std::vector<std::string>{"on show", "film end"}));
    EXPECT_EQ(dialog->GetParent(), nullptr);
}

// The quest's shot transition drives a dialog fader outside the tree until its hide has ended:
// the flag is set, and a fader without a parent does not close itself.
TEST_F(WindowFaderTest, DialogFaderWithoutParentReportsTheHideAndStaysOpen) {
    auto* fader = new TDialogFader(FaderFilePath("window_menu.xml"), nullptr);
    fader->AddPending(std::unique_ptr<TWindow>(new PaintedDialog(log_)));
    fader->Show();
    Step(1.1f);
    DetachTopWindow(fader);
    ASSERT_EQ(fader->GetParent(), nullptr);
    fader->RequestHide();
    for (int i = 0; i < 10 && !fader->IsHideFinished(); ++i) fader->Update(0.5f);
    EXPECT_TRUE(fader->IsHideFinished());
    EXPECT_TRUE(Contains(GetWindowManager()->OpenWindows(), fader));
    EXPECT_TRUE(GetWindowManager()->WindowsToDelete().empty());
    EXPECT_EQ(log_, std::vector<std::string>{"on show"});
}

TEST_F(WindowFaderTest, DialogFaderSetsTheDefaultCursorOnMovesUnlessItIsHidden) {
    auto* fader = new TDialogFader(FaderFilePath("window_menu.xml"), nullptr);
    SetCursorByName("wait");
    EXPECT_TRUE(fader->OnMouseMove(kOutside));
    EXPECT_EQ(GetCursorName(), "default");
    SetCursorByName("none");
    // The Windows cursor hides two frames later; only then does the cursor in effect read "none".
    UpdateSystemCursor();
    UpdateSystemCursor();
    fader->OnMouseMove(kOutside);
    EXPECT_EQ(GetCursorName(), "none");
    // The plain fader lets moves pass.
    auto* plain = new TWindowFader(FaderFilePath("window_back.xml"), FaderFilePath("fade.xml"));
    EXPECT_FALSE(plain->OnMouseMove(kOutside));
}

// The pause fader keeps the sounds paused until it is deleted, which is at the manager's update
// after it closed itself, not when "hide" ends.
TEST_F(WindowFaderTest, PauseFaderPausesTheSoundsForItsLifetime) {
    std::unique_ptr<TSoundChannel> channel(map_->GetSound("tone"));
    ASSERT_NE(channel, nullptr);
    channel->Play();
    ASSERT_EQ(channel->GetState(), TSoundChannel::Playing);
    auto* fader = new TPauseFader(FaderFilePath("window_menu.xml"), nullptr);
    EXPECT_NE(DynamicCast<TDialogFader>(static_cast<TWindow*>(fader)), nullptr);
    EXPECT_EQ(channel->GetState(), TSoundChannel::Paused);
    fader->AddPending(std::unique_ptr<TWindow>(new PaintedDialog(log_)));
    fader->Show();
    Step(1.1f);
    fader->RequestHide();
    Step(1.1f);
    EXPECT_TRUE(Contains(GetWindowManager()->WindowsToDelete(), fader));
    EXPECT_EQ(channel->GetState(), TSoundChannel::Paused);
    Step(0.0f);
    EXPECT_EQ(channel->GetState(), TSoundChannel::Playing);
}

TEST_F(WindowFaderTest, AutoFaderNeverReportsShownAndClosesItselfAfterTheHide) {
    auto* fader = new TAutoFader();
    EXPECT_EQ(GetTopWindowFader(), fader);
    auto* window = new PaintedWindow(log_);
    fader->AddPending(std::unique_ptr<TWindow>(window));
    fader->Show();
    Step(1.1f);
    EXPECT_EQ(fader->GetChildren(), std::vector<TWindow*>{window});
    EXPECT_FALSE(fader->IsShown());
    EXPECT_EQ(At(Draw(), kInside), kRed);
    fader->RequestHide();
    Step(0.5f);
    EXPECT_TRUE(Contains(GetWindowManager()->OpenWindows(), fader));
    Step(0.6f);
    EXPECT_FALSE(Contains(GetWindowManager()->OpenWindows(), fader));
    EXPECT_FALSE(fader->IsHideFinished());
    Step(0.0f);
    EXPECT_EQ(log_, std::vector<std::string>{"deleted"});
}

// An attached window is carried but never deleted by the fader: it survives the fader at every
// stage, and one its holder deletes while the fader carries it leaves no pointer behind.
TEST_F(WindowFaderTest, AnAttachedWindowIsOnlyCarriedAndLeavesTheFaderWhenItsHolderDeletesIt) {
    for (const char* stage : {"pending", "shown", "hidden"}) {
        SCOPED_TRACE(stage);
        const std::string name = stage;
        auto held = std::make_unique<PaintedDialog>(log_);
        auto* fader = new TDialogFader(FaderFilePath("window_menu.xml"), nullptr);
        fader->AttachPending(held.get());
        fader->Show();
        if (name != "pending") Step(1.1f);
        if (name == "hidden") {
            fader->Hide();
            Step(0.5f);
        }
        held.reset();
        EXPECT_TRUE(fader->GetPending().empty());
        EXPECT_FALSE(fader->HasChildren());
        EXPECT_EQ(fader->GetDialog(), nullptr);
        // The fader goes on without it: it draws, takes input and closes.
        Draw();
        Click(kInside);
        fader->Close();
        Step(0.0f);
        log_.clear();
    }

    // Kept by its holder, the window outlives a fader deleted in the middle of "show".
    auto held = std::make_unique<PaintedWindow>(log_);
    auto* fader = new TWindowFader(FaderFilePath("window_back.xml"), FaderFilePath("fade.xml"));
    fader->AttachPending(held.get());
    fader->Show();
    Step(0.5f);
    fader->Close();
    Step(0.0f);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(held->GetParent(), nullptr);
}

// An owned window handed to a fader that declines it is destroyed at once rather than lost.
TEST_F(WindowFaderTest, AWindowTheFaderDeclinesIsDestroyed) {
    auto* fader = new TDialogFader(FaderFilePath("window_menu.xml"), nullptr);
    auto* first = fader->AddPending(std::make_unique<PaintedDialog>(log_));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(fader->AddPending(std::make_unique<PaintedDialog>(log_)), nullptr);
    EXPECT_EQ(log_, std::vector<std::string>{"deleted"});
    EXPECT_EQ(fader->GetDialog(), first);
}
