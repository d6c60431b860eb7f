// CSpriteProgressText: a text shown up to a fraction of its size, the fraction being the handle
// "degree" (0 nothing, 1 all). It reveals the text through a window clipper that it places in its
// parent window.
#pragma once

#include <memory>
#include <string>

#include "foundation/rect.h"
#include "media/text_model.h"
#include "ui/clipper.h"

class TWindow;

class CSpriteProgressText : public CText {
    ENGINE_TYPE(CSpriteProgressText, CText)
    // Bottom-anchored texts grow in width and height from their bottom-left corner; the others
    // show their full height and grow in width only.
    CSpriteProgressText(CAnimator* animator, const std::string& id, bool bottomAnchored = true);
    // The clipper leaves the parent window's list with the text.
    ~CSpriteProgressText() override;

    // The text attributes, "degree" when not empty, bottom-anchored := "vert" is not "true".
    void LoadXml(TXmlNode& node) override;
    // Draws the text clipped to the clipper's rectangle.
    void Render() override;
    // The text update, then, with a parent window, the clipper's place and size for the degree.
    void Update(float dt) override;

    // Attaches the clipper to the parent (taken from a former parent), takes the text's full
    // rectangle (source rectangle, or (0, 0, width, height) when narrower than 2), then Update(0).
    void ResetRect(TWindow* parent);

    bool IsBottomAnchored() const { return bottomAnchored_; }
    CFloatHandle& GetDegree() { return degree_; }
    // The text's own clipper; a parent window only lists it.
    TClipper* GetClipper() const { return clipper_.get(); }
    // Null until ResetRect, and again once the parent window was deleted.
    TWindow* GetParentWindow() const { return clipper_->GetParent(); }

private:
    TRect clipRect_;
    std::unique_ptr<TClipper> clipper_ = std::make_unique<TClipper>();
    bool bottomAnchored_;
    CFloatHandle degree_{"degree"};
};
