/*
 * Creates a managed Direct3D 9 vertex buffer, keeps the pointer from its one lock for owners to
 * fill, and draws ranges of it. If creation fails the buffer stays null, and Draw then submits
 * nothing and returns false. Release drops the buffer and the pointer together, so a pointer taken
 * earlier from GetVertices must not be used after it.
 */
#include "foundation/vertex_buffer.h"

#include "foundation/renderer.h"
#include "platform/d3d9_device.h"

TVertexBuffer::TVertexBuffer(int count) : device_(GetDevice()), count_(count) {
    if (device_ == nullptr || count <= 0) return;
    const UINT bytes = static_cast<UINT>(count) * sizeof(TVertex);
    if (FAILED(device_->CreateVertexBuffer(bytes, 0, kVertexFormat, D3DPOOL_MANAGED, buffer_.Receive(), nullptr))) {
        buffer_.Reset();
        return;
    }
    // Locked once: the managed buffer's system copy is what the device reads at each draw, so
    // the pointer is kept and written without further locks.
    void* data = nullptr;
    if (SUCCEEDED(buffer_->Lock(0, bytes, &data, 0))) vertices_ = static_cast<TVertex*>(data);
    buffer_->Unlock();
}

TVertexBuffer::~TVertexBuffer() { Release(); }

void TVertexBuffer::Release() {
    buffer_.Reset();
    vertices_ = nullptr;
}

bool TVertexBuffer::Draw(int kind, int first, int count) {
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr) renderer->BeginSceneOnce(kind);
    bool drawn = false;
    if (buffer_ != nullptr && first >= 0 && count > 0) {
        device_->SetStreamSource(0, buffer_.Get(), 0, sizeof(TVertex));
        device_->SetFVF(kVertexFormat);
        // The start is a vertex index while count is in primitives: kind 0 with first 6 and count
        // 2 draws vertices 6 to 11.
        const UINT start = static_cast<UINT>(first);
        const UINT primitives = static_cast<UINT>(count);
        // A kind outside 0 to 2 keeps this failure code, so Draw returns false.
        HRESULT hr = D3DERR_INVALIDCALL;
        switch (kind) {
            case 0: hr = device_->DrawPrimitive(D3DPT_TRIANGLELIST, start, primitives); break;
            case 1: hr = device_->DrawPrimitive(D3DPT_TRIANGLESTRIP, start, primitives); break;
            case 2: hr = device_->DrawPrimitive(D3DPT_POINTLIST, start, 2 * primitives); break;
            default: break;
        }
        drawn = SUCCEEDED(hr);
    }
    if (renderer != nullptr) renderer->EndSceneIfBegun();
    return drawn;
}
