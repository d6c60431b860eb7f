/*
 * Maps low-level file calls onto their POSIX counterparts, translating the open flags and
 * permission bits and passing descriptors through unchanged. Opening, reading and writing start
 * over when a signal interrupts them; closing, flushing and deleting are single calls whose result
 * is handed straight back.
 */
#include "platform/crt_lowio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int _open(const char* path, int flags, int permission) {
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    int native = O_CLOEXEC;
    // The low two bits are one access mode rather than separate flags: read-only is 0, so it
    // cannot be tested as a bit.
    switch (flags & 0x3) {
        case _O_WRONLY: native |= O_WRONLY; break;
        case _O_RDWR: native |= O_RDWR; break;
        default: native |= O_RDONLY; break;
    }
    if ((flags & _O_APPEND) != 0) native |= O_APPEND;
    if ((flags & _O_CREAT) != 0) native |= O_CREAT;
    if ((flags & _O_TRUNC) != 0) native |= O_TRUNC;
    if ((flags & _O_EXCL) != 0) native |= O_EXCL;
    const mode_t mode = (permission & _S_IWRITE) != 0 ? 0666 : 0444;
    int descriptor;
    do {
        descriptor = open(path, native, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

int _read(int descriptor, void* buffer, unsigned int count) {
    ssize_t got;
    do {
        got = read(descriptor, buffer, count);
    } while (got < 0 && errno == EINTR);
    return static_cast<int>(got);
}

int _write(int descriptor, const void* buffer, unsigned int count) {
    ssize_t put;
    do {
        // A short count is returned as it is; the caller must write the rest.
        put = write(descriptor, buffer, count);
    } while (put < 0 && errno == EINTR);
    return static_cast<int>(put);
}

int _close(int descriptor) { return close(descriptor); }

int _commit(int descriptor) { return fsync(descriptor); }

int _unlink(const char* path) { return unlink(path); }

std::intptr_t _get_osfhandle(int descriptor) { return descriptor < 0 ? -1 : descriptor; }
