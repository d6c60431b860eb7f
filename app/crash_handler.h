// The crash filter: writes the log record and the dump of an unhandled fault.
#pragma once

// Installs the filter; the least start-up until the crash handler is built does nothing.
void InstallCrashHandler();
