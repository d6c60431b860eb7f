/*
 * Turns Windows-style paths into names the POSIX file system accepts, then carries out file calls,
 * saves and folder listings on them. A wide path goes through Native, which converts it to UTF-8
 * and hands it to ToNativePath; only then does a system call see it. Lookups that ignore case fill
 * a process-wide cache of folder listings behind one mutex, so code that adds or removes a name
 * calls ForgetFolderOf with the native path before the change. Win32-style calls turn POSIX
 * failures into SetLastError codes and ask the change hook first. Listings work on a snapshot
 * owned by the find handle.
 */
#include "platform/win32_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32_system.h"

// ---- UTF conversions ---------------------------------------------------------------------------

std::string WideToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The bound on i + 1 comes before the read of the second half. Example: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which leaves below as the bytes F0 9F 98 80.
        // The extra ++i skips the second half, which would otherwise be taken for an unpaired one.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToWide(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // This value survives only for a byte that cannot start a sequence; the length of 0 set
        // for such a byte is what marks it invalid below.
        char32_t c = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
        } else {
            length = 0;
        }
        // The length test comes first so that the loop below cannot read past the end when the
        // text stops in the middle of a sequence.
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            else c = (c << 6) | (next & 0x3F);
        }
        // Indexed by sequence length: the smallest code point that needs that many bytes. A
        // smaller value is an overlong form. Example: C0 80 decodes to 0, below 0x80, so it is
        // refused instead of putting a NUL into the text.
        static const char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (c < minimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        if (!valid) {
            out += u'\uFFFD';
            // Only one byte is skipped, so decoding can pick up again at the next good lead byte.
            // The price is one U+FFFD per bad byte: C0 80 gives two of them.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // The reverse of the pairing in WideToUtf8: 0x1F600 less 0x10000 is 0xF600, whose
            // upper bits give D83D and whose low ten bits give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

// ---- Native paths ------------------------------------------------------------------------------

namespace {

// Guards FolderCache; hold it for as long as a reference or iterator into the map is in use. As a
// static inside a function, the mutex is built at first use, so code that runs before main can
// already take it.
std::mutex& CacheLock() {
    static std::mutex lock;
    return lock;
}

// Folder → (lowercased entry name → real entry name).
std::map<std::string, std::map<std::string, std::string>>& FolderCache() {
    static std::map<std::string, std::map<std::string, std::string>> cache;
    return cache;
}

// Changes only A to Z. The bytes of a multi-byte UTF-8 character lie outside that range, so they
// pass through intact, and accented letters compare with their case.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Uses lstat, so a symbolic link counts as existing even when what it points to is gone.
bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The real spelling of `entry` inside `folder`, or "" when nothing matches.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& entry) {
    // Listings are cached by absolute folder, so a change of the working folder cannot make a
    // relative path find a stale listing.
    std::string key = folder;
    // ToNativePath passes folders that end in "/", or an empty string for the working folder.
    // ForgetFolderOf must build its key in just the same way, or its erase would miss the listing.
    if (key.empty() || key[0] != '/') {
        std::error_code error;
        key = std::filesystem::current_path(error).string() + "/" + folder;
    }
    // Held while the folder is read, so a second thread that wants the same folder waits and then
    // finds the finished listing.
    std::lock_guard<std::mutex> guard(CacheLock());
    auto& cache = FolderCache();
    auto found = cache.find(key);
    if (found == cache.end()) {
        std::map<std::string, std::string> entries;
        std::error_code error;
        // Error-code steps: a folder that fails mid-listing gives the entries read so far.
        for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end;
             !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            // emplace keeps the first entry, so when a folder holds both "Data" and "data", the
            // one the system lists first answers for both.
            entries.emplace(LowerAscii(name), name);
        }
        // A folder that cannot be opened is stored as an empty listing. Later lookups in it find
        // nothing until its key is erased or the cache is cleared.
        found = cache.emplace(key, std::move(entries)).first;
    }
    auto match = found->second.find(LowerAscii(entry));
    return match == found->second.end() ? std::string() : match->second;
}

}  // namespace

std::string ToNativePath(const std::string& path) {
    std::string slashed = path;
    for (char& c : slashed) {
        if (c == '\\') c = '/';
    }
    // The common case costs one lstat and no listing. An exact spelling thus wins over an entry
    // that differs only in case.
    if (slashed.empty() || Exists(slashed)) return slashed;

    // Walk the components; keep the spelling given where it exists, else look for a match.
    std::string result;
    // Each round handles the text between two separators. With "DATA/Maps/a.map" where only
    // "data/maps/a.map" exists, result grows from "data/" to "data/maps/" to "data/maps/a.map".
    // The working folder is looked up first, since result starts empty for a relative path.
    std::size_t start = 0;
    if (slashed[0] == '/') {
        result = "/";
        start = 1;
    }
    // The bound includes size() itself, so a path that ends in "/" gets one last round with an
    // empty component, which adds nothing.
    while (start <= slashed.size()) {
        std::size_t end = slashed.find('/', start);
        if (end == std::string::npos) end = slashed.size();
        const std::string component = slashed.substr(start, end - start);
        if (!component.empty()) {
            std::string candidate = result + component;
            if (!Exists(candidate) && component != "." && component != "..") {
                const std::string real = FindEntryIgnoringCase(result.empty() ? "" : result, component);
                if (real.empty()) return slashed;
                candidate = result + real;
            }
            result = candidate;
            // The separator is added here, so result is always a folder prefix ending in "/" when
            // the next component is joined to it or looked up in it.
            if (end < slashed.size()) result += '/';
        } else if (end < slashed.size() && !result.empty() && result.back() != '/') {
            result += '/';
        }
        // Steps over the separator; after the last component this is size() + 1, which ends the
        // loop.
        start = end + 1;
    }
    return result;
}

// The next lookup that ignores case reads its folder again from disk. References into the map die
// here, which is why the lock is needed.
void ClearNativePathCache() {
    std::lock_guard<std::mutex> guard(CacheLock());
    FolderCache().clear();
}

// ---- stdio -----------------------------------------------------------------------------------

namespace {

// A null path becomes an empty one, which ToNativePath returns unchanged, so the system call that
// follows fails instead of reading through null.
std::string Native(LPCWSTR path) { return ToNativePath(WideToUtf8(path == nullptr ? u"" : path)); }

// A file that is about to be created changes a folder listing.
void ForgetFolderOf(const std::string& native) {
    const std::size_t slash = native.rfind('/');
    // Keeps the trailing "/" so that the key equals the one used for lookups: "/saves/slot1.dat"
    // gives "/saves/", and a bare "slot1.dat" in /home/me gives "/home/me/".
    std::string key = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
    if (key.empty() || key[0] != '/') {
        std::error_code error;
        key = std::filesystem::current_path(error).string() + "/" + key;
    }
    std::lock_guard<std::mutex> guard(CacheLock());
    // Dropping the whole listing costs one more read of the folder; erasing a key that is not
    // there does nothing.
    FolderCache().erase(key);
}

// Only the "w" and "a" modes can add a name to a folder. "r" and "r+" need an existing file, so
// they leave the cached listing alone.
bool Creates(const char* mode) { return mode[0] == 'w' || mode[0] == 'a'; }

}  // namespace

FILE* OpenFileUtf8(const std::string& path, const char* mode) {
    const std::string native = ToNativePath(path);
    // Needs the resolved path: the listing to drop is the one of the real folder, not of the
    // spelling the caller gave.
    if (Creates(mode)) ForgetFolderOf(native);
    return std::fopen(native.c_str(), mode);
}

FILE* _wfopen(LPCWSTR path, LPCWSTR mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    // The converted mode is a temporary that lives until OpenFileUtf8 returns, so that function
    // must not keep the pointer.
    return OpenFileUtf8(WideToUtf8(path), WideToUtf8(mode).c_str());
}

FILE* _wfreopen(LPCWSTR path, LPCWSTR mode, FILE* stream) {
    if (path == nullptr || mode == nullptr || stream == nullptr) return nullptr;
    const std::string native = Native(path);
    const std::string narrowMode = WideToUtf8(mode);
    if (Creates(narrowMode.c_str())) ForgetFolderOf(native);
    // freopen closes the file behind stream even when the new one cannot be opened, so after a
    // null result the caller must not go on using stream.
    return std::freopen(native.c_str(), narrowMode.c_str(), stream);
}

int _wremove(LPCWSTR path) {
    const std::string native = Native(path);
    ForgetFolderOf(native);
    // remove also takes away an empty folder, which DeleteFileW refuses to do.
    return std::remove(native.c_str());
}

int _wrename(LPCWSTR from, LPCWSTR to) {
    const std::string source = Native(from);
    const std::string target = Native(to);
    // Both listings go stale: the old name leaves one folder and the new name enters the other.
    // Unlike MoveFileW, the rename below replaces an existing target.
    ForgetFolderOf(source);
    ForgetFolderOf(target);
    return std::rename(source.c_str(), target.c_str());
}

// ---- Test seam for changes to the file system --------------------------------------------------

namespace {

// A plain pointer without a lock, so set it while no other thread is inside the functions that
// consult it.
FileChangeHook changeHook = nullptr;

// False when the test seam refuses the change (the caller then fails as the system would).
bool MayChange(const char* operation) { return changeHook == nullptr || changeHook(operation); }

}  // namespace

// Passing null takes the hook out again, after which MayChange lets everything through.
void SetFileChangeHook(FileChangeHook hook) { changeHook = hook; }

// ---- Win32 file functions ----------------------------------------------------------------------

DWORD GetFileAttributesW(LPCWSTR path) {
    struct stat info;
    // stat follows links: a link to a folder is reported as a folder, and one whose target is gone
    // as not found. Whatever exists and is not a folder counts as a normal file.
    if (path == nullptr || stat(Native(path).c_str(), &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(LPCWSTR path, void* security) {
    if (path == nullptr || security != nullptr) return FALSE;
    const std::string native = Native(path);
    ForgetFolderOf(native);
    if (!MayChange("create folder")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The system takes the process's umask off the mode 0755.
    if (mkdir(native.c_str(), 0755) == 0) return TRUE;
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND);
    return FALSE;
}

BOOL DeleteFileW(LPCWSTR path) {
    if (path == nullptr) return FALSE;
    const std::string native = Native(path);
    struct stat info;
    // Runs before the hook is asked, so a missing file or a folder fails with "not found" and the
    // hook does not see the attempt.
    if (stat(native.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    ForgetFolderOf(native);
    // When the hook refuses, the || stops there and unlink is not called, so the file stays.
    if (!MayChange("delete") || unlink(native.c_str()) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    if (from == nullptr || to == nullptr) return FALSE;
    const std::string source = Native(from);
    const std::string target = Native(to);
    if (!Exists(source)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // POSIX rename would silently replace the target, so its existence is tested first.
    // ToNativePath has already matched the name without case, so a target that differs from an
    // existing entry only in case is refused too.
    if (Exists(target)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    ForgetFolderOf(source);
    ForgetFolderOf(target);
    if (!MayChange("move") || std::rename(source.c_str(), target.c_str()) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
    if (from == nullptr || to == nullptr) return FALSE;
    const std::string source = Native(from);
    const std::string target = Native(to);
    // Only the target's folder can gain a name; the source's listing stays true.
    ForgetFolderOf(target);
    if (!MayChange("copy")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    std::error_code error;
    // With none, copy_file reports an error when the target exists, which is how failIfExists
    // takes effect.
    const auto options = failIfExists ? std::filesystem::copy_options::none
                                      : std::filesystem::copy_options::overwrite_existing;
    if (!std::filesystem::copy_file(source, target, options, error) || error) {
        SetLastError(Exists(source) ? ERROR_ALREADY_EXISTS : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

// ---- Saving player data ------------------------------------------------------------------------

namespace {

// Writes all the bytes, going on after interrupted or partial writes.
bool WriteAll(int descriptor, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        // Asked before each write call, retries included. With no bytes to write the loop does not
        // run and the hook is not asked.
        if (!MayChange("write")) return false;
        const ssize_t written = write(descriptor, bytes, size);
        // Nothing was written when a signal interrupted the call, so the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        // Zero counts as failure too; going on would repeat the loop without progress.
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Flushes the folder's entries to disk; file systems that cannot do that for a folder (EINVAL)
// count as done.
bool FlushFolder(const std::string& folder) {
    if (!MayChange("flush folder")) return false;
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return false;
    // errno is read before close, which could change it.
    const bool flushed = fsync(descriptor) == 0 || errno == EINVAL;
    close(descriptor);
    return flushed;
}

}  // namespace

BOOL WriteFileAtomically(LPCWSTR path, const void* data, std::size_t size) {
    // Null data is allowed with size 0, which saves an empty file.
    if (path == nullptr || (data == nullptr && size > 0)) return FALSE;
    // Resolving the name first makes the save replace an existing file spelled in another case
    // instead of adding a second one beside it.
    const std::string target = Native(path);
    // In the target's own folder because rename cannot cross file systems. The name is fixed for a
    // given target, so callers must not run two saves of the same target at once.
    const std::string temporary = target + ".tmp";
    const std::size_t slash = target.rfind('/');
    // "slot.dat" gives ".", "/slot.dat" gives "/" and "/saves/slot.dat" gives "/saves". The middle
    // case is separate because cutting at position 0 would leave an empty name.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    ForgetFolderOf(target);

    if (!MayChange("create")) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // O_TRUNC clears a temporary file left over from a save that was cut short.
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    bool done = WriteAll(descriptor, static_cast<const unsigned char*>(data), size);
    // Must come before the rename: otherwise the new name could reach the disk ahead of the bytes,
    // and a crash would leave a target with missing content.
    done = done && MayChange("flush") && fsync(descriptor) == 0;
    // Runs whatever happened before, so the descriptor is released on failure too. A failed close
    // counts because some file systems report a write error only then.
    if (close(descriptor) != 0) done = false;
    // The && chain means a failed earlier step keeps the rename from happening, so an incomplete
    // file cannot replace the target.
    done = done && MayChange("rename") && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!done) {
        unlink(temporary.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!FlushFolder(folder)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

// ---- Folder listing ----------------------------------------------------------------------------

namespace {

// What a find handle points to: a finished copy of the matches. Files added or removed later do
// not change what FindNextFileA returns.
struct SFindState {
    std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
    // Index of the entry to hand out next; equal to entries.size() once all have been given.
    std::size_t next = 0;
};

// "*" any run, "?" any one character; ASCII letters compare without case.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
    // star is the place of the last "*" met and resume the point in name where its run ends for
    // now. On a mismatch that run grows by one character and matching restarts after the star.
    // With "*.dat" and "a.b.dat", the first "." matches, "b" fails against "d", and the run grows
    // until it covers "a.b". Only the last star needs to be retried.
    std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The whole name is used up here, so what is left of the pattern may only be stars, which
    // match an empty run.
    return p == pattern.size();
}

void FillFindData(const std::pair<std::string, bool>& entry, WIN32_FIND_DATAA* data) {
    *data = WIN32_FIND_DATAA{};
    data->dwFileAttributes = entry.second ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // string::copy adds no terminator. The reset above zeroes the array, and stopping at MAX_PATH
    // - 1 keeps its last byte as the NUL.
    entry.first.copy(data->cFileName, MAX_PATH - 1);
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    std::string text = pattern == nullptr ? std::string() : std::string(pattern);
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    // A doubled separator counts as one, as on Windows.
    for (std::size_t doubled = text.find("//"); doubled != std::string::npos; doubled = text.find("//"))
        text.erase(doubled, 1);
    const std::size_t slash = text.rfind('/');
    // "Maps\*.map" becomes folder "Maps/" and wildcard "*.map". The "/" stays on so that a pattern
    // in the root gives "/" and not an empty folder. A null pattern ends with an empty wildcard,
    // which matches no name.
    const std::string folder = slash == std::string::npos ? std::string(".") : text.substr(0, slash + 1);
    const std::string wildcard = slash == std::string::npos ? text : text.substr(slash + 1);
    auto state = std::make_unique<SFindState>();
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(ToNativePath(folder), error)) {
        const std::string name = item.path().filename().string();
        // Names that do not fit the record are skipped rather than cut.
        if (name.size() >= MAX_PATH || !WildcardMatch(wildcard, name)) continue;
        std::error_code kindError;
        // Follows links, so a link to a folder is marked as a folder. An entry whose kind cannot
        // be read is listed as a file.
        state->entries.emplace_back(name, item.is_directory(kindError));
    }
    // The system lists a folder in no set order. Pairs compare by name first, byte by byte, so "Z"
    // comes before "a".
    std::sort(state->entries.begin(), state->entries.end());
    // On this way out the unique_ptr still owns the state and frees it.
    if (state->entries.empty() || data == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    FillFindData(state->entries[0], data);
    // Entry 0 has just been handed out, so FindNextFileA starts with the second.
    state->next = 1;
    return state.release();  // owned by the handle until FindClose
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
    auto* state = static_cast<SFindState*>(find);
    if (find == nullptr || find == INVALID_HANDLE_VALUE || data == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The handle stays open at the end: further calls give the same answer, and FindClose is still
    // needed.
    if (state->next >= state->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    FillFindData(state->entries[state->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    if (find == nullptr || find == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The cast is unchecked, so the handle must come from FindFirstFileA and be closed just once.
    delete static_cast<SFindState*>(find);
    return TRUE;
}
