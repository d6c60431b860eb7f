/*
 * Plays a mesh model made of named objects whose pose, material opacity and frame events follow
 * one frame clock. Loading reads a descriptor and then the placement values, and ends by
 * rebuilding the objects so that they match. SetAnimation picks a span of absolute scene frames
 * and restarts a counter relative to its start; Update turns elapsed seconds into whole steps of
 * that counter, or a blend between steps, and passes them on to objects and materials. The
 * playback methods share the counter, the direction flag and the current animation's stop request,
 * and several call Update with 0 to refresh the pose without firing events. Drawing, bounds and
 * hit tests then work on the objects.
 */
#include "ambient/dynamic_object.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "ambient/mesh_effects.h"
#include "ambient/mesh_object.h"
#include "animation/sprite_light.h"
#include "foundation/binary.h"
#include "foundation/record_reader.h"
#include "foundation/renderer.h"
#include "foundation/error_log.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "media/texture.h"

CDynamicObject::CDynamicObject(CAnimator* animator, const std::string& id)
    : CSpriteTransformModel(animator, id) {}

// Events and effects act on objects and materials by name, so they go first; the controller
// last, as it may hold on to the objects it was called with.
CDynamicObject::~CDynamicObject() {
    // Left to the compiler, the members would go in reverse order of declaration, with the
    // controller first and the events last. The explicit clears give the opposite order, so they
    // have to stay even though the containers free themselves.
    events_.clear();
    effects_.clear();
    objects_.clear();
    materials_.clear();
    animations_.clear();
    controller_.reset();
}

// ---- Loading ---------------------------------------------------------------------------------

void CDynamicObject::LoadScript(const std::string& path) {
    // The search takes the first dot, not the last: "door.dyn" gives "dyn", while "door.v2.dyn"
    // gives "v2." and loads nothing. A path without a dot gives an empty kind and is ignored too.
    const std::size_t dot = path.find('.');
    const std::string kind = dot == std::string::npos ? std::string() : path.substr(dot + 1, 3);
    if (kind == "dyn") {
        std::uint32_t size = 0;
        TResourceManager* manager = TResourceManager::Get();
        const std::uint8_t* data = manager != nullptr ? manager->GetDyn(path, size) : nullptr;
        if (data != nullptr) {
            LoadDescriptor(data, size, path);
            return;
        }
        // Not in the mesh blob: the loose file, a byte count and the bytes.
        SBinary loose;
        // A path that maps to no file ends quietly here; the error is logged just for a file that
        // is found but cannot be read.
        if (MapFilePath(path).empty()) return;
        if (loose.LoadFromFile(path, true)) LoadDescriptor(loose.GetData(), loose.GetSize(), path);
        else LogErrorOnce("The mesh file " + path + " cannot be read");
    } else if (kind == "xml") {
        LoadXmlDescriptor(path);
    }
}

// Each object is built again from its own base, so calling this more than once starts from the
// same input. The loaders call it last, after the placement values and the interpolation flag have
// their final values.
void CDynamicObject::RebuildObjects() {
    for (auto& object : objects_) {
        object->Build(object->GetBase());
        object->SetInterpolate(interpolate_);
    }
}

void CDynamicObject::LoadXml(TXmlNode& node) {
    const std::string path = node.GetAttribute("script");
    const std::string speed = node.GetAttribute("anim_speed");
    if (!speed.empty()) SetFrameDuration(StringToInt(speed));
    // The flag can only be switched on here; any other value leaves it as it was.
    if (node.GetAttribute("interpol") == "true") interpolate_ = true;
    LoadScript(path);

    // The angle starts again from 0 whatever the descriptor or an earlier load left, while the
    // other values below keep what they had when their attribute is missing or empty.
    angle_.Set(0.0f);
    auto has = [&node](const char* name) { return !node.GetAttribute(name).empty(); };
    auto value = [&node](const char* name) { return StringToFloat(node.GetAttribute(name)); };
    if (has("angle")) angle_.Set(value("angle"));
    if (has("x")) pos_.SetX(value("x"));
    if (has("y")) pos_.SetY(value("y"));
    if (has("cent_x")) centre_.x = value("cent_x");
    if (has("cent_y")) centre_.y = value("cent_y");
    if (has("trans")) trans_.Set(value("trans"));
    if (has("scale")) scale_.Set(value("scale"));
    RebuildObjects();
}

void CDynamicObject::LoadBinary(SBinary& stream) {
    SRecordReader reader(stream);
    std::string path;
    const bool hasPath = reader.OptionalString(path);
    if (!path.empty()) LoadScript(path);
    angle_.Set(0.0f);
    // The fields follow one another in the stream, so each read is nested in the success of the
    // one before: after a failed read the later fields are not attempted, and the values already
    // taken stay.
    if (hasPath && ReadBinaryTransform(reader)) {
        std::int16_t value = 0;
        bool present = false;
        if (ReadOptionalShort(reader, value, &present)) {
            if (present) centre_.x = value;
            if (ReadOptionalShort(reader, value, &present)) {
                if (present) centre_.y = value;
                if (ReadOptionalShort(reader, value, &present)) {
                    if (present) SetFrameDuration(value);
                    // Seeded with the current setting, so a read that leaves the byte untouched
                    // changes nothing.
                    std::uint8_t flag = interpolate_ ? 1 : 0;
                    if (reader.OptionalByte(flag)) interpolate_ = flag != 0;
                }
            }
        }
    }
    RebuildObjects();
}

// ---- Playback --------------------------------------------------------------------------------

void CDynamicObject::SetFrameDuration(int milliseconds) { frameDuration_ = std::max(1, milliseconds); }

// Does not touch the direction, the stop request or the frame time; PlayAnimation deals with the
// first two around this call.
void CDynamicObject::SetAnimation(const std::string& name) {
    auto found = animations_.find(name);
    if (found == animations_.end()) return;
    current_ = found->second.get();
    frameCounter_ = 0;
    // Frame numbers come from data: the span is taken in 64 bits and kept within int.
    const long long span = static_cast<long long>(current_->end) - current_->start;
    // The counter runs relative to the start: an animation from 100 to 130 gets a count of 30, and
    // counter 5 means scene frame 105. Objects and materials are given the absolute frames
    // instead.
    frameCount_ = static_cast<int>(std::clamp<long long>(span, INT_MIN, INT_MAX));
    for (auto& object : objects_) object->SetRange(current_->start, current_->end);
    for (auto& [id, material] : materials_) material->SetRange(current_->start, current_->end);
    // Every event is armed again, so a replayed animation can fire the same events once more.
    for (auto& event : events_) {
        event->done = false;
        event->Reset();
    }
}

void CDynamicObject::PlayAnimation(const std::string& name, bool holdEvents) {
    if (holdEvents) eventsEnabled_ = false;
    // Clears the request on the animation being left. SetAnimation does not do it, so a loop
    // stopped earlier would otherwise refuse to wrap when it is next played.
    if (current_ != nullptr) current_->stopRequested = false;
    std::string chosen = name;
    // An empty name continues with the follower named in the current animation; if that is empty
    // too, the last branch settles the current one.
    if (chosen.empty() && current_ != nullptr) chosen = current_->nextAnimation;
    if (!chosen.empty()) {
        SetAnimation(chosen);
        // Besides setting the direction, this runs Update with 0, which brings the objects to the
        // new animation at once.
        SetReverse(false);
    } else if (current_ != nullptr) {
        // Nothing to continue with: the current animation is settled where it is.
        if (IsAtAnimationEnd())
            frameCounter_ = reverse_ ? frameCount_ : 0;
        else
            FinishAnimation();
    }
    if (holdEvents) eventsEnabled_ = true;
}

// With a count of 30 and the counter at 0, the budget is 2 * (30 + 0 + 4) = 68 half steps, or 34
// frames. That covers the 31 steps a looping animation needs to pass its last frame.
void CDynamicObject::FinishAnimation() {
    // The frames skipped through here would otherwise fire their events all in one burst.
    eventsEnabled_ = false;
    // Without the request Update would wrap the counter at the end of each pass, and the loop
    // below would run until its budget is spent.
    if (IsLoopingAnimation()) current_->stopRequested = true;
    // Half-frame steps reach the end within twice the frame span; the bound guarantees a
    // return whatever the counters hold.
    long long budget = 2LL * (std::abs(static_cast<long long>(frameCount_)) + std::abs(static_cast<long long>(frameCounter_)) + 4);
    // A model without objects never steps: it stops at once rather than spinning.
    const float half = static_cast<float>(frameDuration_) / 1000.0f / 2.0f;
    while (!objects_.empty() && !IsAtAnimationEnd() && budget-- > 0) Update(half);
    Update(0.0f);
    eventsEnabled_ = true;
}

// More than a query: at the end it changes the frame clock. The time is first set to 0 so that the
// zero update shows the exact final frame, which is left out after a stop request. Then a full
// frame is stored, so the next Update steps at once and a following animation starts without a
// frame's delay.
bool CDynamicObject::IsPlaying() {
    if (!IsAtAnimationEnd() || IsLoopingAnimation()) return true;
    frameTime_ = 0.0f;
    if (current_ == nullptr || !current_->stopRequested) Update(0.0f);
    frameTime_ = static_cast<float>(frameDuration_) / 1000.0f;
    return false;
}

bool CDynamicObject::IsCurrentLooping() const { return current_ != nullptr && current_->loop; }

bool CDynamicObject::IsLoopingAnimation() const { return current_ != nullptr && current_->loop && !current_->stopRequested; }

// A looping animation shows both its first and last frame, so it ends one step beyond: with a
// count of 30 it ends at 31, or at -1 in reverse. One that does not loop ends on reaching 30, or 0
// in reverse. No animation counts as ended.
bool CDynamicObject::IsAtAnimationEnd() const {
    if (current_ == nullptr) return true;
    if (current_->loop) return reverse_ ? frameCounter_ < 0 : frameCounter_ > frameCount_;
    return reverse_ ? frameCounter_ < 1 : frameCounter_ >= frameCount_;
}

void CDynamicObject::StopAfterLoop() {
    if (current_ != nullptr && current_->loop) current_->stopRequested = true;
}

// The counter stays where it is, so reversing an animation that does not loop while it stands at 0
// puts it at its end immediately.
void CDynamicObject::SetReverse(bool flag) {
    reverse_ = flag;
    for (auto& object : objects_) object->SetReverse(flag);
    for (auto& [id, material] : materials_) material->SetReverse(flag);
    Update(0.0f);
}

std::string CDynamicObject::GetAnimationName() const { return current_ != nullptr ? current_->name : std::string(); }

// ---- Update and drawing ----------------------------------------------------------------------

void CDynamicObject::Update(float dt) {
    // Fades run on elapsed time, apart from the frame clock: from 200 at speed 100, a step of 0.5
    // seconds gives 150. Clamping to the target makes the last step land on it exactly, and then
    // clears the flag.
    if (fading_) {
        float v = trans_.Get() - dt * fadeSpeed_;
        if (v <= fadeTarget_) {
            v = fadeTarget_;
            fading_ = false;
        }
        trans_.Set(v);
    } else if (appearing_) {
        float v = trans_.Get() + dt * fadeSpeed_;
        if (v >= fadeTarget_) {
            v = fadeTarget_;
            appearing_ = false;
        }
        trans_.Set(v);
    }

    const float angle = angle_.Get();
    const float scale = scale_.Get();
    for (auto& object : objects_) {
        object->SetAngle(angle);
        object->SetScale(scale);
    }
    // A model without objects still fades, but its frame clock, effects and events stand still.
    if (objects_.empty()) return;

    frameTime_ += dt;
    const float d = static_cast<float>(frameDuration_) / 1000.0f;
    if (frameTime_ >= d) {
        // One long update may take several steps: at 33 ms a frame, 0.07 seconds gives two steps
        // and keeps 0.004 for the next call, so no time is lost.
        while (frameTime_ >= d) {
            frameTime_ -= d;
            // A counter at the end of int stays there instead of overflowing.
            if (reverse_ ? frameCounter_ > INT_MIN : frameCounter_ < INT_MAX) frameCounter_ += reverse_ ? -1 : 1;
            // Wraps after the last frame has had its step: with a count of 30, counter 31 becomes
            // 0, and in reverse -1 becomes 30. A requested stop disables this and lets the counter
            // run past the end.
            if (IsLoopingAnimation() && IsAtAnimationEnd()) frameCounter_ = reverse_ ? frameCount_ : 0;
            for (auto& object : objects_) object->Step();
            for (auto& [id, material] : materials_) material->StepOpacity();
        }
    } else {
        // The share of the current frame that has passed, from 0 up to but not including 1: 0.011
        // of 0.033 seconds gives about a third. With interpolation off it stays 0.
        const float t = interpolate_ ? frameTime_ / d : 0.0f;
        for (auto& object : objects_) object->Interpolate(t);
        for (auto& [id, material] : materials_) material->LerpOpacity(t);
    }

    for (auto& [name, effect] : effects_) effect->Update(dt);

    // Updates with 0 just refresh the pose, so they must not fire events; FinishAnimation and
    // PlayAnimation hold events back through the flag.
    if (dt == 0.0f || current_ == nullptr || !eventsEnabled_) return;
    // Events hold absolute scene frames, so the start is added back, in 64 bits because both
    // values may lie near the ends of int.
    const long long frame = static_cast<long long>(frameCounter_) + current_->start;
    for (auto& event : events_)
        if (!event->done && event->frame == frame) event->Fire();
}

void CDynamicObject::RenderObjects(const std::string& name) {
    for (auto& object : objects_) {
        if (!name.empty() && object->GetName() != name) continue;
        object->Draw();
        if (controller_) controller_->OnCallBack(reinterpret_cast<std::intptr_t>(object.get()));
    }
}

void CDynamicObject::Render() {
    RenderObjects(std::string());
    if (light_ != nullptr) light_->Draw();
    // A particle effect's system is also a model of the animator, which updates and draws it
    // at its own place: it runs at twice the frame time and is drawn twice. Effect art has been
    // tuned with this, so it is kept.
    for (auto& [effectName, effect] : effects_) effect->Render();
}

// ---- Appearance ------------------------------------------------------------------------------

void CDynamicObject::StartFade(float speed, float target) {
    // Fading and appearing exclude each other, since they share one speed and one target; the
    // newest call wins. The speed is the change of trans per second and should be positive, as the
    // direction comes from the flag.
    fading_ = true;
    appearing_ = false;
    fadeSpeed_ = speed;
    fadeTarget_ = target;
}

void CDynamicObject::StartAppear(float speed, float target) {
    appearing_ = true;
    fading_ = false;
    fadeSpeed_ = speed;
    fadeTarget_ = target;
}

void CDynamicObject::ShowObject(const std::string& name) {
    for (auto& object : objects_)
        if (object->GetName() == name) object->SetVisible(true);
}

void CDynamicObject::HideObject(const std::string& name) {
    for (auto& object : objects_)
        if (object->GetName() == name) object->SetVisible(false);
}

void CDynamicObject::AttachLight(TSpriteLight* light) {
    if (light_ != nullptr || light == nullptr) return;
    light_ = light;
    // Hands over the buffers that exist at this moment, so the descriptor has to be loaded first.
    // Objects without a vertex buffer are left out.
    for (auto& object : objects_)
        if (object->GetVertexBuffer() != nullptr)
            light->AddSprite(object->GetTexture(), object->GetVertexBuffer(), 0, object->GetVertexCount());
}

void CDynamicObject::SetController(std::unique_ptr<ICallBack> controller) { controller_ = std::move(controller); }

void CDynamicObject::FadeOutSounds() {
    for (auto& [name, effect] : effects_)
        if (auto* sound = DynamicCast<CDynEffect_Sound>(effect.get()))
            if (TSoundChannel* channel = sound->GetChannel(); channel != nullptr && channel->IsPlaying())
                channel->FadeTo(0.5f, 0.0f);
}

// ---- Geometry --------------------------------------------------------------------------------

namespace {
// The first vertex's alpha stands for the whole object. An object without faces or vertices does
// not count as faded.
bool FadedOut(const CDynMeshObject& object) {
    return object.GetFaceCount() > 0 && object.GetVertices() != nullptr && object.GetVertices()[0].color.a < 10;
}
}  // namespace

TRect CDynamicObject::GetObjectBounds(const std::string& name, bool skipFaded) {
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (auto& object : objects_) {
        if (!name.empty() && object->GetName() != name) continue;
        if (skipFaded && FadedOut(*object)) continue;
        const TVertex* vertices = object->GetVertices();
        for (int i = 0; vertices != nullptr && i < object->GetVertexCount(); ++i) {
            const TVertex& v = vertices[i];
            // The first vertex found seeds all four sides; starting from 0 would pull the origin
            // into each rectangle.
            if (!any) {
                left = right = v.x;
                top = bottom = v.y;
                any = true;
            }
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
    }
    if (!any) return TRect();
    return TRect(TruncToInt(left), TruncToInt(top), TruncToInt(right), TruncToInt(bottom));
}

// Takes the first object in list order whose first vertex has an alpha above 10, and leaves the
// argument unchanged if there is none. The bounds are looked up by name, so they also take in
// other unfaded objects of that name.
void CDynamicObject::GetVisibleCenter(TVec2& centre) {
    for (auto& object : objects_) {
        if (object->GetFaceCount() == 0 || object->GetVertices() == nullptr || object->GetVertices()[0].color.a <= 10)
            continue;
        const TRect b = GetObjectBounds(object->GetName(), true);
        const int width = b.right - b.left;
        const int height = b.bottom - b.top;
        centre = TVec2(static_cast<float>(b.left + width / 2), static_cast<float>(b.top + height / 2));
        return;
    }
}

bool CDynamicObject::HitTest(TPoint point, bool skipFaded) {
    for (auto& object : objects_)
        if (object->HitTest(point, skipFaded)) return true;
    return false;
}

void CDynamicObject::RenderObjectsToTexture(TSafePointer<TTexture*>& texture, TRect& rect, TPoint& centre,
                                            const std::string& name) {
    // Measured before drawing, since both the shift and the returned values depend on it. With
    // bounds starting at (100, 50), the view moves everything by (-100, -50), so that corner lands
    // at (0, 0).
    const TRect b = GetObjectBounds(name, false);
    const int width = b.right - b.left;
    const int height = b.bottom - b.top;
    texture = CreateTexture(1024, 768, TTexture::kRenderTarget, "buffer");
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->BeginRenderToTexture(texture)) {
        renderer->PushState();
        TMatrix view;
        view.Translate(static_cast<float>(-b.left), static_cast<float>(-b.top));
        // Only the middle transform is replaced; the other two are passed back as they are, and
        // the push and pop around the drawing restore the caller's state.
        renderer->SetTransforms(renderer->GetTransform(0), view, renderer->GetTransform(2));
        // An empty name draws the whole model, including light and effects, though the bounds
        // cover the objects alone; a given name draws just the matching objects.
        if (name.empty())
            Render();
        else
            RenderObjects(name);
        renderer->PopState();
        renderer->EndRenderToTexture();
    }
    // Set even if nothing could be drawn. The rectangle is relative to the texture's corner, while
    // the centre stays in the model's own drawing coordinates: bounds from 100 to 141 give a width
    // of 41 and a centre of 120.
    rect = TRect(0, 0, width, height);
    centre = TPoint(b.left + width / 2, b.top + height / 2);
}

// ---- Lookup ----------------------------------------------------------------------------------

CDynMeshObject* CDynamicObject::FindObject(const std::string& name) const {
    // Names may repeat, and the first object in list order is returned. The pointer stays owned by
    // the model, as with the other lookups, which also give null for an unknown key.
    for (auto& object : objects_)
        if (object->GetName() == name) return object.get();
    return nullptr;
}

CDynEffect* CDynamicObject::FindEffect(const std::string& name) const {
    auto found = effects_.find(name);
    return found != effects_.end() ? found->second.get() : nullptr;
}

const CDynMaterial* CDynamicObject::FindMaterial(int id) const {
    auto found = materials_.find(id);
    return found != materials_.end() ? found->second.get() : nullptr;
}

const SDynAnimation* CDynamicObject::FindAnimation(const std::string& name) const {
    auto found = animations_.find(name);
    return found != animations_.end() ? found->second.get() : nullptr;
}
