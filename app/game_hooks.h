// The hooks that connect the engine shell to this game: start-up before and after the window
// exists, the global input filter, and the settings save of the window manager's shutdown.
#pragma once

struct SInputEvent;

// Seeds the random generator and sets the parameters "GameName" and "Fullscreen".
void GameStartup();
// Prepares the game once the device is ready.
void VurnStart();
// The filter every input record passes before the window manager sees it; holds the frame
// lock while it works.
void VurnEvent(SInputEvent* record);
// An unforced save of the settings.
void SaveSettings();
