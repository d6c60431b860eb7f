// The rotating-circles mini-game ("KNIFEGAMEVIEW"): four circles turn about one common centre and
// are dragged with the mouse until each stands upright (angle 0). Every channel (a LINE element)
// is drawn in four parts, one per circle; a part lights when its circle is upright and every part
// before it along the channel is lit. When all four circles are upright the game is won.
//
// CKnifeBoard: the rules alone: the turn of a circle with its wrap, the upright test, the angle
// a drag sweeps about the centre, what a circle switched on or off does to the parts of one
// channel, and the scramble.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/vector.h"
#include "minigames/mini_game.h"
#include "scene/mini_game_entity.h"

class CKnifeBoard {
public:
    static constexpr int kCircles = 4;
    static constexpr int kParts = 4;
    static constexpr float kTwoPi = 6.2831853f;
    // 3 degrees either side of 0 count as upright.
    static constexpr float kUpright = 0.0523598775f;
    static constexpr int kScrambleTurns = 10;

    // What one circle's switch does to one part of a channel.
    enum class EPart { Keep, Light, Darken };

    // angle + delta, brought back by one turn when it passes 2π or drops below 0.
    static float Turn(float angle, float delta);
    static bool IsUpright(float angle);
    // The angle of (dx, dy) as the drag measures it: π/2 or 3π/2 straight down or up, arctan(dy /
    // dx) to the right and arctan(dy / dx) − π to the left. The values jump by 2π across some
    // axes; Turn's wrap absorbs that.
    static float PointAngle(const TVec2& d);
    // The angle the mouse swept about the centre from one point to the next.
    static float Sweep(const TVec2& centre, const TVec2& from, const TVec2& to);
    // A circle of that order (1 to 4) switched on or off, over a channel whose parts are lit as
    // given: the parts before it must all be lit, else nothing changes from the first dark one
    // on; its own part lights (on) or darkens (off); switched off, every later lit part darkens.
    static std::array<EPart, kParts> ChannelStep(const std::array<bool, kParts>& lit, int order, bool on);
    // Rounds of ten turns by RandomFloat(−π, π) from the angle, until it is no longer upright.
    static float Scramble(float angle);
};

class CKnifeGameView;
class CVisual;

// A circle: its order along the channels and its angle, shown as the picture's "entity.angle".
class CKnifeCircle : public CMiniGameEntity {
    ENGINE_TYPE(CKnifeCircle, CMiniGameEntity)
    CKnifeCircle(const std::string& id, CKnifeGameView* view, std::unique_ptr<CVisual> visual, int order);

    // A hit grabs the circle for dragging (the view decides whether it may).
    bool Click(const TPoint& point) override;
    // The angle turned by delta, kept in 0 to 2π.
    void Rotate(float delta);
    // Back to exactly 0.
    void Snap();
    void SetAngle(float angle);
    bool IsAligned() const { return CKnifeBoard::IsUpright(angle_); }
    float GetAngle() const { return angle_; }
    int GetOrder() const { return order_; }

private:
    CKnifeGameView* game_;
    int order_;
    float angle_ = 0.0f;
};

// One part of a channel: invisible until lit, then fading in over 0.25 s; darkened, fading out
// over 0.1 s.
class CChannelPart : public CMiniGameEntity {
    ENGINE_TYPE(CChannelPart, CMiniGameEntity)
    CChannelPart(const std::string& id, CKnifeGameView* view, std::unique_ptr<CVisual> visual);

    void FadeIn(float seconds);
    void FadeOut(float seconds);
    // The fade, then the opacity as "entity.trans".
    void Update(float seconds) override;
    // Fading in, or fully shown.
    bool IsOn() const { return fadingIn_ || opacity_ == 1.0f; }
    float GetOpacity() const { return opacity_; }

private:
    bool fadingIn_ = false;
    bool fadingOut_ = false;
    float opacity_ = 0.0f;
    float fadeTime_ = 0.0f;
};

// A channel: its picture and its four parts in order along it.
class CChannel : public CMiniGameEntity {
    ENGINE_TYPE(CChannel, CMiniGameEntity)
    CChannel(const std::string& id, CKnifeGameView* view, std::unique_ptr<CVisual> visual);

    void AddPart(CChannelPart* part) { parts_.push_back(part); }
    // Part i, counted from 1; null outside the parts.
    CChannelPart* GetPart(int i) const;
    int GetPartCount() const { return static_cast<int>(parts_.size()); }
    // The circle switched on or off: its part and the later ones follow CKnifeBoard::ChannelStep;
    // a part that starts to light plays the energy sound.
    void UpdateForCircle(const CKnifeCircle& circle, bool on);

private:
    CKnifeGameView* game_;
    std::vector<CChannelPart*> parts_;
};

class CKnifeGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CKnifeGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CKnifeGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "KNIFEGAMEVIEW", the channels and circles of the
    // definition, the centre of rotation from the layout item "35_throne_hall_state_zona1", the
    // scramble, then the sound. A definition without exactly four circles of orders 1 to 4, or
    // whose pictures or centre item are missing from the layout, is malformed and left as
    // written.
    CKnifeGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CKnifeGameView() override;

    // The view; the dragging loop stops while the mouse rests; a released circle snaps when
    // upright (and the channels are checked) or darkens its parts; a solved board locks and
    // completes the game once.
    void Update(float seconds) override;
    // The pieces take the press (a circle reports its grab); the view takes every press.
    bool OnMouseDown(const TPoint& point) override;
    // The drag step: the grabbed circle turns by the angle the mouse swept about the centre.
    bool OnMouseMove(const TPoint& point) override;

    // A circle grabbed at the point; ignored unless the game can be played.
    void GrabCircle(CKnifeCircle* circle, float x, float y);
    // Lights the channels circle by circle, in list order, up to the first circle that is not
    // upright; all four upright solves the board.
    void CheckSolved();
    // Every channel follows the circle switched on or off.
    void SetChannels(const CKnifeCircle& circle, bool on);

    bool CanPlay() const { return IsInitialized() && !IsLocked() && !IsComplete() && !solved_; }
    const std::vector<CKnifeCircle*>& GetCircles() const { return circles_; }
    const std::vector<CChannel*>& GetChannels() const { return channels_; }
    CKnifeCircle* GetGrabbed() const { return grabbed_; }
    TVec2 GetCentre() const { return centre_; }

    static constexpr const char* kCentreItem = "35_throne_hall_state_zona1";
    static constexpr const char* kRotateLoop = "35_mi_rotate_loop_loop";
    enum { kSoundEnergy };

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    void StopRotateLoop();

    bool solved_ = false;
    std::uint32_t rotateSoundTime_ = 0;
    std::vector<CChannel*> channels_;
    std::vector<CKnifeCircle*> circles_;
    CKnifeCircle* grabbed_ = nullptr;
    TVec2 centre_;
    TVec2 lastMouse_;
};
