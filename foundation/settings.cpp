/*
 * Keeps typed values in named in-memory profiles and builds the player list and the per-player
 * preferences on top of them. A preference is an entry of "default" whose key ends in the player's
 * name, so the player methods assemble such keys and go through the typed getters and setters.
 * currentUser_ decides which keys the preference setters write, and the level and mute setters
 * also refresh the cached fields. The constructor has to load "default" before it reads "users"
 * and "cur_user", because both are stored there.
 */
#include "foundation/settings.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/binary.h"
#include "foundation/renderer.h"
#include "foundation/screen_size.h"
#include "foundation/utilities.h"
#include "platform/win32_files.h"

namespace {

TSettings* settings = nullptr;
CursorKindHook cursorKindHook = nullptr;

const char* const DefaultProfile = "default";

// Answers a pointer into the map, so that an absent key (null) differs from a stored 0 or "". The
// pointer is good only while the entry stays in the map.
template <typename Map>
const typename Map::mapped_type* FindValue(const Map& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// The names of a "users" list: every run of characters between two ";".
std::vector<std::string> SplitUsers(const std::string& users) {
    // In ";Ann;Bob;" the separators stand at 0, 4 and 8, which gives "Ann" and "Bob": the
    // separator that ends one name also starts the next.
    std::vector<std::string> names;
    std::size_t start = users.find(';');
    while (start != std::string::npos) {
        const std::size_t end = users.find(';', start + 1);
        // A name without its closing ";" is not taken: ";Ann;Bob" gives only "Ann".
        if (end == std::string::npos) break;
        names.push_back(users.substr(start + 1, end - start - 1));
        start = end;
    }
    return names;
}

}  // namespace

void CreateSettings() {
    // The pointer is assigned only after the constructor has returned, so GetSettings() is still
    // null while the constructor selects the last player. SetFullscreen tests for that and leaves
    // the device alone during this phase.
    if (settings == nullptr) settings = new TSettings();
}

void DestroySettings() {
    delete settings;
    settings = nullptr;
}

TSettings* GetSettings() { return settings; }

void SetCursorKindHook(CursorKindHook hook) { cursorKindHook = hook; }

std::string GetUserDisplayName(const std::string& name) {
    const std::size_t at = name.find('@');
    // "Ann@home" gives "Ann", while "@home" stays whole, since cutting at position 0 would leave
    // an empty name.
    return at != std::string::npos && at > 0 ? name.substr(0, at) : name;
}

// ---- Construction --------------------------------------------------------------------------

TSettings::TSettings() {
    // "default" must exist before any other step, because the setters silently drop values meant
    // for a profile that does not exist. On the still empty store this call also takes file number
    // "0" and moves "user_counter" on to "1".
    AddUser(DefaultProfile);

    const std::u16string defaultFile = ProfileFileName(DefaultProfile);
    if (!defaultFile.empty()) {
        // Any of "0.set", "0.bak" and "0.bac" holds the list of players.
        bool found = false;
        for (const char16_t* extension : {u"set", u"bak", u"bac"}) {
            std::u16string file = defaultFile;
            // Only the last three characters change, so the name must end in a three-letter
            // extension, as "0.set" does.
            file.replace(file.size() - 3, 3, extension);
            if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) found = true;
        }
        if (found) LoadProfile(DefaultProfile);
    }

    // A name that already has a profile, such as one listed twice, is skipped. The players' own
    // files are not read here.
    for (const std::string& name : SplitUsers(GetString("users", ""))) {
        if (profiles_.find(name) == profiles_.end()) profiles_.emplace(name, std::make_unique<TProfile>(name));
    }

    const std::string last = GetString("cur_user", "");
    // Without a stored "cur_user", as on a first start, "default" becomes the current player.
    SelectUser(last.empty() ? DefaultProfile : last);

    if (GetString("created_datafolder", "").empty()) {
        SetString("created_datafolder", "true");
        CreateDataFolder();
    }
}

TSettings::~TSettings() = default;

TProfile* TSettings::FindProfile(const std::string& name) const {
    const auto found = profiles_.find(name);
    return found == profiles_.end() ? nullptr : found->second.get();
}

// ---- Typed values --------------------------------------------------------------------------

void TSettings::SetInt(const std::string& key, std::int32_t value, const std::string& profile) {
    // Each type has its own map, so one key can hold an int, a float and a string side by side,
    // and a value stored with SetInt is not found by GetFloat.
    if (TProfile* group = FindProfile(profile)) group->ints[key] = value;
}

void TSettings::SetFloat(const std::string& key, float value, const std::string& profile) {
    if (TProfile* group = FindProfile(profile)) group->floats[key] = value;
}

void TSettings::SetString(const std::string& key, const std::string& value, const std::string& profile) {
    if (TProfile* group = FindProfile(profile)) group->strings[key] = value;
}

std::int32_t TSettings::GetInt(const std::string& key, std::int32_t defaultValue,
                               const std::string& profile) const {
    const TProfile* group = FindProfile(profile);
    // A missing profile and a missing key both end as a null value here, so one test below covers
    // the two cases.
    const std::int32_t* value = group == nullptr ? nullptr : FindValue(group->ints, key);
    return value == nullptr ? defaultValue : *value;
}

float TSettings::GetFloat(const std::string& key, float defaultValue, const std::string& profile) const {
    const TProfile* group = FindProfile(profile);
    const float* value = group == nullptr ? nullptr : FindValue(group->floats, key);
    return value == nullptr ? defaultValue : *value;
}

std::string TSettings::GetString(const std::string& key, const std::string& defaultValue,
                                 const std::string& profile) const {
    const TProfile* group = FindProfile(profile);
    const std::string* value = group == nullptr ? nullptr : FindValue(group->strings, key);
    return value == nullptr ? defaultValue : *value;
}

void TSettings::SetBinary(const std::string& key, const void* data, std::uint32_t size,
                          const std::string& profile) {
    TProfile* group = FindProfile(profile);
    if (group == nullptr) return;
    auto value = std::make_unique<SBinary>();
    // With null data or size 0 the key still gets a buffer, one that nothing was written to, and
    // it replaces the earlier value.
    if (data != nullptr && size > 0) value->Write(data, size);
    group->binaries[key] = std::move(value);
}

void TSettings::SetBinary(const std::string& key, SBinary* value, const std::string& profile) {
    // Ownership is taken before any test, so the early return below frees the buffer. The caller
    // must not delete it afterwards, nor pass a buffer that the store already owns. A null value
    // leaves the stored entry as it was.
    std::unique_ptr<SBinary> owned(value);
    TProfile* group = FindProfile(profile);
    if (group == nullptr || owned == nullptr) return;
    group->binaries[key] = std::move(owned);
}

std::uint8_t* TSettings::GetBinary(const std::string& key, std::uint32_t& size,
                                   const std::string& profile) const {
    // Cleared first so that every null return comes with size 0, including a failed allocation.
    size = 0;
    SBinary* value = GetBinary(key, profile);
    if (value == nullptr || value->GetSize() == 0) return nullptr;
    std::uint8_t* copy = static_cast<std::uint8_t*>(std::malloc(value->GetSize()));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, value->GetData(), value->GetSize());
    size = value->GetSize();
    return copy;
}

SBinary* TSettings::GetBinary(const std::string& key, const std::string& profile) const {
    const TProfile* group = FindProfile(profile);
    if (group == nullptr) return nullptr;
    const auto found = group->binaries.find(key);
    // The caller must not delete this buffer, and must not keep the pointer once the key is set
    // again or the profile is deleted.
    return found == group->binaries.end() ? nullptr : found->second.get();
}

// ---- Players -------------------------------------------------------------------------------

void TSettings::AddUser(const std::string& name) {
    auto found = profiles_.find(name);
    // A name that already has a profile keeps it with its contents, but the steps below still run
    // for it: the name is appended to "users" and its preferences start over.
    if (found == profiles_.end()) found = profiles_.emplace(name, std::make_unique<TProfile>(name)).first;

    if (name != DefaultProfile) {
        const std::string users = GetString("users", "");
        // Neighbours share a separator: adding "Ann" to an empty list gives ";Ann;", and adding
        // "Bob" then gives ";Ann;Bob;". SplitUsers and the searches in RenameUser and DeleteUser
        // depend on this form.
        SetString("users", users.empty() ? ";" + name + ";" : users + name + ";");
    } else {
        // "default" counts as loaded even when no file was read, because WriteProfile writes only
        // loaded profiles and a first run has to be able to create "0.set".
        found->second->loaded = true;
    }

    // Hands out the next file number, unless the name already has one. With "user_counter" at "3"
    // the player gets "3" and the counter becomes "4", so two players do not share files.
    if (GetString(name + "_path", "").empty()) {
        const std::string counter = GetUserCounter();
        SetString(name + "_path", counter);
        SetString("user_counter", std::to_string(static_cast<long long>(StringToInt(counter)) + 1));
    }

    SetFloat("musiclevel_" + name, 0.5f);
    SetFloat("sfxlevel_" + name, 0.5f);
    SetInt("mute_" + name, 0);
    SetInt("hardcursor_" + name, 0);
    // When the constructor adds "default", currentUser_ is already "default", so this is the value
    // that GetUserFullscreen reads back below.
    SetInt("fullscreen_" + name, 1);
    SetString("game_complete_" + name, "");
    // A new player inherits the display mode of the player that is current now.
    SetInt("fullscreen_" + name, GetUserFullscreen() ? 1 : 0);
}

void TSettings::SelectUser(const std::string& name) {
    // Has to come first: the setters below build their keys from currentUser_ and would otherwise
    // write into the previous player's preferences.
    currentUser_ = name;
    SetString("cur_user", name);
    // Reading a level and setting it again looks circular, but the setter is what refreshes the
    // cached field. A player without a stored level gets 1.0 stored.
    SetMusicLevel(GetMusicLevel(currentUser_));
    SetSfxLevel(GetSfxLevel(currentUser_));
    if (cursorKindHook != nullptr) SetHardwareCursor(GetHardwareCursor());
    SetFullscreen(GetUserFullscreen());
    SetMute(GetMute(currentUser_));
}

void TSettings::RenameUser(const std::string& oldName, const std::string& newName) {
    auto found = profiles_.find(oldName);
    if (found == profiles_.end()) return;
    // Filing the profile under a name that another profile holds would delete that one.
    if (newName != oldName && profiles_.find(newName) != profiles_.end()) return;

    // The profile is moved out before the erase, which would otherwise destroy it. The object
    // itself stays at the same address, so pointers to it remain good.
    std::unique_ptr<TProfile> profile = std::move(found->second);
    profiles_.erase(found);
    profile->name = newName;
    profiles_.emplace(newName, std::move(profile));

    std::string users = GetString("users", "");
    // The separators are part of the search so that a name cannot match inside a longer one: in
    // ";Anna;Ann;" the search for "Ann" finds position 5, and the replacement starts at 6, behind
    // the separator.
    const std::size_t entry = users.find(";" + oldName + ";");
    if (entry != std::string::npos) {
        users.replace(entry + 1, oldName.size(), newName);
        SetString("users", users);
    }

    // With equal names the copies below would be blanked by the steps that clear the old keys, and
    // the player would lose the file number.
    if (newName == oldName) return;
    // The file number goes with the player, so the renamed profile keeps using the files it
    // already has on disk.
    SetString(newName + "_path", GetString(oldName + "_path", ""));
    SetString(oldName + "_path", "");
    SetFloat("musiclevel_" + newName, GetMusicLevel(oldName));
    SetFloat("sfxlevel_" + newName, GetSfxLevel(oldName));
    SetInt("mute_" + newName, GetMute(oldName) ? 1 : 0);
    for (const char* prefix : {"game_complete_", "game_mode_"}) {
        SetString(prefix + newName, GetString(prefix + oldName, ""));
        SetString(prefix + oldName, "");
    }
    for (const char* prefix : {"fullscreen_", "hardcursor_"}) {
        SetInt(prefix + newName, GetInt(prefix + oldName, 0));
        SetInt(prefix + oldName, 0);
    }
}

void TSettings::DeleteUser(const std::string& name) {
    const auto found = profiles_.find(name);
    if (found == profiles_.end()) return;
    // The file name depends on the number under "_path", which is blanked further down, so it has
    // to be worked out before that.
    const std::u16string file = ProfileFileName(name);
    profiles_.erase(found);

    std::string users = GetString("users", "");
    const std::size_t entry = users.find(";" + name + ";");
    if (entry != std::string::npos) {
        // Removes the name and its closing separator: from ";Ann;Bob;" the deletion of "Ann" takes
        // four characters at position 1 and leaves ";Bob;". After the last player a lone ";"
        // remains, which SplitUsers reads as no names.
        users.erase(entry + 1, name.size() + 1);
        SetString("users", users);
    }

    // A blank number makes AddUser assign a fresh one if the same name is created again.
    SetString(name + "_path", "");
    SetString("game_mode_" + name, "");
    SetInt("mute_" + name, 0);
    SetFloat("sfxlevel_" + name, 1.0f);
    SetFloat("musiclevel_" + name, 1.0f);
    SetInt("hardcursor_" + name, 0);
    SetString("game_complete_" + name, "");
    // The deleted player stops being the current one before "0.set" names it: a game killed
    // right after the deletion starts on "default", never on a player without a profile. The
    // caller selects the player that takes over.
    if (currentUser_ == name) {
        currentUser_ = DefaultProfile;
        SetString("cur_user", DefaultProfile);
    }

    // "0.set" (SaveDefault) is written before the player's files go, and they go only once it
    // was: a deletion cut short or refused by the disk never leaves a listed player without a
    // profile.
    if (WriteProfile(DefaultProfile)) DeleteProfileFiles(file);
}

void TSettings::ClearUserProfile(const std::string& name) {
    DeleteProfileFiles(ProfileFileName(name));
    if (TProfile* profile = FindProfile(name)) {
        profile->Clear();
        // WriteProfile skips a profile that is not loaded, so a later save does not write the
        // emptied profile back to disk before it is loaded again. The file number is kept for
        // that.
        profile->loaded = false;
    }
}

bool TSettings::IsUserNameFree(const std::string& name) const {
    // Comparing display names means "Ann@home" is refused while "Ann@work" exists. "default" is a
    // profile too, so that name is taken as well.
    const std::string display = GetUserDisplayName(name);
    for (const auto& entry : profiles_) {
        if (GetUserDisplayName(entry.first) == display) return false;
    }
    return true;
}

// The number the next new player will get, kept as text.
std::string TSettings::GetUserCounter() const { return GetString("user_counter", "0"); }

// ---- Per-player preferences ----------------------------------------------------------------

std::string TSettings::UserOrCurrent(const std::string& name) const {
    return name.empty() ? currentUser_ : name;
}

void TSettings::SetMusicLevel(float level) {
    SetFloat("musiclevel_" + currentUser_, level);
    cachedMusicLevel_ = level;
}

float TSettings::GetMusicLevel(const std::string& name) const {
    return GetFloat("musiclevel_" + UserOrCurrent(name), 1.0f);
}

void TSettings::SetSfxLevel(float level) {
    SetFloat("sfxlevel_" + currentUser_, level);
    cachedSfxLevel_ = level;
}

float TSettings::GetSfxLevel(const std::string& name) const {
    return GetFloat("sfxlevel_" + UserOrCurrent(name), 1.0f);
}

void TSettings::SetMute(bool mute) {
    SetInt("mute_" + currentUser_, mute ? 1 : 0);
    cachedMute_ = mute;
}

bool TSettings::GetMute(const std::string& name) const {
    return GetInt("mute_" + UserOrCurrent(name), 0) != 0;
}

void TSettings::SetHardwareCursor(bool hardware) {
    // Stored before the hook runs, so that the hook can already read the new kind through
    // GetHardwareCursor.
    SetInt("hardcursor_" + currentUser_, hardware ? 1 : 0);
    if (cursorKindHook != nullptr) cursorKindHook();
}

bool TSettings::GetHardwareCursor() const { return GetInt("hardcursor_" + currentUser_, 0) != 0; }

void TSettings::SetFullscreen(bool fullscreen) {
    // The argument only decides whether a switch is needed. Without a renderer, or while the store
    // is still being constructed, no switch is tried.
    if (fullscreen != IsFullscreen() && GetRenderer() != nullptr && GetSettings() != nullptr)
        GetRenderer()->ResetDevice(true);
    // IsFullscreen is asked again rather than storing the argument, so a switch that did not
    // happen is not recorded as the player's choice.
    SetInt("fullscreen_" + currentUser_, IsFullscreen() ? 1 : 0);
}

bool TSettings::GetUserFullscreen() const { return GetInt("fullscreen_" + currentUser_, 1) != 0; }

bool TSettings::IsFullscreen() const { return GetInt("fullscreen", 1) != 0; }

bool TSettings::UseBlackBars(int displayWidth) const {
    // On a display 1920 wide the bars are off unless "blackbars" asks for them; at 1280 they are
    // on unless it forbids them. The stored value overrides this fallback but not the desktop size
    // test, and without a renderer the answer is false.
    const int fallback = displayWidth > kScreenWidth ? 0 : 1;
    const bool large = GetRenderer() != nullptr && GetRenderer()->IsDesktopLargeEnough();
    return GetInt("blackbars", fallback) != 0 && large;
}

// ---- Lock ----------------------------------------------------------------------------------

bool TSettings::TryLock() {
    // A plain flag that does not count nested calls. Only the caller that got true may call
    // Unlock; one that got false would release a lock held further up the call chain.
    if (lock_) return false;
    lock_ = true;
    return true;
}
