/*
 * Connects animated handles to the sprites that draw them. Loaders write position, scale, angle,
 * opacity and center into the handles, and Update copies them into the sprite where they differ,
 * so a value set on the sprite alone lasts only until the next Update. The line model computes its
 * handles from two end points before that copy, and the back-sprite model installs its own kind of
 * sprite. Most sprite access is guarded, as a model may have none.
 */
#include "animation/sprite_models.h"

#include <cmath>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_light.h"
#include "foundation/binary.h"
#include "foundation/geometry.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/back_sprite.h"
#include "media/sprite.h"

namespace {

// Sets the handle from the attribute when it is present and not empty.
void ApplyFloat(const TXmlNode& node, const char* name, CFloatHandle& handle) {
    const std::string text = node.GetAttribute(name);
    if (!text.empty()) handle.Set(StringToFloat(text));
}

// The quad of a sprite model is a triangle strip of four vertices.
constexpr int kStripKind = 1;
constexpr int kQuadVertices = 4;

}  // namespace

// A flag byte comes first: zero means two value bytes follow, low byte first, and anything else
// means the value is absent and stays as it was. 00 2C 01 gives 300. An absent value still returns
// true; false means the record ended early.
bool ReadOptionalShort(SRecordReader& reader, std::int16_t& value, bool* present) {
    if (present != nullptr) *present = false;
    std::uint8_t flag = 0;
    if (!reader.Byte(flag)) return false;
    if (flag != 0) return true;
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    if (!reader.Byte(low) || !reader.Byte(high)) return false;
    const std::uint8_t bytes[2] = {low, high};
    value = static_cast<std::int16_t>(LoadLe16(bytes));
    if (present != nullptr) *present = true;
    return true;
}

// ---- CSpriteTransformModel -------------------------------------------------------------------

CSpriteTransformModel::CSpriteTransformModel(CAnimator* animator, const std::string& id)
    : CAnimModel(animator, id) {
    // Scale and opacity start at 1 so that a model whose data names neither is drawn at full size
    // and opaque.
    scale_.Set(1.0f);
    trans_.Set(1.0f);
    AddChild(&pos_);
    AddChild(&scale_);
    AddChild(&angle_);
    AddChild(&trans_);
    AddChild(&center_);
}

// A missing or empty attribute leaves the handle at its present value.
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
    // Starting from the present values keeps them for absent fields and, since the chain stops at
    // the first failed read, for those after a cut.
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

CSpriteAnimModel::CSpriteAnimModel(CAnimator* animator, const std::string& id, bool ownSprite, bool pixelSnap)
    : CSpriteTransformModel(animator, id) {
    // Without ownSprite the model starts with no sprite, and a derived constructor can install
    // another kind through SetSprite.
    if (ownSprite) sprite_ = std::make_unique<TSprite>();
    if (pixelSnap && sprite_) sprite_->SetFlags(TSprite::kPixelSnap);
}

CSpriteAnimModel::~CSpriteAnimModel() = default;

void CSpriteAnimModel::SetSprite(std::unique_ptr<TSprite> sprite) { sprite_ = std::move(sprite); }

void CSpriteAnimModel::LoadBinary(SBinary& stream) {
    SRecordReader reader(stream);
    std::string texture;
    std::uint8_t ignored = 0;
    std::int16_t centerX = 0;
    std::int16_t centerY = 0;
    bool hasCenterX = false;
    bool hasCenterY = false;
    // A record cut short keeps what was read before the cut.
    if (reader.OptionalString(texture) && ReadBinaryTransform(reader) && reader.Byte(ignored) &&
        ReadOptionalShort(reader, centerX, &hasCenterX)) {
        ReadOptionalShort(reader, centerY, &hasCenterY);
    }
    // One coordinate is enough to count as a center; the other is then 0.
    const bool hasCenter = hasCenterX || hasCenterY;
    if (!texture.empty() && sprite_) {
        CAnimator* animator = GetAnimator();
        TAtlas* atlas = animator != nullptr ? animator->GetAtlas() : nullptr;
        // An atlas item supplies texture and rectangle, and the record's center is left unused; it
        // applies only to a texture loaded by name.
        if (TAtlasItem* item = atlas != nullptr ? atlas->FindItem(texture) : nullptr) {
            SetTexture(item->texture);
            SetSourceRect(item->rect.left, item->rect.top, item->rect.right, item->rect.bottom);
        } else {
            SetTextureByName(texture);
            if (hasCenter) SetCenter(centerX, centerY);
        }
    }
    // The transform is still only in the handles here and reaches the sprite with the next Update.
    if (sprite_) sprite_->UpdateVertices();
}

void CSpriteAnimModel::LoadXml(TXmlNode& node) {
    CSpriteTransformModel::LoadXml(node);
    if (sprite_ && node.GetAttribute("rend_type") == "add") sprite_->SetBlendMode(1);

    const std::string texture = node.GetAttribute("texture");
    if (!texture.empty()) {
        CAnimator* animator = GetAnimator();
        TAtlas* atlas = animator != nullptr ? animator->GetAtlas() : nullptr;
        // ApplyAtlasItem sets the position from the layer, so for an atlas texture it replaces the
        // "x" and "y" read just before.
        if (TAtlasLayer* layer = atlas != nullptr ? atlas->FindLayer(texture) : nullptr) {
            ApplyAtlasItem(*layer, *this);
        } else {
            SetTextureByName(texture);
        }
        const std::string centerX = node.GetAttribute("cent_x");
        // "cent_y" counts only together with "cent_x", and both only when a texture is named.
        if (!centerX.empty()) {
            SetCenter(static_cast<float>(StringToInt(centerX)),
                      static_cast<float>(StringToInt(node.GetAttribute("cent_y"))));
        }
    }

    if (node.GetAttribute("twice") == "true") twice_ = true;
    const bool flipX = node.GetAttribute("hor_flip") == "true";
    const bool flipY = node.GetAttribute("vert_flip") == "true";
    if ((flipX || flipY) && sprite_) sprite_->SetFlip(flipX, flipY);
    // Pushes the handles into the sprite at once. The call is virtual, so a derived Update runs
    // here before the derived LoadXml has read its own attributes.
    Update(0.0f);
}

void CSpriteAnimModel::Render() {
    if (visible_ && sprite_) {
        sprite_->Draw();
        // With ordinary alpha blending a second pass strengthens a translucent picture: opacity
        // 0.5 drawn twice covers 1 - 0.5 * 0.5 = 0.75.
        if (twice_) sprite_->Draw();
    }
    // Outside the visibility test, so a hidden model still draws its light.
    if (light_ != nullptr) light_->Draw();
}

void CSpriteAnimModel::Update(float) {
    if (!sprite_) return;
    const TVec2 pos = pos_.GetValue();
    const TVec2 center = center_.GetValue();
    const TVec2 scale = scale_.GetValue();
    const float angle = angle_.Get();
    const float trans = trans_.Get();

    const TVec3 position = sprite_->GetPosition();
    const TVec2 spriteScale = sprite_->GetScale();
    // Vertices are rebuilt only when position, scale or angle has changed, which spares models at
    // rest the work.
    if (pos.x != position.x || pos.y != position.y || angle != sprite_->GetAngle() || scale.x != spriteScale.x ||
        scale.y != spriteScale.y) {
        sprite_->SetPosition(pos.x, pos.y);
        sprite_->SetScale(scale.x, scale.y);
        sprite_->SetAngle(angle);
        sprite_->UpdateVertices();
    }
    const TVec2 spriteCenter = sprite_->GetCenter();
    if (spriteCenter.x != center.x || spriteCenter.y != center.y) sprite_->SetCenter(center.x, center.y);
    if (trans != sprite_->GetAlpha() || trans == 0.0f) sprite_->SetAlpha(trans);
}

int CSpriteAnimModel::GetWidth() const { return sprite_ ? sprite_->GetWidth() : 0; }

int CSpriteAnimModel::GetHeight() const { return sprite_ ? sprite_->GetHeight() : 0; }

void CSpriteAnimModel::SetTexture(const TSafePointer<TTexture*>& texture) {
    if (sprite_) sprite_->SetTexture(texture);
}

void CSpriteAnimModel::SetTextureByName(const std::string& name) {
    if (sprite_) sprite_->SetTexture(name);
}

void CSpriteAnimModel::SetSourceRect(int left, int top, int right, int bottom) {
    if (sprite_) sprite_->SetSourceRect(left, top, right, bottom);
}

void CSpriteAnimModel::SetCenter(float x, float y) {
    // The handle is set along with the sprite; otherwise the next Update would put the old center
    // back.
    center_.SetValue(TVec2(x, y));
    if (sprite_) sprite_->SetCenter(x, y);
}

bool CSpriteAnimModel::HitTest(TPoint point, bool precise) { return sprite_ && sprite_->HitTest(point, precise); }

bool CSpriteAnimModel::TestAlpha(TPoint point, int threshold) {
    return sprite_ && sprite_->TestAlphaAt(point, threshold);
}

void CSpriteAnimModel::SetFlip(bool flipX) {
    // This also clears a vertical flip set by LoadXml.
    if (sprite_) sprite_->SetFlip(flipX, false);
}

TSafePointer<TTexture*> CSpriteAnimModel::GetTexture() const {
    return sprite_ ? sprite_->GetTexture() : TSafePointer<TTexture*>();
}

void CSpriteAnimModel::SetLight(TSpriteLight* light) {
    // The light registers the current sprite's texture and vertex buffer, so a sprite installed
    // later by SetSprite is not followed. Setting the same light again registers the picture twice
    // and draws its glow twice; passing null only detaches the light from this model.
    light_ = light;
    if (light_ != nullptr && sprite_)
        light_->AddSprite(sprite_->GetTexture(), sprite_->GetVertexBuffer(), kStripKind, kQuadVertices);
}

// ---- CSpriteAloner ---------------------------------------------------------------------------

void ApplyAtlasItem(const TAtlasLayer& layer, CSpriteAnimModel& model) {
    CAnimator* animator = model.GetAnimator();
    TAtlas* atlas = animator != nullptr ? animator->GetAtlas() : nullptr;
    if (TAtlasItem* item = atlas != nullptr ? atlas->FindItem(layer.name) : nullptr) {
        // A layer name starting with an underscore keeps the model's present texture and takes
        // only the rectangle.
        if (layer.name.empty() || layer.name[0] != '_') model.SetTexture(item->texture);
        model.SetSourceRect(item->rect.left, item->rect.top, item->rect.right, item->rect.bottom);
    }
    // Position and layer index come from the layer itself, so they apply even when the atlas has
    // no item of that name.
    model.GetPos().SetValue(layer.GetCenter());
    model.SetLayer(layer.index);
}

void CSpriteAloner::Render() {
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr) renderer->BeginWindowClip();
    // The light is drawn by the base Render too, so it falls within the same clip.
    CSpriteAnimModel::Render();
    if (renderer != nullptr) renderer->EndWindowClip();
}

// ---- CLineSprite -----------------------------------------------------------------------------

CLineSprite::CLineSprite(CAnimator* animator, const std::string& id) : CSpriteAnimModel(animator, id, true, false) {
    AddChild(&p1_);
    AddChild(&p2_);
}

void CLineSprite::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    p1_.SetValue(TVec2(StringToFloat(node.GetAttribute("p1_x")), StringToFloat(node.GetAttribute("p1_y"))));
    p2_.SetValue(TVec2(StringToFloat(node.GetAttribute("p2_x")), StringToFloat(node.GetAttribute("p2_y"))));
}

void CLineSprite::Update(float dt) {
    const TVec2 p1 = p1_.GetValue();
    const TVec2 p2 = p2_.GetValue();
    const float width = static_cast<float>(GetWidth());
    const TVec2 span(p2.x - p1.x, p2.y - p1.y);
    // The handles must be set before the base Update copies them. From (0, 0) to (300, 400) with a
    // picture 100 wide, the position is (150, 200) and the x scale 500 / 100 = 5; the y scale, the
    // thickness, is untouched. Position and angle set elsewhere are overwritten on each update.
    pos_.SetValue(TVec2(p1.x + span.x * 0.5f, p1.y + span.y * 0.5f));
    scale_.SetX(std::sqrt(span.x * span.x + span.y * span.y) / width);
    angle_.Set(GetVectorAngle(span));
    CSpriteAnimModel::Update(dt);
}

// ---- CBackSpriteAnimModel --------------------------------------------------------------------

CBackSpriteAnimModel::CBackSpriteAnimModel(CAnimator* animator, const std::string& id)
    : CSpriteAnimModel(animator, id, false, false) {
    // The casts in SetTextures and NudgeEdges rely on this: both constructors install a
    // TBackSprite, and SetSprite must not replace it with another kind.
    SetSprite(std::make_unique<TBackSprite>());
    pos_.SetValue(TVec2(640.0f, 384.0f));
}

CBackSpriteAnimModel::CBackSpriteAnimModel(CAnimator* animator, const std::string& id, const TAtlasItem* front,
                                           const TAtlasItem* back)
    : CSpriteAnimModel(animator, id, false, false) {
    SetSprite(std::make_unique<TBackSprite>(front, back));
    pos_.SetValue(TVec2(640.0f, 384.0f));
}

void CBackSpriteAnimModel::SetTextures(const TSafePointer<TTexture*>& front, const TSafePointer<TTexture*>& back) {
    static_cast<TBackSprite*>(GetSprite())->SetTextures(front, back);
    // Applies the handles at once instead of waiting for the next frame.
    Update(0.0f);
}

void CBackSpriteAnimModel::NudgeEdges() { static_cast<TBackSprite*>(GetSprite())->InsetRightTexels(); }
