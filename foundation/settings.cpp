#include "foundation/settings.h"

#include "foundation/renderer.h"
#include "platform/win32_files.h"
#include "platform/win32_system.h"

namespace {
TSettings* settings = nullptr;
}

void CreateSettings() {
    if (settings == nullptr) settings = new TSettings();
}

void DestroySettings() {
    delete settings;
    settings = nullptr;
}

TSettings* GetSettings() { return settings; }

TSettings::TSettings() { CreateDataFolder(); }

void TSettings::SetInt(const std::string& key, int value, const std::string& profile) {
    ints_[profile][key] = value;
}

int TSettings::GetInt(const std::string& key, int defaultValue, const std::string& profile) const {
    const auto group = ints_.find(profile);
    if (group == ints_.end()) return defaultValue;
    const auto found = group->second.find(key);
    return found == group->second.end() ? defaultValue : found->second;
}

bool TSettings::IsFullscreen() const { return GetInt("fullscreen", 1, "default") != 0; }

void TSettings::SetFullscreen(bool fullscreen) {
    if (fullscreen != IsFullscreen() && GetRenderer() != nullptr) GetRenderer()->ResetDevice(true);
}

bool TSettings::UseBlackBars(int displayWidth) const {
    const int fallback = displayWidth > 1280 ? 0 : 1;
    const bool large = GetRenderer() != nullptr && GetRenderer()->IsDesktopLargeEnough();
    return GetInt("blackbars", fallback, "default") != 0 && large;
}

bool TSettings::TryLock() {
    if (lock_) return false;
    lock_ = true;
    return true;
}

void TSettings::Unlock() { lock_ = false; }

void TSettings::Save(bool) {}

std::u16string TSettings::GetDataFolder() const {
    char16_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
    return std::u16string(folder) + u"\\Halvenor\\Velmora";
}

void TSettings::CreateDataFolder() const {
    const std::u16string folder = GetDataFolder();
    const std::size_t slash = folder.rfind(u'\\');
    if (slash != std::u16string::npos) CreateDirectoryW(folder.substr(0, slash).c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
}
