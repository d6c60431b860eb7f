/*
 * Fills and reads a handle whose source is either its own texture pointer or a copied atlas item.
 * The setters clear both sources before they store the name and the new source, so nothing of the
 * old one lingers; the getters ask the item first and fall back to the pointer.
 */
#include "media/texture_ref.h"

#include "media/asset_map.h"
#include "media/resource_manager.h"

void TTextureRef::SetByName(const std::string& name) {
    Clear();
    name_ = name;
    // Without a manager or a map the name is still stored and the texture stays null.
    if (TAssetMap* map = TResourceManager::Get() != nullptr ? GetAssetMap() : nullptr) texture_ = map->GetTexture(name);
}

void TTextureRef::SetTexture(const TSafePointer<TTexture*>& texture) {
    const TSafePointer<TTexture*> copy = texture;  // the argument may be our own pointer
    Clear();
    TTexture* target = copy.Get();
    name_ = target != nullptr ? target->GetName() : "";
    texture_ = copy;
}

void TTextureRef::SetFromAtlasItem(const std::string& name, const TAtlasItem& item) {
    const TAtlasItem copy = item;  // the item may be our own
    Clear();
    name_ = name;
    item_ = std::make_unique<TAtlasItem>(copy);
}

void TTextureRef::Assign(const TTextureRef& other) {
    // Clear would otherwise drop the very item and texture that are about to be copied.
    if (&other == this) return;
    Clear();
    name_ = other.name_;
    if (other.item_ != nullptr) item_ = std::make_unique<TAtlasItem>(*other.item_);
    texture_ = other.texture_;
}

TSafePointer<TTexture*> TTextureRef::GetTexture() const { return item_ != nullptr ? item_->texture : texture_; }

TRect TTextureRef::GetSourceRect() const {
    if (item_ != nullptr) return item_->rect;
    TTexture* texture = texture_.Get();
    if (texture == nullptr) return TRect();
    return TRect(0, 0, texture->GetWidth(), texture->GetHeight());
}

void TTextureRef::Clear() {
    texture_.Reset();
    item_.reset();
}
