#include "media/text_model.h"

#include "animation/anim_function.h"
#include "foundation/binary.h"

CText::CText(CAnimator* animator, const std::string& id) : CSpriteTransformModel(animator, id) {}

void CText::LoadBinary(SBinary& stream) {
    SRecordReader reader(stream);
    std::string text;
    if (!reader.OptionalString(text)) return;
    SetText(text);
    if (!ReadBinaryTransform(reader)) return;
    for (int i = 0; i < 3; ++i) {
        std::int16_t size = 0;
        if (!ReadOptionalShort(reader, size)) return;
    }
    std::uint8_t ignored = 0;
    if (!reader.OptionalByte(ignored)) return;
    reader.OptionalByte(ignored);
}
