/*
 * Reads emitter settings from XML and, step by step, tops up a particle system's live list towards
 * a wanted number. Loading fills the creator's random ranges and key tracks and sets up a source
 * and a destination gizmo; Spawn makes nothing until all three exist. Update compares the emission
 * handle with the live count and calls Spawn, which takes a particle from the system's pool or
 * allocates one, then draws its starting values. Handles and loaded gizmos are entered in the
 * system as raw pointers, so they are taken out again before they are freed.
 */
#include "ambient/particle_emitter.h"

#include <cmath>
#include <cstdlib>

#include "ambient/particle.h"
#include "ambient/particle_system.h"
#include "ambient/spawn_gizmo.h"
#include "foundation/random.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"

namespace {

float Attribute(TXmlNode& node, const char* name) { return StringToFloat(node.GetAttribute(name)); }

// Tells a present attribute from a missing one, so a caller can keep its default. The walk moves
// the node's attribute cursor, hence the rewind before and after it.
bool HasAttribute(TXmlNode& node, const std::string& wanted) {
    node.ResetAttributes();
    std::string name, value;
    bool found = false;
    while (node.NextAttribute(name, value))
        if (name == wanted) found = true;
    node.ResetAttributes();
    return found;
}

SParticleRange Range(TXmlNode& node, const char* val, const char* dif) {
    return SParticleRange{Attribute(node, val), Attribute(node, dif)};
}

// Appends (t, value) of each VAL child to the track.
void LoadKeys(TXmlNode& node, SParticleTrack& track, const char* value) {
    node.ReleaseChild();
    TXmlNode* key = nullptr;
    while (node.NextChild(key))
        if (key->IsName("VAL")) track.keys.emplace_back(Attribute(*key, "t"), Attribute(*key, value));
}

}  // namespace

// With val 10 and dif 4, a RandomUnit of 0.25 gives 0.25 * 4 + (10 - 2) = 9.
float SParticleRange::Random() const {
    if (dif == 0.0f) return val;
    return RandomUnit() * dif + (val - dif / 2.0f);
}

// A bound handle wins over the keys. The search starts at index 1 so that keys[q - 1] exists, and
// it relies on keys in ascending time, since nothing here sorts them. With keys (0, 1), (0.5, 3),
// (1, 0), t = 0.25 stops at q = 1 and gives 1 + 2 * 0.25 / 0.5 = 2, while t = 1.2 runs off the end
// and gives 0.
float SParticleTrack::Evaluate(float t) const {
    if (bound != nullptr) return bound->Get();
    if (keys.empty()) return 1.0f;
    if (keys.size() == 1) return keys[0].second;
    std::size_t q = 1;
    while (keys[q].first < t) {
        ++q;
        if (q >= keys.size()) return 0.0f;
    }
    // Of keys that share a time, the last holds at that time (and no span of zero is divided by).
    if (keys[q].first == t) {
        while (q + 1 < keys.size() && keys[q + 1].first == t) ++q;
        return keys[q].second;
    }
    const auto& [pt, pv] = keys[q - 1];
    const auto& [qt, qv] = keys[q];
    // Reached when t lies before two leading keys that share a time; the division below would then
    // be by zero.
    if (qt == pt) return qv;
    // Before the first key the first span is extended backwards: keys (0.5, 1) and (1, 3) give -1
    // at t = 0.
    return pv + (qv - pv) * (t - pt) / (qt - pt);
}

// ---- SParticleCreator ------------------------------------------------------------------------

SParticleCreator::SParticleCreator() = default;

// A repeated child element overwrites its ranges but appends to its key tracks, so the emitter
// loads each CREATOR into a fresh object.
void SParticleCreator::Load(TXmlNode& node) {
    r.Set(static_cast<float>(StringToInt(node.GetAttribute("r"))));
    g.Set(static_cast<float>(StringToInt(node.GetAttribute("g"))));
    b.Set(static_cast<float>(StringToInt(node.GetAttribute("b"))));
    node.ReleaseChild();
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        TXmlNode& c = *child;
        if (c.IsName("LIFETIME")) {
            lifetime = Range(c, "val", "dif");
        } else if (c.IsName("VEL")) {
            // VEL has two forms: a speed along the line to the destination, or separate x and y
            // ranges. The form not given keeps its zeros, and Spawn falls back to x and y when the
            // speed is not positive.
            if (c.GetAttribute("x").empty() && c.GetAttribute("y").empty()) {
                speed = Range(c, "val", "dif");
            } else {
                velocityX = Range(c, "x", "xd");
                velocityY = Range(c, "y", "yd");
            }
        } else if (c.IsName("GRAV")) {
            gravity = Attribute(c, "val");
        } else if (c.IsName("ANGLE")) {
            angle = Range(c, "val", "val_dif");
            spin = Range(c, "spin", "spin_dif");
        } else if (c.IsName("FRIC")) {
            friction = Range(c, "val", "dif");
        } else if (c.IsName("ACC")) {
            acceleration = Range(c, "val", "dif");
        } else if (c.IsName("SCALE")) {
            // Read only when present, so a SCALE that holds just keys keeps the base scale of 1.
            if (HasAttribute(c, "val")) scale.val = Attribute(c, "val");
            scale.dif = Attribute(c, "dif");
            LoadKeys(c, scaleTrack, "val");
        } else if (c.IsName("TANGENT")) {
            phase = Range(c, "phase", "phase_d");
            cycles = Range(c, "cir_c", "cir_c_d");
            amplitude = Range(c, "ampl", "ampl_d");
            LoadKeys(c, tangentTrack, "val");
        } else if (c.IsName("COLOR")) {
            c.ReleaseChild();
            TXmlNode* key = nullptr;
            while (c.NextChild(key)) {
                if (!key->IsName("VAL")) continue;
                const float t = Attribute(*key, "t");
                alphaTrack.keys.emplace_back(t, Attribute(*key, "a"));
                redTrack.keys.emplace_back(t, Attribute(*key, "r"));
                greenTrack.keys.emplace_back(t, Attribute(*key, "g"));
                blueTrack.keys.emplace_back(t, Attribute(*key, "b"));
            }
            // Any non-empty value binds, even "false". Red, green and blue then ignore their keys,
            // while alpha still follows its own. The tracks point at handles inside this object,
            // so it has to stay at one address while they are in use.
            if (!c.GetAttribute("custom_color").empty()) {
                redTrack.bound = &r;
                greenTrack.bound = &g;
                blueTrack.bound = &b;
            }
        }
    }
}

// ---- CParticleEmitter ------------------------------------------------------------------------

CParticleEmitter::CParticleEmitter(CParticleSystem* system) : system_(system) {}

// The gizmos and creator handles entered in the system leave it before they are deleted.
CParticleEmitter::~CParticleEmitter() {
    if (system_ == nullptr) return;
    if (sourceRegistered_) system_->RemoveChild(source_.get());
    if (destRegistered_) system_->RemoveChild(dest_.get());
    if (creator_) {
        system_->RemoveChild(&creator_->r);
        system_->RemoveChild(&creator_->g);
        system_->RemoveChild(&creator_->b);
    }
}

// The old gizmo leaves the system first, because the assignment destroys it and the system would
// be left holding a dangling child. The flag comes by value: callers update their own afterwards.
void CParticleEmitter::ReplaceGizmo(std::unique_ptr<CParticleGizmo>& slot, std::unique_ptr<CParticleGizmo> gizmo,
                                    bool registered) {
    if (registered && slot && system_ != nullptr) system_->RemoveChild(slot.get());
    slot = std::move(gizmo);
}

// Clearing the flag keeps the destructor from removing a gizmo that was never entered as a child.
void CParticleEmitter::SetSource(std::unique_ptr<CParticleGizmo> gizmo) {
    ReplaceGizmo(source_, std::move(gizmo), sourceRegistered_);
    sourceRegistered_ = false;
}

void CParticleEmitter::LoadXml(TXmlNode& node) {
    CAnimator* animator = system_ != nullptr ? system_->GetAnimator() : nullptr;
    node.ReleaseChild();
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        if (child->IsName("SOURCE")) {
            std::unique_ptr<CParticleGizmo> gizmo = CParticleGizmo::Create(child->GetAttribute("type"), false, "src", animator);
            // When no gizmo is created for the type, the element reconfigures the present source,
            // if there is one, and its registration stays as it was.
            if (!gizmo) {
                if (source_) source_->LoadXml(*child);
                continue;
            }
            gizmo->LoadXml(*child);
            ReplaceGizmo(source_, std::move(gizmo), sourceRegistered_);
            if (system_ != nullptr) system_->AddChild(source_.get());
            sourceRegistered_ = true;
        } else if (child->IsName("DEST")) {
            std::unique_ptr<CParticleGizmo> gizmo = CParticleGizmo::Create(child->GetAttribute("type"), true, "dest", animator);
            if (!gizmo) {
                if (dest_) dest_->LoadXml(*child);
                continue;
            }
            ReplaceGizmo(dest_, std::move(gizmo), destRegistered_);
            if (system_ != nullptr) system_->AddChild(dest_.get());
            destRegistered_ = true;
            dest_->LoadXml(*child);
        } else if (child->IsName("CREATOR")) {
            // The new creator is loaded in full before the old one is touched. Particles hold raw
            // pointers to the creator, so both lists are redirected while the old one still
            // exists.
            auto creator = std::make_unique<SParticleCreator>();
            creator->Load(*child);
            if (system_ != nullptr) {
                if (creator_) {
                    system_->RemoveChild(&creator_->r);
                    system_->RemoveChild(&creator_->g);
                    system_->RemoveChild(&creator_->b);
                }
                // Particles keep reading the settings of their emitter: the new ones.
                for (auto& particle : system_->GetLive()) particle->creator = creator.get();
                for (auto& particle : system_->GetPool()) particle->creator = creator.get();
            }
            // Destroys the old creator, so it must follow the removal of its handles and the
            // redirection of the particles.
            creator_ = std::move(creator);
            if (system_ != nullptr) {
                system_->AddChild(&creator_->r);
                system_->AddChild(&creator_->g);
                system_->AddChild(&creator_->b);
            }
        }
    }
}

// ---- CParticleEmitterSimple ------------------------------------------------------------------

CParticleEmitterSimple::CParticleEmitterSimple(CParticleSystem* system) : CParticleEmitter(system) {
    // A neutral multiplier until a caller or an animation changes it.
    scaleMult_.Set(1.0f);
    if (system_ != nullptr) {
        system_->AddChild(&emission_);
        system_->AddChild(&scaleMult_);
        system_->AddChild(&delay_);
        system_->AddChild(&instant_);
    }
}

CParticleEmitterSimple::~CParticleEmitterSimple() {
    if (system_ == nullptr) return;
    system_->RemoveChild(&emission_);
    system_->RemoveChild(&scaleMult_);
    system_->RemoveChild(&delay_);
    system_->RemoveChild(&instant_);
}

// Settings differ in how they treat other values: "instant_emit" acts only on "true" and never
// switches the handle off, "once" holds unless it is exactly "false", and "init_time" is left
// alone when missing.
void CParticleEmitterSimple::LoadXml(TXmlNode& node) {
    CParticleEmitter::LoadXml(node);
    delay_.Set(Attribute(node, "delay"));
    emission_.Set(static_cast<float>(StringToInt(node.GetAttribute("count"))));
    if (node.GetAttribute("instant_emit") == "true") instant_.Set(1.0f);
    once_ = node.GetAttribute("once") != "false";
    if (HasAttribute(node, "init_time")) initAge_ = Attribute(node, "init_time");
}

void CParticleEmitterSimple::DrawDebug() {
    if (source_) source_->DrawDebug();
    if (dest_) dest_->DrawDebug();
}

void CParticleEmitterSimple::Update(float dt) {
    accumulated_ += dt;
    const float live = static_cast<float>(system_->GetLive().size());
    if (live == 0.0f) emptyStamp_ = GetTimeMs();
    // A step without positive time spawns nothing. Returning here keeps the accumulated time, so
    // short steps add up until the delay is reached.
    if (accumulated_ < delay_.Get() || !(dt > 0.0f)) return;
    const float emission = emission_.Get();
    if (instant_.Get() >= 1.0f) {
        // Fills the whole gap in one step: emission 10 with 3 alive makes 7 attempts. A fraction
        // is cut off here, but the check below may add one more: emission 2.5 from empty gives 2,
        // then a third. A negative gap skips the loop.
        const float missing = std::trunc(emission - live);
        for (float k = 0.0f; k < missing; k += 1.0f) Spawn();
    }
    // Only the instant batch of the first emitting step starts part-way through its life;
    // particles spawned by later code in this method begin at age 0.
    initAge_ = 0.0f;
    const float now = static_cast<float>(system_->GetLive().size());
    if (emission > now) {
        // One particle per emitting step. A zero delay also comes here, which keeps it out of the
        // division below.
        if (once_ || delay_.Get() == 0.0f) {
            Spawn();
        } else {
            // As many as the elapsed delays allow, up to the gap: emission 10, 4 alive, delay 0.5
            // and 1.75 accumulated give min(6, 3) = 3. The unused 0.25 is dropped by the reset
            // below.
            const float count = std::fmin(std::trunc(emission - now), std::trunc(accumulated_ / delay_.Get()));
            for (float k = 0.0f; k < count; k += 1.0f) Spawn();
        }
    }
    accumulated_ = 0.0f;
}

// Later values build on earlier ones: the direction needs the position, and the starting age needs
// the lifetime. A failed spawn still counts as an attempt in Update's loops.
bool CParticleEmitterSimple::Spawn() {
    if (!source_ || !dest_ || !creator_ || system_ == nullptr) return false;
    auto& pool = system_->GetPool();
    auto& live = system_->GetLive();
    const bool light = system_->GetParticleType() == "light";
    // The particle is placed at the end of the live list at once (a pooled one moves there
    // without an allocation) and taken out again when the spawn is dropped.
    if (!pool.empty()) {
        live.splice(live.end(), pool, pool.begin());
        live.back()->Reset();
    } else {
        std::unique_ptr<CParticle> made;
        if (light)
            made = std::make_unique<CParticleLight>();
        else
            made = std::make_unique<CParticleSimple>();
        live.push_back(std::move(made));
    }
    CParticle& p = *live.back();
    p.creator = creator_.get();
    CParticleGizmoLightFly* lightSource = light ? DynamicCast<CParticleGizmoLightFly>(source_.get()) : nullptr;
    // The position comes before the velocity, which is aimed from it. A light particle asks a
    // light-fly source for a place; other combinations take a random point of the source.
    p.position = lightSource != nullptr ? lightSource->PositionFor(&p) : source_->RandomPoint();
    p.SetFlip(false);
    const CParticleGeometry* geometry = system_->GetParticleDesc();
    if (!light && geometry != nullptr && geometry->IsRandomFlip() && RandomUnit() < 0.5f) p.SetFlip(true);
    const float fixedLifetime = system_->GetLifetime().Get();
    // A positive system lifetime overrides the creator's range, which is then not drawn from.
    p.lifetime = fixedLifetime > 0.0f ? fixedLifetime : creator_->lifetime.Random();
    p.gravity = creator_->gravityDirection * creator_->gravity;
    p.age = initAge_ * p.lifetime;
    const TVec2 d = dest_->RandomPoint() - p.position;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // When the two points coincide there is no direction, and the velocity stays as it was rather
    // than being divided by zero.
    if (length != 0.0f) p.velocity = d / length;
    // This draw only picks the branch; the speed used is a second draw. In the other branch the
    // direction to the destination is discarded.
    if (creator_->speed.Random() > 0.0f) {
        p.velocity = p.velocity * creator_->speed.Random();
    } else {
        // Separate statements fix the order of the draws, y first; as constructor arguments their
        // order would be unspecified.
        const float vy = creator_->velocityY.Random();
        const float vx = creator_->velocityX.Random();
        p.velocity = TVec2(vx, vy);
    }
    // Read once per spawn, so a later change of the handle reaches only particles spawned after
    // it.
    p.scaleMultiplier = scaleMult_.Get();
    p.acceleration = p.acceleration * creator_->acceleration.Random();
    p.friction = creator_->friction.Random();
    p.baseScale = creator_->scale.Random();
    p.angle = creator_->angle.Random();
    p.spin = creator_->spin.Random();
    p.amplitude = creator_->amplitude.Random();
    p.cycles = creator_->cycles.Random();
    p.phase = creator_->phase.Random();
    // A coordinate of exactly -1 stands for no point found.
    if (p.position.x == -1.0f || p.position.y == -1.0f) {
        live.pop_back();  // no point found: the particle is deleted, not pooled
        return false;
    }
    return true;
}
