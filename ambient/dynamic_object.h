// CDynamicObject: the vertex-animated mesh model (type "dynamic_object", binary code 3). A flat
// textured mesh of named mesh objects, played frame by frame from a mesh descriptor (".dyn"
// binary or XML) with named animations, per-frame material opacity, frame events, particle and
// sound effects, fades, and pixel-exact hit tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/sprite_models.h"
#include "foundation/vector.h"

class CDynEffect;
class CDynEvent;
class CDynMaterial;
class CDynMeshObject;
class SByteReader;
class TSpriteLight;

struct SDynAnimation {
    int start = 0;  // absolute frames of the scene, inclusive
    int end = 0;
    std::string nextAnimation;  // what an argument-less PlayAnimation continues with
    std::string name;
    bool loop = false;
    bool stopRequested = false;
};

class CDynamicObject : public CSpriteTransformModel {
    ENGINE_TYPE(CDynamicObject, CSpriteTransformModel)
    CDynamicObject(CAnimator* animator, const std::string& id);
    ~CDynamicObject() override;

    // The animator record after its type code and id: descriptor path (loaded at once), x, y,
    // scale, angle, trans, centre x and y, frame duration, interpolation, each optional.
    void LoadBinary(SBinary& stream) override;
    // "script", "anim_speed", "interpol", then "angle", "x", "y", "cent_x", "cent_y", "trans"
    // and "scale" where present and not empty.
    void LoadXml(TXmlNode& node) override;
    void Render() override;
    void Update(float dt) override;

    // The binary descriptor in a block of bytes (without the loose file's byte count). A cut or
    // damaged block is read up to its damage: whole records before it are kept.
    void LoadDescriptor(const std::uint8_t* data, std::size_t size, const std::string& path);
    // The XML descriptor at the path (root element "DYNAMIC").
    void LoadXmlDescriptor(const std::string& path);
    // centre and "pos" := the average of the objects' (x, y); unchanged without objects.
    void CenterOnObjects();

    // ---- Playback ----
    // An unknown name leaves the current animation as it is.
    void SetAnimation(const std::string& name);
    void PlayAnimation(const std::string& name, bool holdEvents);
    // Steps to the current animation's end without firing events; a looping animation is
    // given a stop request first, so it ends after its current pass.
    void FinishAnimation();
    bool IsPlaying();
    bool IsLoopingAnimation() const;
    bool IsAtAnimationEnd() const;
    void StopAfterLoop();
    void SetReverse(bool flag);
    // Milliseconds per frame; values below 1 are taken as 1, so a step always consumes time.
    void SetFrameDuration(int milliseconds);
    std::string GetAnimationName() const;
    // True when the current animation loops (its stop request aside): what mesh objects and
    // materials wrap by.
    bool IsCurrentLooping() const;

    // ---- Appearance ----
    void StartFade(float speed, float target);
    void StartAppear(float speed, float target);
    void ShowObject(const std::string& name);
    void HideObject(const std::string& name);
    // Once: later lights are ignored. Not owned.
    void AttachLight(TSpriteLight* light);
    // Hears each mesh object (its address) right after that object is drawn.
    void SetController(std::unique_ptr<ICallBack> controller);
    void FadeOutSounds();

    // ---- Geometry ----
    // An empty rectangle at the origin when no vertex matches.
    TRect GetObjectBounds(const std::string& name, bool skipFaded);
    void GetVisibleCenter(TVec2& centre);
    bool HitTest(TPoint point, bool skipFaded);
    // Draws the objects of the name (all for an empty name) into the render texture "buffer",
    // shifted so that their bounds start at its corner.
    void RenderObjectsToTexture(TSafePointer<TTexture*>& texture, TRect& rect, TPoint& centre,
                                const std::string& name);

    // ---- Lookup ----
    CDynMeshObject* FindObject(const std::string& name) const;
    CDynEffect* FindEffect(const std::string& name) const;
    const CDynMaterial* FindMaterial(int id) const;
    const SDynAnimation* FindAnimation(const std::string& name) const;

    const std::vector<std::unique_ptr<CDynMeshObject>>& GetObjects() const { return objects_; }
    const std::map<int, std::unique_ptr<CDynMaterial>>& GetMaterials() const { return materials_; }
    const std::map<std::string, std::unique_ptr<SDynAnimation>>& GetAnimations() const { return animations_; }
    const std::vector<std::unique_ptr<CDynEvent>>& GetEvents() const { return events_; }
    const std::map<std::string, std::unique_ptr<CDynEffect>>& GetEffects() const { return effects_; }
    const SDynAnimation* GetCurrentAnimation() const { return current_; }

    TVec2 GetCentre() const { return centre_; }
    void SetCentre(const TVec2& centre) { centre_ = centre; }
    int GetFirstFrame() const { return firstFrame_; }
    int GetLastFrame() const { return lastFrame_; }
    int GetTicksPerFrame() const { return ticksPerFrame_; }
    int GetFrameDuration() const { return frameDuration_; }
    int GetFrameCounter() const { return frameCounter_; }
    int GetFrameCount() const { return frameCount_; }
    bool IsInterpolating() const { return interpolate_; }
    bool IsReversed() const { return reverse_; }
    bool AreEventsEnabled() const { return eventsEnabled_; }
    bool IsFading() const { return fading_; }
    bool IsAppearing() const { return appearing_; }

private:
    // Loads the descriptor by the three characters after the first "." of the path.
    void LoadScript(const std::string& path);
    // Reads the trailing effect and event records; false at a record of an unknown kind or type,
    // or at a cut.
    bool ReadTrailingRecord(SByteReader& reader);
    // The longest frame span an animation may have.
    static constexpr long long kMaxAnimationFrames = 65536;
    void AddAnimation(std::unique_ptr<SDynAnimation> animation);
    // Every object rebuilds its matrix and takes the interpolation flag.
    void RebuildObjects();
    void RenderObjects(const std::string& name);

    int firstFrame_ = 0;
    int lastFrame_ = 0;
    int ticksPerFrame_ = 160;
    TVec2 centre_;
    bool eventsEnabled_ = true;
    float frameTime_ = 0.0f;
    std::vector<std::unique_ptr<CDynEvent>> events_;
    std::map<std::string, std::unique_ptr<CDynEffect>> effects_;
    std::map<std::string, std::unique_ptr<SDynAnimation>> animations_;
    std::map<int, std::unique_ptr<CDynMaterial>> materials_;
    std::vector<std::unique_ptr<CDynMeshObject>> objects_;
    bool interpolate_ = false;
    int frameDuration_ = 33;
    bool reverse_ = false;
    TSpriteLight* light_ = nullptr;
    bool fading_ = false;
    bool appearing_ = false;
    float fadeTarget_ = 0.0f;
    float fadeSpeed_ = 1.0f;
    std::unique_ptr<ICallBack> controller_;
    int frameCounter_ = 0;
    int frameCount_ = 0;
    SDynAnimation* current_ = nullptr;
};
