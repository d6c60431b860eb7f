// CAnimator: the engine's unit of animated content. It owns an ordered list of models, a set of
// named animations (each with its functions and timed events) and the list of functions that are
// running. The owner calls Update each frame and later Render.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/vector.h"

class CAnimEvent;
class CAnimFunction;
class CAnimModel;
class IAttachedEntity;
class CHandle;
class SBinary;
class TAssetMap;
class TAtlas;
class TXmlNode;

class CAnimator {
public:
    // One named animation: its functions, its events sorted by time, and its own clock, which
    // advances only while it is the current animation.
    class CAnim {
    public:
        CAnim(CAnimator* owner, const std::string& name);
        virtual ~CAnim();
        CAnim(const CAnim&) = delete;
        CAnim& operator=(const CAnim&) = delete;

        // Clears every event's done flag, rewinds the clock, looks the active function up by
        // name and starts playing.
        void Start();
        // Forgets the active function and stops playing; the functions run on.
        void Stop();
        // With an active function: whether it still runs (once it has ended the animation stops
        // playing). Without one: the playing flag.
        bool IsPlaying();
        // Stops playing and deletes every function and event.
        void Clear();

        // A new function of that type ("1d", "2d") appended to the functions; null for another
        // type.
        CAnimFunction* AddFunction(const std::string& type, const std::string& name);
        // A new empty event appended to the events; the list is not re-sorted.
        CAnimEvent* AddEvent();
        CAnimFunction* FindFunction(const std::string& name) const;
        // Stable sort of the events by time.
        void SortEvents();

        // An ANIMATION element: the flags, then its FUNC and EVENT children in document order
        // (other children and FUNCs of an unknown type are skipped); the events are sorted.
        void LoadXml(TXmlNode& node, CAnimator& animator);
        // The animation record of the binary form after its name, up to its end byte. False
        // when a function's type code is unknown: its data cannot be measured, so the caller
        // must stop reading there. What was read before stays.
        bool LoadBinary(SBinary& stream, CAnimator& animator, const std::string& name);

        CAnimator* GetOwner() const { return owner_; }
        const std::string& GetName() const { return name_; }
        float GetTime() const { return time_; }
        bool IsNoSetCurrent() const { return noSetCurrent_; }
        void SetNoSetCurrent(bool noSetCurrent) { noSetCurrent_ = noSetCurrent; }
        const std::string& GetActiveFunctionName() const { return activeFuncName_; }
        void SetActiveFunctionName(const std::string& name) { activeFuncName_ = name; }
        CAnimFunction* GetActiveFunction() const { return activeFunction_; }
        // Owned by the animation; loaders append to them.
        std::vector<std::unique_ptr<CAnimFunction>>& GetFunctions() { return functions_; }
        std::vector<std::unique_ptr<CAnimEvent>>& GetEvents() { return events_; }

    private:
        friend class CAnimator;

        CAnimator* owner_;
        bool playing_ = false;
        bool noSetCurrent_ = false;
        std::string activeFuncName_;
        CAnimFunction* activeFunction_ = nullptr;
        std::vector<std::unique_ptr<CAnimFunction>> functions_;
        std::string name_;
        std::vector<std::unique_ptr<CAnimEvent>> events_;
        float time_ = 0.0f;
        // Set while the animation fires its time-0 events at its start; a start of the same
        // animation from inside them is ignored, so self-starting events cannot recurse.
        bool starting_ = false;
    };

    CAnimator();
    virtual ~CAnimator();
    CAnimator(const CAnimator&) = delete;
    CAnimator& operator=(const CAnimator&) = delete;

    // UpdateModels, UpdateFunctions, UpdateEntities.
    void Update(float dt);
    void UpdateModels(float dt);
    // Runs the active functions, advances the current animation's clock and fires its events
    // whose time the step passed, then drops the functions that have ended.
    void UpdateFunctions(float dt);
    void UpdateEntities(float dt);
    // The models that are CAnimModels, in list order, then the attached entities.
    void Render();
    // Only the first model of that name, when it is a CAnimModel.
    void RenderModel(const std::string& name);
    // Update(0.5) while the current animation plays, at most 21 times.
    void FastForward();

    // Makes the animation current and starts it: its functions join the active list and start,
    // and its events at time 0 fire. An animation marked no_set_curr is only started.
    void SetAnimation(const std::string& name);
    // Starts the animation without making it current.
    void StartAnimation(const std::string& name);
    // Restarts the current animation, applies its first frame, then stops it and every running
    // function: the properties it drives are left at their start values.
    void StopAnimation();
    // Stops the current animation and every running function where they are: the properties
    // keep the values last applied (a transition that has ended stays at its last frame).
    void StopAnimationKeepingFrame();
    CAnim* FindAnimation(const std::string& name);
    // A new empty animation under the name; null when the name is taken.
    CAnim* AddAnimation(const std::string& name);
    CAnim* GetCurrentAnimation() const { return current_; }
    std::string GetCurrentAnimationName() const;
    bool IsFunctionActive(const CAnimFunction* function) const;

    // AddModel draws the model last (on top), AddModelFront first; a null model is ignored.
    // Both answer the model, now the animator's (null when none was given), in its own type.
    CHandle* AddModel(std::unique_ptr<CHandle> model);
    CHandle* AddModelFront(std::unique_ptr<CHandle> model);
    template <typename T>
    T* AddModel(std::unique_ptr<T> model) {
        T* added = model.get();
        AddModel(std::unique_ptr<CHandle>(std::move(model)));
        return added;
    }
    template <typename T>
    T* AddModelFront(std::unique_ptr<T> model) {
        T* added = model.get();
        AddModelFront(std::unique_ptr<CHandle>(std::move(model)));
        return added;
    }
    // Deletes the first model of that name.
    void RemoveModel(const std::string& name);
    // Takes the first model of that name out of the list and hands it to the caller; null when
    // there is none.
    std::unique_ptr<CHandle> TakeModel(const std::string& name);
    void MoveModelToFront(const std::string& name);
    void MoveModelToBack(const std::string& name);
    // The first model of that name when it is a CAnimModel, else null.
    CAnimModel* GetModel(const std::string& name) const;
    // A model's name then child names ("sprite.pos.x"); models first, then the active functions.
    CHandle* GetHandle(const std::string& path) const;
    float GetFloat(const std::string& path) const;
    TVec2 GetVector(const std::string& path) const;
    bool HasLiveParticles() const;
    const std::vector<std::unique_ptr<CHandle>>& GetModels() const { return models_; }
    // Takes the sprite-transform models out and appends them after the others, sorted by their
    // layer (equal layers keep their order).
    void SortSpriteModels();
    // Moves the common handle models that must write before the others update to the front of
    // the list (they end up in the reverse of their former order).
    void MoveCommonModelsFirst();

    // The model factory: a new, unloaded object for a type name of an animator file or a type
    // code of its binary form; null for anything it does not know. Nothing is added or loaded.
    std::unique_ptr<CHandle> CreateModel(const std::string& type, const std::string& id);
    std::unique_ptr<CHandle> CreateModelByCode(int code, const std::string& id);

    // Entities attached by their owner; updated and drawn after the models, never deleted here.
    std::vector<IAttachedEntity*>& GetEntities() { return entities_; }

    void SetAssetMap(TAssetMap* assetMap) { assetMap_ = assetMap; }
    TAssetMap* GetAssetMap() const { return assetMap_; }
    void SetAtlas(TAtlas* atlas) { atlas_ = atlas; }
    TAtlas* GetAtlas() const { return atlas_; }
    const std::string& GetFileName() const { return fileName_; }

    // Deletes every model, detaches the entities and deletes every animation. The file name, the
    // asset map and the atlas stay.
    void Clear();

    // An animator file: "xml" documents give each top-level ANIMATOR element to Load, "ban"
    // files (under "assets/") go to LoadBinary; other extensions load nothing. A missing file
    // loads nothing. Without append, every ANIMATOR element and every binary load clears first.
    void LoadFromFile(const std::string& name, bool append);
    // One ANIMATOR element: its MODEL and CLIP children through the factory, its ANIMATION
    // children unless an animation of that name exists (the first definition wins); then the
    // common handle models move first.
    void Load(TXmlNode& element, bool append);
    // The binary form, read from the stream's cursor to its end. A record cut short by the end
    // of the data, or a model or function of an unknown type code, ends the reading there; what
    // was read before stays.
    void LoadBinary(SBinary& stream, bool append);

private:
    // Appends the animation's functions to the active list, then resets and starts each, and
    // fires its events at time 0.
    void BeginAnimation(CAnim& animation);
    // Runs an event's actions, then re-arms a cyclic event (re-sorting its animation's events)
    // or marks it done.
    void FireEvent(CAnim& animation, CAnimEvent& event);
    int FindModelIndex(const std::string& name) const;

    TAtlas* atlas_ = nullptr;
    std::vector<IAttachedEntity*> entities_;
    std::map<std::string, CAnim> animations_;
    std::vector<CAnimFunction*> active_;
    CAnim* current_ = nullptr;
    TAssetMap* assetMap_ = nullptr;
    std::string fileName_;
    std::vector<std::unique_ptr<CHandle>> models_;
};
