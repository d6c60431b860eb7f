// The application shell: process entry, single-instance guard, window procedure, message loop,
// frame tick and the orderly exit.
#pragma once

#include <string>

#include "platform/win32_types.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
