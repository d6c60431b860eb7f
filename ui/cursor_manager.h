// The cursor manager: the game's pointer, shown in one of two ways chosen per player by the
// hardware-cursor setting. In hardware mode a Windows cursor of the program's resources is
// selected with SetCursor. In drawn mode (the default) a small animator per cursor name, loaded
// from the "cursors/" folder, follows the mouse and is drawn after every window; the Windows
// cursor then shows the application's arrow while the cursor is "default", and is hidden
// otherwise. Visibility changes of the Windows cursor take effect in the second frame that wants
// them, and the manager's own count of ShowCursor calls keeps the display counter at 0 or -1.
//
// A drawn set is an animator file with a sprite model "cursor" (the picture), a vector handle
// "pos.h" or else "cursor.pos" (the pointer position), an animation "default" and, for "apply",
// a sprite model "item" (the picture of the item in the hand).
#pragma once

#include <string>

#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "foundation/vector.h"
#include "platform/win32_types.h"

class CAnimator;
class TTexture;
class TTextureRef;

class TCursorManager {
public:
    // Loads the system arrow and the program's cursors.
    TCursorManager();

    // The handle the cursor table gives a name in hardware mode; null for names it does not list
    // ("none" and unknown names leave the Windows cursor as it is).
    HCURSOR GetTableCursor(const std::string& name) const;

    // Whether the program has the Windows cursor shown (its own count of ShowCursor calls).
    bool windowsCursorShown = true;
    HCURSOR arrow = nullptr;
    HCURSOR lupa = nullptr;
    HCURSOR hand = nullptr;
    HCURSOR six = nullptr;
    HCURSOR away = nullptr;
    HCURSOR awayDown = nullptr;
    // 52 x 52, shared: the pointer of drawn mode while the cursor is "default".
    HCURSOR applicationCursor = nullptr;
    HCURSOR awayRight = nullptr;
};

TCursorManager* GetCursorManager();
void CreateCursorManager();
// Deletes every registered set and the manager. The selection, the lock and a pending toggle
// end with it, and a Windows cursor the manager hid is shown again, so the display counter is
// left as the manager found it.
void DestroyCursorManager();

// Loads the animator file (through the main asset map) as the drawn set of the name and makes
// "default" its current animation; a name already registered keeps its first set. The set of
// "default" gets the centre (0, 0) on its "cursor" sprite: the picture's top-left is the hot spot.
// Does not select the cursor. Nothing without a manager.
void RegisterCursor(const std::string& file, const std::string& name);
// Selects the cursor: nothing without a manager or while locked. "none" hides the drawn cursor;
// other names set the Windows cursor of the mode and, when registered, make their set current
// at the pointer. "default", and in hardware mode every name but "apply", draw no set.
void SetCursorByName(const std::string& name);
// The cursor in effect: the selected name while a set is drawn, for "apply" or in hardware mode;
// otherwise "default" while the Windows cursor is shown and "none" while it is hidden.
std::string GetCursorName();
// Moves the current set to the logical point, capped at (1276, 764).
void MoveCursor(int x, int y);
// Updates and draws the current set while it is drawn and the pointer is not locked.
void UpdateCursorAnimation(float seconds);
void DrawCursorSprite();
// Shows or hides the Windows cursor as the selection wants, one frame late; called once per
// frame after Present and when the hardware-cursor setting changes. Nothing while locked.
void UpdateSystemCursor();
// The lock: the Windows cursor hidden, mouse input dropped, no set drawn, selections ignored.
void LockCursorHidden();
// Ends the lock; shows the Windows cursor again when the cursor is "default" or in hardware mode.
void UnlockCursor();
bool IsCursorLocked();
// What selecting "apply" calls to show the item in the hand: the game registers it, and it
// gives the held entity's picture to ShowHandItemPicture (nothing with an empty hand). Without
// it the "apply" set shows no item.
using HandItemHook = void (*)();
void SetHandItemHook(HandItemHook hook);
HandItemHook GetHandItemHook();
// The current set's "item" sprite gets the texture and its rectangle at a scale that fits a
// 65 x 65 box without enlarging; hidePointer stops drawing the set (the held entity's value
// "cursor" is "none").
void ShowHandItemPicture(const TVec2& size, const TTextureRef& texture, bool hidePointer);
