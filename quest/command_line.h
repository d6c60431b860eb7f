// The command line the game was started with, as the quest loader reads it (its first word names
// the view to open). The application registers where it keeps the line.
#pragma once

#include <string>

using CommandLineSource = std::string (*)();
void SetCommandLineSource(CommandLineSource source);
// The registered source's line; "" without a source.
std::string GetGameCommandLine();
