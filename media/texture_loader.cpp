// Loading of textures: the image size, the device texture from the archive or a loose file,
// widening to power-of-two sides, animated PNG frames and the created textures.
#include <lodepng.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "media/apng_reader.h"
#include "media/asset_map.h"
#include "media/picture_decoder.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "platform/d3d9_device.h"
#include "platform/d3dx9_textures.h"

namespace {

// The smallest power of two not below value (1 for 1); 0 when it would exceed 2^30.
int NextPowerOfTwo(int value) {
    int result = 1;
    while (result < value) {
        if (result >= (1 << 30)) return 0;
        result <<= 1;
    }
    return result;
}

// A JPEG picture as 8-bit RGBA, decoded by the device's image loader into a texture of the
// picture's own size and read back from it.
bool DecodeJpeg(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& rgba, unsigned& width,
                unsigned& height) {
    IDirect3DDevice9* device = GetDevice();
    if (device == nullptr || bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
    TComPtr<IDirect3DTexture9> decoded;
    if (FAILED(D3DXCreateTextureFromFileInMemory(device, bytes.data(), static_cast<UINT>(bytes.size()),
                                                 decoded.Receive())) ||
        decoded == nullptr) {
        return false;
    }
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    bool ok = SUCCEEDED(decoded->GetLevelDesc(0, &desc)) && desc.Width > 0 && desc.Height > 0 &&
              SUCCEEDED(decoded->LockRect(0, &locked, nullptr, D3DLOCK_READONLY));
    if (ok) {
        width = desc.Width;
        height = desc.Height;
        rgba.resize(static_cast<std::size_t>(width) * height * 4);
        for (unsigned y = 0; y < height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(locked.pBits) +
                                                                    static_cast<std::size_t>(y) * locked.Pitch);
            for (unsigned x = 0; x < width; ++x) {
                unsigned char* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                out[0] = static_cast<unsigned char>(row[x] >> 16);
                out[1] = static_cast<unsigned char>(row[x] >> 8);
                out[2] = static_cast<unsigned char>(row[x]);
                out[3] = 0xFF;  // a JPEG picture is opaque
            }
        }
        decoded->UnlockRect(0);
    }
    return ok;
}

// The picture of a name as 8-bit RGBA: from the data packs when they hold it, else from the
// loose file. PNG data decodes here; JPEG data (recognised by its content, whatever the name)
// through the device's image loader, so JPEG pictures of any size can be widened too.
bool DecodePicture(const std::string& name, std::vector<unsigned char>& rgba, unsigned& width, unsigned& height) {
    std::vector<unsigned char> bytes;
    std::uint32_t size = 0;
    TResourceManager* manager = TResourceManager::Get();
    std::unique_ptr<std::uint8_t[]> packed = manager != nullptr ? manager->ReadPackedFile(name, size) : nullptr;
    if (packed != nullptr) {
        bytes.assign(packed.get(), packed.get() + size);
    } else if (!ReadWholeFile(MapFilePath(name), bytes)) {
        return false;
    }
    if (DecodeJpeg(bytes, rgba, width, height)) return true;
    return lodepng::decode(rgba, width, height, bytes, LCT_RGBA, 8) == 0 && width > 0 && height > 0;
}

}  // namespace

bool TTexture::Load(const std::string& path) {
    const TVec2 size = GetImageSize(path);
    if (size.x == 0.0f && size.y == 0.0f) return false;
    width_ = static_cast<int>(size.x);
    height_ = static_cast<int>(size.y);
    SetName(path);
    return true;
}

bool TTexture::FillUsedRect() {
    std::vector<unsigned char> rgba;
    unsigned width = 0, height = 0;
    if (!DecodePicture(GetName(), rgba, width, height)) return false;
    // A picture whose file disagrees with the size it was registered with fills what both cover.
    const int w = std::min(usedRect_.Width(), static_cast<int>(width));
    const int h = std::min(usedRect_.Height(), static_cast<int>(height));
    CopyRgba(usedRect_.left, usedRect_.top, w, h, static_cast<int>(width), rgba.data());
    return true;
}

void TTexture::CreateResource() {
    if (HasFlags(kLoaded | kFailed)) return;
    // An animated texture starts again from its first frame.
    if (HasFlags(kAnimated)) {
        LoadApng(GetName());
        return;
    }
    // A widened texture: blank at its power-of-two size, its picture decoded into the used
    // rectangle (left blank when it no longer decodes).
    if (usedRect_.Width() > 0) {
        usage_ = kManaged;
        CreateDeviceTexture();
        if (texture_ != nullptr) FillUsedRect();
        return;
    }
    if (blank_) {
        CreateDeviceTexture();
        return;
    }

    IDirect3DDevice9* device = GetDevice();
    const std::string path = MapFilePath(GetName());
    TResourceManager* manager = TResourceManager::Get();
    // A picture decoded ahead becomes the texture without a decode in the frame.
    D3DXDecodedImage ahead;
    const bool decodedAhead = manager != nullptr && manager->GetPictureDecoder()->Take(path, ahead);
    std::uint32_t size = 0;
    std::unique_ptr<std::uint8_t[]> data =
        manager != nullptr && !decodedAhead ? manager->ReadPackedFile(path, size) : nullptr;
    HRESULT result;
    if (decodedAhead) {
        result = D3DXCreateTextureFromDecodedImage(device, ahead, texture_.Receive());
    } else if (data != nullptr) {
        result = D3DXCreateTextureFromFileInMemory(device, data.get(), size, texture_.Receive());
    } else {
        result = D3DXCreateTextureFromFileA(device, path.c_str(), texture_.Receive());
    }
    if (FAILED(result) || texture_ == nullptr) {
        texture_.Reset();
        SetFlags(kFailed | kUnreferenced);
        return;
    }
    if (usage_ == kManaged) SetFlags(kLoaded);
}

bool TTexture::LoadApng(const std::string& path) {
    if (MapFilePath(path).empty()) return false;
    auto reader = std::make_unique<TApngReader>(path);
    if (!reader->IsOpen()) return false;
    texture_.Reset();
    ClearFlags(kLoaded | kLocked);

    SetName(path);
    width_ = reader->GetWidth();
    height_ = reader->GetHeight();
    const TApngFrame* first = reader->NextFrame();
    // Every frame stays for the first frame's delay, at least 1 ms so that the frame loop ends.
    reader->SetDelay(std::max<std::int16_t>(1, first->delay));
    reader->SetElapsed(0);
    reader_ = std::move(reader);

    // The texture covers the whole image, so that every frame rectangle lies inside it.
    IDirect3DDevice9* device = GetDevice();
    if (device != nullptr &&
        SUCCEEDED(D3DXCreateTexture(device, static_cast<UINT>(width_), static_cast<UINT>(height_), 0,
                                    D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, texture_.Receive())) &&
        texture_ != nullptr) {
        SetFlags(kLoaded);
        CopyRgba(first->xOffset, first->yOffset, first->width, first->height, first->width, first->pixels.data());
    } else {
        texture_.Reset();
    }
    SetFlags(kAnimated);
    return true;
}

void TTexture::UpdateApng(float seconds) {
    // A still picture (one frame) never changes.
    if (reader_ == nullptr || !reader_->IsPlaying() || reader_->GetFrameCount() < 2) return;
    int elapsed = static_cast<int>(seconds * 1000.0f + static_cast<float>(reader_->GetElapsed()));
    const int delay = std::max<int>(1, reader_->GetDelay());
    // Each due frame replaces the texels of its rectangle; only the last one copied is seen.
    while (elapsed >= delay) {
        elapsed -= delay;
        const TApngFrame* frame = reader_->NextFrame();
        if (frame != nullptr)
            CopyRgba(frame->xOffset, frame->yOffset, frame->width, frame->height, frame->width, frame->pixels.data());
    }
    reader_->SetElapsed(elapsed);
}

TSafePointer<TTexture*> CreatePaddedTexture(TTexture* texture) {
    if (texture == nullptr) return {};
    const int width = texture->width_;
    const int height = texture->height_;
    const int paddedWidth = NextPowerOfTwo(width);
    const int paddedHeight = NextPowerOfTwo(height);
    TTexture* padded = nullptr;
    if (paddedWidth > 0 && paddedHeight > 0) {
        padded = new TTexture(paddedWidth, paddedHeight, TTexture::kManaged);
        padded->usedRect_ = TRect(0, 0, width, height);
        padded->SetName(texture->GetName());
    }
    const bool decoded = padded != nullptr && padded->FillUsedRect();
    delete texture;
    if (!decoded) {
        delete padded;
        return {};
    }
    TSafePointer<TTexture*> pointer(padded);
    pointer.SetAuxiliary(reinterpret_cast<std::uintptr_t>(&padded->usedRect_));
    return pointer;
}

void DecodeTextureAhead(const std::string& name, int width, int height) {
    auto isSide = [](int side) { return side >= 2 && side <= 1024 && (side & (side - 1)) == 0; };
    TResourceManager* manager = TResourceManager::Get();
    if (manager == nullptr || !isSide(width) || !isSide(height)) return;
    const std::string key = ResolveTextureName(name);
    if (key.empty()) return;
    if (TAssetMap* map = manager->GetMainMap()) {
        TLockGuard guard(map->GetLock());
        if (map->FindAsset(key) != nullptr) return;
    }
    const std::string path = MapFilePath(key);
    TPictureDecoder* decoder = manager->GetPictureDecoder();
    if (decoder->IsRequested(path)) return;
    std::vector<unsigned char> bytes;
    std::uint32_t size = 0;
    if (std::unique_ptr<std::uint8_t[]> packed = manager->ReadPackedFile(path, size)) {
        bytes.assign(packed.get(), packed.get() + size);
    } else if (!ReadWholeFile(path, bytes)) {
        return;
    }
    if (!bytes.empty()) decoder->Request(key, path, std::move(bytes));
}

void MakeDecodedTextureAhead() {
    TResourceManager* manager = TResourceManager::Get();
    TPictureDecoder* decoder = manager != nullptr ? manager->FindPictureDecoder() : nullptr;
    TAssetMap* map = manager != nullptr ? manager->GetMainMap() : nullptr;
    std::string key;
    if (decoder == nullptr || map == nullptr || GetDevice() == nullptr || !decoder->NextReady(key)) return;
    TSafePointer<TTexture*> texture = map->GetTexture(key);
    if (texture.IsValid()) decoder->Hold(texture);
}

TSafePointer<TTexture*> CreateTexture(int width, int height, int kind, const std::string& name) {
    TResourceManager* manager = TResourceManager::Get();
    if (width == 0 || height == 0 || manager == nullptr || manager->GetCreatedTextureMap() == nullptr) return {};
    TAssetMap* created = manager->GetCreatedTextureMap();
    if (name.empty()) {
        auto* texture = new TTexture(width, height, kind);
        created->AddAsset(texture);
        return TSafePointer<TTexture*>(texture);
    }

    auto& named = manager->GetNamedTextures();
    auto found = named.find(name);
    if (found != named.end()) {
        // The same name and size: the same texture, whatever kind was asked for.
        if (TTexture* old = found->second.Get();
            old != nullptr && old->GetWidth() == width && old->GetHeight() == height)
            return found->second;
    }
    auto* texture = new TTexture(width, height, kind);
    texture->SetName(name);
    if (found != named.end()) {
        // Another size: the old texture goes, and every pointer to it reads null.
        if (TTexture* old = found->second.Get()) {
            created->RemoveAsset(old);
            delete old;
        }
        found->second.Reset(texture);
    } else {
        named.emplace(name, TSafePointer<TTexture*>(texture));
    }
    created->AddAsset(texture);
    return TSafePointer<TTexture*>(texture);
}
