// The spider mini-game ("SPIDERGAMEVIEW"): eight legs, "leg_a" to "leg_h", each showing one of
// two poses. A click on a leg switches a fixed set of legs (the clicked one and one or two
// partners) to their other pose with a 0.4 s cross-fade; once no leg shows its first pose the
// game locks and completes.
//
// CSpiderBoard: the rules alone, on leg indices 0 to 7: which legs a click switches, the poses
// and the solved test. CSpiderLeg is a leg of the view, CSpiderGameView the view.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "animation/spline_func.h"
#include "minigames/mini_game.h"
#include "scene/mini_game_entity.h"

class CSpiderBoard {
public:
    static constexpr int kLegs = 8;

    // The index of a leg id: "leg_a" 0 to "leg_h" 7; -1 for any other id.
    static int LegIndex(const std::string& id);
    // The legs a click on the leg switches, in switching order (the clicked leg among them);
    // empty for an index outside 0 to 7.
    static const std::vector<int>& SwitchedBy(int leg);

    // Every leg of the clicked leg's row changes its pose. False, and nothing changes, for an
    // index outside 0 to 7.
    bool Click(int leg);
    bool IsFirstPose(int leg) const { return firstPose_[leg]; }
    // No leg is left in its first pose.
    bool IsSolved() const;

private:
    std::array<bool, kLegs> firstPose_{true, true, true, true, true, true, true, true};
};

class CSpiderGameView;
class CVisual;
class TSpriteLight;

// A leg: its first-pose picture is the entity's visual, its second-pose picture a visual of its
// own; a switch cross-fades from the one to the other over 0.4 s. Each picture has a hover light.
class CSpiderLeg : public CMiniGameEntity {
    ENGINE_TYPE(CSpiderLeg, CMiniGameEntity)
    // Owns both visuals; "pick" := "false"; the first pose shows.
    CSpiderLeg(const std::string& id, CSpiderGameView* view, std::unique_ptr<CVisual> first, std::unique_ptr<CVisual> second);
    ~CSpiderLeg() override;

    // A hit on the first-pose picture (in either pose) asks the view to switch the leg's row;
    // when it does, the leg's light falls. False while switching or off the picture.
    bool Click(const TPoint& point) override;
    // While the game can be hovered, the current light rises over the shown pose's picture and
    // falls elsewhere. Always true.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    // The first picture (the entity's own drawing), then the second.
    void Draw() override;
    // Both pictures and the current light; during a switch the opacities follow the current
    // curve, and the end of the switch lets the view check for the win.
    void Update(float seconds) override;

    // The other pose: the curve and the light of the pose that is coming, the pose flag flips
    // and the cross-fade starts.
    void Switch();
    bool IsSwitching() const { return switching_; }
    bool IsFirstPose() const { return firstPose_; }
    CVisual* GetSecond() const { return second_.get(); }
    // The light of the first or the second pose's picture.
    const TSpriteLight& GetLight(bool firstPose) const { return firstPose ? *firstLight_ : *secondLight_; }
    const TSpriteLight* GetCurrentLight() const { return light_; }

    static constexpr float kSwitchTime = 0.4f;

private:
    CSpiderGameView* game_;
    std::unique_ptr<CVisual> second_;
    bool firstPose_ = true;
    bool switching_ = false;
    float time_ = 0.0f;
    TSplineFunc<float> toSecond_;
    TSplineFunc<float> toFirst_;
    const TSplineFunc<float>* curve_ = &toSecond_;
    std::unique_ptr<TSpriteLight> firstLight_;
    std::unique_ptr<TSpriteLight> secondLight_;
    TSpriteLight* light_ = nullptr;
};

class CSpiderGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CSpiderGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CSpiderGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "SPIDERGAMEVIEW", the legs of the definition, then
    // the sound. A definition that lacks one of the eight legs, names a leg twice or another
    // leg id, or whose pictures are not in the layout, is malformed.
    CSpiderGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CSpiderGameView() override;

    // The view; then a solved board locks the game and completes it once.
    void Update(float seconds) override;
    // Once initialised, a click during a cross-fade is dropped; otherwise the plain view's.
    bool OnMouseDown(const TPoint& point) override;
    // During a cross-fade the cursor shows "default" (unless it is "apply") and the move goes
    // no further; otherwise the plain view's hover.
    bool OnMouseMove(const TPoint& point) override;

    // A click on a leg: refused before Init, once locked and while any leg switches; otherwise
    // the sound and the switch of every leg of the clicked leg's row, in order.
    bool OnLegClicked(CSpiderLeg* leg);
    // The solved flag := no leg shows its first pose (a missing leg never counts as switched).
    void CheckSolved();
    bool CanHover() const { return IsInitialized() && !IsLocked(); }
    static int LegIndex(const std::string& id) { return CSpiderBoard::LegIndex(id); }

    bool IsAnySwitching() const;
    CSpiderLeg* GetLeg(int index) const { return legs_[index]; }

    enum { kSoundMove };

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    bool solved_ = false;
    std::vector<CSpiderLeg*> legs_;
};
