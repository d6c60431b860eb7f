// Texts that are part of a scene.
// CTextVisual: the visual of a text entity, whose animator holds one text model "entity" (a
// progress text when built with the progress flag).
// CTextEntity (TEXT): a caption that shows the string-table text of its id + "_label", else its
// value "text", else that key itself; SetText rewrites it.
// CScrollTextEntity (SCROLLTEXT): one phrase at a time inside a clipped window, scrolled up a
// line per Scroll, hidden once its end has been shown; the script's OnFraseComplete hears the
// phrase key once it is gone.
#pragma once

#include <memory>
#include <string>

#include "foundation/rect.h"
#include "scene/entity.h"
#include "scene/visual.h"

class CText;
class TClipper;

class CTextVisual : public CVisual {
    ENGINE_TYPE(CTextVisual, CVisual)
    // A new animator over the main asset map holding the text model "entity": a
    // CSpriteProgressText when progress is set, else a CText.
    explicit CTextVisual(bool progress);
};

// The text model "entity" of a visual, or null.
CText* GetEntityText(IVisual* visual);
// Both alignments of the text's style become "center"; the next render uses them.
void SetTextCentered(CText& text);

class CTextEntity : public CEntity {
    ENGINE_TYPE(CTextEntity, CEntity)
    // The element's values, then the style of "style" (else "default"), the box of the visual's
    // "size" and the text, all given to the visual's text model "entity".
    CTextEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);

    // The value "text"; a non-empty text is also shown, centred, as it stands.
    void SetText(const std::string& text);
};

class CScrollTextEntity : public CEntity {
    ENGINE_TYPE(CScrollTextEntity, CEntity)
    // The animator file of the scrolling (its "show", "move" and "hide" animations and the
    // handle "pos.shift.y" that shifts the text).
    static constexpr const char* kAnimatorFile = "assets/effects/scroll_text.xml";

    // The element's values, the scroll animator, the style of "style" aligned to the top, the
    // window with its clipper in the view, a text box ten windows tall whose top lies at the
    // window's top; then the phrase of "frase" when there is one.
    CScrollTextEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);
    // The clipper leaves the view and is destroyed.
    ~CScrollTextEntity() override;

    // Shows the phrase (its string-table text, else the key) sliding back to the top; ignored
    // while a phrase is shown or hiding.
    void AddFrase(const std::string& key);
    // One line up while some of the phrase lies below the window, else the phrase hides.
    // Nothing unless a phrase is shown.
    void Scroll();
    // The entity's update; then the end of "hide" frees the entity, and the first update after
    // it reports the phrase to OnFraseComplete.
    void Update(float seconds) override;
    // The entity's drawing, clipped to the window.
    void Draw() override;

    const TRect& GetWindow() const { return window_; }
    TClipper* GetClipper() const { return clipper_.get(); }
    int GetLineHeight() const { return lineHeight_; }
    int GetOverflow() const { return overflow_; }
    bool IsBusy() const { return busy_; }
    const std::string& GetPhrase() const { return phrase_; }

private:
    // The current value of the animator's float handle "pos.shift.y" (0 without it).
    float ShiftY() const;
    // The first two points of the 2D function "move" of that animation; nothing when the
    // animation, the function or its points are missing.
    void SetMovePoints(const std::string& animation, float first, float second);
    std::string CurrentAnimationName() const;

    TRect window_{0, 0, 0, 0};
    // Attached to the view as its child; it leaves the view as it goes.
    std::unique_ptr<TClipper> clipper_;
    int lineHeight_ = 0;
    int overflow_ = 0;
    bool busy_ = false;
    std::string phrase_;
};
