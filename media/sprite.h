// TSprite: the engine's drawable picture, one texture drawn as one textured quad from a vertex
// buffer of its own; TTiledSprite: a sprite whose texture repeats across the logical screen width.
//
// A sprite keeps two copies of its vertices: the local quad around the origin (built from the
// picture size, centre, source rectangle and flip) and the screen vertices in its vertex buffer
// (the local quad times the matrix of scale, angle and position). Setters only store; the owner
// asks for UpdateVertices (screen from local) or RebuildQuad (local from size, centre and source
// rectangle).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/safe_pointer.h"
#include "foundation/color.h"
#include "foundation/matrix.h"
#include "foundation/rect.h"
#include "foundation/vector.h"
#include "foundation/vertex_buffer.h"
#include "media/texture.h"

class TSprite {
public:
    // Flag bits.
    static constexpr int kCenterSet = 1;
    static constexpr int kSourceRectSet = 2;
    static constexpr int kFlipX = 4;
    static constexpr int kFlipY = 8;
    static constexpr int kPixelSnap = 16;

    // A sprite with a 4-vertex buffer: the quad at the origin, white, texture coordinates
    // (0, 1), (0, 0), (1, 1), (1, 0) in the order bottom-left, top-left, bottom-right, top-right.
    TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    // Alpha above 1 becomes 1. Every vertex becomes white with that alpha; the tint comes back
    // with the next RebuildQuad.
    virtual void SetAlpha(float alpha);
    virtual ~TSprite();
    // Takes the texture; one of another size than the old one rebuilds the quad and the screen
    // vertices.
    virtual void SetTexture(const TSafePointer<TTexture*>& texture);
    // The same with the texture of that name from the main asset map; a name that yields no
    // texture leaves the sprite without one.
    virtual void SetTexture(const std::string& name);
    // Texture pixels (left, top, right, bottom); rebuilds when a texture is set.
    virtual void SetSourceRect(int left, int top, int right, int bottom);
    // The picture point (pixels from its top-left corner) that lands on the position; rebuilds
    // when a texture is set.
    virtual void SetCenter(float x, float y);
    // Inside the screen quad (even-odd rule); a precise test also asks for a fully opaque texel.
    virtual bool HitTest(TPoint point, bool precise);
    // Sets blend and filter, binds the texture and draws the quad; false without a loaded
    // texture or when the device did not draw.
    virtual bool Draw();
    // Screen vertices = local quad x SetTransform(scale, angle, position), truncated to whole
    // numbers with pixel snap.
    virtual void UpdateVertices();
    // The local quad from the picture size, centre and source rectangle, copied to the screen
    // vertices. Flip is not applied: callers set it after texture and source rectangle.
    virtual void RebuildQuad();

    // The source rectangle's size with flag 2, else the texture's (fetched just before, so a
    // widened texture answers its image size); 0 without a texture.
    int GetWidth() const;
    int GetHeight() const;
    // The source rectangle with flag 2, else (0, 0, texture width, height); empty without a
    // texture.
    TRect GetSourceRect() const;

    // Colour channels 0..1, stored and written into the four vertices of both arrays, alpha
    // included; the alpha float is unchanged.
    void SetColor(float r, float g, float b, float a);
    void SetPosition(float x, float y) {
        position_.x = x;
        position_.y = y;
    }
    void SetAngle(float angle) { angle_ = angle; }
    void SetScale(float x, float y) { scale_ = TVec2(x, y); }
    // 0 alpha blending, 1 additive.
    void SetBlendMode(int mode) { blendMode_ = mode; }
    // Filter of an unrotated, unscaled sprite: 0 point, 1 linear.
    void SetLinearFilter(int flag) { linearFilter_ = flag; }
    // Mirrors the texture coordinates of the local quad where the wanted flip differs from the
    // current one, then updates the screen vertices.
    void SetFlip(bool flipX, bool flipY);
    // True when the texel under the point (no rotation or scale undone) has at least that alpha.
    bool TestAlphaAt(TPoint point, int threshold);

    void SetFlags(int bits) { flags_ |= bits; }
    void ClearFlags(int bits) { flags_ &= ~bits; }
    bool HasFlags(int bits) const { return (flags_ & bits) != 0; }

    TVec3 GetPosition() const { return position_; }
    float GetAngle() const { return angle_; }
    TVec2 GetScale() const { return scale_; }
    float GetAlpha() const { return alpha_; }
    TVec2 GetCenter() const { return center_; }
    const TMatrix& GetMatrix() const { return matrix_; }
    const TSafePointer<TTexture*>& GetTexture() const { return texture_; }
    TVertexBuffer* GetVertexBuffer() const { return buffer_.get(); }

protected:
    struct SNoBuffer {};
    // Creates neither buffer nor local array; subclasses build their own.
    explicit TSprite(SNoBuffer);

    // The alpha byte of an opacity: truncate(value x 255) modulo 256.
    static std::uint8_t ToByte(float value);
    // The filter Draw sets: linear when rotated or scaled, else the sprite's filter flag.
    void ApplyBlendAndFilter(int blendMode);
    // Replaces the vertex buffer by one of `count` vertices; the screen vertices are its memory.
    void ResetBuffer(int count);

    // What RebuildQuad builds from: picture size, centre offset and texture rectangle.
    struct SQuadLayout {
        int width = 0;
        int height = 0;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        TRectF uv;
    };
    bool GetQuadLayout(SQuadLayout* layout) const;
    // Writes the four local vertices of that rectangle with the tint and alpha, then copies them
    // to the screen vertices.
    void WriteQuad(float left, float top, float right, float bottom, const TRectF& uv);

    TSafePointer<TTexture*> texture_;
    std::unique_ptr<TVertex[]> local_;
    TVertex* screen_ = nullptr;
    std::unique_ptr<TVertexBuffer> buffer_;
    TVec3 position_;
    TVec2 center_;
    float angle_ = 0.0f;
    TVec2 scale_{1.0f, 1.0f};
    float alpha_ = 1.0f;
    TMatrix matrix_;
    int flags_ = 0;
    TColor color_{255, 255, 255, 255};
    TRect sourceRect_{0, 0, 1, 1};
    int blendMode_ = 0;
    int linearFilter_ = 0;
};

// A sprite whose quad is always 1280 pixels wide, the texture repeating across it, with a
// horizontal texture scroll. The texture must wrap.
class TTiledSprite : public TSprite {
public:
    TTiledSprite() = default;

    void RebuildQuad() override;
    // Shifts the screen texture coordinates by offset / picture width, the offset wrapped every
    // five picture widths. The next UpdateVertices overwrites it, so callers apply it after each.
    void SetScrollX(float offset);
};
