// Win32 and C run-time file functions over POSIX.
//
// Every path passes through ToNativePath: "\" becomes "/", UTF-16 becomes UTF-8, and when the
// path does not exist as written, each component is looked up case-insensitively (as on the
// case-insensitive file systems the data sets come from), with a cache of the folders read.
// Everything else of the Windows file API (attributes beyond "exists, folder or file", share
// modes, security) is not reproduced.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/win32_types.h"

// UTF-16 (char16_t) and UTF-8 conversions used wherever a wide path or text meets the system.
// Unpaired surrogates and invalid UTF-8 become U+FFFD.
std::string WideToUtf8(const std::u16string& text);
std::u16string Utf8ToWide(const std::string& text);
// Windows-1252 ("ANSI") bytes as UTF-16, as MultiByteToWideChar with that code page: the five
// bytes the code page leaves undefined map to the code points of the same value.
std::u16string Windows1252ToWide(const std::string& bytes);
// UTF-16 as Windows-1252 bytes; characters the code page lacks are dropped (WideCharToMultiByte
// would put a default character in their place).
std::string WideToWindows1252(const std::u16string& text);

// The path as the file system wants it: "/" separators and, when some component does not exist
// in the spelling given, the existing entry whose name matches ignoring ASCII letter case.
// A path whose folders do not exist comes back with only the separators changed.
std::string ToNativePath(const std::string& path);
// Forgets the folder listings that case-insensitive lookups cached (after files were created
// or removed behind the cache's back, e.g. by a test).
void ClearNativePathCache();

// C run-time stdio over native paths; modes as in fopen ("rb", "wb", "a+", ...).
FILE* _wfopen(LPCWSTR path, LPCWSTR mode);
FILE* _wfreopen(LPCWSTR path, LPCWSTR mode, FILE* stream);
FILE* OpenFileUtf8(const std::string& path, const char* mode);  // fopen with ToNativePath
int _wremove(LPCWSTR path);
int _wrename(LPCWSTR from, LPCWSTR to);

#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(0xFFFFFFFFu))
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for a file, else
// INVALID_FILE_ATTRIBUTES with GetLastError() == ERROR_FILE_NOT_FOUND.
DWORD GetFileAttributesW(LPCWSTR path);
// Creates one folder; fails (FALSE, ERROR_ALREADY_EXISTS) when it exists, or when the parent
// is missing (ERROR_PATH_NOT_FOUND). `security` must be null.
BOOL CreateDirectoryW(LPCWSTR path, void* security);
BOOL DeleteFileW(LPCWSTR path);
// Renames; fails when the target exists (as MoveFile without MOVEFILE_REPLACE_EXISTING).
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// Copies; with failIfExists FALSE an existing target is overwritten.
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);

// Folder listing. The pattern is a folder path and a last component with the wildcards "*" and
// "?", matched without regard to ASCII letter case as on Windows; the folder itself is found
// case-insensitively. Only the name and the folder attribute of each entry are filled; "." and
// ".." are not listed, and the order is the folder's name order. A pattern that matches nothing:
// INVALID_HANDLE_VALUE with GetLastError() == ERROR_FILE_NOT_FOUND.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes = 0;
    char cFileName[MAX_PATH] = {};
};
HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE find);

// ---- Saving player data ------------------------------------------------------------------------

// Not a Win32 function: the one way every file that holds the player's data is written. The
// bytes go to a temporary file beside the target (the target's name plus ".tmp"), which is
// flushed to disk and then renamed over the target; then the folder is flushed so that the
// rename lasts. A crash, a kill or a full disk leaves the target with its old content or its
// new one, never a mix. The folder must exist. FALSE when a step fails: the temporary file is
// removed and the target keeps its old content (unless only the flush of the folder failed,
// after the rename).
BOOL WriteFileAtomically(LPCWSTR path, const void* data, std::size_t size);

// Test seam: when set, called before every change this layer makes to the file system
// (DeleteFileW, MoveFileW, CopyFileW, CreateDirectoryW, and each step of WriteFileAtomically:
// "create", "write", "flush", "rename", "flush folder"). Returning false makes that call fail
// as if the system had refused it. Null in the program.
using FileChangeHook = bool (*)(const char* operation);
void SetFileChangeHook(FileChangeHook hook);
