// CSpriteProgressText: a text shown up to a fraction of its size, the fraction being the handle
// "degree" (0 nothing, 1 all). It reveals the text through a window clipper that it places in its
// parent window.
#pragma once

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
    // Takes the clipper out of the parent window and deletes it, unless the parent already did.
    ~CSpriteProgressText() override;

    // The text attributes, "degree" when not empty, bottom-anchored := "vert" is not "true".
    void LoadXml(TXmlNode& node) override;
    // Draws the text clipped to the clipper's rectangle.
    void Render() override;
    // The text update, then, with a parent window, the clipper's place and size for the degree.
    void Update(float dt) override;

    // Puts the clipper into the parent (replacing a former parent; a new clipper when a former
    // parent deleted the old one), takes the text's full
    // rectangle (source rectangle, or (0, 0, width, height) when narrower than 2), then Update(0).
    void ResetRect(TWindow* parent);

    bool IsBottomAnchored() const { return bottomAnchored_; }
    CFloatHandle& GetDegree() { return degree_; }
    // Null once the parent window that held it was deleted.
    TClipper* GetClipper() const { return clipper_; }
    TWindow* GetParentWindow() const { return parent_; }

private:
    class TOwnedClipper;
    void OnClipperDestroyed();

    TRect clipRect_;
    // Windows own their children: once in a parent the clipper is the parent's, which may delete
    // it before the text goes. So it lives on the heap and tells the text when it dies; until it
    // has a parent, and again when the text goes first, the text deletes it.
    TClipper* clipper_ = nullptr;
    bool bottomAnchored_;
    TWindow* parent_ = nullptr;
    CFloatHandle degree_{"degree"};
};
