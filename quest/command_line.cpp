/*
 * Keeps one process-wide function pointer and calls it afresh on each read, caching nothing.
 */
#include "quest/command_line.h"

namespace {
CommandLineSource commandLineSource = nullptr;
}  // namespace

void SetCommandLineSource(CommandLineSource source) { commandLineSource = source; }

std::string GetGameCommandLine() { return commandLineSource != nullptr ? commandLineSource() : std::string(); }
