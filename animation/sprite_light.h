// TSpriteLight: a glow overlay. It redraws the vertices of its registered pictures a second time,
// additively, with their opacity scaled by a light level that rises toward a maximum, falls back
// to a minimum or pulses between the two, each step slowing near its far end. The owner creates
// it, registers pictures, starts or stops it and updates it once per frame.
#pragma once

#include <vector>

#include "foundation/safe_pointer.h"
#include "media/texture.h"

class ICallBack;
class TVertexBuffer;

class TSpriteLight {
public:
    TSpriteLight(float max, float riseTime, float fallTime);
    TSpriteLight(const TSpriteLight&) = delete;
    TSpriteLight& operator=(const TSpriteLight&) = delete;

    // Registers a picture: its texture, its own vertex buffer (not owned, drawn in place so the
    // light follows the picture), the primitive kind (0 triangle list, 1 triangle strip) and the
    // number of its vertices.
    void AddSprite(const TSafePointer<TTexture*>& texture, TVertexBuffer* buffer, int kind, int count);

    // On: rising and active. Off: falling (a plain light goes dark once it reaches the minimum).
    void Start(bool on);
    // On: active, bouncing between minimum and maximum, rising first. Off: back to plain mode,
    // falling.
    void SetPulse(bool on);

    // Advances the level by dt seconds: first the fall, then the rise, so a turn at one end is
    // followed at once by a step the other way. A zero rise or fall time reaches its end at once.
    void Update(float dt);
    // While active and enabled: every picture again, additively, each vertex's alpha scaled by
    // the level (at most 255), then each vertex's own alpha back.
    void Draw();

    // Told once when a plain rise reaches the maximum (again only after a fall to the minimum).
    // Not owned.
    void SetCallBack(ICallBack* callBack) { callBack_ = callBack; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // Rate multiplier of pulse mode.
    void SetSpeed(float speed) { speed_ = speed; }
    void SetMin(float min) { min_ = min; }
    void SetLevel(float level) { level_ = level; }

    float GetLevel() const { return level_; }
    bool IsActive() const { return active_; }
    bool IsRising() const { return rising_; }
    bool IsFalling() const { return falling_; }
    bool IsPulse() const { return pulse_; }
    bool IsEnabled() const { return enabled_; }

private:
    struct SEntry {
        TSafePointer<TTexture*> texture;
        TVertexBuffer* buffer = nullptr;
        int count = 0;
        int kind = 0;
    };

    void DrawEntry(SEntry& entry);

    std::vector<SEntry> entries_;
    bool active_ = false;
    float level_ = 0.0f;
    bool falling_ = false;
    bool rising_ = false;
    bool pulse_ = false;
    float riseTime_;
    float fallTime_;
    float max_;
    float speed_ = 1.0f;
    float min_ = 0.0f;
    ICallBack* callBack_ = nullptr;
    bool enabled_ = true;
    bool armed_ = true;
};
