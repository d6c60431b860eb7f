// wsprintfA: the system's own small formatter, written here without the C library's stdio so
// that it allocates nothing and may be used inside a fault handler (async-signal-safe).
//
// Reproduced: %%, %c, %s (narrow), %S (UTF-16, written as UTF-8), %d, %i, %u, %x, %X; the flags
// "-" and "0", a width, the size prefixes "h" and "l" (32-bit, as long is on Windows) and "I64"
// (64-bit). A null string prints "(null)". The output stops at 1024 bytes including the
// terminating NUL, as on Windows. Left out: precision, "#", "+", " " and the wide forms.
#pragma once

#include <cstdarg>

#include "platform/win32_types.h"

int wsprintfA(LPSTR buffer, LPCSTR format, ...);
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list arguments);
