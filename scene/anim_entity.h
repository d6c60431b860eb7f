// CAnimEntity, CComplexAnimEntity: the entity of an ANIM element of a view definition: a door
// that opens, a mechanism that turns. It has named animation states that scripts play, chain,
// stop and revert, tells its script when an animation has finished (OnComplete, once per
// started animation), holds entities while it plays (items put into a mechanism), and can keep
// its view busy until it is done ("block_until_complete").
//
// Two modes, fixed by the visual the view loader gives it:
// - mesh mode: a CAnimVisual whose animator holds the mesh model "anim"; the states name the
//   mesh's animations;
// - picture mode: a CVisual of the cross-fade effect ("cross_fade.xml"), whose animation "fade"
//   fades the sprite model "entity" into the sprite model "finish"; each state is a pair of
//   layout items of the view (start and finish picture).
//
// CAnimEntity holds the animation interface with the mesh behaviour; CComplexAnimEntity adds the
// states, the picture mode and the ENTRY items, and is the one that is created.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "scene/entity.h"

class CAnimVisual;
class CDynamicObject;
class CQuest;
class TSpriteLight;
class TTexture;
class TXmlNode;

// An entity id with a weak pointer to the entity: the items an animated entity holds, and the
// entities a panel task controls.
struct SNamedEntity {
    std::string id;
    TSafePointer<CBaseEntity*> entity;
};

// Copies the rectangle (0, 0, width, height) of a render target (the shared "buffer") into a
// texture of its own under the name, one that can be read (a dynamic texture drawn into), so
// that a later render into the buffer leaves the copy alone and hit tests can read its texels.
// The copy holds the rectangle at its top-left corner; null when nothing could be made.
TSafePointer<TTexture*> KeepRenderedPicture(const TSafePointer<TTexture*>& buffer, const TRect& rect,
                                            const std::string& name);

class CAnimEntity : public CEntity {
    ENGINE_TYPE(CAnimEntity, CEntity)
    // An entity of the id with no values yet, type "ANIM", the quest of the view.
    CAnimEntity(const std::string& id, IView* view, std::unique_ptr<IVisual> visual);
    // Deletes the held items; a raised playing-animation count of the view is lowered.
    ~CAnimEntity() override;

    // Refused while the tutorial blocks the entity or a playing animation may not be broken.
    bool Click(const TPoint& point) override;
    // The mesh bounds (unless "area" is set) or the ordinary hit test; the light follows.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    void Update(float seconds) override;
    // The ANIM save form; a playing animation is saved as finished (unless it loops) and its
    // items go back first.
    void Save(TXmlNode& element) override;
    // No shine starts during an animation.
    void ShowShine(bool on) override;

    virtual bool IsModelPlaying();
    // Starts what "animation" names (script command Animate).
    virtual void Play();
    // Starts the animation of that name (mesh part).
    virtual void SetAnimation(const std::string& name);
    // Ends a looping animation after its pass (at once with finish).
    virtual void Stop(bool finish);
    virtual void OnAnimationComplete();
    virtual void CheckAnimationEnd();
    // Plays the current mesh animation backwards, or forwards again.
    virtual void Revert(const std::string& name);
    virtual void LoadLight(TXmlNode& element);
    virtual void InitAnimation();
    virtual bool CanBreak();
    // Takes the entity out of its view (or the hand) and holds it until the next completion.
    virtual void LinkItem(CBaseEntity* entity);
    // Every live item goes back: the one from the hand to the hand (and into the panel with
    // pushToPanel), the others to their views.
    virtual void ReleaseItems(bool pushToPanel);
    // Draws the entity (mesh: the named objects) into the shared render texture; rect is the
    // drawn part of it and point the centre of the drawn part on screen.
    virtual void RenderToTexture(TSafePointer<TTexture*>& texture, TRect& rect, TPoint& point,
                                 const std::string& objectName);

    bool IsAnimationRunning() const { return playing_; }
    // Mesh mode: shows or hides the mesh object and records "_" + name.
    void ShowItem(const std::string& objectName, const std::string& show);
    // Mesh mode: the mesh model's sounds fade out.
    void StopModelSounds();
    const std::map<std::string, SNamedEntity>& GetItems() const { return items_; }
    // Whether the entity holds one unit of its view's playing-animation count.
    bool HoldsViewAnimation() const { return raisedCount_; }
    const TRect& GetBounds() const { return bounds_; }

protected:
    // Mesh parts of the operations, shared by the two classes.
    void PlayMesh();
    void SetMeshAnimation(const std::string& name);
    void CompleteMesh();
    // The view's playing-animation count, raised at most once per entity and lowered only by
    // the entity that raised it.
    void RaiseViewCount();
    void LowerViewCount();
    // Runs OnComplete once per started animation.
    void ReportComplete(const std::string& name);
    // After a completion: the cursor and hover of the view on screen follow the new picture.
    void RefreshHover();
    CAnimVisual* GetAnimVisual() const;
    CDynamicObject* GetMeshModel() const;
    void TakeMeshBounds();
    // Holds an entity of the view's list: the view lets go of it and the entity owns it.
    void HoldItem(CBaseEntity* entity, std::unique_ptr<CBaseEntity> owned);

    std::map<std::string, SNamedEntity> items_;
    // The items taken out of a view, owned while held; the one from the hand is not owned.
    std::map<std::string, std::unique_ptr<CBaseEntity>> ownedItems_;
    TSafePointer<CBaseEntity*> heldItem_;
    CQuest* quest_ = nullptr;
    bool playing_ = false;
    bool lit_ = false;
    std::unique_ptr<TSpriteLight> light_;
    TRect bounds_;
    bool raisedCount_ = false;
};

class CComplexAnimEntity : public CAnimEntity {
    ENGINE_TYPE(CComplexAnimEntity, CAnimEntity)
    struct SState {
        std::string name;
        float speed = 1.0f;
        std::string startLayer;
        std::string finishLayer;
        bool loop = false;
    };

    // The view loader's constructor: values from the attributes, then the ENTRY items and the
    // STATE records, the first picture or mesh animation, and the light.
    CComplexAnimEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);
    ~CComplexAnimEntity() override;

    // As the entity's script call, but the value "applied" refuses the first argument, Apply is
    // not refused by "pick", and the acquire record survives.
    bool RunScript(const std::string& name, const std::string& argument1,
                   const std::string& argument2) override;
    void Draw() override;
    void Update(float seconds) override;
    // Mesh mode: "_" + object shows or hides it, "draw" with "appear" or "fade" fades the mesh.
    void SetValue(const std::string& key, const std::string& value) override;
    void Save(TXmlNode& element) override;

    bool IsModelPlaying() override;
    void Play() override;
    // The empty name: the state after the current one.
    void SetAnimation(const std::string& name) override;
    void Stop(bool finish) override;
    void OnAnimationComplete() override;
    void CheckAnimationEnd() override;
    void Revert(const std::string& name) override;
    void LoadLight(TXmlNode& element) override;
    void InitAnimation() override;
    bool CanBreak() override;
    void RenderToTexture(TSafePointer<TTexture*>& texture, TRect& rect, TPoint& point,
                         const std::string& objectName) override;

    const SState* FindState(const std::string& name) const;
    // The state after the one named by "animation", or null (also when it names no state).
    const SState* NextState() const;
    void SetFadeSpeed(float speed);
    // The view's layout item as the picture of the sprite model (attribute) and its place.
    void ShowLayerPicture(const std::string& layoutItem, const std::string& attribute);
    // Picture mode: the fade lets go of both pictures: "entity" shown, "finish" hidden.
    void CloseAnimation();

    bool IsMeshMode() const { return meshMode_; }
    const std::vector<SState>& GetStates() const { return states_; }

private:
    void ReadEntry(TXmlNode& entry);

    bool meshMode_ = false;
    std::vector<SState> states_;
};
