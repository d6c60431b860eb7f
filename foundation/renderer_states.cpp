// The renderer's render-state stack, render targets, snapshots and window clipping.
#include <algorithm>

#include "foundation/geometry.h"
#include "foundation/renderer.h"
#include "media/sprite.h"
#include "media/texture.h"
#include "platform/d3dx9_objects.h"
#include "ui/window.h"

namespace {

// Copies the sixteen floats in order, without a transpose: TMatrix already keeps its translation
// in m[12] and m[13], where Direct3D's row-vector matrices expect it.
D3DMATRIX ToDevice(const TMatrix& matrix) {
    D3DMATRIX result;
    std::copy(matrix.m, matrix.m + 16, &result.m[0][0]);
    return result;
}

// Only the normal's x and y are tested; when both are zero the plane has no direction on the
// screen, and callers must leave it out of the enable mask.
bool HasPlane(const TVec4& plane) { return plane.x != 0.0f || plane.y != 0.0f; }

}  // namespace

// Copies the whole state and sends nothing to the device, so the pushed settings stay in force
// until the caller changes them.
void TRenderer::PushState() { stack_.push_back(current_); }

// Clipping comes back from the stored quad only: a clip line, or clipping turned off, that was in
// force at the push is replaced by that quad.
void TRenderer::PopState() {
    if (stack_.empty()) return;
    const TRenderState saved = stack_.back();
    stack_.pop_back();
    SetTransforms(saved.projection, saved.view, saved.world);
    SetClipQuad(saved.clipQuad);
    // The scene is compared before current_ is overwritten, because BeginSceneOnce and
    // EndSceneIfBegun decide by current_.inScene whether to call the device.
    if (saved.inScene && !current_.inScene) {
        BeginSceneOnce(saved.sceneTag);
    } else if (!saved.inScene && current_.inScene) {
        EndSceneIfBegun();
    }
    // Brings back what the calls above do not touch, such as filter, blend, renderToTexture and
    // snapshot.
    current_ = saved;
}

void TRenderer::SetTransforms(const TMatrix& projection, const TMatrix& view, const TMatrix& world) {
    current_.projection = projection;
    current_.view = view;
    current_.world = world;
    // The values are stored before this test, so GetTransform and the state stack work without a
    // device too.
    if (device_ == nullptr) return;
    const D3DMATRIX w = ToDevice(world), p = ToDevice(projection), v = ToDevice(view);
    device_->SetTransform(D3DTS_WORLD, &w);
    device_->SetTransform(D3DTS_PROJECTION, &p);
    device_->SetTransform(D3DTS_VIEW, &v);
}

TMatrix TRenderer::GetTransform(int which) const {
    switch (which) {
        case 0: return current_.projection;
        case 1: return current_.view;
        case 2: return current_.world;
        default: return TMatrix();
    }
}

// Corners run top left, top right, bottom left, bottom right, so 0 and 3 are opposite. Edge i uses
// device plane i and mask bit i. For a quad from (0, 0) to (1280, 768) the top and left edges pass
// through the origin and are skipped, which leaves the bottom and right planes and a mask of 4 + 8
// = 12.
void TRenderer::SetClipQuad(const TQuad& quad) {
    current_.clipQuad = quad;
    DWORD mask = 0;
    const TVec2* c = quad.corners;
    if (c[3].x == c[0].x || c[3].y == c[0].y) {
        // No area: one plane that nothing lies on the kept side of.
        static const float kClipAll[4] = {0.0f, 0.0f, 0.0f, -1.0f};
        if (device_ != nullptr) device_->SetClipPlane(0, kClipAll);
        mask = 1;
    } else {
        // One plane per edge, the centre inside. An edge on a line through the origin makes no
        // plane and clips nothing.
        static const int kEdges[4][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}};
        const TVec2 centre = quad.GetCenter();
        for (int i = 0; i < 4; ++i) {
            const TVec2& a = c[kEdges[i][0]];
            const TVec2& b = c[kEdges[i][1]];
            const TVec4 plane = MakeLinePlane(a.x, a.y, b.x, b.y, centre.x, centre.y);
            if (!HasPlane(plane)) continue;
            const float coefficients[4] = {plane.x, plane.y, plane.z, plane.w};
            if (device_ != nullptr) device_->SetClipPlane(static_cast<DWORD>(i), coefficients);
            mask |= 1u << i;
        }
    }
    // The mask replaces the earlier one as a whole, so planes left over from a previous quad or
    // line are switched off even though the device still holds their coefficients.
    if (device_ != nullptr) device_->SetRenderState(D3DRS_CLIPPLANEENABLE, mask);
}

// The line replaces the quad's clipping and is not combined with it: the mask enables plane 0 at
// most. As current_.clipQuad is untouched, the next PopState does not bring the line back.
void TRenderer::SetClipLine(float x0, float y0, float x1, float y1, float insideX, float insideY) {
    const TVec4 plane = MakeLinePlane(x0, y0, x1, y1, insideX, insideY);
    if (device_ == nullptr) return;
    // A line that makes no plane enables none, rather than whatever plane 0 last held.
    DWORD mask = 0;
    if (HasPlane(plane)) {
        const float coefficients[4] = {plane.x, plane.y, plane.z, plane.w};
        device_->SetClipPlane(0, coefficients);
        mask = 1;
    }
    device_->SetRenderState(D3DRS_CLIPPLANEENABLE, mask);
}

void TRenderer::DisableClipping() {
    if (device_ != nullptr) device_->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

void TRenderer::SetFilter(int mode) {
    current_.filter = mode;
    if (device_ == nullptr || (mode != 0 && mode != 1)) return;
    const DWORD filter = mode == 0 ? D3DTEXF_NONE : D3DTEXF_LINEAR;
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
}

// Both modes weight the source by its alpha and differ in what is kept of the target: at alpha
// 0.5, mode 0 keeps half of it and mode 1 all of it.
void TRenderer::SetBlend(int mode) {
    current_.blend = mode;
    if (device_ == nullptr || (mode != 0 && mode != 1)) return;
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, mode == 0 ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
}

// Direct3D 9 scenes cannot be nested, so the flag lets callers ask for a scene freely while the
// device sees one BeginScene.
void TRenderer::BeginSceneOnce(int tag) {
    current_.sceneTag = tag;
    if (current_.inScene) return;
    current_.inScene = true;
    if (device_ != nullptr) device_->BeginScene();
}

void TRenderer::EndSceneIfBegun() {
    if (current_.inScene && device_ != nullptr) device_->EndScene();
    current_.inScene = false;
}

bool TRenderer::BeginRenderToTexture(const TSafePointer<TTexture*>& pointer) {
    // Get also makes this pointer the last-fetched record, which the texture size queries rely on,
    // so no other safe pointer should be fetched before GetWidth and GetHeight below.
    TTexture* texture = pointer.Get();
    // A texture without a device texture (released, or refused by the device) cannot be a target.
    if (texture == nullptr || device_ == nullptr || texture->GetDeviceTexture() == nullptr) return false;
    SRenderTarget target;
    if (FAILED(texture->GetDeviceTexture()->GetSurfaceLevel(0, target.surface.Receive())) || target.surface == nullptr)
        return false;
    IDirect3DSurface9* surface = target.surface.Get();

    const int kind = texture->GetUsage();
    target.kind = kind;
    // Direct3D 9 does not accept a dynamic texture as a render target, so D3DX renders for it and
    // delivers the result to the surface. The helper is created before PushState, so a failure
    // here leaves the state and the stack as they were.
    if (kind == TTexture::kDynamic) {
        surface->GetDesc(&target.description);
        if (FAILED(D3DXCreateRenderToSurface(device_.Get(), target.description.Width, target.description.Height,
                                             target.description.Format, TRUE, D3DFMT_D16,
                                             target.renderToSurface.Receive())))
            return false;
    }

    PushState();
    current_.renderToTexture = true;

    // Clip space is 2 units wide. For a texture 1024 wide sx is 2/1024, so with no shift x = 0
    // goes to -1 and x = 1024 to +1; y is negated because it runs downwards.
    const float sx = 2.0f / static_cast<float>(texture->GetWidth());
    const float sy = 2.0f / static_cast<float>(texture->GetHeight());
    // A snapshot in the scaled mode that cuts the picture is shifted so that the capture holds
    // the logical screen's middle.
    const TVec2 backBuffer = GetBackBufferSize();
    const TRect viewport = GetViewportRect();
    TVec2 shift(0.0f, 0.0f);
    if (current_.snapshot && (backBuffer.x < static_cast<float>(viewport.Width()) ||
                              backBuffer.y < static_cast<float>(viewport.Height()))) {
        // With a 1024x768 back buffer and a 1280x768 viewport the shift is (-128, 0): x = 128
        // lands on the capture's left edge, and 128 columns are cut on each side.
        shift.x = -(static_cast<float>(viewport.Width()) - backBuffer.x) / 2.0f;
        shift.y = -(static_cast<float>(viewport.Height()) - backBuffer.y) / 2.0f;
    }
    // Half a pixel left and up, so that pixel centres fall on whole coordinates; texture pixel
    // (x, y), y down, maps onto the whole target.
    TMatrix world;
    world.SetTransformUniform(1.0f, 0.0f, -0.5f, -0.5f);
    TMatrix projection;
    projection.m[0] = sx;
    projection.m[5] = -sy;
    projection.m[10] = -1.0f;
    projection.m[12] = shift.x * sx - 1.0f;
    projection.m[13] = shift.y * sy + 1.0f;
    SetTransforms(projection, TMatrix(), world);
    SetClipQuad(TQuad(0.0f, 0.0f, backBuffer.x, backBuffer.y));

    if (kind == TTexture::kDynamic) {
        // The D3DX helper opens a device scene of its own, so the one in progress must be closed
        // first. PopState reopens it later, since the pushed state still has inScene set.
        EndSceneIfBegun();
        target.renderToSurface->BeginScene(surface, nullptr);
    } else {
        // GetRenderTarget adds a reference, which the saved pointer holds until EndRenderToTexture
        // puts the old target back.
        device_->GetRenderTarget(0, target.savedTarget.Receive());
        if (FAILED(device_->SetRenderTarget(0, surface))) {
            // Not a render target: drawing would land on the screen instead.
            PopState();
            return false;
        }
        BeginSceneOnce(1);
    }
    targets_.push_back(std::move(target));
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
    return true;
}

// Targets nest, last begun first ended. Each successful begin left one pushed state, so any other
// PushState made in between must be popped before this call, or the wrong state is restored.
void TRenderer::EndRenderToTexture() {
    if (targets_.empty()) return;
    SRenderTarget target = std::move(targets_.back());
    targets_.pop_back();
    if (target.kind == TTexture::kDynamic) {
        if (target.renderToSurface != nullptr) {
            target.renderToSurface->EndScene(D3DX_FILTER_NONE);
            target.renderToSurface.Reset();
        }
    } else {
        // Closes the scene on the texture before the target changes; PopState then opens a new one
        // on the old target if the caller had one open.
        EndSceneIfBegun();
        if (device_ != nullptr) device_->SetRenderTarget(0, target.savedTarget.Get());
        target.savedTarget.Reset();
    }
    target.surface.Reset();
    PopState();
}

bool TRenderer::BeginSnapshot(const TSafePointer<TTexture*>& first, const TSafePointer<TTexture*>& second) {
    if (!first.IsValid() || !second.IsValid() || device_ == nullptr) return false;
    if (!snapshot_.capture.IsValid()) {
        // Made once at the back buffer's size and kept; not shared with anyone.
        const TVec2 size = GetBackBufferSize();
        ownedCapture_ = std::make_unique<TTexture>(static_cast<int>(size.x), static_cast<int>(size.y),
                                                   TTexture::kRenderTarget);
        snapshot_.capture.Reset(ownedCapture_.get());
    }
    // Set before the call because BeginRenderToTexture reads it for the shift. It is therefore
    // part of the pushed state too, and must be cleared by hand on failure and in EndSnapshot.
    current_.snapshot = true;
    if (!BeginRenderToTexture(snapshot_.capture)) {
        current_.snapshot = false;
        return false;
    }
    snapshot_.pending = true;
    snapshot_.begun = true;
    // These are weak pointers: if a destination dies before EndSnapshot, its copy is skipped.
    snapshot_.first = first;
    snapshot_.second = second;
    return true;
}

bool TRenderer::BeginCapture(const TSafePointer<TTexture*>& texture) {
    if (!texture.IsValid()) return false;
    // Destroys the renderer's own capture, if any. The new texture stays the caller's, and later
    // BeginSnapshot calls reuse it for as long as it lives.
    ownedCapture_.reset();
    snapshot_.capture = texture;
    if (!BeginRenderToTexture(snapshot_.capture)) return false;
    snapshot_.begun = true;
    return true;
}

void TRenderer::EndSnapshot() {
    if (!snapshot_.begun) return;
    snapshot_.begun = false;
    EndRenderToTexture();
    // Must follow EndRenderToTexture, whose PopState brings the flag back as true, and precede the
    // copies below, which would otherwise be shifted like a capture.
    current_.snapshot = false;
    if (!snapshot_.pending) return;
    snapshot_.pending = false;

    // In the letterbox the capture holds the whole back buffer; the logical screen lies at the
    // viewport's offset inside it.
    const TVec2 backBuffer = GetBackBufferSize();
    const TRect viewport = GetViewportRect();
    TVec2 offset(0.0f, 0.0f);
    if (backBuffer.x > static_cast<float>(viewport.Width()) || backBuffer.y > static_cast<float>(viewport.Height())) {
        // With a 1920x1080 back buffer and a 1280x768 viewport the offset is (-320, -156), which
        // puts the sprite at (960, 540) for the first copy.
        offset.x = (static_cast<float>(viewport.Width()) - backBuffer.x) / 2.0f;
        offset.y = (static_cast<float>(viewport.Height()) - backBuffer.y) / 2.0f;
    }
    TSprite sprite;
    sprite.SetTexture(snapshot_.capture);
    sprite.SetPosition(640.0f - offset.x, 384.0f - offset.y);
    sprite.UpdateVertices();
    if (BeginRenderToTexture(snapshot_.first)) {
        sprite.Draw();
        EndRenderToTexture();
    }
    // The second copy lies 256 pixels further left: it holds the right 1024 columns.
    sprite.SetPosition(384.0f - offset.x, 384.0f - offset.y);
    sprite.UpdateVertices();
    if (BeginRenderToTexture(snapshot_.second)) {
        sprite.Draw();
        EndRenderToTexture();
    }
}

void TRenderer::RenderWindowTree(TWindow* window, bool updateFirst) {
    if (window == nullptr) return;
    if (updateFirst) window->UpdateTree(0.0f);
    window->RenderTree();
}

void TRenderer::BeginWindowClip() {
    // Pushes even when no window is being drawn, so that the PopState in EndWindowClip always has
    // its match; the clip then stays as it was.
    PushState();
    SetTransforms(current_.projection, TMatrix(), current_.world);
    if (TWindow* window = GetDrawingWindow()) {
        const TRect r = window->GetRect();
        const float left = static_cast<float>(r.left), top = static_cast<float>(r.top);
        const float right = static_cast<float>(r.right), bottom = static_cast<float>(r.bottom);
        // The corner order matters: SetClipQuad builds its edges from fixed index pairs, and
        // swapping two corners would turn diagonals into clip edges.
        SetClipQuad(TQuad(TVec2(left, top), TVec2(right, top), TVec2(left, bottom), TVec2(right, bottom)));
    }
}
