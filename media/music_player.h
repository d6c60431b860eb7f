// CMusicPlayer: the global playlist player. The least the frame needs until the music player
// with its playlists is built.
#pragma once

class CMusicPlayer {
public:
    void Update(float seconds);
};

CMusicPlayer* GetMusicPlayer();
// Created with the resource manager.
void CreateMusicPlayer();
void DestroyMusicPlayer();
