// TSettings: the settings and player-profile store.
//
// The least the shell needs until the full store with its profile files is built: typed values
// of the profile "default" in memory, the display-mode switch, the letterbox switch, the lock,
// and the data folder.
#pragma once

#include <map>
#include <string>

class TSettings {
public:
    TSettings();

    void SetInt(const std::string& key, int value, const std::string& profile);
    int GetInt(const std::string& key, int defaultValue, const std::string& profile) const;

    bool IsFullscreen() const;
    void SetFullscreen(bool fullscreen);
    bool UseBlackBars(int displayWidth) const;

    bool TryLock();
    void Unlock();
    void Save(bool force);
    void SetGameStarted() { gameStarted_ = true; }
    bool IsGameStarted() const { return gameStarted_; }

    std::u16string GetDataFolder() const;
    void CreateDataFolder() const;

private:
    bool lock_ = false;
    bool gameStarted_ = false;
    std::map<std::string, std::map<std::string, int>> ints_;
};

void CreateSettings();
void DestroySettings();
TSettings* GetSettings();
