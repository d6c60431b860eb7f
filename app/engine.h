// Engine start-up and shutdown: the singletons in their fixed order, and the plain functions
// through which the window switchers reach windows they only know as TWindow.
#pragma once

#include <string>

class TApplication;
class TWindow;
class TWindowFader;
class CQuest;
class TVideoWindow;
class TStoryWindow;

// Creates the singletons: application, settings (then locked until the logo sequence ends),
// resource manager with the music player, renderer, fonts, window and cursor managers, and the
// string table. The argument is ignored.
void EngineStart(const std::string& unused);
// Destroys them under the resource manager's lock and the frame lock, in the fixed order.
void EngineStop();
// Destroys the main window, unregisters its class and deletes the application object.
void EngineDestroyWindow(TApplication* application);

// Plain functions over the window manager for the window switchers.
// Brings the window to the front of its parent's windows.
void BringWindowToTop(TWindow* window);
// SwitchTopWindow: shows the new window and closes (deleteOld) or hides the old one.
void ReplaceWindow(TWindow* oldWindow, TWindow* newWindow, bool deleteOld);

CQuest* CastToQuest(TWindow* window);
TVideoWindow* CastToVideoWindow(TWindow* window);
TStoryWindow* CastToStoryWindow(TWindow* window);
