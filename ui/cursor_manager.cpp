/*
 * Shows the pointer in one of two forms, a Windows cursor or an animated set drawn by the game,
 * picked by cursor name and by the hardware-cursor setting. CreateCursorManager must run before
 * sets are registered or selected. SetCursorByName then makes one registered set current, and the
 * move, update and draw functions work on that set. UpdateSystemCursor separately brings the
 * visibility of the Windows cursor in line with the name and the setting. A lock hides both forms
 * and makes selections drop out.
 */
#include "ui/cursor_manager.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>

#include "animation/animator.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/settings.h"
#include "media/resource_manager.h"
#include "media/texture_ref.h"
#include "platform/win32_cursor.h"
#include "platform/win32_system.h"
#include "ui/window.h"

namespace {

constexpr int kApplicationCursorSize = 52;
constexpr int kMaxX = 1276;
constexpr int kMaxY = 764;
constexpr float kItemBox = 65.0f;

// Owned here. Null before CreateCursorManager, after DestroyCursorManager, or when the allocation
// failed.
TCursorManager* cursorManager = nullptr;

// The module's cursor state.
bool pendingToggle = false;
bool locked = false;
// Covers only the drawn set; the Windows cursor has its own flag, windowsCursorShown in the
// manager.
bool drawnVisible = true;
// Can be "none" while currentSet still points to the set chosen before it.
std::string currentName;
CAnimator* currentSet = nullptr;  // not owned: an entry of the registry
HandItemHook handItemHook = nullptr;
// The sets are held by pointer, so currentSet stays valid while more cursors are registered.
std::map<std::string, std::unique_ptr<CAnimator>>& Registry() {
    static std::map<std::string, std::unique_ptr<CAnimator>> registry;
    return registry;
}

bool IsHardwareMode() {
    TSettings* settings = GetSettings();
    return settings != nullptr && settings->GetHardwareCursor();
}

CSpriteAnimModel* SetSprite(CAnimator* set, const char* name) {
    return set != nullptr ? DynamicCast<CSpriteAnimModel>(set->GetModel(name)) : nullptr;
}

// The settings' cursor-kind hook: the system cursor follows the new kind, and the cursor
// "default" is selected in it.
void ApplyCursorKind() {
    UpdateSystemCursor();
    SetCursorByName("default");
}

// ShowCursor moves a counter by one on each call rather than setting a state, so callers first
// check that windowsCursorShown differs. They also check that the manager exists.
void SetWindowsCursorShown(bool shown) {
    ShowCursor(shown ? TRUE : FALSE);
    cursorManager->windowsCursorShown = shown;
}

}  // namespace

TCursorManager::TCursorManager() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    arrow = LoadCursorA(nullptr, IDC_ARROW);
    lupa = LoadCursorA(instance, "IDI_LUPA");
    hand = LoadCursorA(instance, "IDI_HND");
    six = LoadCursorA(instance, "IDI_SIX");
    away = LoadCursorA(instance, "IDI_AWAY");
    awayDown = LoadCursorA(instance, "IDI_AWAYDOWN");
    // LoadCursorA takes no size, so this cursor goes through LoadImageA.
    applicationCursor = static_cast<HCURSOR>(
        LoadImageA(instance, "IDI_APPCURSOR", IMAGE_CURSOR, kApplicationCursorSize, kApplicationCursorSize, LR_SHARED));
    awayRight = LoadCursorA(instance, "IDI_AWAYRIGHT");
}

// Null for a name outside the table, in which case SetCursorByName leaves the Windows cursor as it
// is.
HCURSOR TCursorManager::GetTableCursor(const std::string& name) const {
    if (name == "default" || name.empty()) return arrow;
    if (name == "six") return six;
    if (name == "hand" || name == "apply") return hand;
    if (name == "lupa") return lupa;
    if (name == "away") return away;
    if (name == "arrow_down") return awayDown;
    if (name == "arrow_right" || name == "arrow_left") return awayRight;
    return nullptr;
}

TCursorManager* GetCursorManager() { return cursorManager; }

void CreateCursorManager() {
    if (cursorManager == nullptr) cursorManager = new (std::nothrow) TCursorManager();
    if (cursorManager != nullptr) SetCursorKindHook(&ApplyCursorKind);
}

void DestroyCursorManager() {
    Registry().clear();
    // Clearing the registry has just destroyed the set this pointed to.
    currentSet = nullptr;
    currentName.clear();
    drawnVisible = true;
    locked = false;
    pendingToggle = false;
    // Must come before the delete, because SetWindowsCursorShown writes to the manager.
    if (cursorManager != nullptr && !cursorManager->windowsCursorShown) SetWindowsCursorShown(true);
    SetCursorKindHook(nullptr);
    delete cursorManager;
    cursorManager = nullptr;
}

void RegisterCursor(const std::string& file, const std::string& name) {
    if (cursorManager == nullptr) return;
    auto set = std::make_unique<CAnimator>();
    set->SetAssetMap(GetAssetMap());
    set->LoadFromFile(file, false);
    set->SetAnimation("default");
    auto& registry = Registry();
    // The first registration of a name wins; a later set is dropped, so a current set is never
    // replaced under currentSet.
    if (registry.count(name) != 0) return;
    CAnimator* added = registry.emplace(name, std::move(set)).first->second.get();
    if (name == "default") {
        if (CSpriteAnimModel* cursor = SetSprite(added, "cursor")) cursor->SetCenter(0.0f, 0.0f);
    }
}

// While locked, a request is dropped and not remembered. A name without a registered set leaves
// currentName and currentSet unchanged, though the Windows cursor may already have been switched.
void SetCursorByName(const std::string& name) {
    if (cursorManager == nullptr || locked) return;
    const bool hardware = IsHardwareMode();
    if (name == "none") {
        drawnVisible = false;
        currentName = "none";
        return;
    }
    if (hardware) {
        if (HCURSOR table = cursorManager->GetTableCursor(name)) SetCursor(table);
    } else if (GetCursor() != cursorManager->applicationCursor) {
        SetCursor(cursorManager->applicationCursor);
    }

    auto& registry = Registry();
    const auto found = registry.find(name);
    if (found != registry.end()) {
        CAnimator* set = found->second.get();
        drawnVisible = true;
        // The old set starts again from the top the next time it is chosen.
        if (!currentName.empty() && currentName != "none" && currentSet != nullptr &&
            currentSet->GetCurrentAnimationName() != "default")
            currentSet->StartAnimation("default");
        currentName = name;
        // Set before MoveCursor and the hook below, since MoveCursor and ShowHandItemPicture act
        // on currentSet.
        currentSet = set;
        if (set->GetCurrentAnimationName() != "default") set->SetAnimation("default");
        set->Update(0.0f);
        const TPoint mouse = GetMousePosition();
        MoveCursor(mouse.x, mouse.y);
        if (name == "apply") {
            if (handItemHook != nullptr) handItemHook();
            // In hardware mode the Windows hand points and the set shows only the item.
            if (CSpriteAnimModel* cursor = SetSprite(set, "cursor")) cursor->SetVisible(!hardware);
        }
        UpdateCursorAnimation(0.0f);
    }

    if (name == "default") drawnVisible = false;
    // In hardware mode "hand" ends up as the Windows cursor alone, while "apply" keeps its set
    // drawn for the item.
    if (hardware && name != "apply") drawnVisible = false;
}

// With the set hidden in software mode, the answer follows the Windows cursor: after "default" it
// is still "none" until that cursor is really shown.
std::string GetCursorName() {
    if (drawnVisible || currentName == "apply" || IsHardwareMode()) return currentName;
    const bool shown = cursorManager == nullptr || cursorManager->windowsCursorShown;
    return shown ? "default" : "none";
}

void MoveCursor(int x, int y) {
    // Only the upper bounds are clamped: x = 1300 becomes 1276, while a negative x passes through.
    x = std::min(x, kMaxX);
    y = std::min(y, kMaxY);
    if (currentSet == nullptr) return;
    auto* position = DynamicCast<CVectorHandle>(currentSet->GetHandle("pos.h"));
    if (position == nullptr) position = DynamicCast<CVectorHandle>(currentSet->GetHandle("cursor.pos"));
    if (position == nullptr) return;
    position->SetValue(TVec2(static_cast<float>(x), static_cast<float>(y)));
    // A zero step applies the new position without advancing the animation.
    currentSet->Update(0.0f);
}

void UpdateCursorAnimation(float seconds) {
    if (drawnVisible && !locked && currentSet != nullptr) currentSet->Update(seconds);
}

void DrawCursorSprite() {
    if (drawnVisible && !locked && currentSet != nullptr) currentSet->Render();
}

// A change takes two calls: the first that finds a difference only sets pendingToggle, the next
// that finds one switches the cursor.
void UpdateSystemCursor() {
    if (cursorManager == nullptr || locked) return;
    const bool wantShown = currentName == "default" || IsHardwareMode();
    if (wantShown == cursorManager->windowsCursorShown) return;
    if (pendingToggle) {
        pendingToggle = false;
        SetWindowsCursorShown(wantShown);
    } else {
        pendingToggle = true;
    }
}

// Hides the Windows cursor at once, without the two-call delay of UpdateSystemCursor.
void LockCursorHidden() {
    locked = true;
    if (cursorManager != nullptr && cursorManager->windowsCursorShown) SetWindowsCursorShown(false);
}

void UnlockCursor() {
    locked = false;
    if (cursorManager == nullptr) return;
    if ((currentName == "default" || IsHardwareMode()) && !cursorManager->windowsCursorShown)
        SetWindowsCursorShown(true);
}

bool IsCursorLocked() { return locked; }

void SetHandItemHook(HandItemHook hook) { handItemHook = hook; }

HandItemHook GetHandItemHook() { return handItemHook; }

void ShowHandItemPicture(const TVec2& size, const TTextureRef& texture, bool hidePointer) {
    if (CSpriteAnimModel* item = SetSprite(currentSet, "item")) {
        float scale = 1.0f;
        // The smaller ratio wins and the scale never exceeds 1: 130 by 65 gives 0.5, 20 by 20
        // stays at 1. A zero side is skipped to avoid dividing by it.
        if (size.x > 0.0f) scale = std::min(scale, kItemBox / size.x);
        if (size.y > 0.0f) scale = std::min(scale, kItemBox / size.y);
        item->SetTexture(texture.GetTexture());
        item->GetScale().Set(scale);
        const TRect source = texture.GetSourceRect();
        item->SetSourceRect(source.left, source.top, source.right, source.bottom);
    }
    if (hidePointer) drawnVisible = false;
}
