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

CQuest* CastToQuest(TWindow* window);
TVideoWindow* CastToVideoWindow(TWindow* window);
TStoryWindow* CastToStoryWindow(TWindow* window);
