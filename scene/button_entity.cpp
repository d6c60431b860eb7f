/*
 * Combines a scene entity with a CBaseButton that handles its press and hover. Click remembers a
 * press the button accepted, and Update polls the left mouse button to notice the release, which
 * it passes to the button. OnButtonClick answers with the result of the script function of the
 * same name.
 */
#include "scene/button_entity.h"

#include "media/atlas.h"
#include "scene/visual.h"
#include "quest/view.h"
#include "ui/window_manager.h"

CButtonEntity::CButtonEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
    : CEntity(element, view, std::move(visual)) {
    pressed_ = false;
    type_ = "BUTTONMAIN";
    CEntity::SetValue("pick", "false");
    button_ = std::make_unique<CBaseButton<CButtonEntity>>(this, FindAtlas(kButtonsFolder), "do", GetValue("tex"), false);
    CAnimator* animator = GetVisual() != nullptr ? GetVisual()->GetAnimator() : nullptr;
    // The button gets a sprite only if the animator's "entity" model exists and is a sprite model.
    if (auto* sprite = animator != nullptr ? DynamicCast<CSpriteAnimModel>(animator->GetModel("entity")) : nullptr)
        button_->SetSprite(sprite);
    button_->SetHandler(&CButtonEntity::HandleClick);
}

CButtonEntity::~CButtonEntity() { button_.reset(); }

bool CButtonEntity::Click(const TPoint& point) {
    if (button_ != nullptr && button_->OnMouseDown(point)) {
        pressed_ = true;
        return true;
    }
    // A press the button refuses is treated as an ordinary entity click.
    return CEntity::Click(point);
}

bool CButtonEntity::OnMouseMove(const TPoint& previous, const TPoint& point) {
    if (button_ != nullptr) button_->OnMouseMove(point);
    return CEntity::OnMouseMove(previous, point);
}

void CButtonEntity::Update(float seconds) {
    CEntity::Update(seconds);
    if (button_ == nullptr) return;
    button_->Update(seconds);
    TWindowManager* manager = GetWindowManager();
    const bool held = manager != nullptr && manager->IsLeftButtonDown();
    // Continues only on the first update after an accepted press with the button up; without a
    // window manager the button counts as up.
    if (!pressed_ || held) return;
    // The click runs a script, which may delete the entity: nothing of it is used after that.
    TSafePointer<CBaseEntity*> self(this);
    button_->OnMouseUp(TPoint());
    if (self.Get() == nullptr) return;
    IView* view = GetView();
    // Refreshes the button's hover from the real cursor position, converted to the view's
    // coordinates when there is a view.
    button_->OnMouseMove(view != nullptr ? view->ParentToLocal(GetMousePosition()) : GetMousePosition());
    pressed_ = false;
}

bool CButtonEntity::OnButtonClick(const std::string&) { return RunScript("OnButtonClick", std::string(), std::string()); }
