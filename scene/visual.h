// IVisual: the picture of an entity: an owned animator with a draw level and sub-level.
// CVisual: the usual visual: float, vector and texture attributes kept by name and mirrored
// into the animator's handles and sprite models of the same name (so an attribute survives a
// new animator), and the position, size, centre and picture that answer the entity's hit tests.
// CAnimVisual: a visual whose animator plays mesh animations; its operations get their meaning
// in the mesh visual.
//
// Attribute names are handle paths: "entity" is the sprite model of the picture, "entity.pos"
// its position, "entity.center" its pivot, "entity.trans" its opacity, "pos.h" the position
// handle of animator files that move the whole picture, and "size" the picture's size (a plain
// attribute without a handle).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "animation/animator.h"
#include "foundation/rect.h"
#include "foundation/type_identity.h"
#include "foundation/vector.h"
#include "media/texture_ref.h"

class CHandle;
class TAtlas;
class TXmlNode;
struct TAtlasItem;

class IVisual {
    ENGINE_ROOT_TYPE(IVisual)
    IVisual();
    virtual ~IVisual();
    IVisual(const IVisual&) = delete;
    IVisual& operator=(const IVisual&) = delete;

    // The animator's animation of that name becomes current, then the animator is updated by 0.
    virtual void SetAnimation(const std::string& name);
    // The current animation restarts at time 0, its first frame is applied and it stops.
    virtual void StopAnimation();
    // The animator's handle at the dotted path, or null.
    virtual CHandle* GetHandle(const std::string& path) const;
    virtual void Draw();
    virtual void Update(float seconds);
    virtual TPoint GetPos() const = 0;
    virtual void SetPos(int x, int y) = 0;
    virtual void LoadAnimator(const std::string& path) = 0;
    virtual void SetAtlas(TAtlas* atlas) = 0;
    virtual bool HitTestModel(const TPoint& point) = 0;
    virtual bool HitTestOutline(const TPoint&, int) { return false; }
    virtual bool HitTestPrecise(const TPoint& point) = 0;
    virtual bool HitTestBounds(const TPoint& point) = 0;
    virtual void Save(TXmlNode& element) = 0;

    bool HasAnimator() const { return animator_ != nullptr; }
    CAnimator* GetAnimator() const { return animator_.get(); }
    CAnimator::CAnim* FindAnimation(const std::string& name) const;
    CAnimator::CAnim* GetCurrentAnimation() const;

    int GetLevel() const { return level_; }
    void SetLevel(int level) { level_ = level; }
    int GetSubLevel() const { return subLevel_; }
    void SetSubLevel(int subLevel) { subLevel_ = subLevel; }

protected:
    std::unique_ptr<CAnimator> animator_;
    int level_ = 0;
    int subLevel_ = 0;
};

class CVisual : public IVisual {
    ENGINE_TYPE(CVisual, IVisual)
    CVisual();
    ~CVisual() override;

    // Attributes. Each setter stores the value (inserting the name when new), then sets the
    // animator's handle of that path when it is of the attribute's kind; a handle of another
    // kind is left alone.
    void SetFloat(const std::string& name, float value);
    // Also: the first "size" becomes the size entry and the newest name containing "center"
    // the centre entry; "entity.pos" and "pos.h", whichever was set last, is the position.
    void SetVector(const std::string& name, const TVec2& value);
    // The stored values ((0, 0) or 0 when absent); an animation's changes are not seen.
    float GetFloat(const std::string& name) const;
    TVec2 GetVector(const std::string& name) const;
    bool HasAttribute(const std::string& name) const;
    bool HasTextures() const { return !textures_.empty(); }
    TVec2 GetPosition() const { return position_ != nullptr ? *position_ : TVec2(); }
    TVec2 GetSize() const { return size_ != nullptr ? *size_ : TVec2(); }
    // From position - size / 2 to position + size / 2, each corner truncated.
    TRect GetRect() const;
    // The "entity" texture, or null.
    TTextureRef* GetEntityTexture() const { return picture_; }

    // Texture attributes: each replaces the attribute of that name. "entity" becomes the
    // picture and sets "size" to its source rectangle's size; a sprite model of the name gets
    // the picture's rectangle and texture.
    // From an atlas item under the reference name; a null item only removes the attribute
    // ("size" stays, a sprite model of that name gets an empty texture).
    void SetTexture(const TAtlasItem* item, const std::string& referenceName, const std::string& name);
    // A texture of the main asset map by name.
    void LoadTextureAttribute(const std::string& textureName, const std::string& name);
    // A copy of an existing reference.
    void SetEffect(const TTextureRef& reference, const std::string& name);
    // The atlas item of that name as the picture; when the atlas also has a layout item of the
    // name, the visual moves to its centre and takes its index as level. Nothing without the
    // item.
    void SetModelTexture(TAtlas* atlas, const std::string& referenceName, const std::string& itemName);

    // The animator's "pos.h" vector when it has one, else its "entity.pos"; truncated.
    TPoint GetPos() const override;
    // "pos.h" then "entity.pos", then the animator's update by 0.
    void SetPos(int x, int y) override;

    // The atlas of the animators made from now on (not owned).
    void SetAtlas(TAtlas* atlas) override { atlas_ = atlas; }
    TAtlas* GetAtlas() const { return atlas_; }
    // "file" or "file!animation": a new animator from the file, the animation started when
    // named, the position carried over, every attribute applied again.
    void LoadAnimator(const std::string& path) override;
    // The same from an ANIMATOR element, no animation started; the visual keeps a copy of the
    // element, which its save writes.
    void LoadAnimatorXml(TXmlNode& element);
    // Sets every float, vector and texture attribute into the animator (particle gizmos are
    // not touched), then updates it by 0.001 s so that the models have the values before the
    // first draw.
    void ApplyAttributes();
    // A new animator holding one sprite model "entity" with its own sprite; no attribute is
    // applied (the caller sets the texture).
    void CreateEntitySprite();
    // A mesh model "anim" added to the animator (made when missing) from a MODEL element:
    // "script", "anim_speed" = 33 / "speed" truncated (a speed of 0 or less counts as 1),
    // "interpol" and "trans"; then an update by 0.
    void LoadModelElement(TXmlNode& element);
    // The MODEL element that LoadModelElement gives the mesh model, built into built.
    static void BuildModelElement(TXmlNode& element, TXmlNode& built);
    // The file and the animation name of "file!animation" (split at the first "!").
    static void SplitAnimationPath(const std::string& path, std::string& file, std::string& animation);

    // Hit tests, in the view's coordinates. The test rectangle: with a centre entry from
    // position - centre to position + size - centre, else position -/+ size / 2, truncated.
    // Inside the rectangle (false without a position).
    bool HitTestBounds(const TPoint& point) override;
    // Inside, and the picture's texel under the point is not transparent (true without a
    // picture).
    bool HitTestPrecise(const TPoint& point) override;
    // Inside, and the texel's alpha is above the threshold (true without a picture).
    bool HitTestOutline(const TPoint& point, int threshold) override;
    // The sprite model "entity"'s own hit test.
    bool HitTestModel(const TPoint& point) override;

    // ATTR children for the floats, vectors and textures (each in name order, numbers as
    // "%8.5f"), a copy of the animator element, then "level" and "sub_level".
    void Save(TXmlNode& element) override;

    const TXmlNode* GetAnimatorElement() const { return animatorElement_.get(); }

protected:
    // Deletes the animator and makes a new one over the main asset map and the atlas.
    void CreateAnimator();

private:
    // Replaces the texture attribute; a null reference only removes it.
    void PutTexture(const std::string& name, const TTextureRef* reference);
    TRect TestRect() const;
    // The texel of the picture under the point, or false when the point misses the rectangle;
    // hit is set when there is no picture to ask.
    bool PictureTexel(const TPoint& point, TTexture*& texture, int& column, int& row) const;

    std::map<std::string, float> floats_;
    std::map<std::string, TVec2> vectors_;
    std::map<std::string, TTextureRef> textures_;
    TVec2* position_ = nullptr;
    TVec2* size_ = nullptr;
    TVec2* center_ = nullptr;
    TTextureRef* picture_ = nullptr;
    std::unique_ptr<TXmlNode> animatorElement_;
    TAtlas* atlas_ = nullptr;
};

// The mesh operations act on every mesh model (CDynamicObject) of the animator and ignore its
// other models; without a mesh model they do nothing, answer false or give an empty name.
class CAnimVisual : public CVisual {
    ENGINE_TYPE(CAnimVisual, CVisual)
    // Whether any mesh model still plays.
    virtual bool IsPlaying();
    // Every mesh model plays the animation; hold keeps its frame events silent.
    virtual void PlayAnimation(const std::string& name, bool hold);
    // Every mesh model runs its animation to the end at once.
    virtual void FinishAnimation();
    // Whether any mesh model loops its current animation (a pending stop request ends the loop).
    virtual bool IsLooping();
    // Every looping mesh model stops at the end of its current pass.
    virtual void StopAfterLoop();
    // The first mesh model's current animation.
    virtual std::string GetAnimationName();
    // Every mesh model's frame duration := 33 / speed milliseconds.
    virtual void SetSpeed(float speed);
    // Every mesh model plays backwards (true) or forwards.
    virtual void SetReverse(bool reverse);
    // Every mesh model shows or hides its mesh object of that name.
    virtual void SetObjectVisible(const std::string& object, bool visible);
};
