#include "animation/sprite_progress.h"

#include <cmath>
#include <new>

#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/sprite.h"

namespace {

// The sprite's source rectangle, or its whole picture when that is narrower than 2 pixels.
TRect FullRect(const TSprite& sprite) {
    const TRect source = sprite.GetSourceRect();
    if (source.Width() < 2) return TRect(0, 0, sprite.GetWidth(), sprite.GetHeight());
    return source;
}

int Truncate(float value) { return static_cast<int>(value); }

// Moves the sprite to the target and crops it. The base update has just put the sprite back on
// the model's position, so a target on that position must still apply its crop: the rectangle is
// compared as well as the place, or a bar returning to full would keep its old crop.
void Crop(TSprite& sprite, const TVec2& target, const TRect& crop) {
    const TVec3 position = sprite.GetPosition();
    const TRect source = sprite.GetSourceRect();
    if (target.x == position.x && target.y == position.y && source.left == crop.left && source.top == crop.top &&
        source.right == crop.right && source.bottom == crop.bottom)
        return;
    sprite.SetPosition(target.x, target.y);
    sprite.SetSourceRect(crop.left, crop.top, crop.right, crop.bottom);
}

}  // namespace

// ---- CSpriteProgress -------------------------------------------------------------------------

CSpriteProgress::CSpriteProgress(CAnimator* animator, const std::string& id, bool vertical)
    : CSpriteAnimModel(animator, id, true, false), vertical_(vertical) {
    AddChild(&degree_);
    if (TSprite* sprite = GetSprite()) sprite->SetLinearFilter(1);
}

void CSpriteProgress::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    const std::string degree = node.GetAttribute("degree");
    if (!degree.empty()) degree_.Set(StringToFloat(degree));
    vertical_ = node.GetAttribute("vert") == "true";
    ResetRect();
}

void CSpriteProgress::ResetRect() {
    if (TSprite* sprite = GetSprite()) progressRect_ = FullRect(*sprite);
    Update(0.0f);
}

void CSpriteProgress::Update(float dt) {
    CSpriteAnimModel::Update(dt);
    TSprite* sprite = GetSprite();
    if (sprite == nullptr || !sprite->GetTexture().IsValid() || progressRect_.Width() == 0) return;
    const float d = degree_.Get();
    const TVec2 c = pos_.GetValue();
    const int w = progressRect_.Width();
    const int h = progressRect_.Height();
    const TRect& r = progressRect_;
    if (vertical_) {
        const TVec2 target(c.x, (c.y + static_cast<float>(h / 2)) - static_cast<float>(h) * d / 2.0f);
        Crop(*sprite, target, TRect(r.left, Truncate(static_cast<float>(r.bottom) - static_cast<float>(h) * d),
                                    r.right, r.bottom));
    } else {
        const TVec2 target((c.x - static_cast<float>(w / 2)) + static_cast<float>(w) * d / 2.0f, c.y);
        Crop(*sprite, target,
             TRect(r.left, r.top, Truncate(static_cast<float>(w) * d + static_cast<float>(r.left)), r.bottom));
    }
}

// ---- CSpriteProgressText ---------------------------------------------------------------------

class CSpriteProgressText::TOwnedClipper : public TClipper {
public:
    explicit TOwnedClipper(CSpriteProgressText* owner) : owner_(owner) {}
    ~TOwnedClipper() override {
        if (owner_ != nullptr) owner_->OnClipperDestroyed();
    }
    void Detach() { owner_ = nullptr; }

private:
    CSpriteProgressText* owner_;
};

CSpriteProgressText::CSpriteProgressText(CAnimator* animator, const std::string& id, bool bottomAnchored)
    : CText(animator, id), clipper_(new (std::nothrow) TOwnedClipper(this)), bottomAnchored_(bottomAnchored) {
    degree_.Set(1.0f);
    AddChild(&degree_);
    GetSprite()->SetLinearFilter(1);
}

CSpriteProgressText::~CSpriteProgressText() {
    if (clipper_ == nullptr) return;
    static_cast<TOwnedClipper*>(clipper_)->Detach();
    // The clipper is this text's to delete here: the parent only lets go of it.
    if (parent_ != nullptr) static_cast<void>(parent_->RemoveChild(clipper_).release());
    delete clipper_;
}

void CSpriteProgressText::OnClipperDestroyed() {
    clipper_ = nullptr;
    parent_ = nullptr;
}

void CSpriteProgressText::LoadXml(TXmlNode& node) {
    CText::LoadXml(node);
    const std::string degree = node.GetAttribute("degree");
    if (!degree.empty()) degree_.Set(StringToFloat(degree));
    bottomAnchored_ = node.GetAttribute("vert") != "true";
}

void CSpriteProgressText::ResetRect(TWindow* parent) {
    // A former parent deleted the clipper with itself: the text gets a new one.
    if (clipper_ == nullptr) clipper_ = new (std::nothrow) TOwnedClipper(this);
    if (clipper_ == nullptr) return;
    if (parent_ != nullptr && parent_ != parent) static_cast<void>(parent_->RemoveChild(clipper_).release());
    parent_ = parent;
    // The parent owns the clipper and deletes it with itself; the clipper then tells this text.
    if (parent_ != nullptr) parent_->AddChild(std::unique_ptr<TWindow>(clipper_));
    clipRect_ = FullRect(*GetSprite());
    Update(0.0f);
}

void CSpriteProgressText::Update(float dt) {
    CText::Update(dt);
    if (parent_ == nullptr || clipper_ == nullptr) return;
    const float d = degree_.Get();
    const TVec2 p = pos_.GetValue();
    const int w = clipRect_.Width();
    const int h = clipRect_.Height();
    const int x0 = Truncate(p.x - static_cast<float>(w / 2));
    const int x1 = Truncate(static_cast<float>(w) * d + static_cast<float>(x0));
    int top = 0;
    int bottom = 0;
    if (bottomAnchored_) {
        bottom = Truncate(static_cast<float>(h / 2) + p.y);
        top = Truncate(static_cast<float>(bottom) - static_cast<float>(h) * d);
    } else {
        top = Truncate(p.y - static_cast<float>(h / 2));
        bottom = top + h;
    }
    clipper_->SetPosition(x0, top);
    clipper_->SetSize(x1 - x0, bottom - top);
}

void CSpriteProgressText::Render() {
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr || clipper_ == nullptr || parent_ == nullptr) {
        CText::Render();
        return;
    }
    renderer->PushState();
    clipper_->ApplyClipRegion();
    CText::Render();
    renderer->PopState();
}
