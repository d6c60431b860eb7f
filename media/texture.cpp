#include "media/texture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/matrix.h"
#include "foundation/renderer.h"
#include "platform/d3d9.h"
#include "ui/window.h"

namespace {

// Every living texture, so that a device reset reaches them all.
std::vector<TTexture*>& Textures() {
    static std::vector<TTexture*> textures;
    return textures;
}

// The used rectangle carried by the last fetched pointer, when it pointed at this texture.
const TRect* FetchedRect(const TTexture* texture) {
    const SSafePointerFetch fetch = GetLastFetchedPointer();
    if (fetch.target != texture || fetch.auxiliary == 0) return nullptr;
    return reinterpret_cast<const TRect*>(fetch.auxiliary);
}

}  // namespace

TTexture::TTexture() { Textures().push_back(this); }

TTexture::TTexture(int width, int height, int kind) : width_(width), height_(height), usage_(kind), blank_(true) {
    Textures().push_back(this);
    name_ = std::to_string(reinterpret_cast<std::uintptr_t>(this));
    CreateDeviceTexture();
    flags_ |= kLoaded;
}

TTexture::~TTexture() {
    ReleaseResource();
    auto& textures = Textures();
    textures.erase(std::remove(textures.begin(), textures.end(), this), textures.end());
}

void TTexture::CreateDeviceTexture() {
    IDirect3DDevice9* device = GetDevice();
    if (device == nullptr || width_ <= 0 || height_ <= 0) return;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    if (usage_ == kRenderTarget) {
        usage = D3DUSAGE_RENDERTARGET;
        pool = D3DPOOL_DEFAULT;
    } else if (usage_ == kDynamic) {
        usage = D3DUSAGE_DYNAMIC;
        pool = D3DPOOL_DEFAULT;
    }
    if (FAILED(device->CreateTexture(static_cast<UINT>(width_), static_cast<UINT>(height_), 1, usage,
                                     D3DFMT_A8R8G8B8, pool, &texture_, nullptr)))
        texture_ = nullptr;
}

int TTexture::GetWidth() const {
    const TRect* rect = FetchedRect(this);
    return rect != nullptr ? rect->Width() : width_;
}

int TTexture::GetHeight() const {
    const TRect* rect = FetchedRect(this);
    return rect != nullptr ? rect->Height() : height_;
}

void TTexture::Bind() {
    if (!HasFlags(kLoaded)) return;
    // A zoomed or turned window draws its pictures filtered.
    if (!HasFlags(kTextTexture)) {
        TWindow* window = GetDrawingWindow();
        if (window != nullptr && window->IsCameraTransformed() && GetRenderer() != nullptr) GetRenderer()->SetFilter(1);
    }
    IDirect3DDevice9* device = GetDevice();
    if (texture_ == nullptr || device == nullptr) return;

    // A pointer that carries the used rectangle maps the coordinates 0..1 onto that rectangle;
    // the two coordinates are transformed as 2D, so the translation sits in the third row.
    TMatrix transform;
    if (const TRect* rect = FetchedRect(this); rect != nullptr && width_ > 0 && height_ > 0) {
        const float w = static_cast<float>(width_);
        const float h = static_cast<float>(height_);
        transform.Scale(static_cast<float>(rect->Width()) / w, static_cast<float>(rect->Height()) / h);
        transform.Translate(static_cast<float>(rect->left) / w, static_cast<float>(rect->top) / h);
        transform._31 = transform._41;
        transform._32 = transform._42;
        transform._41 = 0.0f;
        transform._42 = 0.0f;
    }
    D3DMATRIX matrix;
    std::copy(transform.m, transform.m + 16, &matrix.m[0][0]);
    device->SetTransform(D3DTS_TEXTURE0, &matrix);
    device->SetTexture(0, texture_);
}

int TTexture::ReadTexel(float x, float y) {
    if (!HasFlags(kLoaded) || texture_ == nullptr) return -1;
    D3DSURFACE_DESC desc;
    if (FAILED(texture_->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8) return -1;
    const TRect* rect = FetchedRect(this);
    float column = x, row = y;
    if (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f) {
        column = static_cast<float>(GetWidth()) * x;
        row = static_cast<float>(GetHeight()) * y;
    }
    // Clamped as floats first, so that no out-of-range value is converted to int.
    const float maxColumn = static_cast<float>(desc.Width) - 1.0f;
    const float maxRow = static_cast<float>(desc.Height) - 1.0f;
    column = std::trunc(column) + (rect != nullptr ? static_cast<float>(rect->left) : 0.0f);
    row = std::trunc(row) + (rect != nullptr ? static_cast<float>(rect->top) : 0.0f);
    if (!(column >= 0.0f)) column = 0.0f;  // also NaN
    if (!(row >= 0.0f)) row = 0.0f;
    column = std::min(column, maxColumn);
    row = std::min(row, maxRow);
    D3DLOCKED_RECT locked;
    if (FAILED(texture_->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0;
    const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
    const std::uint8_t* texel = bytes + static_cast<std::ptrdiff_t>(row) * locked.Pitch + static_cast<std::ptrdiff_t>(column) * 4;
    lastTexel_ = TColor(texel[2], texel[1], texel[0], texel[3]);
    texture_->UnlockRect(0);
    return 1;
}

bool TTexture::IsOpaqueAt(float u, float v) {
    const int read = ReadTexel(u, v);
    if (read < 0) return true;
    return read > 0 && lastTexel_.a != 0;
}

int TTexture::GetAlphaAt(float x, float y) {
    const int read = ReadTexel(x, y);
    if (read < 0) return 1;
    return read > 0 ? lastTexel_.a : 0;
}

void TTexture::CreateResource() {
    if (HasFlags(kLoaded | kFailed)) return;
    if (!blank_) return;  // textures from images are rebuilt by the texture asset's loader
    CreateDeviceTexture();
    flags_ |= kLoaded;
}

void TTexture::ReleaseResource() {
    if (!HasFlags(kLoaded)) return;
    flags_ &= ~kLoaded;
    if (texture_ != nullptr) texture_->Release();
    texture_ = nullptr;
}

void ReleaseTextureResources() {
    const std::vector<TTexture*> textures = Textures();
    for (TTexture* texture : textures) texture->ReleaseResource();
}

void RestoreTextureResources() {
    const std::vector<TTexture*> textures = Textures();
    for (TTexture* texture : textures) texture->CreateResource();
}
