// The error log: standard error, which the program appends to errors.txt in the user-data
// folder. Faults in data (a file that cannot be read, a name that finds nothing) are written
// here once each, so that a data set's mistakes are found without flooding the log.
#pragma once

#include <string>

// Writes the line and a line end to the error log the first time this process is given that
// line; later calls with the same text write nothing. Safe from any thread.
void LogErrorOnce(const std::string& line);

// A name from data as it may stand in one line of the log: in double quotes, control
// characters (a NUL included) written as "?", and cut after 160 characters with "...".
std::string QuoteLoggedName(const std::string& name);

// A new run of the game (and a test that expects a line again): every line may be written once
// more.
void ForgetLoggedErrors();
// Writes again every line logged since ForgetLoggedErrors: called once the error log has been
// opened, since what the engine's start-up logged before that went to the console only.
void RepeatLoggedErrors();
