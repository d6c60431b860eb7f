/*
 * Turns a folder's batch.xml and layers.xml into items and layers that are looked up by id or
 * name. ForEachBatch is the shared reader of batch.xml: TAtlas::Load uses it to request textures
 * and collect items, DecodeAtlasAhead to queue the same pictures early, so both work with the same
 * paths and sizes. GetAtlas loads a folder once and stores the result with the resource manager,
 * while FindAtlas looks there without loading.
 */
#include "media/atlas.h"

#include <cstdint>

#include "foundation/error_log.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"

namespace {

// start + (end - start) / 2, the half truncated toward zero, without overflow.
float Middle(std::int32_t start, std::int32_t end) {
    // 64 bits hold the difference of any two 32-bit values. For 10 and 15 the length 5 halves to
    // 2, giving 12; for 10 and 5 it is -5, which halves to -2, giving 8.
    const std::int64_t length = static_cast<std::int64_t>(end) - start;
    return static_cast<float>(start + length / 2);
}

// Calls visit(batch element, picture path, width, height) for every BATCH of the folder's
// batch.xml, after registering the picture's size (a name without an extension is a PNG).
template <typename Visit>
void ForEachBatch(const std::string& folder, Visit visit) {
    TXmlNode batches;
    batches.Load(folder + "batch.xml");
    TXmlNode* batch = nullptr;
    while (batches.NextChild(batch)) {
        if (!batch->IsName("BATCH")) continue;
        std::string name = batch->GetAttribute("name");
        if (name.find('.') == std::string::npos) name += ".png";
        const std::string path = folder + name;
        const int w = StringToInt(batch->GetAttribute("w")), h = StringToInt(batch->GetAttribute("h"));
        // Must come before visit, which may request the texture and needs the size known by then.
        RegisterImageSize(path, TVec2(static_cast<float>(w), static_cast<float>(h)));
        visit(*batch, path, w, h);
    }
}

}  // namespace

TVec2 TAtlasLayer::GetCenter() const {
    return TVec2(Middle(rect.left, rect.right), Middle(rect.top, rect.bottom));
}

void TAtlas::Load(const std::string& folder) {
    ForEachBatch(folder, [&](TXmlNode& batch, const std::string& path, int, int) {
        // The items hold copies of this weak pointer. A batch without items leaves none behind, so
        // its texture becomes unreferenced here unless something else points at it.
        TSafePointer<TTexture*> texture;
        if (map_ != nullptr) texture = map_->GetTexture(path);
        // Without a map the items are still made, with null textures, and nothing is logged.
        if (map_ != nullptr && !texture.IsValid())
            LogErrorOnce("The picture " + path + " named by " + folder + "batch.xml cannot be read");
        TXmlNode* child = nullptr;
        while (batch.NextChild(child)) {
            if (!child->IsName("ITEM")) continue;
            TAtlasItem item;
            item.texture = texture;
            item.rect = TRect(StringToInt(child->GetAttribute("left")), StringToInt(child->GetAttribute("top")),
                              StringToInt(child->GetAttribute("right")), StringToInt(child->GetAttribute("bottom")));
            item.path = path;
            item.id = child->GetAttribute("id");
            // emplace leaves an existing id alone, also when the repeat comes from a later batch.
            items_.emplace(item.id, item);
        }
    });

    TXmlNode layers;
    layers.Load(folder + "layers.xml");
    TXmlNode* element = nullptr;
    // Counts LAYER elements only, so other elements leave no gaps and, after a single Load, index
    // equals the position in layers_.
    int index = 0;
    while (layers.NextChild(element)) {
        if (!element->IsName("LAYER")) continue;
        TAtlasLayer layer;
        layer.name = element->GetAttribute("tex");
        layer.index = index++;
        const int x = StringToInt(element->GetAttribute("x"));
        const int y = StringToInt(element->GetAttribute("y"));
        // x + w and y + h held to the 32-bit range: the attributes can be any numbers.
        const std::int64_t right = static_cast<std::int64_t>(x) + StringToInt(element->GetAttribute("w"));
        const std::int64_t bottom = static_cast<std::int64_t>(y) + StringToInt(element->GetAttribute("h"));
        // For example, x = 2147483000 with w = 1000 gives 2147484000, which is held at 2147483647.
        layer.rect = TRect(x, y, ClampToInt32(right), ClampToInt32(bottom));
        layers_.push_back(layer);
    }
}

// The pointer stays good when more items are added, since std::map does not move its elements.
TAtlasItem* TAtlas::FindItem(const std::string& id) {
    auto found = items_.find(id);
    return found == items_.end() ? nullptr : &found->second;
}

TAtlasItem TAtlas::GetItem(const std::string& id) const {
    auto found = items_.find(id);
    return found == items_.end() ? TAtlasItem() : found->second;
}

// The pointer aims into a vector, so another Load, which appends layers, can invalidate it;
// GetLayer's copy has no such limit.
TAtlasLayer* TAtlas::FindLayer(const std::string& name) {
    for (TAtlasLayer& layer : layers_)
        if (layer.name == name) return &layer;
    return nullptr;
}

TAtlasLayer TAtlas::GetLayer(const std::string& name) const {
    for (const TAtlasLayer& layer : layers_)
        if (layer.name == name) return layer;
    return TAtlasLayer();
}

TAtlas* GetAtlas(const std::string& folder) {
    TResourceManager* manager = TResourceManager::Get();
    if (manager == nullptr) return nullptr;
    auto& atlases = manager->GetAtlases();
    auto found = atlases.find(folder);
    if (found != atlases.end()) return found->second;
    auto* atlas = new TAtlas();
    // Load requests textures from this map, so it has to be set first.
    atlas->SetAssetMap(manager->GetMainMap());
    atlas->Load(folder);
    // Stored whatever Load found: a folder with missing files keeps its empty atlas and is not
    // read again.
    atlases.emplace(folder, atlas);
    return atlas;
}

TAtlas* FindAtlas(const std::string& folder) {
    TResourceManager* manager = TResourceManager::Get();
    if (manager == nullptr) return nullptr;
    auto& atlases = manager->GetAtlases();
    auto found = atlases.find(folder);
    return found == atlases.end() ? nullptr : found->second;
}


void DecodeAtlasAhead(const std::string& folder) {
    // The size the load registers first; a texture made ahead is made at it.
    ForEachBatch(folder, [](TXmlNode&, const std::string& path, int w, int h) { DecodeTextureAhead(path, w, h); });
}
