/*
 * Defines a process entry point that ignores its arguments and returns 0.
 */
#include "foundation/shell.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
