// The sprite models: pictures of an animator whose handles "pos", "center", "scale", "trans" and
// "angle" the animation functions drive. So far only their handles, their layer and the reading
// of their transform attributes and binary records; textures and drawing come with the sprites.
#pragma once

#include <cstdint>
#include <string>

#include "animation/anim_model.h"
#include "animation/handle.h"

class SRecordReader;

// An optional signed 16-bit field of a binary model record: a flag byte, then two little-endian
// bytes only when the flag is 0. False when the record is cut short.
bool ReadOptionalShort(SRecordReader& reader, std::int16_t& value);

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

// A sprite model. Reads its binary record to its end (its texture name and centre are not used
// yet) and draws nothing yet.
class CSpriteAnimModel : public CSpriteTransformModel {
    ENGINE_TYPE(CSpriteAnimModel, CSpriteTransformModel)
    CSpriteAnimModel(CAnimator* animator, const std::string& id, bool ownSprite, bool pixelSnap);

    void LoadBinary(SBinary& stream) override;
};

// A sprite drawn outside the window camera.
class CSpriteAloner : public CSpriteAnimModel {
    ENGINE_TYPE(CSpriteAloner, CSpriteAnimModel)
    CSpriteAloner(CAnimator* animator, const std::string& id, bool ownSprite)
        : CSpriteAnimModel(animator, id, ownSprite, false) {}
};

// A picture stretched between two points.
class CLineSprite : public CSpriteAnimModel {
    ENGINE_TYPE(CLineSprite, CSpriteAnimModel)
    CLineSprite(CAnimator* animator, const std::string& id)
        : CSpriteAnimModel(animator, id, true, false) {}
};

// The two-part scene background.
class CBackSpriteAnimModel : public CSpriteAnimModel {
    ENGINE_TYPE(CBackSpriteAnimModel, CSpriteAnimModel)
    CBackSpriteAnimModel(CAnimator* animator, const std::string& id);
};
