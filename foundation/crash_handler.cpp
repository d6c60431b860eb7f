/*
 * Defines an install call that has no effect when run.
 */
#include "foundation/crash_handler.h"

void InstallCrashHandler() {}
