#include "media/music_player.h"

namespace {
CMusicPlayer* musicPlayer = nullptr;
}

CMusicPlayer* GetMusicPlayer() { return musicPlayer; }

void CreateMusicPlayer() {
    if (musicPlayer == nullptr) musicPlayer = new CMusicPlayer();
}

void DestroyMusicPlayer() {
    delete musicPlayer;
    musicPlayer = nullptr;
}

void CMusicPlayer::Update(float) {}
