/*
 * Normalises names byte by byte, so that spellings which differ only in ASCII case or separator
 * share one key. ArchiveKey turns "Data/Pic.PNG" into "data\pic.png", and ImageSizeKey turns it
 * into "data/pic.png".
 */
#include "foundation/name_key.h"

namespace {

std::string ReplaceChar(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

}  // namespace

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string WithBackslashes(std::string path) { return ReplaceChar(std::move(path), '/', '\\'); }

std::string WithSlashes(std::string path) { return ReplaceChar(std::move(path), '\\', '/'); }

std::string ArchiveKey(const std::string& path) { return WithBackslashes(AsciiLower(path)); }

std::string ImageSizeKey(const std::string& path) { return WithSlashes(AsciiLower(path)); }
