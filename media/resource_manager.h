// TResourceManager: the one object through which names become assets. It starts and stops the
// audio output, holds the packed archives and their indexes, owns the main and created-texture
// asset maps, keeps the set of every asset map of the program (updated once per frame) and the
// table of known image sizes. Its pause flag is also the application's inactive state.
//
// Archives: the game runs in packed mode when both blobs, assets/globalxml.dat and
// assets/globaldyn.dat, load at creation; otherwise it reads loose files. Each lookup
// normalises its path its own way (see each declaration). Names that climb out of the game
// folder (a ".." component, an absolute path) are refused by every lookup.
//
// All calls come from the main thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/safe_pointer.h"
#include "foundation/binary.h"
#include "foundation/critical_section.h"
#include "foundation/vector.h"

class TAsset;
class TAssetMap;
class TAtlas;
class TPictureDecoder;
class TTexture;

class TResourceManager {
public:
    // The single manager, or null before CreateResourceManager and after DestroyResourceManager.
    static TResourceManager* Get();

    // Pause and resume act only on a change: one BASS_Pause per pause, one BASS_Start per resume.
    void Pause();
    void Resume();
    bool IsPaused() const { return paused_; }

    // The queued stream ends first (DispatchSoundEnds), then TAssetMap::Update on every map of
    // the set.
    void Update(float seconds);
    // The resource lock.
    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }
    // The lock an asset map's destructor holds around its own.
    TCriticalSection& GetMapSetLock() { return mapSetLock_; }

    // Before a device reset, under the resource lock: the created-texture map deletes its assets,
    // every other map releases its textures' device objects.
    void ReleaseDeviceResources();
    // After the reset: every map rebuilds its textures' device objects.
    void RestoreDeviceResources();

    void RegisterAssetMap(TAssetMap* map) { maps_.insert(map); }
    void UnregisterAssetMap(TAssetMap* map) { maps_.erase(map); }
    bool HasAssetMap(TAssetMap* map) const { return maps_.count(map) != 0; }
    TAssetMap* GetMainMap() const { return mainMap_; }
    // The map of every texture made by CreateTexture.
    TAssetMap* GetCreatedTextureMap() const { return createdMap_; }

    // Textures made by CreateTexture under a name.
    std::map<std::string, TSafePointer<TTexture*>>& GetNamedTextures() { return namedTextures_; }
    // The atlases by folder (GetAtlas, FindAtlas); owned, deleted with the manager.
    std::map<std::string, TAtlas*>& GetAtlases() { return atlases_; }

    // Empties the kept-texture list (nothing adds to it).
    void ClearKeptTextures();
    // The decode-ahead worker of the pictures of coming views; made on first use, joined and
    // deleted with the manager.
    TPictureDecoder* GetPictureDecoder();
    // The decoder when one was made, else null.
    TPictureDecoder* FindPictureDecoder() const { return pictureDecoder_.get(); }
    // True when the machine has more than one processor.
    static bool IsMultiProcessor();

    // ---- Packed archives ----------------------------------------------------------------

    // The XML blob loaded: documents come from the archive.
    bool IsXmlPacked() const { return xmlPacked_; }
    // The binary XML record of a document, borrowed until the manager is destroyed, or null.
    // "assets/" is put in front when "assets" occurs nowhere in the path, and "/" becomes "\".
    // Packed: the lowercased path is looked up in the archive index. Loose: the document is
    // parsed once from its text file and cached under the path (case kept); a document whose
    // file does not exist gives null, and is remembered as missing. size is written only when
    // a record is returned.
    std::uint8_t* GetXml(const std::string& path, std::uint32_t& size);
    // The bytes of a mesh descriptor, borrowed until the manager is destroyed, or null. "/"
    // becomes "\", the case is kept. With a mesh blob the path is looked up in the archive index
    // as it stands; otherwise the loose file (a 32-bit byte count, then the bytes) is read once
    // and cached. size is written only when bytes are returned.
    std::uint8_t* GetDyn(const std::string& path, std::uint32_t& size);
    // A new array holding a file of the data packs, owned by the caller, or null. The key is the
    // path lowercased with "/" turned into "\". size is written only when data are returned.
    std::unique_ptr<std::uint8_t[]> ReadPackedFile(const std::string& path, std::uint32_t& size);
    // False, and out untouched, when the clip (particle) index is empty; else out becomes a copy
    // of it (id to file path).
    bool GetClipIndex(std::map<std::string, std::string>& out) const;
    bool GetParticleIndex(std::map<std::string, std::string>& out) const;

    // ---- Image sizes (use the free functions below) ---------------------------------------

    void RegisterImageSize(const std::string& path, const TVec2& size);
    TVec2 GetImageSize(const std::string& path);

private:
    friend void CreateResourceManager();
    friend void DestroyResourceManager();

    struct SIndexEntry {
        std::int32_t offset = 0;
        std::int32_t length = 0;
    };
    struct SPack {
        std::FILE* file = nullptr;
        long size = 0;
    };

    TResourceManager() = default;
    ~TResourceManager();
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    // The archive start-up: both blobs, then in packed mode the packs and the three indexes.
    void LoadArchives();
    void LoadArchiveIndex();
    // id -> "filepath" of every root child named element of the scrambled index file.
    static void LoadIdIndex(const std::string& file, const std::string& element,
                            std::map<std::string, std::string>& index);
    // The bytes of an index entry inside a blob, or null when the entry does not fit it.
    static std::uint8_t* BlobSlice(SBinary& blob, const SIndexEntry& entry, std::uint32_t& size);

    std::map<std::string, TSafePointer<TTexture*>> namedTextures_;
    std::map<std::string, TAtlas*> atlases_;
    TAssetMap* createdMap_ = nullptr;
    TAssetMap* mainMap_ = nullptr;
    std::set<TAssetMap*> maps_;
    bool paused_ = false;
    bool xmlPacked_ = false;
    bool meshPacked_ = false;
    std::vector<TSafePointer<TAsset*>> keptTextures_;
    TCriticalSection lock_;
    TCriticalSection mapSetLock_;

    std::map<std::string, SIndexEntry> archiveIndex_;
    std::map<std::string, std::string> clipIndex_;
    std::map<std::string, std::string> particleIndex_;
    std::vector<SPack> packs_;
    SBinary xmlBlob_;
    SBinary meshBlob_;
    std::map<std::string, SBinary> documents_;
    std::set<std::string> missingDocuments_;
    std::map<std::string, TVec2> imageSizes_;
    std::unique_ptr<TPictureDecoder> pictureDecoder_;
};

// Creates the manager (it is the global one before anything loads), initialises the audio
// output, loads the archives, makes the main and created-texture maps and the music player.
void CreateResourceManager();
// Under the resource lock: empties the size table, deletes every asset map of the set and the
// clip and particle indexes; then frees the audio output and closes the archives.
void DestroyResourceManager();

// The main asset map; call only while the manager exists.
TAssetMap* GetAssetMap();

// Stores the size under the path lowercased with "\" turned into "/", unless a size is stored
// there already. Nothing without a manager.
void RegisterImageSize(const std::string& path, const TVec2& size);
// The stored size of the path, else the size read from its PNG file, else from the file with
// the last three characters of the key replaced by "jpg" (stored under that path); (0, 0) when
// neither opens (nothing stored) or without a manager.
TVec2 GetImageSize(const std::string& path);
// Width and height from a PNG file's IHDR chunk; (0, 0) when the file ends first.
TVec2 ReadPngSize(std::FILE* file);
// Width and height from a JPEG file's frame header; (0, 0) for a file that does not start
// with FF D8, reaches the scan (DA) first or ends first.
TVec2 ReadJpegSize(std::FILE* file);

// The decimal text of value ("%i").
std::string IntToString(int value);
// When to contains from, replaces only the first occurrence of from; otherwise replaces the
// first occurrence again and again, each search from the start, until none is left. An empty
// from changes nothing.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
