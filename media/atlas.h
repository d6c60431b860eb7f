// TAtlas: the pictures and the layout of one folder. "batch.xml" lists the folder's batch
// pictures (textures holding several small pictures) with the rectangles of their items;
// "layers.xml" lists named layout rectangles in screen pixels. The resource manager keeps one
// atlas per folder for the whole run (GetAtlas); atlases made directly belong to their maker.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "foundation/safe_pointer.h"
#include "foundation/rect.h"
#include "foundation/vector.h"
#include "media/texture.h"

class TAssetMap;

// One picture of an atlas: the batch texture (with the texture lookup's auxiliary word), the
// rectangle in texture pixels, the batch picture's path (folder + name) and the item's id.
struct TAtlasItem {
    TSafePointer<TTexture*> texture;
    TRect rect;
    std::string path;
    std::string id;
};

// One named layout rectangle: name (attribute "tex"), position among the file's LAYER elements
// from 0, and (x, y, x + w, y + h) in screen pixels.
struct TAtlasLayer {
    std::string name;
    int index = 0;
    TRect rect;

    // (left + width / 2, top + height / 2), the halves truncated to whole pixels.
    TVec2 GetCenter() const;
};

class TAtlas {
public:
    TAtlas() = default;
    TAtlas(const TAtlas&) = delete;
    TAtlas& operator=(const TAtlas&) = delete;

    // The map batch textures are requested from; not owned.
    void SetAssetMap(TAssetMap* map) { map_ = map; }
    TAssetMap* GetAssetMap() const { return map_; }

    // Reads folder + "batch.xml" and folder + "layers.xml" through TXmlNode::Load. Each BATCH
    // registers its picture's size ("w", "h") before the picture is requested, so the file is not
    // opened to learn it; its ITEM children become items (the first of an id wins). Each LAYER
    // becomes a layer in file order. A missing file gives no items or no layers; a batch picture
    // that cannot be loaded gives items with a null texture.
    void Load(const std::string& folder);

    // The item of the id inside the atlas, or null.
    TAtlasItem* FindItem(const std::string& id);
    // A copy of the item, or an empty item.
    TAtlasItem GetItem(const std::string& id) const;
    // The first layer of the name in file order, or null.
    TAtlasLayer* FindLayer(const std::string& name);
    // A copy of the layer, or an empty layer (empty name, index 0, rectangle 0).
    TAtlasLayer GetLayer(const std::string& name) const;

    const std::vector<TAtlasLayer>& GetLayers() const { return layers_; }
    const std::map<std::string, TAtlasItem>& GetItems() const { return items_; }

private:
    TAssetMap* map_ = nullptr;
    std::vector<TAtlasLayer> layers_;
    std::map<std::string, TAtlasItem> items_;
};

// The folder's atlas (the folder string exactly as given, with its trailing "/"), made with the
// main map and loaded on the first request, kept by the resource manager until it is destroyed.
// Null without a resource manager.
TAtlas* GetAtlas(const std::string& folder);
// The folder's atlas if one was made, else null.
TAtlas* FindAtlas(const std::string& folder);
// Has the pictures that TAtlas::Load(folder) will load decoded ahead on the resource manager's
// worker (DecodeTextureAhead), so that the load itself decodes nothing.
void DecodeAtlasAhead(const std::string& folder);

