#include "animation/sprite_light.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/call_back.h"
#include "foundation/renderer.h"
#include "foundation/vertex_buffer.h"

namespace {

// The alpha byte of a vertex alpha scaled by the level: truncated, and held within 0..255 so
// that a level above 1 saturates instead of wrapping round to a faint glow.
std::uint8_t ScaledAlpha(std::uint8_t alpha, float level) {
    const double scaled = std::trunc(static_cast<double>(level) * alpha);
    if (!(scaled > 0.0)) return 0;  // also NaN
    return static_cast<std::uint8_t>(std::min(scaled, 255.0));
}

}  // namespace

TSpriteLight::TSpriteLight(float max, float riseTime, float fallTime)
    : riseTime_(riseTime), fallTime_(fallTime), max_(max) {}

void TSpriteLight::AddSprite(const TSafePointer<TTexture*>& texture, TVertexBuffer* buffer, int kind, int count) {
    SEntry entry;
    entry.texture = texture;
    entry.buffer = buffer;
    entry.kind = kind;
    entry.count = count;
    entries_.push_back(entry);
}

void TSpriteLight::Start(bool on) {
    if (on) {
        rising_ = true;
        falling_ = false;
        active_ = true;
    } else {
        falling_ = true;
        rising_ = false;
    }
}

void TSpriteLight::SetPulse(bool on) {
    if (on) {
        active_ = true;
        pulse_ = true;
        rising_ = true;
        falling_ = false;
    } else {
        pulse_ = false;
        Start(false);
    }
}

// The step slows near the far end: the fall divides by fall x (1 + level), the rise by
// rise x (2 - level). A divisor of zero would make the step infinite (or NaN at dt 0), so it
// counts as reaching the end at once.
void TSpriteLight::Update(float dt) {
    const float rate = pulse_ ? dt * speed_ : dt;
    if (falling_) {
        const float divisor = fallTime_ * (1.0f + level_);
        bool reached;
        if (divisor == 0.0f) {
            level_ = min_;
            reached = true;
        } else {
            level_ -= rate / divisor;
            reached = pulse_ ? level_ < min_ : level_ <= min_;
        }
        if (reached) {
            level_ = min_;
            falling_ = false;
            if (pulse_) {
                rising_ = true;
            } else {
                active_ = false;
                armed_ = true;
            }
        }
    }
    if (rising_) {
        const float divisor = riseTime_ * (2.0f - level_);
        bool reached;
        if (divisor == 0.0f) {
            level_ = max_;
            reached = true;
        } else {
            level_ += rate / divisor;
            reached = pulse_ ? level_ > max_ : level_ >= max_;
        }
        if (reached) {
            level_ = max_;
            rising_ = false;
            if (pulse_) {
                falling_ = true;
            } else {
                if (callBack_ != nullptr && armed_) callBack_->OnCallBack(0);
                armed_ = false;
            }
        }
    }
}

void TSpriteLight::Draw() {
    if (!active_ || !enabled_) return;
    for (SEntry& entry : entries_) DrawEntry(entry);
}

// Each vertex keeps its own alpha: a picture whose vertices differ (a fading band, a faded cell
// grid) glows and comes back with its own shape.
void TSpriteLight::DrawEntry(SEntry& entry) {
    TTexture* texture = entry.texture.Get();
    if (texture == nullptr || entry.buffer == nullptr) return;
    TVertex* vertices = entry.buffer->GetVertices();
    if (vertices == nullptr) return;
    const int count = std::min(entry.count, entry.buffer->GetCount());
    if (count <= 0) return;

    std::vector<std::uint8_t> own(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        own[i] = vertices[i].color.a;
        vertices[i].color.a = ScaledAlpha(own[i], level_);
    }
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr) renderer->SetBlend(1);
    texture->Bind();
    entry.buffer->Draw(entry.kind, 0, entry.kind != 0 ? count / 2 : count / 3);
    if (renderer != nullptr) renderer->SetBlend(0);
    for (int i = 0; i < count; ++i) vertices[i].color.a = own[i];
}
