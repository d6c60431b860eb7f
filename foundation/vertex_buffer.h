// TVertex and TVertexBuffer: the 24-byte vertex of every textured quad, text, particle and mesh,
// and the device buffer its owner fills in place and draws.
#pragma once

#include <cstdint>

#include "foundation/color.h"
#include "foundation/com_ptr.h"

struct IDirect3DDevice9;
struct IDirect3DVertexBuffer9;

// The layout of the vertex format XYZ | DIFFUSE | TEX1 (0x142).
struct TVertex {
    float x, y, z;  // world coordinates (the logical screen for most owners)
    TColor color;   // diffuse colour; modulates the texture's colour and alpha
    float u, v;     // texture coordinates

    // Leaves every field unset.
    TVertex() = default;
    TVertex(float x_, float y_, float z_, TColor color_, float u_, float v_)
        : x(x_), y(y_), z(z_), color(color_), u(u_), v(v_) {}
};
static_assert(sizeof(TVertex) == 24, "TVertex is the 24-byte vertex of format 0x142");

class TVertexBuffer {
public:
    static constexpr std::uint32_t kVertexFormat = 0x142;

    // A managed buffer of `count` vertices on the renderer's device. Its storage stays valid for
    // the buffer's life; without a device the buffer is null and draws nothing.
    explicit TVertexBuffer(int count);
    ~TVertexBuffer();
    TVertexBuffer(const TVertexBuffer&) = delete;
    TVertexBuffer& operator=(const TVertexBuffer&) = delete;

    // The first vertex; owners write through it at any time, without locking. Null when the
    // buffer could not be created.
    TVertex* GetVertices() const { return vertices_; }
    int GetCount() const { return count_; }

    // Inside a device scene of its own (unless one is open): kind 0 a triangle list of `count`
    // triangles from vertex `first`, kind 1 a triangle strip, kind 2 a list of 2 x `count`
    // points; any other kind draws nothing. True when the device drew.
    bool Draw(int kind, int first, int count);

    // Releases the device buffer; the vertices are gone with it.
    void Release();

private:
    TComPtr<IDirect3DVertexBuffer9> buffer_;
    IDirect3DDevice9* device_ = nullptr;  // the renderer's device, not a reference of this buffer
    TVertex* vertices_ = nullptr;
    std::int32_t count_ = 0;
};
