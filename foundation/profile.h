// TProfile: one named group of typed values (int, float, string, binary) by key inside the
// settings store. The four maps are independent: one key may exist in several of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/binary.h"

class TProfile {
public:
    explicit TProfile(std::string profileName) : name(std::move(profileName)) {}
    TProfile(const TProfile&) = delete;
    TProfile& operator=(const TProfile&) = delete;

    // Empties the four maps (name and loaded flag stay).
    void Clear();

    std::string name;
    // True once the profile's file was read (or the profile is "default"); only loaded profiles
    // are written, so a profile whose file was never read cannot overwrite it.
    bool loaded = false;
    // std::string orders its keys by unsigned byte value, the order of the records on disk.
    std::map<std::string, std::int32_t> ints;
    std::map<std::string, float> floats;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::unique_ptr<SBinary>> binaries;
};
