// What a mesh carries besides its geometry: effects that live as long as the model (a particle
// system spawning on one of its mesh objects, or a sound) and events bound to absolute frames
// that act on an effect by name when the model reaches their frame.
#pragma once

#include <memory>
#include <string>

#include "ambient/spawn_gizmo.h"

class CAnimator;
class CDynamicObject;
class CDynMeshObject;
class CParticleSystem;
class TSoundChannel;
class TXmlNode;

class CDynEffect {
    ENGINE_ROOT_TYPE(CDynEffect)
    CDynEffect() = default;
    virtual void Render() {}
    virtual void Update(float) {}
    virtual ~CDynEffect() = default;
    CDynEffect(const CDynEffect&) = delete;
    CDynEffect& operator=(const CDynEffect&) = delete;
};

class CDynEffect_PartSystem : public CDynEffect {
    ENGINE_TYPE(CDynEffect_PartSystem, CDynEffect)
    CDynEffect_PartSystem() = default;

    // Makes the system (id "part") for the animator when there is none yet, loads it from the
    // element, sets a "source" spawn gizmo on the mesh object named objectName and hands the
    // system to the animator's model list; the effect keeps using it.
    void Init(const std::string& objectName, TXmlNode& element, CAnimator* animator, CDynamicObject* model);
    void Render() override;
    void Update(float dt) override;
    CParticleSystem* GetSystem() const { return particleSystem_; }

private:
    CParticleSystem* particleSystem_ = nullptr;  // owned by the animator
};

class CDynEffect_Sound : public CDynEffect {
    ENGINE_TYPE(CDynEffect_Sound, CDynEffect)
    CDynEffect_Sound();
    ~CDynEffect_Sound() override;

    // A new channel of the main asset map's sound of that name.
    void Init(const std::string& soundName);
    TSoundChannel* GetChannel() const { return channel_.get(); }

private:
    std::unique_ptr<TSoundChannel> channel_;
};

class CDynEvent {
public:
    explicit CDynEvent(CDynamicObject* owner) : owner_(owner) {}
    virtual ~CDynEvent() = default;
    CDynEvent(const CDynEvent&) = delete;
    CDynEvent& operator=(const CDynEvent&) = delete;

    virtual void Reset() { done = false; }
    virtual void Fire() { done = true; }

    std::string type;       // "part_system" or "sound"
    std::string parameter;  // a particle event acts only on "count"
    int value = 0;
    bool done = false;
    std::string target;  // the effect acted on
    int frame = 0;       // the absolute frame at which it fires

protected:
    CDynamicObject* owner_;
};

// Sets the emission of its particle effect's emitter to value (parameter "count"); Reset sets
// it to 0.
class CDynEvent_PartSystem : public CDynEvent {
public:
    using CDynEvent::CDynEvent;
    void Reset() override;
    void Fire() override;

private:
    // The emitter of the target effect when that is a particle effect with a simple emitter.
    void SetEmission(float value);
};

// Value 1 restarts the target sound from its beginning, 0 stops it; Reset stops it.
class CDynEvent_Sound : public CDynEvent {
public:
    using CDynEvent::CDynEvent;
    void Reset() override;
    void Fire() override;

private:
    TSoundChannel* Channel() const;
};

// The spawn source of a mesh's particle effect: random points of one mesh object that hit it.
// Without an object, or when no point hits, the point is (-1, -1).
class CParticleGizmoDynPoint : public CParticleGizmo {
    ENGINE_TYPE(CParticleGizmoDynPoint, CParticleGizmo)
    CParticleGizmoDynPoint(const std::string& name, CAnimator* owner, CDynMeshObject* object);
    TVec2 RandomPoint() override;

private:
    CDynMeshObject* object_;  // owned by the mesh model
};
