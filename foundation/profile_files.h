// The typed-record form of a profile file.
//
// A file is a sequence of records, little-endian, no header, count or checksum:
//   type byte (1 int, 2 float, 3 string, 4 binary), 32-bit key length K, K key bytes,
//   then the 32-bit int or float, or a 32-bit value length V and V value bytes.
// Strings carry no terminator. Records come as all ints, then floats, strings and binaries,
// each group in ascending byte order of its keys.
#pragma once

#include <cstdio>
#include <string>

class TProfile;

// The bytes of every record of the profile, as its file holds them.
std::string ProfileRecords(const TProfile& profile);

// Adds the records of the file to the profile's maps until the end of the file. A key already
// present keeps its value (the first record wins). An unknown type byte is skipped by itself.
// Every field reads what the file still holds, the rest 0: a record cut short by the end of the
// file keeps what could be read for it (a key or a text ends at the cut, a binary value holds the
// bytes that were there), and a length that runs past the end takes the rest of the file. Keys
// and string values end at an embedded NUL.
void ReadProfileRecords(FILE* file, TProfile& profile);
