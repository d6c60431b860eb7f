// TSprite: a textured quad with a vertex buffer of its own.
//
// The least the renderer's snapshot needs until sprites are built: a texture, a position, the
// local quad centred on the position, the screen vertices and drawing.
#pragma once

#include "animation/safe_pointer.h"
#include "foundation/color.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"
#include "foundation/vertex_buffer.h"
#include "media/texture.h"

class TSprite {
public:
    // A sprite with a 4-vertex buffer at the origin, white, texture coordinates (0, 1), (0, 0),
    // (1, 1), (1, 0).
    TSprite();
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    // Takes the texture; a texture of another size than the old one rebuilds the quad and the
    // screen vertices.
    virtual void SetTexture(const TSafePointer<TTexture*>& texture);
    // Stores only; the caller asks for UpdateVertices.
    void SetPosition(float x, float y) {
        position_.x = x;
        position_.y = y;
    }
    TVec3 GetPosition() const { return position_; }

    // The texture's width and height, 0 without a texture.
    int GetWidth() const;
    int GetHeight() const;
    TVertexBuffer* GetVertexBuffer() const { return buffer_; }

    // Sets blend and filter, binds the texture and draws the quad; false without a loaded
    // texture.
    virtual bool Draw();
    // Screen vertices = the local quad scaled, turned and moved to the position.
    virtual void UpdateVertices();
    // The local quad from the picture size, centred on the origin.
    virtual void RebuildQuad();

private:
    TSafePointer<TTexture*> texture_;
    TVertex local_[4];
    TVertex* screen_ = nullptr;
    TVertexBuffer* buffer_ = nullptr;
    TVec3 position_;
    float angle_ = 0.0f;
    TVec2 scale_{1.0f, 1.0f};
    float alpha_ = 1.0f;
    TMatrix matrix_;
    TColor color_{255, 255, 255, 255};
    int blendMode_ = 0;
    int linearFilter_ = 0;
};
