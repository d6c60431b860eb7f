/*
 * Holds the device side of a texture: creating and releasing it, locking, copying pixels in,
 * binding it for drawing and reading single texels. Each object registers itself in one list on
 * construction and leaves it on destruction, and the device-reset functions at the end walk that
 * list. Sizes, binding and texel reads all ask FetchedRect first, so their answers depend on which
 * pointer was fetched last. Copies and reads go through Lock and Unlock, which do nothing useful
 * until the loaded flag is set.
 */
#include "media/texture.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/matrix.h"
#include "foundation/renderer.h"
#include "media/apng_reader.h"
#include "platform/d3d9_device.h"

namespace {

// Null until a query is registered; Bind then leaves the renderer's filter as it is.
CameraTransformQuery cameraTransformQuery = nullptr;

// Every living texture, so that a device reset reaches those that no asset map holds.
std::vector<TTexture*>& Textures() {
    // A function-local static exists from its first use, so a texture constructed during static
    // initialisation still finds a list to join.
    static std::vector<TTexture*> textures;
    return textures;
}

// The used rectangle carried by the last fetched pointer, when it pointed at this texture.
const TRect* FetchedRect(const TTexture* texture) {
    // There is one record for the latest fetch, so fetching another texture in between makes this
    // return null and sizes fall back to the full texture.
    const SSafePointerFetch fetch = GetLastFetchedPointer();
    if (fetch.target != texture || fetch.auxiliary == 0) return nullptr;
    return reinterpret_cast<const TRect*>(fetch.auxiliary);
}

// A coordinate truncated toward zero, kept within the range of int.
int TruncateCoordinate(float value) {
    // The negated test also catches NaN, which gives 0. Limiting the range first matters because
    // converting a float that int cannot hold is undefined.
    if (!(value > -1.0e9f)) return value != value ? 0 : -1000000000;
    if (value > 1.0e9f) return 1000000000;
    return static_cast<int>(value);
}

}  // namespace

void SetCameraTransformQuery(CameraTransformQuery query) { cameraTransformQuery = query; }

TTexture::TTexture() : lastTexel_(0, 0, 0, 0) { Textures().push_back(this); }

TTexture::TTexture(int width, int height, int kind)
    : width_(width), height_(height), usage_(kind), lastTexel_(0, 0, 0, 0), blank_(true) {
    Textures().push_back(this);
    // The whole address, so that two created textures never share a name.
    SetName(std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    CreateDeviceTexture();
}

TTexture::~TTexture() {
    ReleaseResource();
    // The last-fetched record must not outlive the rectangle it may point into.
    ForgetLastFetchedPointer(this);
    auto& textures = Textures();
    textures.erase(std::remove(textures.begin(), textures.end(), this), textures.end());
}

void TTexture::CreateDeviceTexture() {
    IDirect3DDevice9* device = GetDevice();
    // Without a device the object stays valid but not loaded; for a blank texture a later
    // CreateResource comes back here and tries again.
    if (device == nullptr || width_ <= 0 || height_ <= 0) return;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    if (usage_ == kRenderTarget) {
        usage = D3DUSAGE_RENDERTARGET;
        // Direct3D 9 refuses to reset a device while default-pool resources exist, so these
        // textures must be released first; managed ones survive a reset.
        pool = D3DPOOL_DEFAULT;
    } else if (usage_ == kDynamic) {
        usage = D3DUSAGE_DYNAMIC;
        pool = D3DPOOL_DEFAULT;
    }
    if (FAILED(device->CreateTexture(static_cast<UINT>(width_), static_cast<UINT>(height_), 1, usage,
                                     D3DFMT_A8R8G8B8, pool, texture_.Receive(), nullptr))) {
        texture_.Reset();
        return;
    }
    SetFlags(kLoaded);
}

void TTexture::Update(float seconds) { UpdateApng(seconds); }

int TTexture::GetWidth() const {
    const TRect* rect = FetchedRect(this);
    // A 100 x 60 picture widened to 128 x 64 answers 100 here after a fetch through its own
    // pointer, and 128 otherwise.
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
        if (cameraTransformQuery != nullptr && cameraTransformQuery() && GetRenderer() != nullptr)
            GetRenderer()->SetFilter(1);
    }
    IDirect3DDevice9* device = GetDevice();
    if (texture_ == nullptr || device == nullptr) return;

    // A pointer that carries the used rectangle maps the coordinates 0..1 onto that rectangle;
    // the two coordinates are transformed as 2D, so the translation sits in the third row.
    TMatrix transform;
    if (const TRect* rect = FetchedRect(this); rect != nullptr && width_ > 0 && height_ > 0) {
        const float w = static_cast<float>(width_);
        const float h = static_cast<float>(height_);
        // With a used rectangle of 100 x 60 in a 128 x 64 texture the scales are 0.78125 and
        // 0.9375, so coordinate 1 ends at the picture's edge, not in the padding.
        transform.Scale(static_cast<float>(rect->Width()) / w, static_cast<float>(rect->Height()) / h);
        transform.Translate(static_cast<float>(rect->left) / w, static_cast<float>(rect->top) / h);
        transform._31 = transform._41;
        transform._32 = transform._42;
        transform._41 = 0.0f;
        transform._42 = 0.0f;
    }
    D3DMATRIX matrix;
    std::copy(transform.m, transform.m + 16, &matrix.m[0][0]);
    // Set on every bind, even without a rectangle, so that the scale of a widened texture bound
    // earlier does not carry over.
    device->SetTransform(D3DTS_TEXTURE0, &matrix);
    device->SetTexture(0, texture_.Get());
}

void TTexture::ReleaseResource() {
    // All three are tested because an animated texture whose device texture could not be made
    // still owns a reader. The animated and failed flags survive the release and steer the next
    // CreateResource.
    if (!HasFlags(kLoaded) && texture_ == nullptr && reader_ == nullptr) return;
    ClearFlags(kLoaded | kLocked);
    texture_.Reset();
    reader_.reset();
}

void* TTexture::Lock(int& pitch, bool writable) {
    pitch = 0;
    if (!HasFlags(kLoaded) || texture_ == nullptr) return nullptr;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture_->LockRect(0, &locked, nullptr, writable ? 0 : D3DLOCK_READONLY))) return nullptr;
    // Unlock acts only when this flag is set, so each successful Lock needs its own Unlock before
    // the texture is drawn with.
    SetFlags(kLocked);
    pitch = locked.Pitch;
    return locked.pBits;
}

void TTexture::Unlock() {
    if (!HasFlags(kLoaded) || !HasFlags(kLocked) || texture_ == nullptr) return;
    texture_->UnlockRect(0);
    ClearFlags(kLocked);
}

void TTexture::CopyRgba(int x, int y, int width, int height, int stride, const unsigned char* rgba) {
    if (rgba == nullptr || width <= 0 || height <= 0 || texture_ == nullptr) return;
    D3DSURFACE_DESC level{};
    // Clipping uses the level's real size, since width_ and height_ may come from an image header
    // and D3DX can choose other sides.
    if (FAILED(texture_->GetLevelDesc(0, &level))) return;
    int pitch = 0;
    auto* bits = static_cast<unsigned char*>(Lock(pitch, true));
    if (bits == nullptr) return;
    const int levelWidth = static_cast<int>(level.Width);
    const int levelHeight = static_cast<int>(level.Height);
    // Texels that fall outside the texture are skipped.
    const int firstColumn = std::max(0, -x);
    // For x = -3, width 10 and a level 8 wide, source columns 3 to 9 are copied to texels 0 to 6.
    const int lastColumn = std::min(width, levelWidth - x);
    for (int row = std::max(0, -y); row < height && y + row < levelHeight; ++row) {
        unsigned char* target = bits + static_cast<std::ptrdiff_t>(y + row) * pitch;
        // The stride counts pixels, hence the factor 4, while the pitch counts bytes and may be
        // larger than a row of texels.
        const unsigned char* source = rgba + static_cast<std::size_t>(row) * stride * 4;
        for (int column = firstColumn; column < lastColumn; ++column) {
            unsigned char* texel = target + static_cast<std::ptrdiff_t>(x + column) * 4;
            const unsigned char* pixel = source + static_cast<std::size_t>(column) * 4;
            // A8R8G8B8 lies in memory as B, G, R, A, so red and blue change places.
            texel[0] = pixel[2];
            texel[1] = pixel[1];
            texel[2] = pixel[0];
            texel[3] = pixel[3];
        }
    }
    Unlock();
}

void TTexture::CopyPixels(const TRect& rect, const unsigned char* rgba) {
    CopyRgba(rect.left, rect.top, rect.Width(), rect.Height(), rect.Width(), rgba);
}

// On a plain 64 x 32 texture (0.5, 0.5) reads texel (32, 16); 1.0 gives 64, which ReadTexelAt
// clamps to 63.
int TTexture::ReadTexel(float x, float y) {
    // Arguments within 0..1 are normalised over the size; (1, 0) therefore never means texel 1.
    if (x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f)
        return ReadTexelAt(TruncateCoordinate(static_cast<float>(GetWidth()) * x),
                           TruncateCoordinate(static_cast<float>(GetHeight()) * y));
    return ReadTexelAt(TruncateCoordinate(x), TruncateCoordinate(y));
}

int TTexture::ReadTexelAt(int column, int row) {
    if (!HasFlags(kLoaded) || texture_ == nullptr) return -1;
    D3DSURFACE_DESC level{};
    if (FAILED(texture_->GetLevelDesc(0, &level)) || level.Format != D3DFMT_A8R8G8B8) return -1;
    if (const TRect* rect = FetchedRect(this)) {
        column += rect->left;
        row += rect->top;
    }
    column = std::clamp(column, 0, static_cast<int>(level.Width) - 1);
    row = std::clamp(row, 0, static_cast<int>(level.Height) - 1);
    int pitch = 0;
    const auto* bits = static_cast<const unsigned char*>(Lock(pitch, false));
    if (bits == nullptr) return 0;
    // lastTexel_ changes only when 1 is returned; after 0 or -1 it still holds an older texel, so
    // callers check the result before using its alpha.
    std::memcpy(&lastTexel_, bits + static_cast<std::ptrdiff_t>(row) * pitch + static_cast<std::ptrdiff_t>(column) * 4,
                sizeof lastTexel_);
    Unlock();
    return 1;
}

bool TTexture::IsOpaqueAt(float u, float v) {
    const int read = ReadTexel(u, v);
    if (read < 0) return true;
    return read > 0 && lastTexel_.a != 0;
}

int TTexture::GetAlphaAt(float x, float y) {
    const int read = ReadTexel(x, y);
    // The 1 is nonzero, so a caller testing for any alpha agrees with IsOpaqueAt, which answers
    // true in the same case.
    if (read < 0) return 1;
    return read > 0 ? lastTexel_.a : 0;
}

bool TTexture::IsOpaqueAtTexel(int column, int row) {
    const int read = ReadTexelAt(column, row);
    if (read < 0) return true;
    return read > 0 && lastTexel_.a != 0;
}

int TTexture::GetAlphaAtTexel(int column, int row) {
    const int read = ReadTexelAt(column, row);
    if (read < 0) return 1;
    return read > 0 ? lastTexel_.a : 0;
}

void ReleaseTextureResources() {
    // Walks a copy, so textures joining or leaving the list meanwhile cannot break the loop; one
    // deleted meanwhile would still be visited, so the calls must not delete textures.
    const std::vector<TTexture*> textures = Textures();
    for (TTexture* texture : textures)
        if (texture->GetMap() == nullptr) texture->ReleaseResource();
}

void RestoreTextureResources() {
    // Blank textures come back without their former pixels, and those marked failed are not tried
    // again.
    const std::vector<TTexture*> textures = Textures();
    for (TTexture* texture : textures)
        if (texture->GetMap() == nullptr) texture->CreateResource();
}
