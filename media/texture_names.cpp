// Texture names: the image aliases of resources.xml, the resolution of a name into the full path
// that keys the asset maps, and TAssetMap::GetTexture.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "foundation/name_key.h"
#include "foundation/tinyxml_node.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/texture.h"

namespace {

// Image id -> path, both lowercase; the first entry of an id wins.
std::map<std::string, std::string>& Aliases() {
    static std::map<std::string, std::string> aliases;
    return aliases;
}

void AddAlias(const std::string& id, const std::string& path) { Aliases().emplace(AsciiLower(id), AsciiLower(path)); }

// A "Resources" or "group" element of the binary form: images in document order, groups at any
// depth.
void ReadGroup(TXmlNode& group) {
    TXmlNode* child = nullptr;
    while (group.NextChild(child)) {
        if (child->IsName("group")) ReadGroup(*child);
        else if (child->IsName("image")) AddAlias(child->GetAttribute("id"), child->GetAttribute("path"));
    }
}

// The same over the text form.
void ReadGroup(XmlNode& group) {
    std::string name;
    XmlNode* child = nullptr;
    while (group.NextChild(name, child)) {
        if (!child->IsElement()) continue;
        if (name == "group") ReadGroup(*child);
        else if (name == "image") AddAlias(child->GetAttribute("id"), child->GetAttribute("path"));
    }
}

// True for the powers of two from 2 to 1024: 512 passes, while 1, 640 and 2048 do not.
bool IsTextureSide(int side) {
    for (int power = 2; power <= 1024; power <<= 1)
        if (side == power) return true;
    return false;
}

}  // namespace

void LoadResourceAliases() {
    // AddAlias keeps an entry that is already there, so on a reload the old paths would win over
    // the new ones if the map were not emptied first.
    Aliases().clear();
    const std::string path = MapFilePath("assets/properties/resources.xml");
    TResourceManager* manager = TResourceManager::Get();
    if (manager != nullptr && manager->IsXmlPacked()) {
        TXmlNode document;
        document.Load(path);
        TXmlNode* child = nullptr;
        while (document.NextChild(child))
            if (child->IsName("Resources")) ReadGroup(*child);
        return;
    }
    XmlNode document;
    document.LoadFile(path);
    std::string name;
    XmlNode* child = nullptr;
    while (document.NextChild(name, child))
        if (name == "Resources" && child->IsElement()) ReadGroup(*child);
}

// Follows aliases until a name has none, then adds the extension and the folder. With an alias
// from hero to images/hero, "Hero" becomes hero, images/hero and images/hero.png, mapped below
// assets/; a bare "spark" without an alias ends as spark.png below assets/images/effects/.
std::string ResolveTextureName(const std::string& name) {
    std::string current = name;
    std::set<std::string> visited;
    for (;;) {
        // Repeated on each round because AddAlias lowercases a path but leaves its slashes as
        // written.
        current = WithSlashes(AsciiLower(current));
        auto alias = Aliases().find(current);
        if (alias == Aliases().end()) break;
        // A chain of aliases that comes back to a name already seen names no picture.
        if (!visited.insert(current).second) return "";
        current = alias->second;
    }
    // A name that already has a dot keeps its own extension, such as fire.apng, which GetTexture
    // tells apart when it loads.
    if (current.find('.') == std::string::npos) current += ".png";

    const std::size_t slash = current.find('/');
    const std::string folder = slash != std::string::npos && slash > 0 ? current.substr(0, slash) : "";
    std::string full;
    if (folder == "assets") full = MapFilePath(current);
    else if (folder == "images" || folder == "dialogs" || folder == "cursors") full = MapFilePath("assets/", current);
    else full = MapFilePath("assets/images/effects/", current);
    if (full.empty()) return "";
    return ArchiveKey(full);
}

TSafePointer<TTexture*> TAssetMap::GetTexture(const std::string& name) {
    const std::string path = ResolveTextureName(name);
    if (path.empty()) return {};

    // Held from the lookup to AddAsset, so two callers that miss the same path cannot both load it
    // and add it.
    TLockGuard guard(GetLock());
    if (TAsset* asset = FindAsset(path)) {
        auto* texture = DynamicCast<TTexture>(asset);
        // A path taken by another kind of asset gives a null pointer, not a second asset under the
        // same key.
        if (texture == nullptr) return {};
        texture->ClearFlags(TTexture::kUnreferenced);
        TSafePointer<TTexture*> pointer(texture);
        // The address of the used rectangle goes into the word, not a copy of it; a width of 0
        // leaves the word unset.
        if (texture->GetUsedRect().Width() != 0)
            pointer.SetAuxiliary(reinterpret_cast<std::uintptr_t>(&texture->GetUsedRect()));
        return pointer;
    }

    const std::size_t dot = path.find('.');
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    auto* texture = new TTexture();
    const bool loaded = extension == "apng" ? texture->LoadApng(path) : texture->Load(path);
    if (!loaded) {
        delete texture;
        return {};
    }
    // Both sides must pass: 256 by 512 enters the map as loaded, while for 800 by 600 the texture
    // made by CreatePaddedTexture is stored in its place.
    if (IsTextureSide(texture->GetWidth()) && IsTextureSide(texture->GetHeight())) {
        texture->CreateResource();
        AddAsset(texture);
        return TSafePointer<TTexture*>(texture);
    }
    TSafePointer<TTexture*> padded = CreatePaddedTexture(texture);
    if (!padded.IsValid()) return {};
    AddAsset(padded.Get());
    return padded;
}
