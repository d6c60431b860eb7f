// The sprite models: the animator's pictures. Their handles "pos", "center", "scale", "trans" and
// "angle" are driven by the animation functions and pushed into a TSprite once per update.
// CSpriteTransformModel holds the handles; CSpriteAnimModel adds the sprite, texture loading,
// flip, double drawing and an optional light overlay. CSpriteAloner is drawn outside the window
// camera, CLineSprite stretches its picture between two points and CBackSpriteAnimModel is the
// two-part scene background.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "animation/anim_model.h"
#include "animation/handle.h"
#include "foundation/safe_pointer.h"
#include "foundation/rect.h"

class SRecordReader;
class TSprite;
class TSpriteLight;
class TTexture;
struct TAtlasItem;
struct TAtlasLayer;

// An optional signed 16-bit field of a binary model record: a flag byte, then two little-endian
// bytes only when the flag is 0. False when the record is cut short. present, when given, tells
// whether the value was there.
bool ReadOptionalShort(SRecordReader& reader, std::int16_t& value, bool* present = nullptr);

// The five transform handles, the visible flag and the drawing layer.
class CSpriteTransformModel : public CAnimModel {
    ENGINE_TYPE(CSpriteTransformModel, CAnimModel)
    CSpriteTransformModel(CAnimator* animator, const std::string& id);

    // "x", "y", "scale", "angle" and "trans", each only when present and not empty.
    void LoadXml(TXmlNode& node) override;
    void Render() override {}
    void Update(float) override {}
    virtual int GetWidth() const { return 0; }
    virtual int GetHeight() const { return 0; }

    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    // CAnimator::SortSpriteModels orders the sprite models by it.
    int GetLayer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    CVectorHandle& GetPos() { return pos_; }
    CVectorHandle& GetCenterHandle() { return center_; }
    CFloatVectorHandle& GetScale() { return scale_; }
    CFloatHandle& GetTrans() { return trans_; }
    CFloatHandle& GetAngle() { return angle_; }

protected:
    // The optional transform fields of a binary record in their order: x, y, scale, angle,
    // trans. False when the record is cut short.
    bool ReadBinaryTransform(SRecordReader& reader);

    bool visible_ = true;
    int layer_ = 0;
    CVectorHandle pos_{"pos"};
    CVectorHandle center_{"center"};
    CFloatVectorHandle scale_{"scale"};
    CFloatHandle trans_{"trans"};
    CFloatHandle angle_{"angle"};
};

// A picture of the animator, drawn through its TSprite.
class CSpriteAnimModel : public CSpriteTransformModel {
    ENGINE_TYPE(CSpriteAnimModel, CSpriteTransformModel)
    // With ownSprite, a TSprite of its own; otherwise the subclass sets one (SetSprite) before
    // the model is updated or drawn. pixelSnap truncates the screen vertices to whole pixels.
    CSpriteAnimModel(CAnimator* animator, const std::string& id, bool ownSprite, bool pixelSnap);
    ~CSpriteAnimModel() override;

    // The record after its type code and id: texture name, the transform, one byte that is
    // always there, centre x and y. A texture that is an item of the animator's atlas takes
    // the item's rectangle and ignores the centre.
    void LoadBinary(SBinary& stream) override;
    // The transform attributes, "rend_type", "texture" (an atlas layer when the animator's atlas
    // has one of that name, else a texture by name) with "cent_x" and "cent_y", "twice",
    // "hor_flip" and "vert_flip"; then Update(0).
    void LoadXml(TXmlNode& node) override;
    // The sprite (twice with "twice") when visible, then the light, visible or not.
    void Render() override;
    // Pushes the handle values into the sprite where they differ from it; a transparency of 0
    // is applied on every update.
    void Update(float dt) override;
    int GetWidth() const override;
    int GetHeight() const override;
    virtual void SetTexture(const TSafePointer<TTexture*>& texture);
    virtual void SetTextureByName(const std::string& name);

    void SetSourceRect(int left, int top, int right, int bottom);
    // The "center" handle and the sprite's centre both.
    void SetCenter(float x, float y);
    bool HitTest(TPoint point, bool precise);
    bool TestAlpha(TPoint point, int threshold);
    void SetFlip(bool flipX);
    TSafePointer<TTexture*> GetTexture() const;
    // Keeps the light (not owned) and registers the sprite's quad with it.
    void SetLight(TSpriteLight* light);
    TSpriteLight* GetLight() const { return light_; }
    bool IsTwice() const { return twice_; }

    TSprite* GetSprite() const { return sprite_.get(); }

protected:
    // The sprite of a model built without its own.
    void SetSprite(std::unique_ptr<TSprite> sprite);

private:
    TSpriteLight* light_ = nullptr;
    bool twice_ = false;
    std::unique_ptr<TSprite> sprite_;
};

// A sprite that ignores the window camera's view transform but stays clipped to the window
// being drawn.
// Places a sprite model on the layer: when the model's animator has an atlas holding an item of
// the layer's name, the model takes the item's texture (unless the name begins with "_") and, in
// every case, its rectangle as source rectangle. Then, item or not, "pos" := the layer's centre
// and the model's layer := the layer's index.
void ApplyAtlasItem(const TAtlasLayer& layer, CSpriteAnimModel& model);

class CSpriteAloner : public CSpriteAnimModel {
    ENGINE_TYPE(CSpriteAloner, CSpriteAnimModel)
    CSpriteAloner(CAnimator* animator, const std::string& id, bool ownSprite)
        : CSpriteAnimModel(animator, id, ownSprite, false) {}

    void Render() override;
};

// A picture stretched between the points of its handles "p1" and "p2", drawn centred between
// them. It needs a texture of non-zero width.
class CLineSprite : public CSpriteAnimModel {
    ENGINE_TYPE(CLineSprite, CSpriteAnimModel)
    CLineSprite(CAnimator* animator, const std::string& id);

    // The sprite attributes, then "p1" := ("p1_x", "p1_y") and "p2" := ("p2_x", "p2_y").
    void LoadXml(TXmlNode& node) override;
    // "pos" the middle of p1 and p2, the x of "scale" their distance over the picture width,
    // "angle" the direction from p1 to p2; then the sprite update.
    void Update(float dt) override;

    CVectorHandle& GetP1() { return p1_; }
    CVectorHandle& GetP2() { return p2_; }

private:
    CVectorHandle p1_{"p1"};
    CVectorHandle p2_{"p2"};
};

// The scene background: a TBackSprite, placed at the centre of the logical screen.
class CBackSpriteAnimModel : public CSpriteAnimModel {
    ENGINE_TYPE(CBackSpriteAnimModel, CSpriteAnimModel)
    // Without atlas items: two 1024 x 768 quads.
    CBackSpriteAnimModel(CAnimator* animator, const std::string& id);
    // Textures and geometry from the items (not owned).
    CBackSpriteAnimModel(CAnimator* animator, const std::string& id, const TAtlasItem* front,
                         const TAtlasItem* back);

    // Both textures, then Update(0).
    void SetTextures(const TSafePointer<TTexture*>& front, const TSafePointer<TTexture*>& back);
    // Pulls the front picture's right edge in by half a texel of a 1024 texture.
    void NudgeEdges();
};
