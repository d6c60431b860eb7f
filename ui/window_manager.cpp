#include "ui/window_manager.h"

#include <algorithm>

#include "app/game_hooks.h"
#include "quest/quest.h"
#include "ui/cursor_manager.h"
#include "ui/window_fader.h"

namespace {
TWindowManager* windowManager = nullptr;

std::function<void(const SInputEvent&)>& InputSink() {
    static std::function<void(const SInputEvent&)> sink;
    return sink;
}
}  // namespace

TWindowManager::TWindowManager() { windowManager = this; }

TWindowManager::~TWindowManager() {
    for (TWindow* window : deleteLater_) delete window;
    deleteLater_.clear();
    std::vector<TWindow*> open;
    open.swap(open_);
    for (auto it = open.rbegin(); it != open.rend(); ++it) delete *it;
}

void TWindowManager::Update(float seconds) {
    std::vector<TWindow*> doomed;
    doomed.swap(deleteLater_);
    for (TWindow* window : doomed) delete window;
    const std::vector<TWindow*> open = open_;
    for (TWindow* window : open) {
        if (std::find(open_.begin(), open_.end(), window) != open_.end()) window->Update(seconds);
    }
}

void TWindowManager::Draw() {
    for (TWindow* window : open_) window->Draw();
}

void TWindowManager::DispatchInput(const SInputEvent* event) {
    if (event != nullptr && InputSink()) InputSink()(*event);
}

TWindowManager* GetWindowManager() { return windowManager; }

void CreateWindowManager() {
    if (windowManager == nullptr) new TWindowManager();
    CreateCursorManager();
}

void DestroyWindowManager() {
    TWindowManager* manager = windowManager;
    if (manager == nullptr) return;
    const bool hadQuest = CQuest::GetCurrent() != nullptr;
    delete manager;
    windowManager = nullptr;
    DestroyCursorManager();
    // A game quest saves from its destructor; otherwise the settings are saved here.
    if (!(hadQuest && CQuest::GetCurrent() == nullptr)) SaveSettings();
}

void ShowTopWindow(TWindow* window) {
    if (windowManager == nullptr || window == nullptr) return;
    auto& open = windowManager->open_;
    if (std::find(open.begin(), open.end(), window) == open.end()) open.push_back(window);
}

void CloseTopWindow(TWindow* window) {
    if (windowManager == nullptr || window == nullptr) return;
    auto& open = windowManager->open_;
    open.erase(std::remove(open.begin(), open.end(), window), open.end());
    windowManager->deleteLater_.push_back(window);
}

void HideTopWindow(TWindow* window) {
    if (windowManager == nullptr || window == nullptr) return;
    auto& open = windowManager->open_;
    open.erase(std::remove(open.begin(), open.end(), window), open.end());
}

void SwitchTopWindow(TWindow* oldWindow, TWindow* newWindow, bool deleteOld) {
    ShowTopWindow(newWindow);
    if (deleteOld) CloseTopWindow(oldWindow);
    else HideTopWindow(oldWindow);
}

void BringTopWindowToFront(TWindow* window) {
    if (windowManager == nullptr || window == nullptr) return;
    auto& open = windowManager->open_;
    const auto found = std::find(open.begin(), open.end(), window);
    if (found == open.end()) return;
    open.erase(found);
    open.push_back(window);
}

TWindow* GetTopOpenWindow() {
    if (windowManager == nullptr) return nullptr;
    const auto& open = windowManager->OpenWindows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (DynamicCast<TWindowFader>(*it) == nullptr) return *it;
    }
    return nullptr;
}

void SetInputSinkForTesting(std::function<void(const SInputEvent&)> sink) { InputSink() = std::move(sink); }
