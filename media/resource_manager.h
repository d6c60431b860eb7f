// TResourceManager: the one resource manager. Its pause flag is also the application's
// inactive state.
//
// The least the shell needs until the resource manager with its archives and asset maps is
// built: the pause state, the lock, and the per-frame and device hooks.
#pragma once

#include "foundation/critical_section.h"

class TResourceManager {
public:
    static TResourceManager* Get();

    // Pause and resume are idempotent.
    void Pause();
    void Resume();
    bool IsPaused() const { return paused_; }

    void Update(float seconds);
    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

    // Around a device reset: every texture gives up its device texture before it and gets it
    // back after it.
    void ReleaseDeviceResources();
    void RestoreDeviceResources();

private:
    bool paused_ = false;
    TCriticalSection lock_;
};

// Creates the resource manager and the music player.
void CreateResourceManager();
void DestroyResourceManager();
