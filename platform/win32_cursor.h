// Win32 cursors over SDL: cursor handles from the program's resources and the system, the cursor
// of the window (SetCursor, GetCursor) and the display counter of ShowCursor.
//
// The program's named cursor resources are pictures built into the executable, drawn by our own
// code as simple shapes (see the resource list in win32_cursor.cpp); IDC_ARROW is SDL's system
// arrow. Cursor handles live until the process ends (every cursor here is shared, as
// LR_SHARED cursors are on Windows; DestroyCursor is not provided). The cursor is applied to SDL
// only while SDL's video subsystem runs and the driver supports cursors; the handle state and
// the counter are kept either way, so a display without a pointer (the offscreen driver) behaves
// the same to callers.
#pragma once

#include "platform/win32_types.h"

// The system arrow, for LoadCursorA with a null instance.
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// LoadImageA kinds and flags used by the engine.
#define IMAGE_CURSOR 2u
#define LR_DEFAULTCOLOR 0x0000u
#define LR_DEFAULTSIZE 0x0040u
#define LR_SHARED 0x8000u

// With a null instance: IDC_ARROW gives the system arrow, any other name null. With an instance
// (the executable's, the only module): the named cursor resource at 32 x 32 pixels, the same
// handle on every call; null (with ERROR_RESOURCE_NAME_NOT_FOUND, 1814) for a name the
// executable does not hold.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

// IMAGE_CURSOR only (other kinds give null): the named resource drawn at cx x cy pixels (0 with
// LR_DEFAULTSIZE or alone: 32). With LR_SHARED, one handle per name and size for the whole run;
// without it a handle of its own (also kept for the whole run). The hot spot scales with the
// picture.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);

// Makes the cursor the pointer's picture and returns the previous one (null at first). A null
// cursor shows no pointer at all, whatever the display counter says.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Adds 1 (TRUE) or -1 (FALSE) to the display counter, which starts at 0, and returns the new
// value; the pointer is shown while the counter is 0 or more. Not limited, as on Windows.
int ShowCursor(BOOL show);
