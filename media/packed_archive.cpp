// The packed archives of TResourceManager: start-up and the lookups by path.
#include <cstdio>

#include "foundation/name_key.h"
#include "foundation/tinyxml_node.h"
#include "foundation/utilities.h"
#include "foundation/xml_loader.h"
#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "platform/win32_files.h"

namespace {

// True when the text before the first "\" (found after the first character) is "assets".
bool BeginsWithAssetsFolder(const std::string& path) {
    const std::size_t separator = path.find('\\');
    return separator != std::string::npos && separator > 0 &&
           path.compare(0, separator, "assets") == 0;
}

// Reads an archive file of the assets folder whole; false when it does not open.
bool LoadArchiveFile(const std::string& name, SBinary& buffer) {
    return buffer.LoadFromFile(MapFilePath("assets/" + name), false);
}

// The size of an open pack, with the file left at its start; false when it cannot be seeked.
bool MeasurePack(std::FILE* file, long& size) {
    // A failed ftell gives -1, which the sign test below turns into false.
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    size = std::ftell(file);
    return size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
}

}  // namespace

// The two blobs are held whole in memory, while the numbered packs stay open and are read on
// demand. Unless both blob files open, no pack is opened and the archive, clip and particle
// indexes stay empty.
void TResourceManager::LoadArchives() {
    xmlPacked_ = LoadArchiveFile("globalxml.dat", xmlBlob_);
    if (xmlBlob_.GetSize() > 0) xmlBlob_.Descramble();
    meshPacked_ = LoadArchiveFile("globaldyn.dat", meshBlob_);
    if (meshBlob_.GetSize() > 0) meshBlob_.Descramble();
    if (!xmlPacked_ || !meshPacked_) return;

    xmlBlob_.Rewind();
    meshBlob_.Rewind();
    // Packs are numbered from 1 without gaps: if global3.dat is missing, global4.dat is not looked
    // for. Their order matters, because ReadPackedFile walks packs_ in sequence to turn an offset
    // into a place in one pack.
    for (int number = 1;; ++number) {
        const std::string path = MapFilePath("assets/global") + IntToString(number) + ".dat";
        std::FILE* file = OpenFileUtf8(path, "rb");
        if (file == nullptr) break;
        SPack pack;
        pack.file = file;
        // Offsets run on through the packs, so a pack of unknown size would send every later
        // offset into the wrong bytes: such a pack ends the list as a missing one does.
        if (!MeasurePack(file, pack.size)) {
            std::fprintf(stderr, "The data pack %s cannot be measured; it and the packs after it are not read.\n",
                         path.c_str());
            std::fclose(file);
            break;
        }
        packs_.push_back(pack);
    }
    LoadArchiveIndex();
    LoadIdIndex("cmap.dat", "Clip", clipIndex_);
    LoadIdIndex("pmap.dat", "particle", particleIndex_);
}

void TResourceManager::LoadArchiveIndex() {
    SBinary buffer;
    if (!LoadArchiveFile("global.dat", buffer)) return;
    buffer.Descramble();
    TXmlNode root;
    root.Attach(buffer.GetData(), buffer.GetSize());
    TXmlNode* child = nullptr;
    while (root.NextChild(child)) {
        std::string name = child->GetAttribute("name");
        if (name.find('\\') != std::string::npos && !BeginsWithAssetsFolder(name) &&
            name[0] != '\\')
            name = "assets\\" + name;
        SIndexEntry entry;
        entry.offset = StringToInt(child->GetAttribute("entry"));
        entry.length = StringToInt(child->GetAttribute("len"));
        if (child->IsName("PNG")) {
            const TVec2 size(static_cast<float>(StringToInt(child->GetAttribute("w"))),
                             static_cast<float>(StringToInt(child->GetAttribute("h"))));
            // The size is registered before the test for loose files, so a picture left out of the
            // index still has its size known.
            RegisterImageSize(name, size);
            // The logo pictures and the localised menu texts are always read as loose files.
            if (name.find("assets/logo") != std::string::npos ||
                name.find("assets/menu_text_loc/menu_text") != std::string::npos)
                continue;
        }
        // Keys are lowered, so a lookup has to lower its path too. When two names differ only in
        // case, emplace keeps the first entry.
        archiveIndex_.emplace(AsciiLower(name), entry);
    }
}

// The first element of an id wins over later ones. If the file does not open, the index is left as
// it was.
void TResourceManager::LoadIdIndex(const std::string& file, const std::string& element,
                                   std::map<std::string, std::string>& index) {
    SBinary buffer;
    if (!LoadArchiveFile(file, buffer)) return;
    buffer.Descramble();
    TXmlNode root;
    root.Attach(buffer.GetData(), buffer.GetSize());
    TXmlNode* child = nullptr;
    while (root.NextChild(child))
        if (child->IsName(element))
            index.emplace(child->GetAttribute("id"), child->GetAttribute("filepath"));
}

std::uint8_t* TResourceManager::BlobSlice(SBinary& blob, const SIndexEntry& entry,
                                          std::uint32_t& size) {
    // The sum is taken in 64 bits because two large int values could overflow. Offset 100 with
    // length 50 fits a blob of exactly 150 bytes but not one of 149.
    if (entry.offset < 0 || entry.length < 0 ||
        static_cast<std::uint64_t>(entry.offset) + static_cast<std::uint64_t>(entry.length) >
            blob.GetSize())
        return nullptr;
    size = static_cast<std::uint32_t>(entry.length);
    // The result points into the blob itself, so it must not be freed and is good only while the
    // blob keeps its buffer.
    return blob.GetData() + entry.offset;
}

// Gives a pointer into memory the manager keeps: a slice of the blob when packed, else a cached
// conversion of the loose file. On null, size is not written. In packed mode a name missing from
// the index is not searched for on disk.
std::uint8_t* TResourceManager::GetXml(const std::string& requested, std::uint32_t& size) {
    std::string path = requested;
    // The prefix goes in before the separators are converted, so its own slash is converted with
    // the rest.
    if (path.find("assets") == std::string::npos) path = "assets/" + path;
    path = WithBackslashes(std::move(path));
    if (MapFilePath(requested).empty()) return nullptr;

    if (xmlPacked_) {
        auto found = archiveIndex_.find(AsciiLower(path));
        if (found == archiveIndex_.end()) return nullptr;
        return BlobSlice(xmlBlob_, found->second, size);
    }

    auto cached = documents_.find(path);
    if (cached == documents_.end()) {
        // A missing file is remembered, so repeated requests do not touch the disk; one that
        // appears later stays unseen while its path is in the set.
        if (missingDocuments_.count(path) != 0) return nullptr;
        const std::string filePath =
            MapFilePath(BeginsWithAssetsFolder(path) ? path : "assets/" + path);
        // The probe tells a missing file from a damaged one: only the missing one enters
        // missingDocuments_.
        std::FILE* probe = OpenFileUtf8(filePath, "rb");
        if (probe == nullptr) {
            missingDocuments_.insert(path);
            return nullptr;
        }
        std::fclose(probe);
        XmlNode document;
        document.LoadFile(filePath);
        ReportDamagedXml(filePath, document);
        // The parsed text is rebuilt as a binary TXmlNode record, once per path. The bytes then go
        // into documents_, since record itself ends with this block.
        TXmlNode record;
        record.Build("file");
        ConvertXmlToBinary(record, document);
        record.Finalize();
        cached = documents_.emplace(path, SBinary()).first;
        cached->second.Write(record.GetData(), record.GetDataSize());
        cached->second.Rewind();
    }
    if (cached->second.GetData() == nullptr) return nullptr;
    size = cached->second.GetSize();
    return cached->second.GetData();
}

// Works like GetXml for meshes, but adds no assets prefix and remembers no failures. Loose files
// share the documents_ cache.
std::uint8_t* TResourceManager::GetDyn(const std::string& requested, std::uint32_t& size) {
    const std::string path = WithBackslashes(requested);
    if (MapFilePath(requested).empty()) return nullptr;

    if (meshBlob_.GetSize() > 0) {
        auto found = archiveIndex_.find(path);
        if (found == archiveIndex_.end()) return nullptr;
        return BlobSlice(meshBlob_, found->second, size);
    }

    auto cached = documents_.find(path);
    if (cached == documents_.end()) {
        cached = documents_.emplace(path, SBinary()).first;
        if (!cached->second.LoadFromFile(MapFilePath(path), true)) {
            // The entry was added before loading, so a failed load must remove it; otherwise the
            // next call would find an empty buffer instead of trying the file again.
            documents_.erase(cached);
            return nullptr;
        }
        cached->second.Rewind();
    }
    if (cached->second.GetData() == nullptr) return nullptr;
    size = cached->second.GetSize();
    return cached->second.GetData();
}

// Unlike GetXml and GetDyn, this reads from disk on each call and hands the caller its own buffer.
// Null means failure; an entry of length 0 gives a non-null buffer and size 0.
std::unique_ptr<std::uint8_t[]> TResourceManager::ReadPackedFile(const std::string& requested, std::uint32_t& size) {
    const std::string key = ArchiveKey(requested);
    if (MapFilePath(requested).empty()) return nullptr;
    auto found = archiveIndex_.find(key);
    if (found == archiveIndex_.end()) return nullptr;
    const SIndexEntry& entry = found->second;
    if (entry.offset < 0 || entry.length < 0) return nullptr;

    // With packs of 1000 and 500 bytes, offset 1200 skips the first and leaves 200 in the second;
    // offset 1000 is the second pack's first byte, and 1500 lies past both and gives null.
    long remaining = entry.offset;
    for (const SPack& pack : packs_) {
        if (remaining >= pack.size) {
            remaining -= pack.size;
            continue;
        }
        // A file lies inside one pack; an entry that runs over its end is damaged.
        if (entry.length > pack.size - remaining) return nullptr;
        // The buffer starts uninitialised because fread fills it; a short read returns null, so
        // unfilled bytes never reach the caller.
        auto data = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(entry.length));
        if (std::fseek(pack.file, remaining, SEEK_SET) != 0 ||
            std::fread(data.get(), 1, static_cast<std::size_t>(entry.length), pack.file) !=
                static_cast<std::size_t>(entry.length))
            return nullptr;
        size = static_cast<std::uint32_t>(entry.length);
        return data;
    }
    return nullptr;
}

bool TResourceManager::GetClipIndex(std::map<std::string, std::string>& out) const {
    // An empty index leaves out untouched; otherwise out is replaced, not merged.
    if (clipIndex_.empty()) return false;
    out = clipIndex_;
    return true;
}

bool TResourceManager::GetParticleIndex(std::map<std::string, std::string>& out) const {
    // Follows the same rule as GetClipIndex: false means out was not changed.
    if (particleIndex_.empty()) return false;
    out = particleIndex_;
    return true;
}
