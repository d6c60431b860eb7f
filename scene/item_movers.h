// The item movers: effects that carry an item across the screen and hand it on at the end.
//
// CEntityMover flies a picked item (its picture, or one mesh object of an animated entity) from
// the scene into its place in the inventory strip; CEntityMoverExt flies an item to a point of
// the HUD (the diary book, the medallion) and then calls back into the quest; CHogMover flies a
// caught object back to its layout place in its view; CDiaryMover fades an item out in place
// and adds a diary page.
//
// Each plays the animation "move" of an animator file of the effects folder: the file's sprite
// model "entity" gets the item's picture, the vector function "moving" runs from the start to
// the end point, the float function "scaling" from the start to the end scale, and the float
// handle "entity.trans" hides the sprite once the item has arrived. A mover refers to its item
// only through a weak pointer: an item deleted during the flight is skipped at the end.
//
// Every CEntityMover (and so every CHogMover and CDiaryMover) is counted from its construction
// to its deletion by one program-wide counter, CEntityMover::GetLiveCount; the inventory panel
// stays open while it is not 0. CEntityMoverExt is not counted.
#pragma once

#include <string>

#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "scene/base_entity.h"
#include "scene/script_effect.h"

class CEntity;
class CQuest;
class IView;

class CEntityMover : public CScriptEffect {
    ENGINE_TYPE(CEntityMover, CScriptEffect)
    // The entity's picture flies from the entity (or from the mouse, when the mouse is more than
    // half the width or height away and the entity has no "scale_effect") to its place in the
    // inventory strip, shrinking to the strip's scale.
    CEntityMover(CQuest* quest, CEntity* entity, float width, float height);
    // One mesh object of the source entity's "anim" model flies instead of the picture; the
    // object leaves the source's mesh in the first frame its copy is drawn. A null source flies
    // nothing but still hands the entity to the strip at the end.
    CEntityMover(CQuest* quest, CEntity* entity, CEntity* source, const std::string& objectName);
    ~CEntityMover() override;

    // Nothing once finished; else the flight, and on the first draw the mesh object hidden.
    void Draw() override;
    // The flight; once "move" has ended, the end action (once), then finished when the file's
    // particles have died.
    void Update(float dt) override;
    // Hides the sprite; then, for a living entity: "draw" and "pick" := "true", the entity
    // enters its place in the strip, its OnPicked runs and an "acquire" value posts the
    // "acquire" event. Runs once.
    void OnFinish() override;

    // The item in flight, or null once it has been handed on or deleted.
    CBaseEntity* GetEntity() const { return entity_.Get(); }
    bool IsDone() const { return done_; }
    // The movers alive now.
    static int GetLiveCount();

protected:
    // The construction the hidden-object and diary movers share: the file with "move", no
    // names, not done; counted.
    CEntityMover(CQuest* quest, const std::string& path);

    // The start and end points of "moving" and the end value of "scaling".
    void SetFlight(const TPoint& from, const TPoint& to);
    void SetStartScale(float scale);
    void SetEndScale(float scale);
    // The sprite "entity" gets the entity's "entity" texture.
    void TakePicture(CBaseEntity* entity);
    // Hides the flying sprite and marks the end action done; false when it was already done.
    bool BeginFinish();

    CQuest* quest_;
    TSafePointer<CBaseEntity*> entity_;
    std::string sourceName_;
    std::string objectName_;
    bool done_ = false;
};

class CHogMover : public CEntityMover {
    ENGINE_TYPE(CHogMover, CEntityMover)
    // From the entity's position in the view on screen (else the active view) to the centre of
    // that view's layout item of the entity's "defModel" name (else of its own name). Without
    // the view or the layout item the flight ends where it starts.
    CHogMover(CQuest* quest, CEntity* entity);

    // The entity goes back into the view (PutObj), takes its model again (SetModel), hears
    // OnPush, and the view re-sorts its entities. Runs once; nothing when the entity or the
    // view has gone.
    void OnFinish() override;

    const std::string& GetViewName() const { return viewName_; }

private:
    std::string viewName_;
};

class CDiaryMover : public CEntityMover {
    ENGINE_TYPE(CDiaryMover, CEntityMover)
    // The entity stays in its view and fades out along the file's "entity.trans".
    CDiaryMover(CQuest* quest, CEntity* entity, const std::string& page);

    // Draws nothing: the entity's own picture fades in place.
    void Draw() override {}
    // The flight, then the entity's picture takes the file's "entity.trans".
    void Update(float dt) override;
    // The entity, when it still exists, leaves its view and is deleted; the page is added in
    // any case (the page is the player's progress, also when the entity was deleted during the
    // flight). Runs once.
    void OnFinish() override;

    const std::string& GetPage() const { return page_; }

private:
    std::string page_;
};

class CEntityMoverExt : public CScriptEffect {
    ENGINE_TYPE(CEntityMoverExt, CScriptEffect)
    // From start (in the coordinates of the entity's view) to end (on the screen), at scale 1.
    CEntityMoverExt(CQuest* quest, CEntity* entity, const TPoint& start, const TPoint& end);

    void Draw() override;
    void Update(float dt) override;
    // Hides the sprite; a living entity hears OnAcquireItem with its name; then the completion
    // callback runs on the quest. Runs once.
    void OnFinish() override;

    // The quest member that completes the acquisition (the diary, the medallion).
    void SetCompletionCallback(void (CQuest::*callback)()) { callback_ = callback; }
    CBaseEntity* GetEntity() const { return entity_.Get(); }
    bool IsDone() const { return done_; }

private:
    CQuest* quest_;
    TSafePointer<CBaseEntity*> entity_;
    void (CQuest::*callback_)() = nullptr;
    bool done_ = false;
};
