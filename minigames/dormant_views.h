// Three views that the view factory has no tag for, kept complete although nothing opens them:
//
// - CBrickGameView ("BRICKGAMEVIEW"): a wall of bricks the player picks up and trades two at a
//   time until every brick is on its own place; then the wall falls out of the picture;
// - CFrogsView ("FROGS"): flasks that start mixed by clicks of their own; the rest is the
//   framework's;
// - CLift ("LIFT", a plain view): a lift with a stage container and a door that swallows clicks
//   while it moves.
//
// CBrickGameEntity is a brick, CStageContainer the lift's stages.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/safe_pointer.h"
#include "minigames/mini_game.h"
#include "scene/entity.h"

class TSoundChannel;
class CVisual;

// A brick: its picture, and a shadow picture drawn with it that shows while the pointer is over
// the brick.
class CBrickGameEntity : public CEntity {
    ENGINE_TYPE(CBrickGameEntity, CEntity)
    // The entity of the element; the shadow owned.
    CBrickGameEntity(TXmlNode& element, IView* view, std::unique_ptr<CVisual> visual, std::unique_ptr<CVisual> shadow);
    ~CBrickGameEntity() override;

    // The brick's click test: the precise test of its picture. Nothing else happens.
    bool Click(const TPoint& point) override;
    void Draw() override;
    void Update(float seconds) override;

    // The hovered state := the point is on the picture; the shadow shows while hovered.
    void UpdateHover(const TPoint& point);
    // Remembers the picture's height as the base of the fall.
    void StoreBaseY();
    // Both pictures to the point.
    void SetPos(int x, int y);
    // Both pictures to the stored base height plus the offset.
    void SetFallOffset(float offset);

    TPoint GetPos() const;
    CVisual* GetShadow() const { return shadow_.get(); }

private:
    std::unique_ptr<CVisual> shadow_;
    int baseY_ = 0;
};

class CBrickGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CBrickGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CBrickGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the sounds of "sound" and "sound_get", "fall_speed", the
    // bricks, rounds of 50 silent random swaps until the wall is mixed unless the game is done, the wall "stena" and the entity
    // "finger" (both required), the wall's start height; a done game lets the wall fall at once.
    CBrickGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CBrickGameView() override;

    // Picks up a brick, or trades the held brick with the brick under the point (completing the
    // game when every brick is on its place), or puts the held brick back.
    bool OnMouseDown(const TPoint& point) override;
    // The hover of every brick, and the held brick follows the pointer.
    bool OnMouseMove(const TPoint& point) override;
    // The wall falls; from the script, ten half-second updates follow at once. True: the wall
    // completes the game itself.
    bool FinishHook(bool fromScript) override;
    // The view, and while falling the wall and the bricks move down; from 520 pixels on the game
    // completes.
    void Update(float seconds) override;

    // Every place holds the brick of its own name.
    bool IsInPlace() const;
    CBrickGameEntity* GetHeld() const { return held_; }
    const std::vector<CBrickGameEntity*>& GetBricks() const { return bricks_; }
    const std::map<std::string, CBrickGameEntity*>& GetPlaces() const { return places_; }
    bool IsFalling() const { return falling_; }
    float GetFallOffset() const { return fallOffset_; }
    float GetFallSpeed() const { return fallSpeed_; }

    static constexpr int kSwaps = 50;
    static constexpr int kSwapRounds = 100;
    static constexpr float kFallDistance = 520.0f;

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    // Two random bricks clicked one after the other, as the player would.
    void RandomSwap();
    void Release(const TPoint& at);
    static void Restart(TSoundChannel* channel);

    CBrickGameEntity* held_ = nullptr;
    TPoint heldFrom_;
    std::vector<CBrickGameEntity*> bricks_;
    std::vector<std::string> names_;
    std::map<std::string, CBrickGameEntity*> places_;
    float fallOffset_ = 0.0f;
    float fallSpeed_ = 300.0f;
    std::unique_ptr<TSoundChannel> sound_;
    std::unique_ptr<TSoundChannel> soundGet_;
    bool falling_ = false;
    bool soundsOn_ = false;
    CEntity* wall_ = nullptr;
    CEntity* finger_ = nullptr;
    int wallStartY_ = 0;
};

class CFrogsView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CFrogsView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CFrogsView::TypeId || CMiniGame::IsKindOf(id); }

    static constexpr int kFrogs = 5;
    static constexpr int kAttempts = 25;

    // The framework's constructor; when the flask "frogs_kolba1" exists, 25 attempts at mixing:
    // two random flasks each clicked at their frog's position (the five frogs and flasks are
    // then required), and a view update by 0.
    CFrogsView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    // Handled, and nothing else: the hand is not emptied here.
    bool OnRightMouseDown(const TPoint&) override { return true; }
};

// The lift's stages: the stage it stands at and whether it is moving.
class CStageContainer : public CEntity {
    ENGINE_TYPE(CStageContainer, CEntity)
    // The element's entity; the stage from its value "stage" (empty: "1").
    CStageContainer(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);

    // The current stage.
    std::string ClickStage() const { return stage_; }
    void SetStage(const std::string& stage) { stage_ = stage; }
    bool IsMoving() const { return moving_; }
    void SetMoving(bool moving) { moving_ = moving; }
    // "id", every value and the current stage as "stage".
    void Save(TXmlNode& element) override;

private:
    std::string stage_;
    bool moving_ = false;
};

class CLift : public CView {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CLift::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CLift::TypeId || CView::IsKindOf(id); }

    CLift(TXmlNode& definition, CQuest* quest, TAtlas* atlas);

    // Unless "_clickblok" exists, the buttons of "lift_knopki" are cleared ("stage1" to
    // "stage4") and the entities "stage4" to "stage1" made pickable.
    void OnOpen() override;
    // The current stage into "hint" of "lift_knopki", the container's state into a STAGES child,
    // the container out of the view, then the plain view's save.
    void Save(TXmlNode& element) override;
    // While the door moves or the stages do, a point on the door is swallowed.
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    // The current stage into "hint" of "lift_knopki" (also during a dry run), then the plain
    // view's.
    bool OnHintPick(bool perform) override;

    CStageContainer* GetStages() const;

private:
    // The door is there and the lift is busy: the point hits the door.
    bool DoorSwallows(const TPoint& point) const;
    void StoreHint();

    TSafePointer<CBaseEntity*> stages_;
    // The removed container, kept alive until the view goes (a save does not end the view).
    std::unique_ptr<CBaseEntity> removedStages_;
};
