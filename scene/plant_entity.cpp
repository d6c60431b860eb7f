/*
 * Speeds up a plant's animation after a touch by stretching the time handed to the entity's
 * update. OnMouseMove raises the speed factor, Update wears it down and multiplies the frame time
 * by it, and HitTestPixel decides from the picture's alpha what counts as a touch.
 */
#include "scene/plant_entity.h"

#include "media/texture.h"
#include "quest/view.h"
#include "scene/visual.h"

CPlantEntity::CPlantEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
    : CEntity(element, view, std::move(visual)) {
    type_ = "PLANT";
    tracksMouse_ = true;
    touched_ = false;
    speedFactor_ = 0.0f;
    reacts_ = id_.find('*') != std::string::npos;
}

bool CPlantEntity::OnMouseMove(const TPoint&, const TPoint&) {
    if (!reacts_) return false;
    IView* view = GetView();
    // The view's own coordinates, as every entity gets them: through the view's offset and
    // camera, so a close-up placed off the corner maps the mouse onto its own pictures.
    const TPoint mouse = view != nullptr ? view->ParentToLocal(GetMousePosition()) : GetMousePosition();
    const bool hit = HitTestPixel(mouse);
    // The exact comparison works because Update assigns 1 when a boost ends. Before the first
    // update the factor is 0, so a touch starts nothing.
    if (hit && speedFactor_ == 1.0f && !touched_) speedFactor_ = kTouchFactor;
    touched_ = hit;
    return false;
}

bool CPlantEntity::HitTestPixel(const TPoint& point) {
    const CVisual* picture = GetCVisual();
    if (picture == nullptr) return false;
    const TVec2 corner = picture->GetPosition() - picture->GetVector("entity.center");
    const TVec2 size = picture->GetSize();
    const TRect rect(static_cast<int>(corner.x), static_cast<int>(corner.y), static_cast<int>(corner.x + size.x),
                     static_cast<int>(corner.y + size.y));
    if (!rect.Contains(point.x, point.y)) return false;
    const TTextureRef* reference = picture->GetEntityTexture();
    if (reference == nullptr) return false;
    const TRect source = reference->GetSourceRect();
    TTexture* texture = reference->GetTexture().Get();
    if (texture == nullptr) return false;
    // Carries the point over into the texture: with the picture's left at 100 and the source's at
    // 32, x 110 reads texel 42.
    return texture->GetAlphaAtTexel(source.left + point.x - rect.left, source.top + point.y - rect.top) > 0;
}

void CPlantEntity::Update(float seconds) {
    if (reacts_) {
        // The unscaled frame time is taken off: from 5, a frame of 0.5 s leaves 4.5 and the entity
        // advances 2.25 s.
        if (speedFactor_ > 1.0f) speedFactor_ -= seconds;
        if (speedFactor_ < 1.0f) speedFactor_ = 1.0f;
        seconds *= speedFactor_;
    }
    CEntity::Update(seconds);
}
