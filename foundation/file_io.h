// Little-endian binary readers and writers on a C run-time file, used by the profile files, and
// the reader of a whole file.
//
// Every reader's value starts at 0, so a read at the end of the file yields 0 (or the bytes
// that were there, the rest 0).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The whole of a file (the path as OpenFileUtf8 or _wfopen takes it): true with every byte, an
// empty file with none. False, with bytes empty, when the path is empty, the file does not open
// or is a folder, its size does not fit in memory's range, or the read fails or ends short of
// the size.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes);
bool ReadWholeFile(const std::u16string& path, std::vector<unsigned char>& bytes);

std::int32_t FileReadInt(FILE* file);
std::uint16_t FileReadWord(FILE* file);
float FileReadFloat(FILE* file);
char FileReadChar(FILE* file);
std::uint8_t FileReadByte(FILE* file);
// An unsigned 32-bit byte count N, then N bytes of text; the text ends at its first NUL byte.
// A count larger than what is left of the file marks a damaged file: nothing more is read, the
// file is left at its end and "" is returned.
std::string FileReadString(FILE* file);

void FileWriteInt(FILE* file, std::int32_t value);
void FileWriteWord(FILE* file, std::uint16_t value);
void FileWriteFloat(FILE* file, float value);
void FileWriteByte(FILE* file, std::uint8_t value);
void FileWriteBool(FILE* file, bool value);
// A 4-byte unsigned byte count, then the bytes of the text, no terminator.
void FileWriteString(FILE* file, const std::string& text);
