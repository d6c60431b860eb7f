#include "media/resource_manager.h"

#include <cstdio>

#include "foundation/byte_reader.h"
#include "foundation/name_key.h"
#include "foundation/utilities.h"
#include "media/asset.h"
#include "media/asset_map.h"
#include "media/atlas.h"
#include "media/music_player.h"
#include "media/picture_decoder.h"
#include "media/sound.h"
#include "media/texture.h"
#include "platform/bass.h"
#include "platform/win32_files.h"
#include "platform/win32_system.h"

namespace {

TResourceManager* resourceManager = nullptr;

// One byte of the file, or -1 at its end.
int NextByte(std::FILE* file) { return std::fgetc(file); }

// A big-endian number of count (2 or 4) bytes; false when the file ends first.
bool ReadBigEndian(std::FILE* file, int count, std::uint32_t& value) {
    std::uint8_t bytes[4];
    const std::size_t wanted = count == 2 ? 2 : 4;
    if (std::fread(bytes, 1, wanted, file) != wanted) return false;
    value = wanted == 2 ? LoadBe16(bytes) : LoadBe32(bytes);
    return true;
}

// True when the file begins with the JPEG start marker; the file is rewound either way.
bool StartsLikeJpeg(std::FILE* file) {
    const bool jpeg = NextByte(file) == 0xFF && NextByte(file) == 0xD8;
    std::rewind(file);
    return jpeg;
}

bool IsJpegFrameMarker(int marker) {
    return (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xCB) ||
           (marker >= 0xCD && marker <= 0xCF);
}

}  // namespace

TResourceManager* TResourceManager::Get() { return resourceManager; }

void CreateResourceManager() {
    if (resourceManager != nullptr) return;
    resourceManager = new TResourceManager();
    // Not tested: without an output device, sound calls simply fail later.
    BASS_Init(-1, 44100, 0, nullptr, nullptr);
    resourceManager->LoadArchives();
    resourceManager->mainMap_ = new TAssetMap();
    resourceManager->createdMap_ = new TAssetMap();
    CreateMusicPlayer();
}

void DestroyResourceManager() {
    TResourceManager* manager = resourceManager;
    if (manager == nullptr) return;
    // The player made here owns one of the maps deleted below: it goes first (the engine's
    // stop has usually destroyed it already).
    DestroyMusicPlayer();
    manager->Lock();
    for (auto& atlas : manager->atlases_) delete atlas.second;
    manager->atlases_.clear();
    // The created textures these kept become unreferenced.
    manager->namedTextures_.clear();
    manager->imageSizes_.clear();
    // Each map deletes its assets and leaves the set as it dies.
    while (!manager->maps_.empty()) {
        TAssetMap* map = *manager->maps_.begin();
        delete map;
        manager->maps_.erase(map);
    }
    manager->mainMap_ = nullptr;
    manager->createdMap_ = nullptr;
    manager->clipIndex_.clear();
    manager->particleIndex_.clear();
    manager->Update(0.0f);
    manager->Unlock();
    delete manager;
    resourceManager = nullptr;
}

TResourceManager::~TResourceManager() {
    BASS_Free();
    for (SPack& pack : packs_) std::fclose(pack.file);
    packs_.clear();
}

TPictureDecoder* TResourceManager::GetPictureDecoder() {
    if (pictureDecoder_ == nullptr) pictureDecoder_ = std::make_unique<TPictureDecoder>();
    return pictureDecoder_.get();
}

void TResourceManager::Pause() {
    if (paused_) return;
    paused_ = true;
    BASS_Pause();
}

void TResourceManager::Resume() {
    if (!paused_) return;
    paused_ = false;
    BASS_Start();
}

void TResourceManager::Update(float seconds) {
    // The stream ends the audio thread queued reach their channels here, on the main thread.
    DispatchSoundEnds();
    for (TAssetMap* map : maps_) map->Update(seconds);
    MakeDecodedTextureAhead();
}

void TResourceManager::ReleaseDeviceResources() {
    TLockGuard guard(lock_);
    for (TAssetMap* map : maps_) {
        if (map == createdMap_) map->DeleteAll();
        else map->UnloadAll();
    }
    // Textures held in no map (a renderer's own capture) give up their device textures too.
    ReleaseTextureResources();
}

void TResourceManager::RestoreDeviceResources() {
    for (TAssetMap* map : maps_) map->LoadAll();
    RestoreTextureResources();
}

void TResourceManager::ClearKeptTextures() { keptTextures_.clear(); }

bool TResourceManager::IsMultiProcessor() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 1;
}

void TResourceManager::RegisterImageSize(const std::string& path, const TVec2& size) {
    imageSizes_.emplace(ImageSizeKey(path), size);
}

TVec2 TResourceManager::GetImageSize(const std::string& path) {
    std::string key = ImageSizeKey(path);
    auto known = imageSizes_.find(key);
    if (known != imageSizes_.end()) return known->second;
    if (MapFilePath(path).empty()) return TVec2();

    TVec2 size;
    if (std::FILE* file = OpenFileUtf8(MapFilePath(key), "rb")) {
        // Measured by its content, so that a picture named ".jpg" is read as the JPEG it is.
        size = StartsLikeJpeg(file) ? ReadJpegSize(file) : ReadPngSize(file);
        std::fclose(file);
    } else {
        key.replace(key.size() < 3 ? 0 : key.size() - 3, std::string::npos, "jpg");
        file = OpenFileUtf8(MapFilePath(key), "rb");
        if (file == nullptr) return TVec2();
        size = ReadJpegSize(file);
        std::fclose(file);
    }
    RegisterImageSize(key, size);
    return size;
}

TAssetMap* GetAssetMap() {
    TResourceManager* manager = TResourceManager::Get();
    return manager != nullptr ? manager->GetMainMap() : nullptr;
}

void RegisterImageSize(const std::string& path, const TVec2& size) {
    if (TResourceManager* manager = TResourceManager::Get()) manager->RegisterImageSize(path, size);
}

TVec2 GetImageSize(const std::string& path) {
    TResourceManager* manager = TResourceManager::Get();
    return manager != nullptr ? manager->GetImageSize(path) : TVec2();
}

TVec2 ReadPngSize(std::FILE* file) {
    if (file == nullptr) return TVec2();
    for (int i = 0; i < 8; ++i)
        if (NextByte(file) < 0) return TVec2();
    // A mismatching byte sends the match back to the start without being tested as a new "I".
    static const char kChunk[] = "IHDR";
    int matched = 0;
    while (matched < 4) {
        const int byte = NextByte(file);
        if (byte < 0) return TVec2();
        matched = byte == kChunk[matched] ? matched + 1 : 0;
    }
    std::uint32_t width = 0, height = 0;
    if (!ReadBigEndian(file, 4, width) || !ReadBigEndian(file, 4, height)) return TVec2();
    return TVec2(static_cast<float>(width), static_cast<float>(height));
}

TVec2 ReadJpegSize(std::FILE* file) {
    if (file == nullptr) return TVec2();
    if (NextByte(file) != 0xFF || NextByte(file) != 0xD8) return TVec2();
    int byte = 0;
    do {
        byte = NextByte(file);
        if (byte < 0) return TVec2();
        if (byte != 0xFF) continue;
        byte = NextByte(file);
        if (byte < 0) return TVec2();
        if (byte == 0xD9) continue;
        std::uint32_t length = 0;
        if (!ReadBigEndian(file, 2, length)) return TVec2();
        if (IsJpegFrameMarker(byte)) {
            std::uint32_t height = 0, width = 0;
            if (NextByte(file) < 0 || !ReadBigEndian(file, 2, height) ||
                !ReadBigEndian(file, 2, width))
                return TVec2();
            return TVec2(static_cast<float>(width), static_cast<float>(height));
        }
        if (byte == 0xDA) break;
        // A length below 2 would step back into the segment: the file is damaged.
        if (length < 2) return TVec2();
        if (std::fseek(file, static_cast<long>(length - 2), SEEK_CUR) != 0) return TVec2();
    } while (byte != 0xDA);
    return TVec2();
}

std::string IntToString(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    if (to.find(from) != std::string::npos) {
        const std::size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return;
    }
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from))
        text.replace(at, from.size(), to);
}
