// Logo: the start-up logo window shown above the main menu. It shows the numbered pictures of
// the logo folder ("assets/logo/1.png", "2.png", ...) one after another, each fading in, held
// and fading out through the animations of "logo.xml" of the effects folder; at the first number
// without a picture it closes itself and releases the settings lock that the engine start took,
// so no profile is written or re-read before the logo sequence has ended.
#pragma once

#include "ui/window.h"

class Logo : public TWindow {
public:
    ENGINE_TYPE(Logo, TWindow)
    // Full screen; opens itself as a top window and loads its animator. The first update shows
    // picture 1.
    Logo();

    // The animator.
    void Draw() override;
    // "fade_in" is followed by "hold", "hold" by "fade_out", "fade_out" by the next picture;
    // with no current animation at all the next picture shows.
    void Update(float seconds) override;
    // A click while a picture is held starts its fade-out; every click is taken.
    bool OnMouseDown(const TPoint& point) override;

    int GetPictureNumber() const { return picture_; }
    bool IsClosed() const { return closed_; }

private:
    // The next numbered picture on the model "logo" with "fade_in" playing; false (and the
    // window closed) when it does not load.
    bool ShowNext();
    void Close();
    void Play(const char* animation);

    int picture_ = 0;
    bool closed_ = false;
};
