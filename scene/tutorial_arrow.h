// CTutorArrow: an arrow of a tutorial step that points at something on the screen. It plays the
// animator "tutorial/arrow.xml" of the dialogs folder: the sprite model "arrow" (turned by the
// arrow's angle), the vector handle "pos.h" that places it, the optional vector handle
// "part.shift" that moves its animated part, and the animations "show" and "hide".
//
// An arrow stands at a point of the screen, beside the entity it is attached to (by the angle:
// "90" left of it, "-90" right of it, "180" above it, "0" below it), above an inventory place or
// above a model of the HUD. Once handed to its entity (AttachTo) it lives in that entity's
// attached effects, which update, draw and finally delete it; until then the tutorial entity that
// built it owns it. An overall arrow is drawn by the tutorial window, above the window.
#pragma once

#include <memory>
#include <string>

#include "animation/animator.h"
#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "foundation/vector.h"
#include "media/base_effect.h"

class CAnimModel;
class CBaseEntity;
class CTutorEntity;

class CTutorArrow : public CBaseEffect {
public:
    // The animator of every arrow, under the dialogs folder.
    static constexpr const char* kArrowFile = "assets/dialogs/tutorial/arrow.xml";

    // A positioned arrow at the screen point, turned by the angle in degrees; its size is the
    // "arrow" model's picture size, its offset (0, 0).
    CTutorArrow(int x, int y, float angleDegrees);
    // An arrow placed beside the current quest's entity of the attach name by the angle text,
    // moved by the offset; its size is (40, 40). With no such entity yet, it waits at the offset
    // and is placed by the entity's rectangle when it is attached.
    CTutorArrow(const std::string& attachName, const std::string& angleText, const TVec2& offset);
    // Tells the tutorial entity that built it, when that entity still lists it.
    ~CTutorArrow() override;

    // Follows the inventory place of that item (looked up by name at every update, so a place
    // that goes leaves the arrow where it was).
    void AttachToPanelItem(const std::string& itemName);
    // Follows the HUD model of that name.
    void AttachToInterface(const std::string& modelName);
    // Hands the arrow to the entity, whose attached effects own it from now on; an arrow that
    // had no target rectangle yet is placed beside the entity.
    void AttachTo(CBaseEntity* entity, std::unique_ptr<CTutorArrow> self);

    // Renders the animator unless the arrow is overall.
    void Draw() override;
    // Unless "hide" plays: follows the place or the HUD model; then the animator.
    void Update(float seconds) override;
    // Starts the animation unless it is current; an arrow whose entity stands in a close-up that
    // is not opening right now jumps to the animation's end.
    void SetState(const std::string& animation);
    void DrawAnimator() { animator_.Render(); }

    // "hide" is current and no longer plays (or the file has no "hide" and it was asked for).
    bool IsHidden();
    bool IsAttached() const { return attached_; }
    bool IsOverall() const { return overall_; }
    void SetOverall(bool overall) { overall_ = overall; }
    const std::string& GetId() const { return id_; }
    void SetId(const std::string& id) { id_ = id; }
    const std::string& GetAttachName() const { return attachName_; }
    void SetAttachName(const std::string& name) { attachName_ = name; }
    const TVec2& GetSize() const { return size_; }
    CAnimator& GetAnimator() { return animator_; }
    // "pos.h", the point the arrow stands at.
    TVec2 GetPosition() const;

    // The tutorial entity that keeps the arrow in its list; told when the arrow dies.
    void SetOwner(CTutorEntity* owner);

private:
    void LoadAnimator(float angleDegrees);
    // Places an attached arrow beside the rectangle by its angle text.
    void PlaceBeside(const TRect& target);

    CAnimator animator_;
    bool attached_ = false;
    std::string panelItem_;
    std::string interfaceModel_;
    TVec2 size_;
    TVec2 offset_;
    std::string id_;
    std::string attachName_;
    std::string angleText_;
    bool overall_ = false;
    // An attached arrow whose entity was missing when it was built.
    bool waitsForTarget_ = false;
    bool hideAsked_ = false;
    TSafePointer<CBaseEntity*> owner_;
};

// The rectangle an arrow points at for the entity: the bounds of the current frame of an
// animated entity's mesh, else the visual's rectangle (position -/+ half its size); false when
// the entity has no visual.
bool GetTutorTargetRect(CBaseEntity* entity, TRect& rect);

// How the tutorial reaches the models of the quest's HUD (the "interface" that arrows and areas
// name): the current quest's HUD model of that name, or, once a lookup is set here, the lookup's
// answer. A name nothing knows, or a model that is not a picture, gives null: the arrow or area
// then has no HUD model.
class CSpriteAnimModel;
using TTutorInterfaceLookup = CAnimModel* (*)(const std::string& name);
void SetTutorInterfaceLookup(TTutorInterfaceLookup lookup);
CSpriteAnimModel* FindTutorInterfaceModel(const std::string& name);
