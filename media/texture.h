// TTexture: the texture asset. One Direct3D 9 texture with its pixel size, made from an image
// found by name (PNG, animated PNG, JPEG), or blank at a size and kind (render targets, dynamic
// and managed textures made by CreateTexture).
//
// Sizes: a texture fetched through a pointer that carries its used rectangle (a picture whose
// sides are not powers of two, widened to a power-of-two texture) answers the rectangle's size;
// callers therefore fetch a texture (TSafePointer<TTexture*>::Get) just before asking its size.
//
// Device loss: textures in an asset map are released and rebuilt by their maps; textures held in
// no map (a renderer's own capture) are reached through ReleaseTextureResources and
// RestoreTextureResources.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/safe_pointer.h"
#include "foundation/color.h"
#include "foundation/com_ptr.h"
#include "foundation/rect.h"
#include "media/asset.h"

struct IDirect3DTexture9;
class TApngReader;

class TTexture : public TAsset {
    ENGINE_TYPE(TTexture, TAsset)

    // Flag bits (those of TAsset).
    static constexpr std::uint32_t kLoaded = TAsset::Loaded;
    static constexpr std::uint32_t kTextTexture = TAsset::TextTexture;
    static constexpr std::uint32_t kAnimated = TAsset::Animated;
    static constexpr std::uint32_t kLocked = TAsset::Locked;
    static constexpr std::uint32_t kFailed = TAsset::Failed;
    static constexpr std::uint32_t kUnreferenced = TAsset::Unreferenced;

    // Usage kinds.
    static constexpr int kManaged = 0;
    static constexpr int kRenderTarget = 1;
    static constexpr int kDynamic = 2;

    ~TTexture() override;
    // Steps an animated texture.
    void Update(float seconds) override;
    // Learns the image size from the size table or the file's header and takes the path as the
    // name; no file is decoded and no device texture made. False when the size is unknown.
    bool Load(const std::string& path) override;
    // Makes the device texture: a widened texture decodes its picture again into its used
    // rectangle, an animated one reloads its frames, a blank one is made blank again, any other
    // is read by D3DX from the archive or the loose file. Nothing when loaded or failed. A D3DX
    // failure marks the texture failed and unreferenced.
    void CreateResource() override;
    // Releases the device texture and the animation reader; nothing when not loaded.
    void ReleaseResource() override;

    // An empty texture: sizes, kind and rectangle zero, no device texture, no reader.
    TTexture();
    // Creates the device texture at once (A8R8G8B8, one level): kind 0 managed, 1 render target
    // and 2 dynamic in the default pool. Loaded only when the device made it. Named by the
    // decimal form of its whole address.
    TTexture(int width, int height, int kind);

    // The used rectangle's size when this texture is the last one fetched through a pointer
    // carrying that rectangle, otherwise the device texture's size.
    int GetWidth() const;
    int GetHeight() const;
    int GetUsage() const { return usage_; }
    IDirect3DTexture9* GetDeviceTexture() const { return texture_.Get(); }
    // (0, 0, 0, 0), or (0, 0, image width, image height) for a widened texture. Its address is
    // what pointers to a widened texture carry.
    const TRect& GetUsedRect() const { return usedRect_; }
    // The reader of an animated texture, or null.
    TApngReader* GetAnimationReader() const { return reader_.get(); }
    // The texel read by the latest IsOpaqueAt or GetAlphaAt.
    TColor GetLastTexel() const { return lastTexel_; }

    // Makes the texture the one drawn with (stage 0), with its texture transform: a pointer that
    // carries the used rectangle maps the coordinates 0..1 onto that rectangle.
    void Bind();

    // Locks level 0 (read-only unless writable) and gives the first texel row, B, G, R, A bytes
    // per texel; null with pitch 0 when not loaded or the texture cannot be locked (render
    // targets cannot).
    void* Lock(int& pitch, bool writable);
    void Unlock();
    // Writes RGBA pixels (rows of rect width × 4 bytes) into the rectangle; texels outside the
    // texture are skipped. Nothing when the texture cannot be locked.
    void CopyPixels(const TRect& rect, const unsigned char* rgba);

    // Hit test on one texel: arguments both within 0..1 are normalised coordinates over the
    // (fetched) size, others are texel coordinates; clamped to the texture. Not loaded, or a
    // texture without alpha (X8R8G8B8): true. A texture that cannot be read: false.
    bool IsOpaqueAt(float u, float v);
    // The alpha (0..255) of one texel, addressed as for IsOpaqueAt. Not loaded or without alpha:
    // 1; a texture that cannot be read: 0.
    int GetAlphaAt(float x, float y);
    // The same two tests on whole texel coordinates (column, row), never normalised: the hit
    // tests of entity pictures, where texel 0 or 1 must not read as the far edge.
    bool IsOpaqueAtTexel(int column, int row);
    int GetAlphaAtTexel(int column, int row);

    // Builds an animated texture from the file's first frame (animated textures are always loose
    // files): the size from the image header, a dynamic device texture, flags loaded and animated.
    // False when the file is not a readable animated PNG. A file of one frame is a still picture.
    bool LoadApng(const std::string& path);
    // Advances the animation by seconds: every frame that falls due is copied into its rectangle
    // of the texture.
    void UpdateApng(float seconds);

private:
    friend TSafePointer<TTexture*> CreatePaddedTexture(TTexture* texture);

    void CreateDeviceTexture();
    // Copies width × height RGBA texels with a source row of stride pixels to (x, y), clipped to
    // the locked level.
    void CopyRgba(int x, int y, int width, int height, int stride, const unsigned char* rgba);
    // Decodes the picture of the name (archive first, then the loose file) into the used
    // rectangle; false when it does not decode.
    bool FillUsedRect();
    // Reads one texel for the opacity queries: 1 when it was read, 0 when the texture could not
    // be read, -1 when the texture is not loaded or has no alpha.
    int ReadTexel(float x, float y);
    // The same on whole texel coordinates, offset by a widened texture's used rectangle.
    int ReadTexelAt(int column, int row);

    int width_ = 0;
    int height_ = 0;
    int usage_ = kManaged;
    TColor lastTexel_;
    std::unique_ptr<TApngReader> reader_;
    TRect usedRect_;
    TComPtr<IDirect3DTexture9> texture_;
    bool blank_ = false;  // made by size and kind, not from an image
};

// The widened replacement of a loaded texture whose sides are not powers of two: a managed
// texture of the next powers of two holding the picture in its used rectangle (0, 0, w, h). The
// old texture is deleted. Only PNG data can be widened; null when it does not decode.
TSafePointer<TTexture*> CreatePaddedTexture(TTexture* texture);

// Hands the picture that TAssetMap::GetTexture(name) would load into the main map to the
// resource manager's decode-ahead worker: the bytes are read here, as the texture's load reads
// them, and decoded on the worker, so the load later makes the texture without decoding. Nothing
// for a texture the main map holds already, for a name that resolves to nothing, and for a size
// (width x height, as the caller knows it) that is widened rather than loaded directly.
void DecodeTextureAhead(const std::string& name, int width, int height);
// Makes the texture of one picture decoded ahead in the main map (as TAssetMap::GetTexture of
// its name does), held by the decoder until the view change is over; nothing when none is
// ready. Called once a frame by the resource manager's update, so the uploads are spread over
// the frames of the switch.
void MakeDecodedTextureAhead();

// A texture made blank at a size and kind, held by the resource manager's created-texture map.
// With a name, a later request for the same name and size gives the same texture; another size
// deletes the old one (its pointers read null) and makes a new one. Null for a zero side or
// without a resource manager.
TSafePointer<TTexture*> CreateTexture(int width, int height, int kind, const std::string& name = "");

// Reads "assets/properties/resources.xml" (binary when the XML is packed, else text) into the
// alias table, replacing what it held: "image" elements with "id" and "path" inside "Resources"
// elements and their nested "group" elements; the first entry of an id wins.
void LoadResourceAliases();
// The normalised full path of a texture name, as it keys the asset maps ("assets\...", lowercase,
// "\" separators): aliases first, ".png" added without a ".", then the folder rules. "" when the
// name climbs out of the game folder or its aliases lead back to themselves.
std::string ResolveTextureName(const std::string& name);

// Textures held in no asset map give up their device textures before a device reset and get
// them back after it. Called by the resource manager's device hooks.
void ReleaseTextureResources();
void RestoreTextureResources();

// Whether the window being drawn now shows through a zoomed or turned camera, so that Bind draws
// pictures filtered. The application registers the window tree's answer; without one, never.
using CameraTransformQuery = bool (*)();
void SetCameraTransformQuery(CameraTransformQuery query);
