#include "animation/sprite_models.h"

#include "animation/anim_function.h"
#include "foundation/binary.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"

namespace {

// Sets the handle from the attribute when it is present and not empty.
void ApplyFloat(const TXmlNode& node, const char* name, CFloatHandle& handle) {
    const std::string text = node.GetAttribute(name);
    if (!text.empty()) handle.Set(StringToFloat(text));
}

}  // namespace

bool ReadOptionalShort(SRecordReader& reader, std::int16_t& value) {
    std::uint8_t flag = 0;
    if (!reader.Byte(flag)) return false;
    if (flag != 0) return true;
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    if (!reader.Byte(low) || !reader.Byte(high)) return false;
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    return true;
}

// ---- CSpriteTransformModel -------------------------------------------------------------------

CSpriteTransformModel::CSpriteTransformModel(CAnimator* animator, const std::string& id)
    : CAnimModel(animator, id) {
    scale_.Set(1.0f);
    trans_.Set(1.0f);
    AddChild(&pos_);
    AddChild(&scale_);
    AddChild(&angle_);
    AddChild(&trans_);
    AddChild(&center_);
}

void CSpriteTransformModel::LoadXml(TXmlNode& node) {
    const std::string x = node.GetAttribute("x");
    if (!x.empty()) pos_.SetX(StringToFloat(x));
    const std::string y = node.GetAttribute("y");
    if (!y.empty()) pos_.SetY(StringToFloat(y));
    ApplyFloat(node, "scale", scale_);
    ApplyFloat(node, "angle", angle_);
    ApplyFloat(node, "trans", trans_);
}

bool CSpriteTransformModel::ReadBinaryTransform(SRecordReader& reader) {
    TVec2 pos = pos_.GetValue();
    float scale = scale_.Get();
    float angle = angle_.Get();
    float trans = trans_.Get();
    const bool whole = reader.OptionalFloat(pos.x) && reader.OptionalFloat(pos.y) &&
                       reader.OptionalFloat(scale) && reader.OptionalFloat(angle) &&
                       reader.OptionalFloat(trans);
    // The fields read before a cut apply as well.
    pos_.SetValue(pos);
    scale_.Set(scale);
    angle_.Set(angle);
    trans_.Set(trans);
    return whole;
}

// ---- CSpriteAnimModel ------------------------------------------------------------------------

CSpriteAnimModel::CSpriteAnimModel(CAnimator* animator, const std::string& id, bool, bool)
    : CSpriteTransformModel(animator, id) {}

// Texture name, the transform, one byte that is always there, centre x and y.
void CSpriteAnimModel::LoadBinary(SBinary& stream) {
    SRecordReader reader(stream);
    std::string texture;
    std::uint8_t ignored = 0;
    std::int16_t centerX = 0;
    std::int16_t centerY = 0;
    if (!reader.OptionalString(texture) || !ReadBinaryTransform(reader) || !reader.Byte(ignored))
        return;
    if (!ReadOptionalShort(reader, centerX)) return;
    ReadOptionalShort(reader, centerY);
}

// ---- CBackSpriteAnimModel --------------------------------------------------------------------

CBackSpriteAnimModel::CBackSpriteAnimModel(CAnimator* animator, const std::string& id)
    : CSpriteAnimModel(animator, id, false, false) {
    pos_.SetValue(TVec2(640.0f, 384.0f));
}
