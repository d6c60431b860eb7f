// TAssetMap: assets by name, owned by the map. Asking twice for one name gives two weak pointers
// to one asset; an asset whose last weak pointer has gone is deleted by the map's next update.
// Every map enters the resource manager's set of maps when made and leaves it when destroyed, so
// that the manager's per-frame update reaches it.
#pragma once

#include <map>
#include <string>

#include "foundation/safe_pointer.h"
#include "foundation/critical_section.h"

class TAsset;
class TSoundChannel;
class TTexture;

class TAssetMap {
public:
    using Entries = std::map<std::string, TAsset*>;

    // An empty map, entered in the resource manager's set (when the manager exists).
    TAssetMap();
    // Under the manager's map-set lock and then its own lock, deletes every asset; then leaves
    // the manager's set, and every weak pointer to the map reads null.
    ~TAssetMap();
    TAssetMap(const TAssetMap&) = delete;
    TAssetMap& operator=(const TAssetMap&) = delete;

    // Inserts the asset under its name and aims its back pointer at this map. A name that is
    // present keeps its entry: the map is unchanged and false returned (the caller still owns
    // the asset).
    bool AddAsset(TAsset* asset);
    // Nulls the asset's back pointer and erases the entry; the asset is not deleted. Returns the
    // position after it.
    Entries::iterator RemoveAsset(Entries::iterator position);
    // The same for the entry that holds this asset; false when the map does not hold it.
    bool RemoveAsset(TAsset* asset);
    // The asset held under the name, or null (under the lock).
    TAsset* FindAsset(const std::string& name);

    // Each asset's update in name order, then the deletion of every unreferenced asset. Skipped
    // entirely while the lock is entered or waited for.
    void Update(float seconds);
    // Rebuild and release the device objects of the map's textures (a sound has none, so its
    // calls do nothing).
    void LoadAll();
    void UnloadAll();
    // Removes and deletes every asset.
    void DeleteAll();

    // The texture of a name (resolved by ResolveTextureName), loaded and added on the first
    // request; a request for an unreferenced texture keeps it. A picture whose sides are not
    // powers of two in 2..1024 is widened, and pointers to it carry its used rectangle. Null when
    // the name climbs out of the game folder or the picture cannot be loaded.
    TSafePointer<TTexture*> GetTexture(const std::string& name);
    // A new channel of the sound "assets/sounds/" + name (".ogg" appended when the name has no
    // "."; "\" becomes "/", the case is kept), made and added on the first request; the caller
    // owns the channel. Null when the name climbs out of the sounds folder ("..", an absolute path), or when an
    // asset that is not a sound holds that path.
    TSoundChannel* GetSound(const std::string& name);

    std::size_t GetCount() const { return assets_.size(); }
    TSafePointerInterface<TAssetMap*>& GetSafePointerInterface() { return registry_; }
    TCriticalSection& GetLock() { return lock_; }

private:
    Entries assets_;
    TCriticalSection lock_;
    TSafePointerInterface<TAssetMap*> registry_;
};
