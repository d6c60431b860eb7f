#include "ui/cursor_manager.h"

namespace {
TCursorManager* cursorManager = nullptr;
}

TCursorManager* GetCursorManager() { return cursorManager; }

void CreateCursorManager() {
    if (cursorManager == nullptr) cursorManager = new TCursorManager();
}

void DestroyCursorManager() {
    delete cursorManager;
    cursorManager = nullptr;
}

std::string GetCursorName() { return cursorManager == nullptr ? "default" : cursorManager->current; }

void RegisterCursor(const std::string&, const std::string&) {}

void SetCursorByName(const std::string& name) {
    if (cursorManager != nullptr) cursorManager->current = name;
}

void UpdateSystemCursor() {}

void MoveCursor(int, int) {}

void UpdateCursorAnimation(float) {}

void DrawCursorSprite() {}

void LockCursorHidden() {
    if (cursorManager != nullptr) cursorManager->locked = true;
}

void UnlockCursor() {
    if (cursorManager != nullptr) cursorManager->locked = false;
}

bool IsCursorLocked() { return cursorManager != nullptr && cursorManager->locked; }
