// The two halves of a clip particle file: TCreator_SF decides where, when and with which random
// properties a particle is born; TUpdate_SF moves a living particle and shapes its colour, size
// and angle over its life. Both read the "particle" elements of a "Particles" document, the last
// one counting. Every random range becomes, at load, a table of 25 values drawn with the engine's
// rand; particles then pick from the tables.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/color.h"
#include "foundation/vector.h"

class IParticleSystem;
class TXmlNode;
class XmlNode;

// One slot of a clip particle system; a dead slot is free for emission.
struct Particle {
    float gravity = 0.0f;
    float life = 0.0f;  // seconds
    float age = 0.0f;   // seconds
    float radialAcceleration = 0.0f;
    TVec2 acceleration;
    float startSpeed = 0.0f;  // kept; not read after the spawn
    float tangentialAcceleration = 0.0f;
    float wind = 0.0f;
    TColor startColor = TColor(0, 0, 0, 0);
    TColor midColor = TColor(0, 0, 0, 0);
    TColor endColor = TColor(0, 0, 0, 0);
    TColor color = TColor(0, 0, 0, 0);
    float sizeStart = 0.0f;
    float sizeMid = 0.0f;
    float sizeEnd = 0.0f;
    TVec2 size;      // current width and height
    TVec2 baseSize;  // the texture's width and height
    float angleStart = 0.0f;  // radians
    float angleMid = 0.0f;
    float angleEnd = 0.0f;
    float angle = 0.0f;
    TVec2 position;
    TVec2 velocity;
    TVec2 origin;  // the spawn point
    bool dead = true;
};

// Three-point curve over t in 0..1: start to mid over the first half, mid to end over the second.
float Curve3(float start, float mid, float end, float t);
// Curve3 on each channel, truncated; values outside 0..255 (or not a number) are clamped.
TColor ColourCurve3(TColor start, TColor mid, TColor end, float t);
// Each channel a + b, at most 255.
TColor AddColoursSaturated(TColor a, TColor b);
// v turned by angle radians: x' = x cos a - y sin a, y' = x sin a + y cos a.
TVec2 RotatedVector(const TVec2& v, float angle);

template <typename TParticle>
class TCreator_SF {
public:
    static constexpr int kTableSize = 25;
    // Set in the "flags" attribute: spawn on the outline of the emitter shape only.
    static constexpr std::int32_t kOutlineFlag = 0x1000000;

    explicit TCreator_SF(IParticleSystem* owner = nullptr) : owner_(owner) {}
    virtual ~TCreator_SF() = default;

    // Read every "particle" child of the "Particles" element; a missing attribute reads as 0.
    virtual void LoadText(XmlNode& element);
    virtual void LoadXml(TXmlNode& node);
    // Initialises one dead slot: its random properties from the tables, its spawn point from the
    // emitter shape. Always succeeds.
    virtual bool Emit(TParticle& particle, float dt, int freeCount, int index);

    // Set every frame by the clip part: the emitter's position, size, angle and emission rate.
    void SetEmitterState(const TVec2& position, const TVec2& size, float angle, float rate);
    // A point of the emitter shape, turned and moved with the emitter.
    TVec2 SpawnPoint();

    void SetBaseSize(const TVec2& size) { baseSize_ = size; }
    void SetSizeFactor(const TVec2& factor) { sizeFactor_ = factor; }
    void SetAngleOffset(float angle) { angleOffset_ = angle; }

    float GetEmission() const { return emission_; }
    float GetEmissionRate() const { return emissionRate_; }
    const TVec2& GetFileEmitterSize() const { return fileEmitterSize_; }
    const TVec2& GetEmitterSize() const { return emitterSize_; }
    const TVec2& GetEmitterPosition() const { return emitterPosition_; }
    const TVec2& GetPreviousEmitterPosition() const { return previousEmitterPosition_; }
    const TVec2& GetDirection() const { return direction_; }
    const TVec2& GetSizeFactor() const { return sizeFactor_; }
    const std::string& GetTextureName() const { return textureName_; }
    std::uint32_t GetLastEmissionTime() const { return lastEmissionTime_; }
    // The table of a range: 0 life (seconds), 1 tangential acceleration, 2 start speed,
    // 3 gravity, 4 radial acceleration, 5 wind.
    const float* GetTable(int range) const { return ranges_[range].table; }

private:
    struct SRange {
        float min = 0.0f;
        float max = 0.0f;
        float table[kTableSize] = {};
    };
    enum { kLife, kTangential, kStartSpeed, kGravity, kRadial, kWind, kRangeCount };

    template <typename Node>
    void ReadElement(Node& element);
    void FinishElement();
    static void FillTable(float* table, float min, float max);
    static float Pick(const float* table);
    TColor PickColour() const;

    IParticleSystem* owner_ = nullptr;  // not owned
    TVec2 direction_ = TVec2(0.0f, 1.0f);
    float emission_ = 0.0f;
    float fileEmitterAngle_ = 0.0f;
    int emitterType_ = 0;
    bool outline_ = false;
    float spread_ = 0.0f;
    TVec2 fileEmitterSize_;
    SRange ranges_[kRangeCount];
    TColor startColor_ = TColor(0, 0, 0, 0);
    TColor midColor_ = TColor(0, 0, 0, 0);
    TColor endColor_ = TColor(0, 0, 0, 0);
    TColor baseVariation_ = TColor(0, 0, 0, 0);
    TColor colourTable_[kTableSize] = {};
    float size_[4] = {};  // start, mid, end, variation
    float sizeTable_[kTableSize] = {};
    float spin_[4] = {};  // start, mid, end, variation; radians
    float spinTable_[kTableSize] = {};
    TVec2 baseSize_;
    TVec2 sizeFactor_ = TVec2(1.0f, 1.0f);
    TVec2 previousEmitterPosition_ = TVec2(-1.0f, -1.0f);
    TVec2 emitterPosition_;
    TVec2 emitterSize_;
    float emitterAngle_ = 0.0f;  // the part's angle
    float emissionRate_ = 0.0f;
    float angleOffset_ = 0.0f;
    std::string textureName_;
    std::uint32_t lastEmissionTime_ = 0;
};

template <typename TParticle>
class TUpdate_SF {
public:
    static constexpr std::int32_t kWindFlag = 0x10000;
    static constexpr std::int32_t kGravityBySizeFlag = 0x40000;
    static constexpr std::int32_t kGravityDividedFlag = 0x80000;
    static constexpr std::int32_t kWindBySizeFlag = 0x200000;
    static constexpr std::int32_t kWindDividedFlag = 0x400000;
    static constexpr std::int32_t kForcesAboutEmitterFlag = 0x2000000;

    TUpdate_SF() = default;
    virtual ~TUpdate_SF() = default;

    virtual void LoadText(XmlNode& element);
    virtual void LoadXml(TXmlNode& node);
    // One step of dt seconds of a living particle.
    void Apply(TParticle& particle, float dt) const;

    void SetEmitterPosition(const TVec2& position) { emitterPosition_ = position; }
    int GetMaxLiveParticles() const { return maxLiveParticles_; }
    const TVec2& GetWindVector() const { return windVector_; }

private:
    template <typename Node>
    void ReadElement(Node& element);

    float windDirection_ = 0.0f;
    int maxLiveParticles_ = 0;
    bool gravityBySize_ = false;
    bool gravityDivided_ = false;
    bool forcesAboutEmitter_ = false;
    TVec2 emitterPosition_;
    bool windOn_ = false;
    bool windBySize_ = false;
    bool windDivided_ = false;
    TVec2 windVector_;
};

extern template class TCreator_SF<Particle>;
extern template class TUpdate_SF<Particle>;
