// The cursor manager: the registered cursors, the cursor in use and the switch between the
// drawn cursor and the system's. The least the shell needs until cursors are built.
#pragma once

#include <string>

class TCursorManager {
public:
    std::string current = "default";
    bool locked = false;
};

TCursorManager* GetCursorManager();
void CreateCursorManager();
void DestroyCursorManager();

// The name of the cursor in use.
std::string GetCursorName();
// Adds the drawn cursor set of an animator file under a name; nothing until drawn cursors exist.
void RegisterCursor(const std::string& file, const std::string& name);
// Selects a registered cursor by name.
void SetCursorByName(const std::string& name);
// Shows or hides the system cursor as the cursor kind in use wants; called once per frame.
void UpdateSystemCursor();
// Moves the drawn cursor to a logical point; nothing until drawn cursors exist.
void MoveCursor(int x, int y);
// Advances and draws the drawn cursor; nothing until drawn cursors exist.
void UpdateCursorAnimation(float seconds);
void DrawCursorSprite();
// The pointer lock: while locked, mouse input is dropped.
void LockCursorHidden();
void UnlockCursor();
bool IsCursorLocked();
