// The C run-time's low-level file I/O (_open, _read, _write, _close, ...) over POSIX.
//
// Each call is one system call on the path exactly as given: no "\" conversion, no
// case-insensitive lookup and no allocation, so that the crash handler may use them from inside
// a fault handler (they are async-signal-safe). Descriptors are POSIX descriptors and are not
// inherited by child processes. Text mode does not exist: every file is binary. Failures answer
// -1 and leave the reason in errno, as the run-time library does.
#pragma once

#include <cstddef>
#include <cstdint>

#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_BINARY 0x8000

#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

// Opens or creates a file. The permission of a created file is read and write for everyone
// (less the umask) when _S_IWRITE is given, read-only otherwise.
int _open(const char* path, int flags, int permission = _S_IREAD | _S_IWRITE);
// Reads up to count bytes; 0 at the end of the file.
int _read(int descriptor, void* buffer, unsigned int count);
// Writes up to count bytes and answers how many were written (retried when a signal interrupts).
int _write(int descriptor, const void* buffer, unsigned int count);
int _close(int descriptor);
// Flushes the file's data to the disk (fsync).
int _commit(int descriptor);
int _unlink(const char* path);
// The system handle of a descriptor, for calls that take a HANDLE (the value is the
// descriptor itself); -1 (INVALID_HANDLE_VALUE) for a negative descriptor.
std::intptr_t _get_osfhandle(int descriptor);
