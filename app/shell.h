// The application shell: process entry, single-instance guard, window procedure and its input
// translators, message loop, frame tick and the orderly exit.
#pragma once

#include <string>

#include "platform/win32_types.h"

// Process entry; returns 0.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// True for the first running copy. A later copy brings the first copy's window to the
// foreground, says in one line on standard error that the game is already running, and
// answers false; it has touched nothing else.
bool CheckSingleInstance();
// The text of a full path before its last "\".
std::string GetExecutableFolder(const std::string& fullPath);

// The window procedure of the class "DX_Vurn".
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Each builds one input record from a message's values and hands it to the input filter.
void TranslateMouseMove(WPARAM wParam, WORD x, WORD y);
void TranslateMouseButton(UINT message, WORD x, WORD y);
void TranslateChar(BYTE character, WORD low, WORD high);
void TranslateKeyDown(WPARAM key, WORD low, WORD high);
void TranslateKeyUp(WPARAM key, WORD low, WORD high);
void TranslateClose();

// One tick of the main loop under the frame lock.
void RunFrame();
// Opens the in-game menu when the game loses the focus during play.
void OnAppDeactivate();
// The orderly exit after the loop: stops a film for replay, deletes the game quest, stops the
// engine.
void ShutdownGame();
