// The window tree without a device: rectangles, child lists, the camera mappings, hover
// tracking, the update walk and the input dispatch.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/anim_model.h"
#include "animation/handle.h"
#include "tests/support/test_environment.h"
#include "ui/input_event.h"
#include "ui/window_ref.h"

namespace {

// A window that logs what reaches it as "<name> <what> x y" and answers as told.
class Probe : public TWindow {
public:
    // The log is held by reference, so it has to outlive the window. The tests declare their log
    // before the root window, which makes the tree go first when the test ends. The position is
    // relative to whatever parent the probe is added to later.
    Probe(std::vector<std::string>& log, const std::string& name, int x, int y, int w, int h) : log_(log) {
        SetName(name);
        SetPosition(x, y);
        SetSize(w, h);
    }
    // The point logged is the one the dispatch hands over, already in this window's local space.
    // The answer steers the walk: true ends it here, false offers the event to the next window
    // below.
    bool OnMouseDown(const TPoint& p) override { return Log("down", p, takesMouse); }
    bool OnMouseUp(const TPoint& p) override { return Log("up", p, takesMouse); }
    bool OnMouseMove(const TPoint& p) override { return Log("move", p, takesMouse); }
    bool OnRightMouseDown(const TPoint& p) override { return Log("right", p, takesMouse); }
    // The short circuit keeps a probe that does not take the press out of the log, so a test that
    // leaves preTakes off sees no "pre" entries.
    bool PreMouseDown(const TPoint& p) override { return preTakes && Log("pre", p, true); }
    // A key has no point, so its code goes in as x with y zero and the entry keeps the common
    // format: key 13 at "upper" is logged as "upper key 13 0".
    bool OnKeyDown(int key) override { return Log("key", TPoint(key, 0), takesKeys); }
    bool OnChar(int key) override { return Log("char", TPoint(key, 0), takesKeys); }
    // The entry is written before the action runs, so it is in the log even when the action
    // changes the tree. The base Update is not called, so a probe does not run its layers.
    void Update(float) override {
        log_.push_back(GetName() + " update");
        if (onUpdate) onUpdate();
    }

    // The defaults differ on purpose of use: a mouse event stops at the first probe hit, while a
    // key passes through the probes unless a test sets takesKeys.
    bool takesMouse = true;
    bool takesKeys = false;
    bool preTakes = false;
    std::function<void()> onUpdate;

private:
    bool Log(const char* what, const TPoint& p, bool result) {
        log_.push_back(GetName() + " " + what + " " + std::to_string(p.x) + " " + std::to_string(p.y));
        return result;
    }
    std::vector<std::string>& log_;
};

SInputEvent Event(int type, int x = 0, int y = 0, int key = 0) {
    SInputEvent e;
    e.type = type;
    e.x = x;
    e.y = y;
    e.key = key;
    return e;
}

// A model that counts its updates and renders.
class CountingModel : public CAnimModel {
public:
    // The counters belong to the test and are held by reference, so the counts can be read without
    // reaching into the model, which the layers own. They must outlive the window whose layers
    // hold the model.
    CountingModel(CAnimator* animator, int& updates, int& renders)
        : CAnimModel(animator, "counter"), updates_(updates), renders_(renders) {}
    void LoadXml(TXmlNode&) override {}
    void Render() override { ++renders_; }
    void Update(float) override { ++updates_; }

private:
    int& updates_;
    int& renders_;
};

}  // namespace

TEST(Window, AbsoluteRectanglesFollowNestedParents) {
    TWindow root;
    root.SetPosition(200, 100);
    root.SetSize(800, 600);
    auto* child = new TWindow();
    child->SetPosition(100, 50);
    child->SetSize(300, 200);
    auto* grandchild = new TWindow();
    grandchild->SetPosition(10, 20);
    grandchild->SetSize(5, 6);
    // AddChild takes ownership through the unique_ptr, and the raw pointer stays usable while the
    // parent keeps the window. The grandchild joins before its parent has a parent of its own, so
    // its absolute rectangle has to reflect the later attachment too.
    child->AddChild(std::unique_ptr<TWindow>(grandchild));
    root.AddChild(std::unique_ptr<TWindow>(child));

    // Offsets add up along the parents: left is 200 + 100 = 300 and right is 300 + 300 = 600. For
    // the grandchild, left is 200 + 100 + 10 = 310 and bottom is 100 + 50 + 20 + 6 = 176.
    EXPECT_EQ(child->GetRect().left, 300);
    EXPECT_EQ(child->GetRect().top, 150);
    EXPECT_EQ(child->GetRect().right, 600);
    EXPECT_EQ(child->GetRect().bottom, 350);
    EXPECT_EQ(grandchild->GetRect().left, 310);
    EXPECT_EQ(grandchild->GetRect().bottom, 176);
    EXPECT_EQ(grandchild->GetLocalRect().left, 10);
    // GetPosition answers in the parent's space, so it stays 100 while the absolute left edge is
    // 300.
    EXPECT_EQ(child->GetPosition().x, 100);
    EXPECT_EQ(child->GetSize().x, 300.0f);

    // Moving the parent moves the whole subtree; sizing keeps the top-left.
    root.SetPosition(0, 0);
    EXPECT_EQ(child->GetRect().left, 100);
    EXPECT_EQ(grandchild->GetRect().left, 110);
    EXPECT_EQ(grandchild->GetRect().top, 70);
    child->SetSize(40, 30);
    EXPECT_EQ(child->GetRect().right, 140);
    EXPECT_EQ(child->GetRect().top, 50);

    // Taken out, a window's rectangle is relative to the screen origin again.
    const std::unique_ptr<TWindow> taken = root.RemoveChild(child);
    EXPECT_EQ(taken.get(), child);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetRect().left, 100);
    EXPECT_EQ(grandchild->GetRect().left, 110);
}

TEST(Window, ChildListOperations) {
    std::vector<std::string> log;
    TWindow parent;
    auto* a = new Probe(log, "a", 0, 0, 10, 10);
    auto* b = new Probe(log, "b", 0, 0, 10, 10);
    auto* c = new Probe(log, "c", 0, 0, 10, 10);
    parent.AddChild(std::unique_ptr<TWindow>(a));
    parent.AddChild(std::unique_ptr<TWindow>(b));
    parent.AddChild(std::unique_ptr<TWindow>(c));
    using List = std::vector<TWindow*>;
    EXPECT_FALSE(parent.HasFlags(TWindow::kListChanged));  // adding is no list change

    parent.AttachChild(a);  // already a child: the order stays
    EXPECT_EQ(parent.GetChildren(), (List{a, b, c}));
    EXPECT_EQ(parent.FindChild("b"), b);
    EXPECT_EQ(parent.FindChild("nobody"), nullptr);

    c->BringToFront();  // already last: nothing
    EXPECT_FALSE(parent.HasFlags(TWindow::kListChanged));
    // The end of the list is the front, so moving a there turns a, b, c into b, c, a. A reorder
    // sets kListChanged, unlike an addition.
    a->BringToFront();
    EXPECT_EQ(parent.GetChildren(), (List{b, c, a}));
    EXPECT_TRUE(parent.HasFlags(TWindow::kListChanged));
    // No update runs in this test to clear the flag, so it is cleared by hand before each step
    // that is expected to set it again.
    parent.ClearFlags(TWindow::kListChanged);

    // The window is taken from its old place and put directly behind b, so b, c, a becomes b, a,
    // c.
    a->PlaceAfter(b);
    EXPECT_EQ(parent.GetChildren(), (List{b, a, c}));
    EXPECT_TRUE(parent.HasFlags(TWindow::kListChanged));
    TWindow stranger;
    a->PlaceAfter(&stranger);  // not a sibling: nothing
    EXPECT_EQ(parent.GetChildren(), (List{b, a, c}));

    // Adding a child of another window moves it there; its old parent's list changed.
    TWindow other;
    parent.ClearFlags(TWindow::kListChanged);
    other.AttachChild(b);
    EXPECT_EQ(parent.GetChildren(), (List{a, c}));
    EXPECT_TRUE(parent.HasFlags(TWindow::kListChanged));
    EXPECT_EQ(b->GetParent(), &other);
}

TEST(Window, DeletingAWindowDetachesItAndDeletesItsChildren) {
    int updates = 0, renders = 0, deletedGrandchildren = 0;
    struct Counted : TWindow {
        explicit Counted(int& counter) : counter_(counter) {}
        ~Counted() override { ++counter_; }
        int& counter_;
    };
    TWindow parent;
    auto* child = new TWindow();
    auto* sibling = new TWindow();
    child->AddChild(std::unique_ptr<TWindow>(new Counted(deletedGrandchildren)));
    child->AddChild(std::unique_ptr<TWindow>(new Counted(deletedGrandchildren)));
    child->GetLayers().AddModel(std::make_unique<CountingModel>(&child->GetLayers(), updates, renders));
    parent.AddChild(std::unique_ptr<TWindow>(child));
    parent.AddChild(std::unique_ptr<TWindow>(sibling));
    // The drawing window is a global pointer. The destructor has to reset it when it names the
    // dying window, or later code would use a deleted object.
    SetDrawingWindow(child);

    // The parent owns this child, yet deleting it directly is allowed: the destructor takes the
    // window out of the parent's list, so the parent does not delete it a second time. It also
    // raises kListChanged, which tells a running walk that its list is no longer the same.
    delete child;
    EXPECT_EQ(deletedGrandchildren, 2);
    EXPECT_EQ(parent.GetChildren(), std::vector<TWindow*>{sibling});
    EXPECT_TRUE(parent.HasFlags(TWindow::kListChanged));
    EXPECT_EQ(GetDrawingWindow(), nullptr);
}

// A window that records its destruction.
struct Mortal : TWindow {
    explicit Mortal(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    // This body runs before the base destructor, so a window's own entry is written before
    // TWindow's destructor deals with its children.
    ~Mortal() override { log_.push_back(name_); }
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(Window, AnOwnedChildDiesWithItsParentAndAnAttachedOneIsOnlyLetGo) {
    std::vector<std::string> died;
    // This window lives on the stack and outside the parent's scope, so the parent must not delete
    // it. It is declared after the log because its own destructor writes there at the end of the
    // test.
    Mortal kept(died, "kept");
    {
        TWindow parent;
        Mortal* owned = parent.AddChild(std::make_unique<Mortal>(died, "owned"));
        parent.AttachChild(&kept);
        parent.AddChild(std::make_unique<Mortal>(died, "second"));
        // The third window's pointer was not kept, so that entry is compared with itself. The
        // check covers the number of children and the first two places.
        EXPECT_EQ(parent.GetChildren(), (std::vector<TWindow*>{owned, &kept, parent.GetChildren()[2]}));
        EXPECT_TRUE(parent.OwnsChild(owned));
        EXPECT_FALSE(parent.OwnsChild(&kept));
    }
    // In list order, and the attached one survives without a parent.
    EXPECT_EQ(died, (std::vector<std::string>{"owned", "second"}));
    EXPECT_EQ(kept.GetParent(), nullptr);
}

TEST(Window, AChildTakenOutComesBackAsItsOwners) {
    std::vector<std::string> died;
    TWindow parent;
    TWindow attached;
    Mortal* owned = parent.AddChild(std::make_unique<Mortal>(died, "owned"));
    parent.AttachChild(&attached);

    // Null here does not mean that nothing was removed. The window did leave the list, as the next
    // line shows, but the parent never owned it and so has no ownership to hand back.
    EXPECT_EQ(parent.RemoveChild(&attached), nullptr);
    EXPECT_EQ(attached.GetParent(), nullptr);
    std::unique_ptr<TWindow> taken = parent.RemoveChild(owned);
    EXPECT_EQ(taken.get(), owned);
    EXPECT_FALSE(parent.HasChildren());
    EXPECT_TRUE(died.empty());

    // Moved to another parent, an owned window keeps being owned, by the new one.
    parent.AddChild(std::move(taken));
    {
        TWindow other;
        // AttachChild normally leaves ownership with the caller, but a window that another parent
        // owns brings that ownership along. When the inner scope ends, the new parent deletes it,
        // and the old one no longer lists it.
        other.AttachChild(owned);
        EXPECT_FALSE(parent.HasChildren());
        EXPECT_TRUE(other.OwnsChild(owned));
    }
    EXPECT_EQ(died, (std::vector<std::string>{"owned"}));
}

TEST(Window, AReferenceToAWindowTurnsNullWhenItGoes) {
    auto window = std::make_unique<TWindow>();
    TWindowRef<TWindow> ref(window.get());
    // The copy has to follow the window by itself. Both references outlive the window and must
    // turn null without their holder doing anything.
    TWindowRef<TWindow> copy = ref;
    EXPECT_EQ(ref.Get(), window.get());
    window.reset();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
}

TEST(Window, DrawAndUpdateRunTheLayers) {
    int updates = 0, renders = 0;
    TWindow window;
    window.GetLayers().AddModel(std::make_unique<CountingModel>(&window.GetLayers(), updates, renders));
    window.Update(0.1f);
    window.Draw();
    // One update against two draws gives different counts, so a swap of the two paths would show
    // up as 2 and 1.
    window.Draw();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(renders, 2);
}

TEST(Window, CameraMappings) {
    TWindow window;
    window.SetPosition(100, 50);
    const TPoint p(650, 384);
    // Without a camera every mapping is the plain offset.
    EXPECT_FALSE(window.IsCameraTransformed());
    EXPECT_EQ(window.ApplyCamera(p).x, 650);
    EXPECT_EQ(window.ScreenToLocal(p).x, 550);
    EXPECT_EQ(window.ScreenToLocal(p).y, 334);

    CVectorHandle position("pos");
    CFloatHandle scale("scale");
    CFloatHandle angle("angle");
    position.SetValue(TVec2(640, 384));
    scale.Set(1.0f);
    // The window reads the handles when it is asked, so later Set calls take effect without
    // binding again. They are locals declared after the window and are destroyed before it, which
    // is why the test unbinds them at the end.
    window.SetCameraHandles(&position, &scale, &angle);
    // A camera at the screen centre with scale 1 and no turn moves no point, so the window counts
    // as untransformed although handles are bound.
    EXPECT_FALSE(window.IsCameraTransformed());
    scale.Set(2.0f);
    EXPECT_TRUE(window.IsCameraTransformed());

    struct Case {
        float px, py, s, a;
        TPoint in, camera, inverse;
    };
    // The camera takes the point relative to its position, scales and turns it, then adds the
    // centre (640, 384). The inverse starts from the centre and adds the camera position. With
    // scale 2, 650 becomes 10 * 2 + 640 = 660, and inversely 10 / 2 + 640 = 645. Truncation
    // applies to the final sum: at scale 0.5, 639 gives 639.5 and then 639. With the camera at
    // (100, 100), the inverse of x 100 is 100 - 640 + 100 = -440.
    const Case cases[] = {
        {640, 384, 2, 0, {650, 384}, {660, 384}, {645, 384}},
        {640, 384, 2, 0, {660, 384}, {680, 384}, {650, 384}},
        // Truncation toward zero on both sides of the centre.
        {640, 384, 0.5f, 0, {639, 383}, {639, 383}, {638, 382}},
        {640, 384, 0.5f, 0, {641, 385}, {640, 384}, {642, 386}},
        // Moved: the camera position goes to the screen centre.
        {100, 100, 1, 0, {100, 100}, {640, 384}, {-440, -184}},
        // A quarter turn: (10, 0) from the centre turns to (0, 10).
        {640, 384, 1, 1.5707964f, {650, 384}, {640, 394}, {640, 374}},
    };
    for (const Case& c : cases) {
        position.SetValue(TVec2(c.px, c.py));
        scale.Set(c.s);
        angle.Set(c.a);
        const TPoint camera = window.ApplyCamera(c.in);
        const TPoint inverse = window.ApplyInverseCamera(c.in);
        EXPECT_EQ(camera.x, c.camera.x) << c.in.x << " scale " << c.s;
        EXPECT_EQ(camera.y, c.camera.y) << c.in.x << " scale " << c.s;
        EXPECT_EQ(inverse.x, c.inverse.x) << c.in.x << " scale " << c.s;
        EXPECT_EQ(inverse.y, c.inverse.y) << c.in.x << " scale " << c.s;
    }

    // Screen and parent mappings: the offset, then the camera, and back.
    position.SetValue(TVec2(640, 384));
    scale.Set(2.0f);
    angle.Set(0.0f);
    EXPECT_EQ(window.ScreenToLocal(TPoint(760, 434)).x, 650);  // (760 - 100 - 640) / 2 + 640
    // The way out runs in the opposite order, camera first and then offset: (650 - 640) * 2 + 640
    // + 100 = 760. This window has no parent, so the parent mappings give the same results as the
    // screen ones.
    EXPECT_EQ(window.LocalToScreen(TPoint(650, 384)).x, 760);
    EXPECT_EQ(window.LocalToParent(TPoint(650, 384)).y, 434);
    EXPECT_EQ(window.ParentToLocal(TPoint(760, 434)).x, 650);

    // A zero scale has no inverse: points go back to the camera position instead of dividing
    // by zero.
    position.SetValue(TVec2(300, 200));
    scale.Set(0.0f);
    EXPECT_EQ(window.ApplyInverseCamera(TPoint(700, 400)).x, 300);
    EXPECT_EQ(window.ApplyInverseCamera(TPoint(700, 400)).y, 200);
    // The forward mapping needs no special case at zero scale: (700 - 300) * 0 + 640 puts any
    // point on the centre.
    EXPECT_EQ(window.ApplyCamera(TPoint(700, 400)).x, 640);
    position.SetValue(TVec2(640, 384));

    window.SetCameraHandles(nullptr, nullptr, nullptr);
    EXPECT_FALSE(window.HasCamera());
    EXPECT_EQ(window.ApplyCamera(p).x, 650);
}

TEST(Window, LoadLayoutBindsTheCameraModel) {
    testing_support::TempDir dir;
    // Layout names are resolved under "assets" in the current directory, so the test moves into
    // its temporary directory. That setting belongs to the whole process and has to be put back
    // before the directory object goes. The checks are EXPECT, which does not leave the test on a
    // failure, so the last line is still reached.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    testing_support::WriteFile(dir.Path() / "assets" / "with_camera.xml",
                               "<ANIMATOR><MODEL type=\"camera\" id=\"camera\" x=\"700\" y=\"384\" scale=\"2\"/>"
                               "</ANIMATOR>");
    testing_support::WriteFile(dir.Path() / "assets" / "plain.xml",
                               "<ANIMATOR><MODEL type=\"float\" id=\"f\"/></ANIMATOR>");
    TWindow window;
    window.LoadLayout("with_camera.xml");
    EXPECT_TRUE(window.HasCamera());
    EXPECT_TRUE(window.IsCameraTransformed());
    // The camera position 700 lands on the centre, so 710 becomes (710 - 700) * 2 + 640 = 660.
    EXPECT_EQ(window.ApplyCamera(TPoint(710, 384)).x, 660);

    // Loading a layout without a camera drops the old one with the old layers.
    window.LoadLayout("plain.xml");
    EXPECT_FALSE(window.HasCamera());
    // Finding the new handle shows that the second layout was really loaded, and that the camera
    // is not missing merely because the load failed.
    EXPECT_NE(window.GetLayers().GetHandle("f"), nullptr);
    EXPECT_EQ(window.GetLayers().GetHandle("camera"), nullptr);
    std::filesystem::current_path(previous);
}

TEST(Window, MouseEventsGoToTheTopmostChildThatContainsThePoint) {
    std::vector<std::string> log;
    TWindow root;
    auto* lower = new Probe(log, "lower", 100, 100, 200, 200);
    auto* upper = new Probe(log, "upper", 150, 150, 100, 100);
    auto* inner = new Probe(log, "inner", 10, 10, 20, 20);
    upper->AddChild(std::unique_ptr<TWindow>(inner));
    root.AddChild(std::unique_ptr<TWindow>(lower));
    root.AddChild(std::unique_ptr<TWindow>(upper));
    upper->takesMouse = false;  // lets presses through to the windows below it

    struct Case {
        SInputEvent event;
        bool handled;
        std::vector<std::string> log;
    };
    // The inner window starts at 150 + 10 = 160, so (165, 170) is (5, 10) to it, and since it
    // takes the press, upper is not asked. The point (200, 200) lies past its edge at 180 and
    // falls to upper. The lower window covers 100 up to but not including 300, so 299 hits it and
    // 300 does not.
    const Case cases[] = {
        // Inside all three: the innermost of the topmost first, in its own local space.
        {Event(SInputEvent::LeftDown, 165, 170), true, {"inner down 5 10"}},
        // Declined by upper: offered to lower.
        {Event(SInputEvent::LeftDown, 200, 200), true, {"upper down 50 50", "lower down 100 100"}},
        // Right edges are outside (half-open); the root swallows the press.
        {Event(SInputEvent::LeftUp, 300, 150), true, {}},
        {Event(SInputEvent::RightDown, 299, 299), true, {"lower right 199 199"}},
        {Event(SInputEvent::MouseMove, 120, 120), true, {"lower move 20 20"}},
        // Key-up and right-button-up reach no handler.
        {Event(SInputEvent::RightUp, 200, 200), false, {}},
        {Event(SInputEvent::KeyUp, 200, 200, 65), false, {}},
    };
    for (const Case& c : cases) {
        log.clear();
        // The two checks are separate because an event can count as handled with an empty log: the
        // plain root window answers true to a press that no probe got.
        EXPECT_EQ(root.DispatchEvent(c.event), c.handled) << c.event.type << " at " << c.event.x;
        EXPECT_EQ(log, c.log) << c.event.type << " at " << c.event.x;
    }
    EXPECT_TRUE(lower->HasFlags(TWindow::kActive));  // a move it handled marks the pointer over it

    // A pre-hook takes the press before any child sees it.
    lower->preTakes = true;
    log.clear();
    EXPECT_TRUE(root.DispatchEvent(Event(SInputEvent::LeftDown, 120, 120)));
    EXPECT_EQ(log, std::vector<std::string>{"lower pre 20 20"});
}

TEST(Window, AParentsCameraDoesNotChangeWhichChildIsHit) {
    std::vector<std::string> log;
    TWindow root;
    CVectorHandle position("pos");
    CFloatHandle scale("scale");
    CFloatHandle angle("angle");
    position.SetValue(TVec2(640, 384));
    scale.Set(2.0f);
    root.SetCameraHandles(&position, &scale, &angle);
    // Through the camera, (700, 384) maps to (670, 384), inside the child; on screen it is not.
    auto* child = new Probe(log, "child", 660, 380, 20, 20);
    root.AddChild(std::unique_ptr<TWindow>(child));
    EXPECT_TRUE(root.DispatchEvent(Event(SInputEvent::LeftDown, 700, 384)));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(root.DispatchEvent(Event(SInputEvent::LeftDown, 665, 385)));
    // The child's local point is the plain offset as well, 665 - 660 and 385 - 380, with no trace
    // of the root's camera.
    EXPECT_EQ(log, std::vector<std::string>{"child down 5 5"});
}

TEST(Window, KeysGoTopmostFirstWithoutAHitTest) {
    std::vector<std::string> log;
    TWindow root;
    auto* lower = new Probe(log, "lower", 0, 0, 10, 10);
    // Neither window is near (900, 900), so the key entries can only come from a walk that ignores
    // the point.
    auto* upper = new Probe(log, "upper", 500, 500, 10, 10);
    root.AddChild(std::unique_ptr<TWindow>(lower));
    root.AddChild(std::unique_ptr<TWindow>(upper));
    // A tree of windows that let keys pass answers false.
    EXPECT_FALSE(root.DispatchEvent(Event(SInputEvent::KeyDown, 900, 900, 13)));
    EXPECT_EQ(log, (std::vector<std::string>{"upper key 13 0", "lower key 13 0"}));
    log.clear();
    lower->takesKeys = true;
    EXPECT_TRUE(root.DispatchEvent(Event(SInputEvent::Char, 0, 0, 'a')));
    EXPECT_EQ(log, (std::vector<std::string>{"upper char 97 0", "lower char 97 0"}));
}

TEST(Window, AHandlerThatRemovesASiblingEndsTheWalkSafely) {
    std::vector<std::string> log;
    TWindow root;
    auto* lower = new Probe(log, "lower", 0, 0, 100, 100);
    auto* middle = new Probe(log, "middle", 0, 0, 100, 100);
    struct Remover : Probe {
        using Probe::Probe;
        bool OnMouseDown(const TPoint& p) override {
            Probe::OnMouseDown(p);
            // The root owns the victim, but its destructor takes it off the root's list, so this
            // is the only deletion. The pointer is cleared afterwards so that another press would
            // delete null, which does nothing.
            delete victim;  // the window leaves the list from its destructor
            victim = nullptr;
            return false;
        }
        TWindow* victim = nullptr;
    };
    auto* upper = new Remover(log, "upper", 0, 0, 100, 100);
    upper->victim = middle;
    root.AddChild(std::unique_ptr<TWindow>(lower));
    root.AddChild(std::unique_ptr<TWindow>(middle));
    root.AddChild(std::unique_ptr<TWindow>(upper));
    // The list changed under the walk: it ends there, and the root itself answers.
    EXPECT_TRUE(root.DispatchEvent(Event(SInputEvent::LeftDown, 5, 5)));
    // The lower window also contains (5, 5) and upper declined, so a walk that carried on would
    // have logged "lower down 5 5".
    EXPECT_EQ(log, std::vector<std::string>{"upper down 5 5"});
    EXPECT_EQ(root.GetChildren(), (std::vector<TWindow*>{lower, upper}));
}

TEST(Window, HoverEndsWhenThePointerLeavesByMoreThanTheSize) {
    std::vector<std::string> log;
    TWindow root;
    auto* window = new Probe(log, "w", 100, 100, 50, 40);
    root.AddChild(std::unique_ptr<TWindow>(window));
    struct Case {
        TPoint mouse;
        bool modal;
        bool keepsActive;
    };
    // The window starts at (100, 100) and is 50 by 40. At (150, 140) the distance equals the size
    // and hover stays, although a half-open hit test would already miss. At x 151 the distance is
    // 51 and hover ends. Above and to the left there is no such margin: y 99 is one pixel outside
    // and ends it.
    const Case cases[] = {
        {{150, 140}, false, true},   // exactly the width and height away: still over it
        {{151, 120}, false, false},  // one more: left
        {{120, 99}, false, false},
        {{151, 120}, true, true},  // a modal window never loses it this way
    };
    for (const Case& c : cases) {
        log.clear();
        // No move is dispatched here, so the hover state is set by hand for each case. The cases
        // share one window, so the modal flag has to be set or cleared each time as well.
        window->SetFlags(TWindow::kActive);
        if (c.modal) window->SetFlags(TWindow::kModal);
        else window->ClearFlags(TWindow::kModal);
        SetMousePosition(c.mouse);
        root.UpdateTree(0.0f);
        EXPECT_EQ(window->HasFlags(TWindow::kActive), c.keepsActive) << c.mouse.x << "," << c.mouse.y;
        // A window that loses hover gets one last move with the outside point in local space,
        // before its update. For (120, 99) that is "w move 20 -1".
        const std::string move = "w move " + std::to_string(c.mouse.x - 100) + " " + std::to_string(c.mouse.y - 100);
        const std::vector<std::string> expected =
            c.keepsActive ? std::vector<std::string>{"w update"} : std::vector<std::string>{move, "w update"};
        EXPECT_EQ(log, expected) << c.mouse.x << "," << c.mouse.y;
    }
    // The mouse position is shared state outside the window tree, so it is reset for the tests
    // that follow.
    SetMousePosition(TPoint());
}

TEST(Window, RemovingAChildDuringTheUpdateStopsTheSiblingsForThatFrame) {
    std::vector<std::string> log;
    TWindow root;
    auto* first = new Probe(log, "first", 0, 0, 10, 10);
    auto* second = new Probe(log, "second", 0, 0, 10, 10);
    auto* third = new Probe(log, "third", 0, 0, 10, 10);
    root.AddChild(std::unique_ptr<TWindow>(first));
    root.AddChild(std::unique_ptr<TWindow>(second));
    root.AddChild(std::unique_ptr<TWindow>(third));
    Probe* added = nullptr;
    first->onUpdate = [&] {
        added = new Probe(log, "added", 0, 0, 10, 10);
        root.AddChild(std::unique_ptr<TWindow>(added));
    };
    root.UpdateTree(0.0f);  // adding is no change: everyone, the new one too
    EXPECT_EQ(log, (std::vector<std::string>{"first update", "second update", "third update", "added update"}));

    log.clear();
    // Left in place, the action would add another window on the next update.
    first->onUpdate = nullptr;
    std::unique_ptr<TWindow> removed;
    // The removed window sits at the end, behind third, yet third is skipped too: the walk stops
    // on the changed list without checking which entry went. The unique_ptr outside the lambda
    // keeps the window alive after the action returns.
    second->onUpdate = [&] { removed = root.RemoveChild(added); };
    root.UpdateTree(0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"first update", "second update"}));
    EXPECT_FALSE(root.HasFlags(TWindow::kListChanged));  // cleared at the end of the update
    second->onUpdate = nullptr;
    log.clear();
    root.UpdateTree(0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"first update", "second update", "third update"}));
}

TEST(Window, AWindowItsOwnerUpdatesIsLeftOutOfTheWalkButNotItsChildren) {
    std::vector<std::string> log;
    TWindow root;
    auto* owned = new Probe(log, "owned", 0, 0, 10, 10);
    auto* inner = new Probe(log, "inner", 0, 0, 10, 10);
    auto* sibling = new Probe(log, "sibling", 0, 0, 10, 10);
    root.AddChild(std::unique_ptr<TWindow>(owned));
    owned->AddChild(std::unique_ptr<TWindow>(inner));
    root.AddChild(std::unique_ptr<TWindow>(sibling));
    // The flag stops the walk from calling this window's own Update, so "owned" is absent from the
    // log, while the walk still descends to its child and goes on to the sibling.
    owned->SetFlags(TWindow::kOwnerUpdated);
    root.UpdateTree(0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"inner update", "sibling update"}));
}
