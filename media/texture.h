// TTexture: a Direct3D texture asset (32-bit ARGB) with its pixel size.
//
// The least the renderer needs until the texture asset with its maps and image loading is
// built: a texture made blank at a size and kind, its device texture, its size and usage, binding
// for drawing, giving up and re-creating the device texture around a device reset, and the
// weak-pointer registry that TSafePointer<TTexture*> needs.
#pragma once

#include <cstdint>
#include <string>

#include "animation/safe_pointer.h"
#include "foundation/color.h"
#include "foundation/rect.h"

struct IDirect3DTexture9;

class TTexture : public TSafePointerInterface<TTexture*> {
public:
    // Flag bits.
    static constexpr std::uint32_t kLoaded = 1;
    static constexpr std::uint32_t kTextTexture = 2;
    static constexpr std::uint32_t kFailed = 64;

    // Usage kinds.
    static constexpr int kManaged = 0;
    static constexpr int kRenderTarget = 1;
    static constexpr int kDynamic = 2;

    // An empty texture: sizes, kind and rectangle zero, no device texture.
    TTexture();
    // Creates the device texture at once (A8R8G8B8, one level): kind 0 managed, 1 render target
    // and 2 dynamic in the default pool. Marked loaded even when the device refused it.
    TTexture(int width, int height, int kind);
    ~TTexture() override;

    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    // The used rectangle's size when this texture is the last one fetched through a pointer
    // carrying that rectangle, otherwise the device texture's size.
    int GetWidth() const;
    int GetHeight() const;
    int GetUsage() const { return usage_; }
    IDirect3DTexture9* GetDeviceTexture() const { return texture_; }

    void SetFlags(std::uint32_t bits) { flags_ |= bits; }
    void ClearFlags(std::uint32_t bits) { flags_ &= ~bits; }
    bool HasFlags(std::uint32_t bits) const { return (flags_ & bits) != 0; }

    // One texel's opacity. Arguments that both lie in 0..1 are texture coordinates (scaled by
    // GetWidth/GetHeight), others texel coordinates; the used rectangle's corner is added for a
    // texture fetched through a pointer that carries it; the texel is clamped into the texture.
    // A texture that is not loaded or not A8R8G8B8 answers true and 1; a failed lock false and 0.
    bool IsOpaqueAt(float u, float v);
    int GetAlphaAt(float x, float y);

    // Makes the texture the one drawn with (stage 0), with its texture transform.
    void Bind();

    // After a device reset: a blank texture gets a new blank device texture of its size and kind.
    void CreateResource();
    // Before a device reset: gives up the device texture.
    void ReleaseResource();

private:
    void CreateDeviceTexture();
    // Reads the texel of IsOpaqueAt/GetAlphaAt into lastTexel_: 1 read, 0 no lock, -1 no
    // readable A8R8G8B8 texture.
    int ReadTexel(float x, float y);

    std::string name_;
    std::uint32_t flags_ = 0;
    int width_ = 0;
    int height_ = 0;
    int usage_ = kManaged;
    TRect usedRect_;
    TColor lastTexel_{0, 0, 0, 0};
    IDirect3DTexture9* texture_ = nullptr;
    bool blank_ = false;  // made by size and kind, not from an image
};

// Every living texture gives up its device texture (before a device reset) or gets it back
// (after the reset). Called by the resource manager's device hooks.
void ReleaseTextureResources();
void RestoreTextureResources();
