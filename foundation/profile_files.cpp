// The profile files of the settings store: the typed records, the data folder, and the ".set",
// ".bak", ".bac" rotation that lets a save cut short be undone on the next load.
#include "foundation/profile_files.h"

#include <cstdio>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/profile.h"
#include "foundation/settings.h"
#include "platform/win32_files.h"
#include "platform/win32_system.h"

namespace {

enum RecordType : std::uint8_t { RecordInt = 1, RecordFloat = 2, RecordString = 3, RecordBinary = 4 };

// Bytes between the read position and the end of the file.
long BytesLeft(FILE* file, long end) {
    const long here = std::ftell(file);
    return here < 0 || here > end ? 0 : end - here;
}

// A 32-bit length and that many bytes, when all of them are in the file.
bool ReadText(FILE* file, long end, std::string& text) {
    if (BytesLeft(file, end) < 4) return false;
    const std::uint32_t count = static_cast<std::uint32_t>(FileReadInt(file));
    if (count > static_cast<unsigned long>(BytesLeft(file, end))) return false;
    if (std::fseek(file, -4, SEEK_CUR) != 0) return false;
    text = FileReadString(file);
    return true;
}

// The same name with its extension "set" replaced: the folder is never touched.
std::u16string WithExtension(const std::u16string& path, const char16_t* extension) {
    std::u16string result = path;
    if (result.size() >= 4 && result.compare(result.size() - 4, 4, u".set") == 0)
        result.replace(result.size() - 3, 3, extension);
    return result;
}

bool IsFile(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) == FILE_ATTRIBUTE_NORMAL;
}

bool IsDecimalNumber(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

// ---- Records -------------------------------------------------------------------------------

bool WriteProfileRecords(FILE* file, const TProfile& profile) {
    for (const auto& [key, value] : profile.ints) {
        FileWriteByte(file, RecordInt);
        FileWriteString(file, key);
        FileWriteInt(file, value);
    }
    for (const auto& [key, value] : profile.floats) {
        FileWriteByte(file, RecordFloat);
        FileWriteString(file, key);
        FileWriteFloat(file, value);
    }
    for (const auto& [key, value] : profile.strings) {
        FileWriteByte(file, RecordString);
        FileWriteString(file, key);
        FileWriteString(file, value);
    }
    for (const auto& [key, value] : profile.binaries) {
        FileWriteByte(file, RecordBinary);
        FileWriteString(file, key);
        const std::uint32_t size = value == nullptr ? 0 : value->GetSize();
        FileWriteInt(file, static_cast<std::int32_t>(size));
        if (size > 0) std::fwrite(value->GetData(), 1, size, file);
    }
    return std::ferror(file) == 0;
}

void ReadProfileRecords(FILE* file, TProfile& profile) {
    const long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return;
    const long end = std::ftell(file);
    if (end < start || std::fseek(file, start, SEEK_SET) != 0) return;

    for (;;) {
        const int type = std::fgetc(file);
        if (type == EOF) return;
        if (type < RecordInt || type > RecordBinary) continue;

        std::string key;
        if (!ReadText(file, end, key)) return;
        switch (type) {
            case RecordInt: {
                if (BytesLeft(file, end) < 4) return;
                profile.ints.emplace(key, FileReadInt(file));
                break;
            }
            case RecordFloat: {
                if (BytesLeft(file, end) < 4) return;
                profile.floats.emplace(key, FileReadFloat(file));
                break;
            }
            case RecordString: {
                std::string value;
                if (!ReadText(file, end, value)) return;
                profile.strings.emplace(key, value);
                break;
            }
            case RecordBinary: {
                if (BytesLeft(file, end) < 4) return;
                const std::uint32_t size = static_cast<std::uint32_t>(FileReadInt(file));
                if (size > static_cast<unsigned long>(BytesLeft(file, end))) return;
                std::vector<std::uint8_t> bytes(size);
                if (size > 0 && std::fread(bytes.data(), 1, size, file) != size) return;
                if (profile.binaries.find(key) == profile.binaries.end()) {
                    auto value = std::make_unique<SBinary>();
                    if (size > 0) value->Write(bytes.data(), size);
                    profile.binaries.emplace(key, std::move(value));
                }
                break;
            }
        }
    }
}

// ---- Data folder and file names ------------------------------------------------------------

std::u16string TSettings::GetDataFolder() const {
    char16_t folder[MAX_PATH] = {};
    if (!SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) ||
        folder[0] == 0)
        return u"";
    return std::u16string(folder) + u"\\Halvenor\\Velmora";
}

void TSettings::CreateDataFolder() const {
    const std::u16string folder = GetDataFolder();
    if (folder.empty()) return;
    const std::size_t slash = folder.rfind(u'\\');
    if (slash != std::u16string::npos) CreateDirectoryW(folder.substr(0, slash).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
}

std::string TSettings::FileNumber(const std::string& name) const {
    if (name == "default") return "0";
    // Only a decimal number names a file; 0 belongs to "default", whose file a player's profile
    // must never replace.
    const std::string number = GetString(name + "_path", "");
    if (!IsDecimalNumber(number) || number.find_first_not_of('0') == std::string::npos) return "";
    return number;
}

std::u16string TSettings::ProfileFileName(const std::string& name) const {
    const std::u16string folder = GetDataFolder();
    const std::string number = FileNumber(name);
    if (folder.empty() || number.empty()) return u"";
    return folder + u"\\" + Utf8ToWide(number) + u".set";
}

std::u16string TSettings::GetProfilePath(const std::string& name) const {
    CreateDataFolder();
    return ProfileFileName(name);
}

void TSettings::DeleteProfileFiles(const std::string& name) {
    const std::u16string path = ProfileFileName(name);
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    DeleteFileW(path.c_str());
    DeleteFileW(WithExtension(path, u"bak").c_str());
    DeleteFileW(WithExtension(path, u"bac").c_str());
}

// ---- Loading and saving --------------------------------------------------------------------

void TSettings::LoadProfile(const std::string& name) {
    TProfile* profile = FindProfile(name);
    if (profile == nullptr) return;
    profile->Clear();
    profile->loaded = true;

    const std::u16string path = ProfileFileName(name);
    if (path.empty()) return;

    // A ".bak" means a save was cut short: it is the last complete file.
    const std::u16string backup = WithExtension(path, u"bak");
    if (IsFile(backup)) {
        if (FILE* file = _wfopen(backup.c_str(), u"rb")) {
            std::fclose(file);
            CopyFileW(backup.c_str(), WithExtension(path, u"bac").c_str(), FALSE);
            DeleteFileW(path.c_str());
            MoveFileW(backup.c_str(), path.c_str());
        }
    }

    FILE* file = _wfopen(path.c_str(), u"rb");
    if (file == nullptr) return;
    ReadProfileRecords(file, *profile);
    std::fclose(file);
}

bool TSettings::WriteProfile(const std::string& name) {
    const TProfile* profile = FindProfile(name);
    if (profile == nullptr || !profile->loaded) return true;
    const std::u16string path = GetProfilePath(name);
    if (path.empty()) return true;

    FILE* file = _wfopen(path.c_str(), u"wb");
    bool written = file != nullptr;
    if (file != nullptr) {
        written = WriteProfileRecords(file, *profile);
        if (std::fclose(file) != 0) written = false;
    }
    if (!written) std::fprintf(stderr, "Could not write the profile file %s\n", WideToUtf8(path).c_str());
    return written;
}

void TSettings::Save(bool force) {
    if (lock_) return;

    if (!force) {
        const std::u16string folder = GetDataFolder();
        if (!folder.empty()) {
            if (FILE* marker = _wfopen((folder + u"\\nosave.txt").c_str(), u"rb")) {
                std::fclose(marker);
                return;
            }
        }
    }

    std::vector<std::string> names = {"default"};
    if (currentUser_ != "default") names.push_back(currentUser_);
    for (const std::string& name : names) {
        // Only a file that is rewritten now is rotated; others are left as they are.
        const TProfile* profile = FindProfile(name);
        if (profile == nullptr || !profile->loaded) continue;
        const std::u16string path = GetProfilePath(name);
        if (path.empty()) continue;
        const std::u16string backup = WithExtension(path, u"bak");
        const std::u16string previous = WithExtension(path, u"bac");

        const bool rotated = IsFile(path) && MoveFileW(path.c_str(), backup.c_str());
        if (rotated) DeleteFileW(previous.c_str());
        if (WriteProfile(name)) {
            if (rotated) MoveFileW(backup.c_str(), previous.c_str());
        } else if (rotated) {
            DeleteFileW(path.c_str());
            if (MoveFileW(backup.c_str(), path.c_str()))
                std::fprintf(stderr, "The previous profile file %s was kept\n", WideToUtf8(path).c_str());
        }
    }
}

void TSettings::SaveDefault() { WriteProfile("default"); }

void TSettings::Reload() {
    if (!TryLock()) return;
    LoadProfile("default");
    if (currentUser_ != "default") LoadProfile(currentUser_);
    Unlock();
}
