// Names as keys. Data names come with "\" separators from a case-insensitive file system, and
// each table of the engine keys them its own way; the ways are named here once, so that a table
// and the code that looks into it cannot drift apart.
#pragma once

#include <string>

// Only the letters A to Z change: bytes of UTF-8 and Windows-1252 text keep their value, and no
// locale is consulted.
std::string AsciiLower(std::string text);

// The separator rule, in both directions: every "/" becomes "\" (the form of data names), or
// every "\" becomes "/" (the form of file paths and of some tables).
std::string WithBackslashes(std::string path);
std::string WithSlashes(std::string path);

// The key of the archive index: lowercase with "\" separators. It is also the name of a texture
// obtained by name, the key its asset map holds it under and its packed bytes are found by.
std::string ArchiveKey(const std::string& path);

// The key of the image-size table: lowercase with "/" separators.
std::string ImageSizeKey(const std::string& path);
