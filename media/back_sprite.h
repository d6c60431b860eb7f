// TBackSprite: a scene background wider than one texture, drawn as a front and a back quad side
// by side across the 1280-pixel logical screen. THogSprite: the picture of a hidden object that
// can split into a strip whose top band fades and slides down as its progress rises.
#pragma once

#include "foundation/vector.h"
#include "media/atlas.h"
#include "media/sprite.h"

class TBackSprite : public TSprite {
public:
    // Both quads 1024 x 768 over texture coordinates (0, 0)-(1, 1); no textures yet.
    TBackSprite();
    // Textures and geometry from the items (not owned; their rectangles are read by every
    // UpdateVertices). The back item's picture is stored turned by 90 degrees and drawn turned
    // back. A null item counts as an empty rectangle without a texture.
    TBackSprite(const TAtlasItem* front, const TAtlasItem* back);

    // No clamp: every vertex becomes white with alpha byte truncate(alpha x 255) modulo 256.
    void SetAlpha(float alpha) override;
    // True inside exactly one of the two quads; precise is ignored.
    bool HitTest(TPoint point, bool precise) override;
    // Back quad with the back texture (when set), then the front quad; always alpha blended.
    // Only the part of the back quad beyond the front quad's right edge is drawn. False without
    // a front texture.
    bool Draw() override;
    // Both quads moved to either side of the position along the sprite's turned x axis.
    void UpdateVertices() override;
    // Size, centre and source rectangle changes do not move the vertices.
    void RebuildQuad() override {}

    // Replaces both textures; the geometry stays.
    void SetTextures(const TSafePointer<TTexture*>& front, const TSafePointer<TTexture*>& back);
    // Pulls the front quad's right-edge texture coordinate in by 1/2048, so the seam against the
    // back picture samples nothing beyond the front picture.
    void InsetRightTexels();

    const TSafePointer<TTexture*>& GetBackTexture() const { return backTexture_; }

private:
    static constexpr int kVertices = 8;
    void Build();
    // Moves the back quad's left edge onto the front quad's right edge for one draw, keeping
    // the old vertices in saved; false (nothing moved) when the quads do not overlap.
    bool TrimBackOverlap(TVertex (&saved)[4]);

    TSafePointer<TTexture*> backTexture_;
    bool hasItems_ = false;
    const TAtlasItem* frontItem_ = nullptr;
    const TAtlasItem* backItem_ = nullptr;
};

class THogSprite : public TSprite {
public:
    // Mode 0 draws the ordinary quad, mode 1 the split strip.
    static constexpr int kQuadMode = 0;
    static constexpr int kSplitMode = 1;

    THogSprite() = default;

    // Mode 0: the ordinary sprite. Split mode: the 6-vertex strip, alpha blended or additive as
    // the blend mode says. False without a texture.
    bool Draw() override;

    // In split mode with a texture: progress clamped to 1, then SetProgress.
    void Update(float dt);
    // Replaces the quad by a 6-vertex strip (bottom-right, bottom-left, the band line's right and
    // left ends a quarter of the way down, top-right, top-left) whose top edge is transparent.
    // The owner then stops calling UpdateVertices and RebuildQuad, which would write the quad
    // over the strip.
    void BuildSplitMesh();
    // Moves the top edge down by the progress and the band line with it, the band line clamped
    // at the bottom edge; does nothing above 1 or before the split.
    void SetProgress(float progress);
    // The middle of the left edge's x at the top (ordinary quad); the middle of the bottom edge in
    // split mode.
    TVec2 GetAnchorPoint() const;
    // A point of the fading band whose texel has alpha above 10, up to 50 tries; else one pixel
    // left of and above the band's top-left corner.
    TVec2 GetRandomPoint() const;

    // The progress the owner writes each frame, and the mode it sets before BuildSplitMesh.
    void SetProgressValue(float progress) { progress_ = progress; }
    float GetProgressValue() const { return progress_; }
    void SetMode(int mode) { mode_ = mode; }
    int GetMode() const { return mode_; }

private:
    static constexpr int kSplitVertices = 6;
    bool IsSplit() const;

    TVertex savedTopLeft_{};
    TVertex savedTopRight_{};
    float bandHeight_ = 0.0f;
    float bandV_ = 0.0f;
    float progress_ = 0.0f;
    int mode_ = kQuadMode;
};
