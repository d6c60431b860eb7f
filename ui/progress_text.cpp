/*
 * Shows a text through a clipping window whose rectangle is worked out anew from a fraction at
 * each update, so the text itself is never resized. ResetRect has to come first: it hangs the
 * clipper in a parent window and takes the full rectangle. Without a parent, Update leaves the
 * clipper alone and Render draws the whole text.
 */
#include "ui/progress_text.h"

#include "animation/sprite_progress.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/sprite.h"

namespace {

int Truncate(float value) { return static_cast<int>(value); }

}  // namespace

CSpriteProgressText::CSpriteProgressText(CAnimator* animator, const std::string& id, bool bottomAnchored)
    : CText(animator, id), bottomAnchored_(bottomAnchored) {
    degree_.Set(1.0f);
    AddChild(&degree_);
    GetSprite()->SetLinearFilter(1);
}

CSpriteProgressText::~CSpriteProgressText() = default;

void CSpriteProgressText::LoadXml(TXmlNode& node) {
    CText::LoadXml(node);
    const std::string degree = node.GetAttribute("degree");
    if (!degree.empty()) degree_.Set(StringToFloat(degree));
    bottomAnchored_ = node.GetAttribute("vert") != "true";
}

void CSpriteProgressText::ResetRect(TWindow* parent) {
    TWindow* former = clipper_->GetParent();
    if (former != nullptr && former != parent) former->RemoveChild(clipper_.get());
    if (parent != nullptr) parent->AttachChild(clipper_.get());
    clipRect_ = ProgressFullRect(*GetSprite());
    Update(0.0f);
}

void CSpriteProgressText::Update(float dt) {
    CText::Update(dt);
    if (clipper_->GetParent() == nullptr) return;
    const float d = degree_.Get();
    const TVec2 p = pos_.GetValue();
    const int w = clipRect_.Width();
    const int h = clipRect_.Height();
    const int x0 = Truncate(p.x - static_cast<float>(w / 2));
    // With w = 101, p.x = 200 and d = 0.5, x0 is 200 - 50 = 150 and x1 is 200 (200.5 truncated),
    // so the clip is 50 wide.
    const int x1 = Truncate(static_cast<float>(w) * d + static_cast<float>(x0));
    int top = 0;
    int bottom = 0;
    if (bottomAnchored_) {
        bottom = Truncate(static_cast<float>(h / 2) + p.y);
        // With h = 40, p.y = 100 and d = 0.25, bottom is 120 and top is 110: the lowest ten rows
        // show.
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
    if (renderer == nullptr || clipper_->GetParent() == nullptr) {
        CText::Render();
        return;
    }
    renderer->PushState();
    clipper_->ApplyClipRegion();
    CText::Render();
    renderer->PopState();
}
