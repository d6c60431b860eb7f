// Surfaces, textures and vertex buffers of the Direct3D stand-in.
#include <cstring>

#include "platform/d3d9_internal.h"

using namespace d3d9gl;

namespace d3d9impl {

// ---- Surface -----------------------------------------------------------------------------

ULONG Surface::AddRef() {
    // A surface with an owner keeps no count of its own: the reference goes to the owning texture,
    // so holding a level surface keeps the whole texture alive.
    if (owner_ != nullptr) return owner_->AddRef();
    return ++refs_;
}

// Without an owner the count stops at 1 and nothing is deleted: from 2 it drops to 1, and a
// further call still answers 1.
ULONG Surface::Release() {
    if (owner_ != nullptr) return owner_->Release();
    // The back buffer belongs to the device; its count only tells callers how many hold it.
    if (refs_ > 1) --refs_;
    return refs_;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

// Free has to come first, because it clears in_window_ as well as deleting the old OpenGL objects;
// set earlier, the flag would be lost.
void Surface::UseWindow(const D3DSURFACE_DESC& desc) {
    Free();
    desc_ = desc;
    in_window_ = true;
    device_->SetDirty(kDirtyTarget);
}

// Makes a one-level texture of the described size, replacing what the surface held. Null pixels
// mean a blank surface. On false no texture is left, and Free has also cleared in_window_, so a
// successful surface is always off screen.
bool Surface::Allocate(const D3DSURFACE_DESC& desc, const void* pixels) {
    device_->FlushBatch();
    if (!device_->MakeCurrent()) return false;
    Free();
    desc_ = desc;
    glGenTextures(1, &texture_);
    if (texture_ == 0) return false;
    glBindTexture(GL_TEXTURE_2D, texture_);
    // Level 0 is the only one uploaded. Limiting the chain to it keeps the texture complete even
    // under a mipmapping filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // X8R8G8B8: whatever lies in the alpha byte, the texture samples with alpha 1.
    if (desc.Format == D3DFMT_X8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    std::vector<DWORD> blank;
    if (pixels == nullptr) {
        // New surfaces start transparent black; X8R8G8B8 ones keep an opaque alpha.
        blank.assign(static_cast<std::size_t>(desc.Width) * desc.Height,
                     desc.Format == D3DFMT_X8R8G8B8 ? 0xFF000000u : 0u);
        pixels = blank.data();
    }
    // Running out of memory is an answer here, not a fault: the error is read, not kept.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Old errors were drained above, so the one read next belongs to this upload; a leftover would
    // make a good upload look failed.
    glTexImage2D.Unchecked(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(desc.Width),
                           static_cast<GLsizei>(desc.Height), 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    const bool ok = glGetError() == GL_NO_ERROR;
    device_->SetDirty(kDirtyTexture);
    if (!ok) Free();
    return ok;
}

// Queued draws may still use these objects, so they are flushed before anything is deleted. desc_
// is left untouched: Texture::Release still reads the pool from it afterwards.
void Surface::Free() {
    in_window_ = false;
    if (framebuffer_ != 0 || texture_ != 0) device_->FlushBatch();
    if (!device_->MakeCurrent()) {
        // Without the window the context and its objects are gone already.
        framebuffer_ = 0;
        texture_ = 0;
        return;
    }
    if (framebuffer_ != 0) {
        glDeleteFramebuffers(1, &framebuffer_);
        // Deleting a bound framebuffer or texture makes OpenGL fall back to object 0, so the
        // device must bind its target or texture again.
        device_->SetDirty(kDirtyTarget);
    }
    if (texture_ != 0) {
        glDeleteTextures(1, &texture_);
        device_->SetDirty(kDirtyTexture);
    }
    framebuffer_ = 0;
    texture_ = 0;
}

// Returns 0, OpenGL's name for the window's own framebuffer, when the surface stands for the
// window. Otherwise the framebuffer object is made at the first request, so a texture that is
// never drawn into needs none.
GLuint Surface::Framebuffer() {
    if (in_window_) return 0;
    if (framebuffer_ == 0) {
        // Draws still queued belong to the previous target and must go out before the binding
        // changes.
        device_->FlushBatch();
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        device_->SetDirty(kDirtyTarget);
    }
    return framebuffer_;
}

// ---- Texture -----------------------------------------------------------------------------

HRESULT Texture::Create(Device* device, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** result) {
    *result = nullptr;
    const UINT limit = static_cast<UINT>(device->max_texture_size());
    if (width == 0 || height == 0 || width > limit || height > limit) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_MANAGED && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    const bool render_target = (usage & D3DUSAGE_RENDERTARGET) != 0;
    const bool dynamic = (usage & D3DUSAGE_DYNAMIC) != 0;
    // Managed textures take neither usage, and default-pool ones take at most one of the two:
    // managed with D3DUSAGE_DYNAMIC fails here, render target plus dynamic on the next line.
    if ((render_target || dynamic) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (render_target && dynamic) return D3DERR_INVALIDCALL;

    auto* texture = new Texture(device);
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC),
                               pool, D3DMULTISAMPLE_NONE, 0, width, height};
    const void* pixels = nullptr;
    // The same condition as Lockable(): only these textures need memory that LockRect can hand
    // out, 4 bytes a texel, so 256 by 128 takes 131072 bytes. The others pass null and Allocate
    // fills them.
    if (pool == D3DPOOL_MANAGED || dynamic) {
        texture->system_copy_.assign(static_cast<std::size_t>(width) * height * 4, 0);
        pixels = texture->system_copy_.data();
    }
    if (!texture->surface_.Allocate(desc, pixels)) {
        // Deleted directly, not through Release: the device reference and the default-pool count
        // are only taken below, and Release would give back what was never taken.
        delete texture;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    device->AddRef();
    if (pool == D3DPOOL_DEFAULT) device->AddDefaultPoolObject();
    *result = texture;
    return D3D_OK;
}

ULONG Texture::AddRef() { return ++refs_; }

// At zero the order matters: the device forgets the texture and the surface is freed while both
// still exist, and the pool is read before the delete. The device pointer is copied out because
// the member dies with the object, and its reference goes last since it may be the final one.
ULONG Texture::Release() {
    const ULONG left = --refs_;
    if (left != 0) return left;
    Device* device = device_;
    device->Forget(this);
    surface_.Free();
    if (surface_.desc().Pool == D3DPOOL_DEFAULT) device->RemoveDefaultPoolObject();
    delete this;
    device->Release();
    return 0;
}

bool Texture::Lockable() const {
    return surface_.desc().Pool == D3DPOOL_MANAGED || (surface_.desc().Usage & D3DUSAGE_DYNAMIC) != 0;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (level != 0 || desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = surface_.desc();
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level != 0 || surface == nullptr) return D3DERR_INVALIDCALL;
    // The surface is a member of the texture, so the caller's reference is taken on the texture.
    AddRef();
    *surface = &surface_;
    return D3D_OK;
}

// Hands out a pointer into the system copy, one lock at a time. The texture itself changes only in
// UnlockRect.
HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level != 0 || locked == nullptr || !Lockable() || locked_) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& desc = surface_.desc();
    RECT area{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (rect != nullptr) {
        // Empty and inverted rectangles are refused along with those reaching outside the texture.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > area.right || rect->bottom > area.bottom)
            return D3DERR_INVALIDCALL;
        area = *rect;
    }
    if (drawn_into_) {
        // Drawn into since the last lock (a dynamic texture under render-to-surface): fetch
        // what was drawn.
        device_->FlushBatch();
        if (!device_->MakeCurrent()) return D3DERR_INVALIDCALL;
        glBindTexture(GL_TEXTURE_2D, surface_.texture());
        // This overwrites the whole system copy, not just the locked area, so it must finish
        // before the pointer is given out.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, system_copy_.data());
        device_->SetDirty(kDirtyTexture);
        drawn_into_ = false;
    }
    const std::size_t pitch = static_cast<std::size_t>(desc.Width) * 4;
    // The pitch is that of the full texture even for a partial lock. At width 64 it is 256, and a
    // rectangle starting at left 8, top 2 begins at byte 2 * 256 + 8 * 4 = 544.
    locked->Pitch = static_cast<INT>(pitch);
    locked->pBits = system_copy_.data() + static_cast<std::size_t>(area.top) * pitch +
                    static_cast<std::size_t>(area.left) * 4;
    locked_ = true;
    lock_read_only_ = (flags & D3DLOCK_READONLY) != 0;
    lock_top_ = area.top;
    lock_bottom_ = area.bottom;
    return D3D_OK;
}

HRESULT Texture::UnlockRect(UINT level) {
    if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // A read-only lock uploads nothing, so anything written through its pointer stays in the
    // system copy alone.
    if (lock_read_only_) return D3D_OK;
    // The locked rows go up whole: a row of texels is contiguous in the system copy.
    device_->FlushBatch();
    if (!device_->MakeCurrent()) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& desc = surface_.desc();
    const std::size_t pitch = static_cast<std::size_t>(desc.Width) * 4;
    glBindTexture(GL_TEXTURE_2D, surface_.texture());
    // Rows 10 up to 14 of a texture 64 wide send 4 rows from byte 2560. Draws queued earlier were
    // flushed above, so they still sample the old texels.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, lock_top_, static_cast<GLsizei>(desc.Width),
                    lock_bottom_ - lock_top_, GL_BGRA, GL_UNSIGNED_BYTE,
                    system_copy_.data() + static_cast<std::size_t>(lock_top_) * pitch);
    device_->SetDirty(kDirtyTexture);
    return D3D_OK;
}

// ---- Vertex buffer -----------------------------------------------------------------------

VertexBuffer::VertexBuffer(Device* device, UINT length, D3DPOOL pool)
    : device_(device), pool_(pool), data_(length, 0) {
    // Both the reference and the default-pool count are given back in Release.
    device_->AddRef();
    if (pool_ == D3DPOOL_DEFAULT) device_->AddDefaultPoolObject();
}

ULONG VertexBuffer::AddRef() { return ++refs_; }

ULONG VertexBuffer::Release() {
    const ULONG left = --refs_;
    if (left != 0) return left;
    Device* device = device_;
    device->Forget(this);
    if (pool_ == D3DPOOL_DEFAULT) device->RemoveDefaultPoolObject();
    delete this;
    device->Release();
    return 0;
}

// The flags are ignored and no lock is recorded, so the range check is all that limits a caller. A
// size of 0 means everything from offset to the end.
HRESULT VertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD) {
    if (data == nullptr) return D3DERR_INVALIDCALL;
    *data = nullptr;
    const std::uint64_t length = data_.size();
    if (offset > length) return D3DERR_INVALIDCALL;
    if (size == 0) size = static_cast<UINT>(length - offset);
    // The sum is made in 64 bits: offset 16 with size 0xFFFFFFF8 would wrap to 8 in 32 bits and
    // pass.
    if (std::uint64_t{offset} + size > length) return D3DERR_INVALIDCALL;
    *data = data_.data() + offset;
    return D3D_OK;
}

// Lock gives out data_ itself, so writes are already in place and there is nothing to copy back.
HRESULT VertexBuffer::Unlock() { return D3D_OK; }

}  // namespace d3d9impl
