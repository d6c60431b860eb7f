// CTalkBubble: a speech bubble (model type "talk_bubble"), a nine-slice picture from one
// texture. The inner box has an animatable size ("size") and centre ("pos"); the corners and
// edges keep their pixel size around it; "trans" is its opacity. The 54 vertices are rebuilt
// only when size, position or opacity change, and drawn in one call.
#pragma once

#include <memory>
#include <string>

#include "animation/anim_model.h"
#include "animation/handle.h"
#include "foundation/rect.h"
#include "foundation/safe_pointer.h"

class TTexture;
class TVertexBuffer;

class CTalkBubble : public CAnimModel {
    ENGINE_TYPE(CTalkBubble, CAnimModel)
    // The source rectangles in their order.
    enum EPiece {
        kTopEdge,
        kBottomEdge,
        kLeftEdge,
        kRightEdge,
        kTopLeft,
        kTopRight,
        kBottomLeft,
        kBottomRight,
        kCentre,
        kPointer,
        kMirroredPointer,
        kPieces
    };
    static constexpr int kVertices = 54;

    CTalkBubble(CAnimator* animator, const std::string& id);
    ~CTalkBubble() override;

    // "tex" through the animator's asset map; "trans"; the texture pixel positions "left_out",
    // "left_cent", "right_cent", "right_out", "top_out", "top_cent", "bottom_cent",
    // "bottom_out", "angle_top", "angle_bottom", "angle_left" (0 when absent) as fractions of
    // the texture's size. Then Update once.
    void LoadXml(TXmlNode& node) override;
    // Rebuilds the vertices when "size", "pos" or "trans" changed since the last rebuild; a
    // negative size component becomes 0 and is written back.
    void Update(float dt) override;
    // The texture, default filter and blend, the 18 triangles; nothing without a texture.
    void Render() override;

    // Inner size plus the borders, in pixels.
    TVec2 GetFullSize() const;
    // The full size centred on "pos", truncated to whole pixels.
    TRect GetScreenRect() const;
    TVec2 GetTextureSize() const;

    CVectorHandle& GetPos() { return pos_; }
    CVectorHandle& GetSize() { return size_; }
    CFloatHandle& GetTrans() { return trans_; }
    const TFloatRect& GetPiece(EPiece piece) const { return pieces_[piece]; }
    int GetRebuildCount() const { return rebuilds_; }
    TVertexBuffer* GetVertexBuffer() const { return buffer_.get(); }

private:
    void Rebuild();
    void PutQuad(int quad, float x, float y, float width, float height, const TFloatRect& source);

    CVectorHandle pos_{"pos"};
    CVectorHandle size_{"size"};
    CFloatHandle dir_{"dir"};
    CFloatHandle anglePers_{"angle_y_pers"};
    CFloatHandle trans_{"trans"};
    TSafePointer<TTexture*> texture_;
    TFloatRect pieces_[kPieces];
    TVec2 lastSize_;
    TVec2 lastPos_;
    float lastTrans_ = 0.0f;
    int rebuilds_ = 0;
    std::unique_ptr<TVertexBuffer> buffer_;
};
