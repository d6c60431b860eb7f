#include "media/asset.h"

#include <algorithm>

#include "media/asset_map.h"

void TSafeAssetInterface::Remove(ISafePointer* pointer) {
    TLockGuard guard(lock_);
    auto found = std::find(pointers_.begin(), pointers_.end(), pointer);
    if (found == pointers_.end()) return;
    pointers_.erase(found);
    if (pointers_.empty()) asset_->SetFlags(TAsset::Unreferenced);
}

TAsset::TAsset() : registry_(this) {}

// An asset deleted while its map still lists it (a created texture deleted by its owner) leaves
// the map first, so the map never walks or deletes it again.
TAsset::~TAsset() {
    if (TAssetMap* map = map_.Get()) map->RemoveAsset(this);
}

void TAsset::Update(float) {}

void TAsset::SetFlags(std::uint32_t bits) {
    TLockGuard guard(lock_);
    flags_ |= bits;
}

void TAsset::ClearFlags(std::uint32_t bits) {
    TLockGuard guard(lock_);
    flags_ &= ~bits;
}

bool TAsset::HasFlags(std::uint32_t bits) const {
    TLockGuard guard(lock_);
    return (flags_ & bits) != 0;
}
