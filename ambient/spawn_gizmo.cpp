/*
 * Turns a configured shape into random points. Create maps a type string to a gizmo, LoadXml fills
 * in the shape, and RandomPoint draws from it at each call. Plain shapes compute the point
 * directly, while the picture and sprite kinds guess a pixel and test its alpha until one passes
 * or the tries run out. Positions, radii and corners are read from their handles at every draw, so
 * a change takes effect with the next point. The map and sprite kinds return (-1, -1) when they
 * have no point to give.
 */
#include "ambient/spawn_gizmo.h"

#include <cmath>
#include <cstdlib>

#include "ambient/emission_map.h"
#include "ambient/particle.h"
#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/random.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"

namespace {

float Attribute(TXmlNode& node, const char* name) { return StringToFloat(node.GetAttribute(name)); }

// A float truncated toward zero, held to the int range (not a number gives 0).
int Trunc(float f) {
    if (!(f == f)) return 0;
    // Floats of this size are 128 apart, so 2147483520 is the largest one below 2^31. Converting a
    // larger float to int would be undefined behaviour, hence the limit before the cast.
    if (f >= 2147483520.0f) return 2147483520;
    if (f <= -2147483520.0f) return -2147483520;
    return static_cast<int>(f);
}

}  // namespace

CParticleGizmo::CParticleGizmo(const std::string& name, CAnimator* owner) : CHandle(name), owner_(owner) {
    AddChild(&pos_);
}

CParticleGizmo::~CParticleGizmo() = default;

void CParticleGizmo::LoadXml(TXmlNode&) {}

std::unique_ptr<CParticleGizmo> CParticleGizmo::Create(const std::string& type, bool forDest,
                                                       const std::string& name, CAnimator* owner) {
    if (type == "point") return std::make_unique<CParticleGizmoPoint>(name, owner);
    if (type == "circle") return std::make_unique<CParticleGizmoCircle>(name, owner);
    if (type == "rect") return std::make_unique<CParticleGizmoRect>(name, owner);
    if (type == "image") return std::make_unique<CParticleGizmoTexture>(name, owner);
    // The four shapes above serve both uses; this test cuts off the source-only kinds below it, so
    // the place where a new type is added decides whether DEST accepts it.
    if (forDest) return nullptr;
    if (type == "extended_img") return std::make_unique<CParticleGizmoExtImage>(name, owner);
    if (type == "light_source") return std::make_unique<CParticleGizmoLightFly>(name, owner);
    return nullptr;
}

// ---- point, circle, rect ----------------------------------------------------------------------

void CParticleGizmoPoint::LoadXml(TXmlNode& node) { SetPos(Attribute(node, "x"), Attribute(node, "y")); }

CParticleGizmoCircle::CParticleGizmoCircle(const std::string& name, CAnimator* owner)
    : CParticleGizmo(name, owner) {
    // Serves circles made in code; LoadXml replaces it with "r".
    radius_.Set(1.0f);
    AddChild(&radius_);
}

void CParticleGizmoCircle::LoadXml(TXmlNode& node) {
    SetPos(Attribute(node, "x"), Attribute(node, "y"));
    radius_.Set(Attribute(node, "r"));
}

TVec2 CParticleGizmoCircle::RandomPoint() {
    // The draws are stored one by one because the order of evaluation inside a constructor call is
    // unspecified: angle first, then the y factor, then the x factor. With r = 100, an angle of
    // 1.57 and u2 = 0.5, the point lies about 50 to the right of the centre and level with it.
    // Factors from 0 to 1 keep it within the radius.
    const float a = (RandomUnit() * 3.14f) * 2.0f;
    const float u1 = RandomUnit();
    const float u2 = RandomUnit();
    const float r = radius_.Get();
    const TVec2 pos = GetPos();
    return TVec2(pos.x + r * u2 * std::sin(a), pos.y + r * u1 * std::cos(a));
}

CParticleGizmoRect::CParticleGizmoRect(const std::string& name, CAnimator* owner) : CParticleGizmo(name, owner) {
    AddChild(&topLeft_);
    AddChild(&botRight_);
}

void CParticleGizmoRect::LoadXml(TXmlNode& node) {
    SetPos(Attribute(node, "x"), Attribute(node, "y"));
    topLeft_.SetValue(TVec2(Attribute(node, "left"), Attribute(node, "top")));
    botRight_.SetValue(TVec2(Attribute(node, "right"), Attribute(node, "bottom")));
}

TVec2 CParticleGizmoRect::RandomPoint() {
    const TVec2 pos = GetPos();
    const TVec2 tl = topLeft_.GetValue();
    const TVec2 br = botRight_.GetValue();
    // Interpolates between the corners: left -50, right 150 and a draw of 0.25 give exactly pos.x.
    // Swapped corners work too, as the span then turns negative. x is drawn before y.
    const float x = pos.x + tl.x + RandomFloat(0.0f, 1.0f) * (br.x - tl.x);
    const float y = pos.y + tl.y + RandomFloat(0.0f, 1.0f) * (br.y - tl.y);
    return TVec2(x, y);
}

// ---- image ------------------------------------------------------------------------------------

void CParticleGizmoTexture::LoadXml(TXmlNode& node) {
    const std::string texture = node.GetAttribute("texture");
    if (node.GetAttribute("batch") != "true") {
        SetPos(Attribute(node, "x"), Attribute(node, "y"));
        if (!texture.empty()) texture_.SetByName(texture);
        return;
    }
    // Leaving here keeps the position and texture as they were; a gizmo still without a texture
    // then yields its position from RandomPoint.
    if (texture.empty() || owner_ == nullptr || owner_->GetAtlas() == nullptr) return;
    TAtlas* atlas = owner_->GetAtlas();
    // Item and layer are looked up separately under the same name: the item supplies the pixels,
    // the layer the place, and either may be absent without affecting the other.
    if (const TAtlasItem* item = atlas->FindItem(texture)) texture_.SetFromAtlasItem(texture, *item);
    if (const TAtlasLayer* layer = atlas->FindLayer(texture)) {
        const TRect& r = layer->rect;
        // Whole-number halving: a layer with left 10 and width 25 is centred at 22. RandomPoint
        // halves the picture size the same way.
        SetPos(static_cast<float>(r.left + r.Width() / 2), static_cast<float>(r.top + r.Height() / 2));
    }
}

TVec2 CParticleGizmoTexture::RandomPoint() {
    const TVec2 pos = GetPos();
    const TRect source = texture_.GetSourceRect();
    const int w = source.Width(), h = source.Height();
    TTexture* texture = texture_.GetTexture().Get();
    if (texture == nullptr || w <= 0 || h <= 0) return pos;
    for (int tries = 0; tries < kMaxTries; ++tries) {
        const int rx = Trunc(RandomUnit() * static_cast<float>(w));
        const int ry = Trunc(RandomUnit() * static_cast<float>(h));
        // The source rectangle may be one part of a larger texture, so its corner is added for the
        // alpha test but left out of the result. In a picture 100 wide, rx = 30 gives pos.x - 20.
        if (texture->IsOpaqueAt(static_cast<float>(source.left + rx), static_cast<float>(source.top + ry)))
            return TVec2(pos.x + static_cast<float>(rx - w / 2), pos.y + static_cast<float>(ry - h / 2));
    }
    return pos;  // no opaque pixel found: the picture's centre
}

// ---- extended_img ----------------------------------------------------------------------------

CParticleGizmoExtImage::CParticleGizmoExtImage(const std::string& name, CAnimator* owner)
    : CParticleGizmo(name, owner) {}

// Defined here because the header only declares CEmissionPointMap, and unique_ptr needs the full
// type to delete it.
CParticleGizmoExtImage::~CParticleGizmoExtImage() = default;

void CParticleGizmoExtImage::LoadXml(TXmlNode& node) { map_ = CEmissionPointMap::Load(node.GetAttribute("file")); }

TVec2 CParticleGizmoExtImage::RandomPoint() { return map_ ? map_->RandomPoint() : TVec2(-1.0f, -1.0f); }

// ---- light_source ----------------------------------------------------------------------------

void CParticleGizmoLightFly::LoadXml(TXmlNode& node) {
    minAlpha_ = StringToInt(node.GetAttribute("min_alpha"));
    node.ReleaseChild();
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        if (!child->IsName("SUB") || owner_ == nullptr) continue;
        // The lookup happens once, so the models must already be in the animator. A sprite named
        // by two SUB children is stored twice and is picked twice as often.
        CSpriteAnimModel* sprite = DynamicCast<CSpriteAnimModel>(owner_->GetModel(child->GetAttribute("id")));
        if (sprite != nullptr) sprites_.push_back(sprite);
    }
}

// Leaves *chosen untouched when there are no sprites, and sets it before the pixel search, so it
// names a sprite even if no pixel is found.
TVec2 CParticleGizmoLightFly::Pick(CSpriteAnimModel** chosen) {
    const int n = static_cast<int>(sprites_.size());
    if (n == 0) return TVec2(-1.0f, -1.0f);
    // With three sprites a draw of 0.7 gives index 2. A draw of exactly 1 would give 3, which the
    // next line turns into 0.
    int b = Trunc(RandomUnit() * static_cast<float>(n));
    if (b >= n) b = 0;
    if (chosen != nullptr) *chosen = sprites_[static_cast<std::size_t>(b)];
    return PickOnSprite(sprites_[static_cast<std::size_t>(b)]);
}

TVec2 CParticleGizmoLightFly::RandomPoint() { return Pick(nullptr); }

TVec2 CParticleGizmoLightFly::PositionFor(CParticle* particle) {
    CSpriteAnimModel* sprite = nullptr;
    const TVec2 point = Pick(&sprite);
    // Other particle kinds get the point only. With an empty sprite list the light receives null.
    if (CParticleLight* light = DynamicCast<CParticleLight>(particle)) light->SetSprite(sprite);
    return point;
}

TVec2 CParticleGizmoLightFly::PickOnSprite(CSpriteAnimModel* sprite) {
    if (sprite == nullptr) return TVec2(-1.0f, -1.0f);
    const int w = sprite->GetWidth(), h = sprite->GetHeight();
    const TVec2 pos = sprite->GetPos().GetValue();
    for (int tries = 0; tries < kMaxTries; ++tries) {
        // Spreads the draw over the sprite's width, centred on its position: for width 100, a draw
        // of 0.75 lands 25 to the right. The alpha test uses the truncated point, while the caller
        // gets the fractions.
        const float x = pos.x + RandomUnit() * static_cast<float>(w) - static_cast<float>(w / 2);
        const float y = pos.y + RandomUnit() * static_cast<float>(h) - static_cast<float>(h / 2);
        if (sprite->TestAlpha(TPoint(Trunc(x), Trunc(y)), minAlpha_)) return TVec2(x, y);
    }
    return TVec2(-1.0f, -1.0f);
}

// ---- animated sprite -------------------------------------------------------------------------

CParticleGizmoAnimSprite::CParticleGizmoAnimSprite(const std::string& name, CSpriteAnimModel* sprite)
    : CParticleGizmo(name, sprite != nullptr ? sprite->GetAnimator() : nullptr), sprite_(sprite) {}

void CParticleGizmoAnimSprite::SetAlphaThreshold(int a) {
    if (a < 0)
        alphaTest_ = false;
    else
        threshold_ = a;
}

TVec2 CParticleGizmoAnimSprite::RandomPoint() {
    if (sprite_ == nullptr) return TVec2(-1.0f, -1.0f);
    for (int tries = 0; tries < kMaxTries; ++tries) {
        const float s = sprite_->GetScale().Get();
        const float w = static_cast<float>(sprite_->GetWidth()), h = static_cast<float>(sprite_->GetHeight());
        const TVec2 pos = sprite_->GetPos().GetValue();
        // Here the scale counts: width 200, scale 0.5 and a draw of 0.75 give pos.x + 75 - 50.
        // With the alpha test off, the first point is returned, wherever it falls in the
        // rectangle.
        const float x = pos.x + s * (RandomUnit() * w) - s * w / 2.0f;
        const float y = pos.y + s * (RandomUnit() * h) - s * h / 2.0f;
        if (!alphaTest_ || sprite_->TestAlpha(TPoint(Trunc(x), Trunc(y)), threshold_)) return TVec2(x, y);
    }
    return TVec2(-1.0f, -1.0f);
}
