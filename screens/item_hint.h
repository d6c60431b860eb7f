// CItemHint: the name bubble of an inventory item, shown at a screen point above the strip. Its
// animator comes from "item_hint.xml" of the effects folder: the bubble "bubble", sized to the
// text, and the text model "bubble_text". It never finishes by itself: the strip place that made
// it ends it when the mouse leaves the place. The quest's effect list owns it; the place refers
// to it through a weak pointer.
#pragma once

#include <memory>
#include <string>

#include "foundation/safe_pointer.h"
#include "media/base_effect.h"

class CAnimator;

class CItemHint : public CBaseEffect, public TSafePointerInterface<CItemHint*> {
    ENGINE_TYPE(CItemHint, CBaseEffect)
    // The bubble with the text ("name_missing" for an empty text) at (x, y): the bubble and the
    // text at x, raised by half the text's height; "show" plays.
    CItemHint(const std::string& text, int x, int y);
    ~CItemHint() override;

    void Update(float dt) override;
    void Draw() override;

    CAnimator* GetAnimator() const { return animator_.get(); }
    const std::string& GetText() const { return text_; }

private:
    std::unique_ptr<CAnimator> animator_;
    std::string text_;
};
