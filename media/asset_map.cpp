/*
 * Keeps assets by name and deletes those marked unreferenced. AddAsset sets an asset's back
 * pointer and RemoveAsset clears it, so it stands just as long as the entry does. Update,
 * DeleteAll and the destructor share one order: take the entry out, then delete the asset. Methods
 * call each other while holding lock_, so the lock must let its owning thread enter again.
 */
#include "media/asset_map.h"

#include "foundation/name_key.h"
#include "foundation/utilities.h"
#include "media/asset.h"
#include "media/resource_manager.h"
#include "media/sound.h"

TAssetMap::TAssetMap() {
    if (TResourceManager* manager = TResourceManager::Get()) manager->RegisterAssetMap(this);
}

TAssetMap::~TAssetMap() {
    TResourceManager* manager = TResourceManager::Get();
    // The manager's lock is taken before the map's own; code that takes both in the other order
    // could deadlock with this.
    if (manager != nullptr) manager->GetMapSetLock().Enter();
    lock_.Enter();
    while (!assets_.empty()) {
        TAsset* asset = assets_.begin()->second;
        RemoveAsset(assets_.begin());
        delete asset;
    }
    lock_.Leave();
    if (manager != nullptr) {
        manager->GetMapSetLock().Leave();
        manager->UnregisterAssetMap(this);
    }
}

bool TAssetMap::AddAsset(TAsset* asset) {
    if (asset == nullptr) return false;
    TLockGuard guard(lock_);
    // The key is a copy of the name at this moment, so a later SetName does not move the entry.
    if (!assets_.emplace(asset->GetName(), asset).second) return false;
    asset->map_.Reset(this);
    return true;
}

TAssetMap::Entries::iterator TAssetMap::RemoveAsset(Entries::iterator position) {
    TLockGuard guard(lock_);
    if (position == assets_.end()) return position;
    position->second->map_.Reset();
    return assets_.erase(position);
}

bool TAssetMap::RemoveAsset(TAsset* asset) {
    TLockGuard guard(lock_);
    for (auto it = assets_.begin(); it != assets_.end(); ++it) {
        if (it->second != asset) continue;
        RemoveAsset(it);
        return true;
    }
    return false;
}

TAsset* TAssetMap::FindAsset(const std::string& name) {
    TLockGuard guard(lock_);
    auto found = assets_.find(name);
    return found == assets_.end() ? nullptr : found->second;
}

void TAssetMap::Update(float seconds) {
    // A map that is being changed or walked elsewhere is left alone for a whole frame.
    if (lock_.IsBusy()) return;
    for (auto it = assets_.begin(); it != assets_.end();) {
        TAsset* asset = it->second;
        asset->Update(seconds);
        // Tested after the asset's own Update, so a mark set there already counts in this pass.
        if (asset->HasFlags(TAsset::Unreferenced)) {
            it = RemoveAsset(it);
            delete asset;
        } else {
            ++it;
        }
    }
}

void TAssetMap::LoadAll() {
    TLockGuard guard(lock_);
    for (auto& entry : assets_) entry.second->CreateResource();
}

void TAssetMap::UnloadAll() {
    TLockGuard guard(lock_);
    for (auto& entry : assets_) entry.second->ReleaseResource();
}

void TAssetMap::DeleteAll() {
    TLockGuard guard(lock_);
    while (!assets_.empty()) {
        TAsset* asset = assets_.begin()->second;
        RemoveAsset(assets_.begin());
        delete asset;
    }
}

TSoundChannel* TAssetMap::GetSound(const std::string& name) {
    std::string path = MapFilePath("assets/sounds/", name);
    if (path.empty()) return nullptr;
    // The dot is sought in name alone: "click" gains ".ogg", "door.open" stays as it is.
    if (name.find('.') == std::string::npos) path += ".ogg";
    path = WithSlashes(std::move(path));

    TLockGuard guard(lock_);
    auto found = assets_.find(path);
    if (found != assets_.end()) {
        auto* sound = DynamicCast<TSound>(found->second);
        if (sound == nullptr) return nullptr;
        // The sound may be waiting for deletion by the next Update; clearing the mark keeps it for
        // the new channel.
        sound->ClearFlags(TAsset::Unreferenced);
        return new TSoundChannel(sound);
    }
    auto* sound = new TSound();
    sound->Load(path);
    // The entry is filed under GetName(), which must equal path by now or the next request would
    // not find it.
    AddAsset(sound);
    return new TSoundChannel(sound);
}
