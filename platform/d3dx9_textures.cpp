// D3DX texture creation from PNG and JPEG images (LodePNG, libjpeg-turbo) and with D3DX's defaults.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <lodepng.h>

#include "platform/d3d9_internal.h"
#include "platform/d3dx9_textures.h"
#include "platform/win32_files.h"

namespace {

using Image = D3DXDecodedImage;

// The size is tested first, so a buffer shorter than the eight signature bytes is turned away
// before memcmp can read past its end.
bool IsPng(const unsigned char* data, std::size_t size) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// The start-of-image marker FF D8, followed by the FF that opens the next marker. Which segment
// comes next is left to libjpeg.
bool IsJpeg(const unsigned char* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Inspects the header first, so an image with a side of 0 or above max_side is refused before
// memory for its pixels is taken. Success and failure share the clean-up at the end, and image is
// written only after a complete decode.
bool DecodePng(const unsigned char* data, std::size_t size, UINT max_side, Image* image) {
    LodePNGState state;
    lodepng_state_init(&state);
    unsigned width = 0, height = 0;
    bool ok = lodepng_inspect(&width, &height, &state, data, size) == 0 && width > 0 && height > 0 &&
              width <= max_side && height <= max_side;
    // Stays null when the header is refused, and freeing null does nothing; otherwise LodePNG
    // allocates the buffer and this function must free it.
    unsigned char* rgba = nullptr;
    if (ok) {
        state.info_raw.colortype = LCT_RGBA;
        state.info_raw.bitdepth = 8;
        // The raw format set above makes LodePNG convert grey, palette and 16-bit images alike to
        // four bytes per pixel. Palette and transparency chunks are read by this full decode, not
        // by the inspection, so has_alpha can be settled only afterwards.
        ok = lodepng_decode(&rgba, &width, &height, &state, data, size) == 0 && rgba != nullptr;
    }
    if (ok) {
        // Alpha channel, transparent colour key, or a palette entry that is not opaque.
        image->has_alpha = lodepng_can_have_alpha(&state.info_png.color) != 0;
        image->width = width;
        image->height = height;
        image->bgra.resize(static_cast<std::size_t>(width) * height * 4);
        // Red and blue change places: the bytes 10 20 30 FF become 30 20 10 FF.
        for (std::size_t i = 0; i < image->bgra.size(); i += 4) {
            image->bgra[i + 0] = rgba[i + 2];
            image->bgra[i + 1] = rgba[i + 1];
            image->bgra[i + 2] = rgba[i + 0];
            image->bgra[i + 3] = rgba[i + 3];
        }
    }
    std::free(rgba);
    lodepng_state_cleanup(&state);
    return ok;
}

// base must stay the first member: libjpeg holds only a jpeg_error_mgr pointer, and OnJpegError
// casts it back to the whole structure to reach jump.
struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return, and its standard one would end the process.
// Warnings do not come this way, so a slightly damaged image may still decode.
[[noreturn]] void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Keeps libjpeg's warning texts off stderr.
void OnJpegMessage(j_common_ptr) {}

// Decodes straight into B, G, R, A (a libjpeg-turbo output space). Only plain data lives
// between setjmp and a possible longjmp, apart from the image buffer made before it.
bool DecodeJpeg(const unsigned char* data, std::size_t size, UINT max_side, Image* image) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    // jpeg_std_error fills in all the handlers, so the two replacements must follow it. info.err
    // must be set before jpeg_create_decompress, which already reports its errors through it.
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.output_message = OnJpegMessage;
    std::vector<unsigned char>& pixels = image->bgra;
    // Gives 0 when the jump point is set and 1 when OnJpegError jumps back, so this branch is the
    // shared exit for errors raised inside libjpeg.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > max_side || info.image_height > max_side) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must stand between jpeg_read_header, which chooses a default output colour space, and
    // jpeg_start_decompress, which acts on the choice.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const std::size_t pitch = static_cast<std::size_t>(info.output_width) * 4;
    pixels.resize(pitch * info.output_height);
    // libjpeg advances output_scanline itself, so the row pointer is worked out anew each time: at
    // width 100 the pitch is 400, and scanline 3 goes to byte 1200.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + pitch * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    image->width = info.output_width;
    image->height = info.output_height;
    image->has_alpha = false;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

// The result is cleared before decoding, so nothing of an earlier image survives a failure.
HRESULT D3DXDecodeImageInMemory(const void* data, UINT size, UINT max_side, D3DXDecodedImage* image) {
    if (data == nullptr || image == nullptr || size == 0) return D3DERR_INVALIDCALL;
    const auto* bytes = static_cast<const unsigned char*>(data);
    *image = D3DXDecodedImage();
    bool decoded = false;
    if (IsPng(bytes, size))
        decoded = DecodePng(bytes, size, max_side, image);
    else if (IsJpeg(bytes, size))
        decoded = DecodeJpeg(bytes, size, max_side, image);
    return decoded ? D3D_OK : D3DXERR_INVALIDDATA;
}

HRESULT D3DXCreateTextureFromDecodedImage(IDirect3DDevice9* device, const D3DXDecodedImage& image,
                                          IDirect3DTexture9** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    const UINT max_side = static_cast<UINT>(d3d9impl::FromInterface(device)->max_texture_size());
    // The size of bgra must match exactly, because the copy below reads width * 4 bytes for each
    // of height rows without further checks.
    if (image.width == 0 || image.height == 0 || image.width > max_side || image.height > max_side ||
        image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return D3DXERR_INVALIDDATA;
    IDirect3DTexture9* created = nullptr;
    HRESULT hr = device->CreateTexture(image.width, image.height, 1, 0,
                                       image.has_alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
                                       D3DPOOL_MANAGED, &created, nullptr);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT locked{};
    hr = created->LockRect(0, &locked, nullptr, 0);
    // Releases the new texture, as the caller's pointer is still null and could not do it.
    if (FAILED(hr)) {
        created->Release();
        return hr;
    }
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    // Copies row by row because the texture's pitch may exceed the packed row: at width 3 a row is
    // 12 bytes, so with a pitch of 16 row 2 goes from byte 24 to byte 32.
    for (UINT y = 0; y < image.height; ++y)
        std::memcpy(static_cast<unsigned char*>(locked.pBits) + static_cast<std::size_t>(locked.Pitch) * y,
                    image.bgra.data() + row * y, row);
    created->UnlockRect(0);
    *texture = created;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || data == nullptr || texture == nullptr || size == 0) return D3DERR_INVALIDCALL;
    const UINT max_side = static_cast<UINT>(d3d9impl::FromInterface(device)->max_texture_size());
    Image image;
    if (FAILED(D3DXDecodeImageInMemory(data, size, max_side, &image))) return D3DXERR_INVALIDDATA;
    return D3DXCreateTextureFromDecodedImage(device, image, texture);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, LPCSTR path, IDirect3DTexture9** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || path == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) return D3DERR_NOTFOUND;
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    // The error flag belongs to the stream and must be read before fclose. A read error then
    // counts as a file not found, an empty file as invalid data.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || bytes.empty()) return failed ? D3DERR_NOTFOUND : D3DXERR_INVALIDDATA;
    // The size is passed on as a 32-bit UINT; without this check a file of 4 GiB and 10 bytes
    // would be taken for one of 10 bytes.
    if (bytes.size() > 0xFFFFFFFFu) return D3DXERR_INVALIDDATA;
    return D3DXCreateTextureFromFileInMemory(device, bytes.data(), static_cast<UINT>(bytes.size()), texture);
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (texture != nullptr) *texture = nullptr;
    if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
    // Each side gets its default separately: 0 by 64 becomes 256 by 64.
    if (width == 0 || width == D3DX_DEFAULT) width = 256;
    if (height == 0 || height == D3DX_DEFAULT) height = 256;
    if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
    return device->CreateTexture(width, height, 1, usage, format, pool, texture, nullptr);
}
