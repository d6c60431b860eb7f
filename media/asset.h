// TAsset: the base of every texture and sound. An asset has a name (its key in its asset map), a
// flag word under its own lock, a back pointer to the map that holds it and the registry of the
// weak pointers that point at it. When the last of those pointers goes the asset marks itself
// unreferenced, and its map deletes it at the map's next update.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/safe_pointer.h"
#include "foundation/critical_section.h"
#include "foundation/type_identity.h"

class TAsset;
class TAssetMap;

// The registry of an asset: a weak-pointer list that marks its asset unreferenced when the last
// pointer leaves it.
class TSafeAssetInterface : public TSafePointerInterface<TAsset*> {
public:
    explicit TSafeAssetInterface(TAsset* asset) : asset_(asset) {}

    // Takes the pointer out of the list under the registry's lock; when that empties the list,
    // the asset gets TAsset::Unreferenced.
    void Remove(ISafePointer* pointer) override;

private:
    TAsset* asset_;
};

class TAsset {
    ENGINE_ROOT_TYPE(TAsset)

    // Flag bits of the flag word.
    static constexpr std::uint32_t Loaded = 1;        // the device object exists
    static constexpr std::uint32_t TextTexture = 2;   // binding never changes the filter
    static constexpr std::uint32_t Animated = 8;      // animated PNG texture
    static constexpr std::uint32_t Locked = 16;       // locked for pixel access
    static constexpr std::uint32_t Failed = 64;       // loading failed
    static constexpr std::uint32_t Unreferenced = 128;  // delete at the next map update

    // The registry runs before everything else is torn down: every weak pointer still aimed at
    // the asset reads null from then on; the back pointer then leaves its map's registry.
    virtual ~TAsset();
    // Per frame, from the map's update (a texture advances its frames, a sound its fades).
    virtual void Update(float seconds);
    virtual bool Load(const std::string& path) = 0;
    // Makes the device object.
    virtual void CreateResource() = 0;
    // Releases the device object.
    virtual void ReleaseResource() = 0;

    TAsset();
    TAsset(const TAsset&) = delete;
    TAsset& operator=(const TAsset&) = delete;

    void SetFlags(std::uint32_t bits);
    void ClearFlags(std::uint32_t bits);
    // True when any of the bits is set.
    bool HasFlags(std::uint32_t bits) const;

    std::string GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    // The map that holds the asset, or null while it is in none.
    TAssetMap* GetMap() const { return map_.Get(); }
    TSafeAssetInterface& GetSafePointerInterface() { return registry_; }

private:
    friend class TAssetMap;

    TSafePointer<TAssetMap*> map_;
    std::string name_;
    std::uint32_t flags_ = 0;
    mutable TCriticalSection lock_;
    TSafeAssetInterface registry_;
};
