// TTextureRef: the texture handle that fog, particle textures, star hints and entity visuals
// keep: either a texture obtained by name (or handed over as a pointer) or a private copy of an
// atlas item, with the name it was set from. It holds its texture through a weak pointer, so the
// texture stays loaded while the reference holds it and its map deletes it once nothing does.
#pragma once

#include <memory>
#include <string>

#include "foundation/safe_pointer.h"
#include "foundation/rect.h"
#include "media/atlas.h"
#include "media/texture.h"

class TTextureRef {
public:
    TTextureRef() = default;
    explicit TTextureRef(const std::string& name) { SetByName(name); }
    TTextureRef(const std::string& name, const TAtlasItem& item) { SetFromAtlasItem(name, item); }
    TTextureRef(const TTextureRef& other) { Assign(other); }
    TTextureRef& operator=(const TTextureRef& other) {
        Assign(other);
        return *this;
    }
    ~TTextureRef() = default;

    // Clear, then the texture of the name from the main asset map (with its auxiliary word).
    void SetByName(const std::string& name);
    // Clear, then the pointer (with its auxiliary word); the name becomes the texture's name.
    void SetTexture(const TSafePointer<TTexture*>& texture);
    // Clear, then a private copy of the item; the own texture pointer stays null.
    void SetFromAtlasItem(const std::string& name, const TAtlasItem& item);
    // Clear, then the other's name, a copy of its item and its texture pointer.
    void Assign(const TTextureRef& other);

    // A copy of the item's texture pointer when an item is held, else of the own one.
    TSafePointer<TTexture*> GetTexture() const;
    // The item's rectangle when an item is held, else (0, 0, width, height) of the own texture
    // as fetched through the own pointer (a widened texture gives its image size); (0, 0, 0, 0)
    // with neither.
    TRect GetSourceRect() const;
    // Releases the own texture pointer and deletes the item copy; the name is kept.
    void Clear();

    const std::string& GetName() const { return name_; }
    const TAtlasItem* GetItem() const { return item_.get(); }

private:
    TSafePointer<TTexture*> texture_;
    std::unique_ptr<TAtlasItem> item_;
    std::string name_;
};
