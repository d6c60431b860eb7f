// The hooks that connect the engine shell to this game: start-up before and after the window
// exists, the global input filter, and the settings save of the window manager's shutdown.
#pragma once

struct SInputEvent;

// Seeds the random generator and sets the parameters "GameName" and "Fullscreen".
void GameStartup();
// Prepares the game once the device is ready, in this order: the image aliases, the nine drawn
// cursor sets of "assets/cursors/", the preloaded atlases, the 1024x768 render texture
// "buffer", the 24 named text styles, the cursor "default", then the main menu with the logo
// window above it.
void VurnStart();
// The filter every input record passes before the window manager sees it; holds the frame
// lock while it works, on every path. Alt+Enter switches the display mode (unless a finished
// film is shown or the desktop is too small for a window) and goes no further; a close opens
// the quit question (none while it is open already); a quit does nothing; everything else goes
// to the window manager.
void VurnEvent(SInputEvent* record);
// An unforced save of the settings; the window manager's shutdown calls it through the hooks
// this file registers.
void SaveSettings();
