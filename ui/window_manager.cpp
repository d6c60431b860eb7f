#include "ui/window_manager.h"

#include <algorithm>

#include "foundation/renderer.h"
#include "ui/cursor_manager.h"
#include "ui/window_fader.h"

namespace {

// The manager that GetWindowManager answers; null before creation and from the start of
// DestroyWindowManager on.
TWindowManager* windowManager = nullptr;
// The manager whose lists a dying window must leave; stays set while the manager itself deletes
// its windows.
TWindowManager* listsOwner = nullptr;
IShutdownHooks* shutdownHooks = nullptr;

std::function<void(const SInputEvent&)>& InputSink() {
    static std::function<void(const SInputEvent&)> sink;
    return sink;
}

bool IsMouseType(int type) {
    switch (type) {
        case SInputEvent::LeftDown:
        case SInputEvent::LeftUp:
        case SInputEvent::MouseMove:
        case SInputEvent::RightDown:
        case SInputEvent::RightUp:
            return true;
        default:
            return false;
    }
}

void Erase(std::vector<TWindow*>& list, TWindow* window) {
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

bool Contains(const std::vector<TWindow*>& list, const TWindow* window) {
    return std::find(list.begin(), list.end(), window) != list.end();
}

}  // namespace

TWindowManager::TWindowManager() {
    windowManager = this;
    listsOwner = this;
}

TWindowManager::~TWindowManager() {
    if (windowManager == this) windowManager = nullptr;
    // The windows belong to the lists below; the child list only lets go of them.
    while (HasChildren()) static_cast<void>(RemoveChild(GetChildren().back()).release());
    // One at a time from the live lists: a destructor that deletes another listed window takes
    // it off the list itself, so nothing is deleted twice.
    while (!open_.empty()) {
        TWindow* window = open_.back();
        open_.pop_back();
        delete window;
    }
    while (!deleteLater_.empty()) {
        TWindow* window = deleteLater_.back();
        deleteLater_.pop_back();
        delete window;
    }
    if (listsOwner == this) listsOwner = nullptr;
}

void TWindowManager::Update(float seconds) {
    UpdateCursorAnimation(seconds);
    while (!deleteLater_.empty()) {
        TWindow* window = deleteLater_.front();
        deleteLater_.erase(deleteLater_.begin());
        delete window;
    }

    bool modal = false;
    for (TWindow* child : GetChildren()) modal = modal || child->HasFlags(kModal);
    if (modal && HasFlags(kUpdateAllOnce)) {
        modal = false;
        ClearFlags(kUpdateAllOnce);
    }
    for (std::size_t i = 0; i < GetChildren().size(); ++i) {
        TWindow* child = GetChildren()[i];
        if (!modal || child->HasFlags(kModal)) child->UpdateTree(seconds);
        if (HasFlags(kListChanged)) break;
    }
    ClearFlags(kListChanged);
}

void TWindowManager::Draw() {
    for (std::size_t i = 0; i < GetChildren().size(); ++i) GetChildren()[i]->RenderTree();
    TRenderer* renderer = GetRenderer();
    SetDrawingWindow(this);
    if (renderer != nullptr) renderer->PushState();
    SetupDrawTransform();
    DrawAfterChildren();
    SetDrawingWindow(nullptr);
    if (renderer != nullptr) renderer->PopState();
}

void TWindowManager::DrawCursor() { DrawCursorSprite(); }

void TWindowManager::DispatchInput(const SInputEvent* event) {
    if (event == nullptr) return;
    if (InputSink()) InputSink()(*event);
    SInputEvent e = *event;
    if (IsMouseType(e.type)) {
        if (IsCursorLocked()) return;
        const TRect viewport = GetViewportRect();
        const TVec2 scale = GetScreenScale();
        // Truncation toward zero: a point just left of the picture maps to 0, not -1.
        if (scale.x != 0.0f) e.x = static_cast<int>(static_cast<float>(e.x - viewport.left) / scale.x);
        if (scale.y != 0.0f) e.y = static_cast<int>(static_cast<float>(e.y - viewport.top) / scale.y);
        switch (e.type) {
            case SInputEvent::LeftDown: leftHeld_ = true; break;
            case SInputEvent::LeftUp: leftHeld_ = false; break;
            case SInputEvent::RightDown: rightHeld_ = true; break;
            case SInputEvent::RightUp: rightHeld_ = false; break;
            case SInputEvent::MouseMove:
                leftHeld_ = (e.flags & SInputEvent::LeftHeld) != 0;
                rightHeld_ = (e.flags & SInputEvent::RightHeld) != 0;
                break;
            default: break;
        }
    }
    if ((e.flags & SInputEvent::ShiftKey) != 0) {
        if (e.type == SInputEvent::KeyDown) shiftHeld_ = true;
        else if (e.type == SInputEvent::KeyUp) shiftHeld_ = false;
    }
    if ((e.flags & SInputEvent::CtrlKey) != 0) {
        if (e.type == SInputEvent::KeyDown) ctrlHeld_ = true;
        else if (e.type == SInputEvent::KeyUp) ctrlHeld_ = false;
    }
    if (e.type == SInputEvent::MouseMove) {
        SetMousePosition(TPoint(e.x, e.y));
        MoveCursor(e.x, e.y);
    }

    bool modal = false;
    for (TWindow* child : GetChildren()) modal = modal || child->HasFlags(kModal);
    if (!modal) {
        DispatchEvent(e);
        return;
    }
    // Only the active modal window hears anything, without a hit test. The walk ends when a
    // handler changes the list (closes or raises a window), so it never steps over a changed list.
    const std::uint32_t generation = GetListGeneration();
    for (std::size_t i = GetChildren().size(); i-- > 0;) {
        TWindow* child = GetChildren()[i];
        if (child->HasFlags(kModal) && child->HasFlags(kActive)) child->DispatchEvent(e);
        if (GetListGeneration() != generation) break;
    }
}

void TWindowManager::TakeOut(TWindow* window) {
    if (Contains(open_, window)) {
        // The open list keeps the window: the child list only lets go of it.
        static_cast<void>(RemoveChild(window).release());
        Erase(open_, window);
        SetFlags(kListChanged);
    }
    window->ClearFlags(kActive);
    if (window->HasFlags(kModal)) {
        for (TWindow* open : open_) {
            if (open->HasFlags(kModal)) {
                open->SetFlags(kActive);
                break;
            }
        }
    }
}

TWindowManager* GetWindowManager() { return windowManager; }

void CreateWindowManager() {
    if (windowManager == nullptr) new TWindowManager();
    CreateCursorManager();
}

void DestroyWindowManager() {
    TWindowManager* manager = windowManager;
    if (manager == nullptr) return;
    windowManager = nullptr;
    IShutdownHooks* hooks = shutdownHooks;
    const bool hadQuest = hooks != nullptr && hooks->HasGameQuest();
    DestroyCursorManager();
    // The manager's destructor deletes the open windows and also those still waiting on the
    // delete-later list, which would otherwise never be freed.
    delete manager;
    // A game quest saves from its destructor; otherwise the settings are saved here.
    if (hooks != nullptr && !(hadQuest && !hooks->HasGameQuest())) hooks->SaveSettings();
}

void SetShutdownHooks(IShutdownHooks* hooks) { shutdownHooks = hooks; }

IShutdownHooks* GetShutdownHooks() { return shutdownHooks; }

void ShowTopWindow(TWindow* window) {
    TWindowManager* manager = windowManager;
    if (manager == nullptr || window == nullptr) return;
    bool found = false;
    for (TWindow* open : manager->open_) {
        open->ClearFlags(TWindow::kActive);
        if (open == window) {
            manager->AttachChild(window);
            found = true;
        }
    }
    if (!found) {
        manager->open_.push_back(window);
        manager->AttachChild(window);
    }
    window->SetFlags(TWindow::kActive);
}

void CloseTopWindow(TWindow* window) {
    TWindowManager* manager = windowManager;
    if (manager == nullptr || window == nullptr) return;
    manager->TakeOut(window);
    if (!Contains(manager->deleteLater_, window)) manager->deleteLater_.push_back(window);
}

void HideTopWindow(TWindow* window) {
    TWindowManager* manager = windowManager;
    if (manager == nullptr || window == nullptr) return;
    manager->TakeOut(window);
}

void SwitchTopWindow(TWindow* oldWindow, TWindow* newWindow, bool deleteOld) {
    ShowTopWindow(newWindow);
    if (deleteOld) CloseTopWindow(oldWindow);
    else HideTopWindow(oldWindow);
}

void DetachTopWindow(TWindow* window) {
    if (windowManager != nullptr && window != nullptr) static_cast<void>(windowManager->RemoveChild(window).release());
}

TWindow* GetTopOpenWindow() {
    if (windowManager == nullptr) return nullptr;
    const auto& open = windowManager->OpenWindows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (DynamicCast<TWindowFader>(*it) == nullptr) return *it;
    }
    return nullptr;
}

TWindow* GetSecondTopOpenWindow() {
    if (windowManager == nullptr) return nullptr;
    const auto& open = windowManager->OpenWindows();
    if (open.size() < 2) return nullptr;
    for (std::size_t i = open.size() - 1; i-- > 0;) {
        if (DynamicCast<TWindowFader>(open[i]) == nullptr) return open[i];
    }
    return nullptr;
}

TWindow* GetFirstModalTopWindow() {
    if (windowManager == nullptr) return nullptr;
    for (TWindow* open : windowManager->OpenWindows()) {
        if (open->HasFlags(TWindow::kModal)) return open;
    }
    return nullptr;
}

void DropFromWindowLists(TWindow* window) {
    if (listsOwner == nullptr || window == nullptr || window == listsOwner) return;
    Erase(listsOwner->open_, window);
    Erase(listsOwner->deleteLater_, window);
}

void SetInputSinkForTesting(std::function<void(const SInputEvent&)> sink) { InputSink() = std::move(sink); }
