#include "media/resource_manager.h"

#include "media/music_player.h"
#include "media/texture.h"

namespace {
TResourceManager* resourceManager = nullptr;
}

TResourceManager* TResourceManager::Get() { return resourceManager; }

void CreateResourceManager() {
    if (resourceManager == nullptr) resourceManager = new TResourceManager();
    CreateMusicPlayer();
}

void DestroyResourceManager() {
    TResourceManager* manager = resourceManager;
    if (manager == nullptr) return;
    manager->Lock();
    resourceManager = nullptr;
    manager->Unlock();
    delete manager;
}

void TResourceManager::Pause() { paused_ = true; }

void TResourceManager::Resume() { paused_ = false; }

void TResourceManager::Update(float) {}

void TResourceManager::ReleaseDeviceResources() {
    TLockGuard guard(lock_);
    ReleaseTextureResources();
}

void TResourceManager::RestoreDeviceResources() { RestoreTextureResources(); }
