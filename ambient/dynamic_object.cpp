#include "ambient/dynamic_object.h"

#include "animation/anim_function.h"
#include "foundation/binary.h"

CDynamicObject::CDynamicObject(CAnimator* animator, const std::string& id)
    : CSpriteTransformModel(animator, id) {}

void CDynamicObject::LoadBinary(SBinary& stream) {
    SRecordReader reader(stream);
    std::string path;
    if (!reader.OptionalString(path) || !ReadBinaryTransform(reader)) return;
    for (int i = 0; i < 3; ++i) {
        std::int16_t value = 0;
        if (!ReadOptionalShort(reader, value)) return;
    }
    std::uint8_t interpolate = 0;
    reader.OptionalByte(interpolate);
}
