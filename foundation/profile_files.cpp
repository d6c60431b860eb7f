// The profile files of the settings store: the typed records, the data folder, and the ".set",
// ".bak", ".bac" rotation that lets a save cut short be undone on the next load.
#include "foundation/profile_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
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

// A 32-bit byte count (the bytes that are there, the rest 0), then as many of those bytes as
// the file still holds: a count running past the end yields what could be read.
std::string ReadCounted(FILE* file, long end) {
    const std::uint32_t count = static_cast<std::uint32_t>(FileReadInt(file));
    const unsigned long available = static_cast<unsigned long>(BytesLeft(file, end));
    std::string bytes(count < available ? count : available, '\0');
    bytes.resize(bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file));
    return bytes;
}

// A key or a string value: counted text that ends at its first NUL.
std::string ReadText(FILE* file, long end) {
    std::string text = ReadCounted(file, end);
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

void AppendWord(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void AppendCounted(std::string& bytes, const void* data, std::uint32_t size) {
    AppendWord(bytes, size);
    bytes.append(static_cast<const char*>(data), size);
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

// A file that opens and holds at least one byte. An empty or unreadable profile file (left by a
// write that was cut short, or a damaged disk) is passed over for its backups.
bool IsUsable(const std::u16string& path) {
    if (!IsFile(path)) return false;
    FILE* file = _wfopen(path.c_str(), u"rb");
    if (file == nullptr) return false;
    const bool holdsBytes = std::fgetc(file) != EOF;
    std::fclose(file);
    return holdsBytes;
}

// Whether the file reads and holds exactly these bytes.
bool HoldsExactly(const std::u16string& path, const std::string& bytes) {
    std::vector<unsigned char> held;
    return ReadWholeFile(path, held) && held.size() == bytes.size() &&
           std::equal(held.begin(), held.end(), bytes.begin(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

// Copies a profile file through the atomic writer, so the target is never left half written.
bool CopyProfileFile(const std::u16string& from, const std::u16string& to) {
    std::vector<unsigned char> bytes;
    return ReadWholeFile(from, bytes) && WriteFileAtomically(to.c_str(), bytes.data(), bytes.size());
}

void Report(const char* format, const std::u16string& path) {
    std::fprintf(stderr, format, WideToUtf8(path).c_str());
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

std::string ProfileRecords(const TProfile& profile) {
    std::string bytes;
    for (const auto& [key, value] : profile.ints) {
        bytes.push_back(static_cast<char>(RecordInt));
        AppendCounted(bytes, key.data(), static_cast<std::uint32_t>(key.size()));
        AppendWord(bytes, static_cast<std::uint32_t>(value));
    }
    for (const auto& [key, value] : profile.floats) {
        bytes.push_back(static_cast<char>(RecordFloat));
        AppendCounted(bytes, key.data(), static_cast<std::uint32_t>(key.size()));
        std::uint32_t raw = 0;
        std::memcpy(&raw, &value, sizeof raw);
        AppendWord(bytes, raw);
    }
    for (const auto& [key, value] : profile.strings) {
        bytes.push_back(static_cast<char>(RecordString));
        AppendCounted(bytes, key.data(), static_cast<std::uint32_t>(key.size()));
        AppendCounted(bytes, value.data(), static_cast<std::uint32_t>(value.size()));
    }
    for (const auto& [key, value] : profile.binaries) {
        bytes.push_back(static_cast<char>(RecordBinary));
        AppendCounted(bytes, key.data(), static_cast<std::uint32_t>(key.size()));
        const std::uint32_t size = value == nullptr ? 0 : value->GetSize();
        AppendCounted(bytes, size > 0 ? value->GetData() : nullptr, size);
    }
    return bytes;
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

        // Every field reads what the file still holds, the rest 0, so a record cut short by the
        // end of the file keeps what could be read for it.
        const std::string key = ReadText(file, end);
        switch (type) {
            case RecordInt: profile.ints.emplace(key, FileReadInt(file)); break;
            case RecordFloat: profile.floats.emplace(key, FileReadFloat(file)); break;
            case RecordString: profile.strings.emplace(key, ReadText(file, end)); break;
            case RecordBinary: {
                const std::string bytes = ReadCounted(file, end);
                if (profile.binaries.find(key) == profile.binaries.end()) {
                    auto value = std::make_unique<SBinary>();
                    if (!bytes.empty()) value->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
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
    // The application-data folder comes first, with every missing parent (a fresh account may
    // have no ~/.local/share yet); then the two levels of the data folder.
    char16_t appData[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData);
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

void TSettings::DeleteProfileFiles(const std::u16string& path) {
    if (path.empty()) return;
    // Every copy goes, also when the ".set" is missing: a ".bac" left behind would be read back
    // as the profile. The ".set" goes last, so that a deletion cut short leaves the newest copy.
    DeleteFileW(WithExtension(path, u"bak").c_str());
    DeleteFileW(WithExtension(path, u"bac").c_str());
    DeleteFileW(path.c_str());
}

// ---- Loading and saving --------------------------------------------------------------------

void TSettings::LoadProfile(const std::string& name) {
    TProfile* profile = FindProfile(name);
    if (profile == nullptr) return;
    profile->Clear();
    profile->loaded = true;

    const std::u16string path = ProfileFileName(name);
    if (path.empty()) return;
    const std::u16string backup = WithExtension(path, u"bak");
    const std::u16string previous = WithExtension(path, u"bac");

    if (IsUsable(backup)) {
        // A ".bak" means a save was cut short: it is the last complete file. It replaces the
        // ".set" (which may hold the save that was cut short) and is kept as the ".bac".
        CopyProfileFile(backup, previous);
        DeleteFileW(path.c_str());
        MoveFileW(backup.c_str(), path.c_str());
    } else {
        // An empty ".bak" holds nothing, and left in place it would be taken for a save cut short.
        if (IsFile(backup)) DeleteFileW(backup.c_str());
        if (!IsUsable(path) && IsUsable(previous)) {
            // Neither the ".set" nor a ".bak" can be used: the previous version is the profile.
            Report("The profile file %s cannot be used; its previous version is read instead\n", path);
            CopyProfileFile(previous, path);
        }
    }

    // Where the folder refused the steps above, the copy that holds the profile is read in place.
    std::u16string source = path;
    if (!IsUsable(path)) {
        if (IsUsable(backup)) source = backup;
        else if (IsUsable(previous)) source = previous;
    }
    FILE* file = _wfopen(source.c_str(), u"rb");
    if (file == nullptr) return;
    ReadProfileRecords(file, *profile);
    std::fclose(file);
}

bool TSettings::WriteProfile(const std::string& name) {
    const TProfile* profile = FindProfile(name);
    if (profile == nullptr || !profile->loaded) return true;
    const std::u16string path = GetProfilePath(name);
    if (path.empty()) return true;

    const std::string bytes = ProfileRecords(*profile);
    if (WriteFileAtomically(path.c_str(), bytes.data(), bytes.size())) return true;
    Report("Could not write the profile file %s\n", path);
    return false;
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
        // When the file and its previous version already hold exactly these records, the
        // rotation and the write would leave every byte as it is: the file is not touched, which
        // spares its flushes (a view change saves, and "default" rarely changes).
        if (!IsFile(backup)) {
            const std::string records = ProfileRecords(*profile);
            if (HoldsExactly(path, records) && HoldsExactly(previous, records)) continue;
        }

        bool rotated = false;
        if (IsFile(path)) {
            rotated = MoveFileW(path.c_str(), backup.c_str()) != FALSE;
            if (!rotated)
                Report("Could not move the profile file %s to its backup; it is replaced without one\n", path);
        }
        // The older ".bac" stays until the new file is in: a write refused by a full disk then
        // leaves the profile with both of its earlier versions.
        if (WriteProfile(name)) {
            // A ".bak" left behind would be taken for a save cut short at the next start and undo
            // this save: it becomes the ".bac", or goes.
            if (IsUsable(backup)) {
                DeleteFileW(previous.c_str());
                if (!MoveFileW(backup.c_str(), previous.c_str())) {
                    Report("Could not keep the backup %s as the previous version\n", backup);
                    DeleteFileW(backup.c_str());
                }
            } else if (IsFile(backup)) {
                DeleteFileW(backup.c_str());
            }
        } else if (rotated) {
            DeleteFileW(path.c_str());
            if (MoveFileW(backup.c_str(), path.c_str()))
                Report("The previous profile file %s was kept\n", path);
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
