// The crash filter: a fatal fault anywhere in the process appends a short record to "dump.log",
// writes a numbered dump beside it, puts the last complete profile copies back in place for the
// next start and tells the player in one message box where the files are.
//
// Everything the filter writes is prepared beforehand (paths, the message, whether a game was
// started), so that the record, the dump and the profile copies are made with system calls
// alone from inside the fault handler; it takes no lock, allocates nothing and calls nothing of
// the window layer or SDL, so a fault that interrupts a thread holding one of their locks still
// ends the process. The message box comes last, after the files, from a process of its own
// (MessageBoxA); the game's window is not moved.
#pragma once

#include "platform/dbghelp.h"
#include "platform/win32_exceptions.h"

// The settings key (profile "default") of the address that the message box asks the player to
// send the files to, and the address used while the key is absent.
extern const char* const kSupportContactKey;
extern const char* const kDefaultSupportContact;

// Installs CrashFilter for the whole process and an alternate stack for the calling thread,
// and works out the log and dump paths (the desktop folder first, else the application-data
// folder). Other threads that should survive their own stack overflow call
// SetThreadStackGuarantee when they start.
void InstallCrashHandler();
// Takes in what the filter needs of the settings store: whether a game was started, the
// ".bac", ".bak" and temporary names of the profile "default" and of the current player, and
// the message with the support contact. Cheap when nothing changed; the main loop calls it every tick (main thread).
void UpdateCrashHandler();

// The crash procedure; answers EXCEPTION_EXECUTE_HANDLER, after which the process ends.
LONG CrashFilter(EXCEPTION_POINTERS* pointers);
// Writes base + "_call_stack" + N + ".dmp" for the first N from 0 whose file does not exist,
// and reports the result on standard output. pointers may be null.
void WriteMinidump(EXCEPTION_POINTERS* pointers, const char* base);
// Reports each callback of the dump writer on standard output and keeps extra memory out.
BOOL MinidumpCallback(void* parameter, const PMINIDUMP_CALLBACK_INPUT input, PMINIDUMP_CALLBACK_OUTPUT output);
