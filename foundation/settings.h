// TSettings: the settings and player-profile store.
//
// Values are typed (int, float, string, binary) and live in named profiles. The profile
// "default" holds the global keys ("users", "cur_user", "user_counter", "fullscreen",
// "blackbars", ...) and every per-player preference as a key made of a prefix and the player's
// name ("musiclevel_Ann"); each player also has a profile named after the player with its saved
// progress. Profiles are kept in memory and written as typed-record files in the data folder:
// "0.set" for "default", the player's file number plus ".set" for a player, rotated through
// ".bak" and ".bac" copies on every save (foundation/profile_files.cpp).
//
// Main thread only; the lock is a re-entrancy guard that keeps saving and reloading out of the
// start-up phase and out of the quest's state save.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/profile.h"

class SBinary;

class TSettings {
public:
    // Creates "default", reads "0.set" (or recovers it from "0.bak"), creates an unloaded
    // profile for every player in "users" and selects "cur_user".
    TSettings();
    // Deletes every profile; saves nothing.
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // Typed values. A profile name that has no profile: setters do nothing, getters answer the
    // default.
    void SetInt(const std::string& key, std::int32_t value, const std::string& profile = "default");
    void SetFloat(const std::string& key, float value, const std::string& profile = "default");
    void SetString(const std::string& key, const std::string& value,
                   const std::string& profile = "default");
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue,
                        const std::string& profile = "default") const;
    float GetFloat(const std::string& key, float defaultValue,
                   const std::string& profile = "default") const;
    std::string GetString(const std::string& key, const std::string& defaultValue,
                          const std::string& profile = "default") const;
    // Stores a copy of the size bytes (a value it replaces is deleted).
    void SetBinary(const std::string& key, const void* data, std::uint32_t size,
                   const std::string& profile = "default");
    // Adopts the buffer (deleted at once when the profile does not exist).
    void SetBinary(const std::string& key, SBinary* value, const std::string& profile = "default");
    // A C-heap copy of the stored bytes (the caller frees it with free()) and their count; null
    // with size 0 when absent or empty.
    std::uint8_t* GetBinary(const std::string& key, std::uint32_t& size,
                            const std::string& profile = "default") const;
    // The stored buffer itself, or null; it belongs to the store.
    SBinary* GetBinary(const std::string& key, const std::string& profile = "default") const;

    // Players.
    std::string GetCurrentUser() const { return currentUser_; }
    // Creates the player's profile and its preference keys; does not check whether the name is
    // taken (callers ask IsUserNameFree first).
    void AddUser(const std::string& name);
    // Makes the player current and applies its levels, cursor kind, display mode and mute flag.
    // Does not read the player's file.
    void SelectUser(const std::string& name);
    // Renames the profile, its "users" entry and its per-player keys; nothing is written. Does
    // nothing when old has no profile or new already names another profile.
    void RenameUser(const std::string& oldName, const std::string& newName);
    // Deletes the profile, removes it from "users", resets its keys in "default", makes
    // "default" current when the player was (its preferences are not applied: the caller
    // selects the next player), writes "0.set", and once that is written deletes the player's
    // files.
    void DeleteUser(const std::string& name);
    // Deletes the player's files, empties the profile and marks it not loaded.
    void ClearUserProfile(const std::string& name);
    // False when the display name of any existing profile equals that of name.
    bool IsUserNameFree(const std::string& name) const;
    std::string GetUserCounter() const;

    // Per-player preferences: setters address the current user; getters taking a name use the
    // current user when the name is empty.
    void SetMusicLevel(float level);
    float GetMusicLevel(const std::string& name = "") const;
    void SetSfxLevel(float level);
    float GetSfxLevel(const std::string& name = "") const;
    void SetMute(bool mute);
    bool GetMute(const std::string& name = "") const;
    bool IsMuted() const { return cachedMute_; }
    float GetCachedSfxLevel() const { return cachedSfxLevel_; }
    float GetCachedMusicLevel() const { return cachedMusicLevel_; }
    // Stores the cursor kind, then calls the cursor-kind hook (the cursor manager shows or hides
    // the system cursor and selects the cursor "default").
    void SetHardwareCursor(bool hardware);
    bool GetHardwareCursor() const;
    // Switches the display through the renderer when the wanted mode differs from the one in
    // effect, then stores the mode actually in effect as the current user's choice.
    void SetFullscreen(bool fullscreen);
    bool GetUserFullscreen() const;
    // The display mode in effect: "fullscreen" of "default", true when absent.
    bool IsFullscreen() const;
    // Letterbox bars in full screen: "blackbars" (absent: on up to 1280 wide), and only on a
    // desktop of at least 1280x768.
    bool UseBlackBars(int displayWidth) const;

    // Lock and persistence.
    bool TryLock();
    void Unlock() { lock_ = false; }
    bool IsLocked() const { return lock_; }
    // Set when a game starts from the main menu and never cleared; the crash handler reads it.
    void SetGameStarted() { gameStarted_ = true; }
    bool IsGameStarted() const { return gameStarted_; }
    // Accepts a log line and discards it.
    void WriteLog(const std::string&) {}

    // The per-user data folder (application data + "\Halvenor\Velmora", no trailing
    // separator); "" when the application-data folder cannot be found.
    std::u16string GetDataFolder() const;
    // Creates the data folder with every missing parent; existing ones are fine.
    void CreateDataFolder() const;
    // The full name of the profile's ".set" file, after creating the data folder; "" for a
    // player without a decimal file number.
    std::u16string GetProfilePath(const std::string& name) const;
    // Reads the profile's file, recovering it from its ".bak" first when a save was cut short,
    // and from its ".bac" when neither the ".set" nor a ".bak" can be used (empty or unreadable).
    // The profile ends marked loaded. Does nothing when the profile does not exist.
    void LoadProfile(const std::string& name);
    // Writes the profile's file when the profile exists, is loaded and has a file, through a
    // temporary file renamed over it (WriteFileAtomically): the file holds its old content or
    // its new one, never a mix. False when it should have been written and the write failed
    // (reported on standard error).
    bool WriteProfile(const std::string& name);
    // Writes "default" and the current player's profile, each rotated ".set" -> ".bak" ->
    // ".bac". Only files that are really written are rotated; an unforced save writes nothing
    // while "nosave.txt" exists in the data folder; does nothing while locked. A rename of the
    // rotation that fails is reported, and the file is still replaced whole; a failed write puts
    // the previous file back.
    void Save(bool force);
    // Writes "0.set" alone: no rotation, no lock, no "nosave.txt".
    void SaveDefault();
    // Reads "default" and the current player's file again, unless locked.
    void Reload();
    // The store does not check the files: true for every name.
    bool ProfileFileExists(const std::string&) const { return true; }

    // The profile of that name, or null.
    TProfile* FindProfile(const std::string& name) const;

private:
    // The profile's ".set" name in the data folder without creating anything; "" when the
    // profile has no file.
    std::u16string ProfileFileName(const std::string& name) const;
    // The player's file number as a file name stem: "0" for "default", the decimal "_path"
    // value of others, "" otherwise.
    std::string FileNumber(const std::string& name) const;
    // Deletes the ".bak", ".bac" and ".set" of that profile file name, each that exists.
    void DeleteProfileFiles(const std::u16string& path);
    std::string UserOrCurrent(const std::string& name) const;

    bool cachedMute_ = false;
    float cachedSfxLevel_ = 0.0f;
    float cachedMusicLevel_ = 0.0f;
    bool lock_ = false;
    std::map<std::string, std::unique_ptr<TProfile>> profiles_;
    std::string currentUser_ = "default";
    bool gameStarted_ = false;
};

// The part of the name before its first "@" when an "@" occurs after the first character;
// otherwise the whole name.
std::string GetUserDisplayName(const std::string& name);

// The global store, created at engine start and destroyed at shutdown.
void CreateSettings();
void DestroySettings();
TSettings* GetSettings();

// What a change of the cursor kind does on screen. The cursor manager registers it while it
// exists; without it the kind is only stored, and selecting a player leaves it alone.
using CursorKindHook = void (*)();
void SetCursorKindHook(CursorKindHook hook);
