/*
 * Reads the "particle" elements of an effect, gives each new particle its random start values, and
 * moves and shapes a living one over its life. The creator turns every range into a table while
 * loading, so LoadText or LoadXml has to run before Emit can give useful values. Emit picks from
 * those tables and asks SpawnPoint for a place, which depends on the emitter state last set by
 * SetEmitterState. From then on Apply works from what Emit stored in the particle, plus the
 * updater's own wind, gravity and centre settings.
 */
#include "ambient/clip_particle_creator.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "foundation/tinyxml_node.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"

namespace {

// Up to count numbers separated by white space, as "%f %f ..." reads them; every value not read
// (a missing attribute, text that is no number) is 0.
void ReadZeroedFloats(const std::string& text, float* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = 0.0f;
    ReadFloats(text, out, count);
}

TColor ReadColour(const std::string& text) {
    return TColor::FromArgb(static_cast<std::uint32_t>(StringToInt(text)));
}

// Converting a float outside 0..255 to a byte is undefined in C++, so both ends are cut before the
// cast. The negated test also sends NaN to 0, which a plain "value <= 0" would let through.
std::uint8_t ClampedChannel(float value) {
    if (!(value > 0.0f)) return 0;
    return value >= 255.0f ? 255 : static_cast<std::uint8_t>(value);
}

// fn(child) for every child element named "particle", in document order.
template <typename Fn>
void ForEachParticle(TXmlNode& node, Fn fn) {
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        if (child->GetName() == "particle") fn(*child);
    }
}

// The text node keeps its own read position, so it is rewound before the walk, and again
// afterwards for the next reader: creator and updater each walk the same element.
template <typename Fn>
void ForEachParticle(XmlNode& node, Fn fn) {
    node.RewindChildren();
    std::string name;
    XmlNode* child = nullptr;
    while (node.NextChild(name, child)) {
        if (child->IsElement() && name == "particle") fn(*child);
    }
    node.RewindChildren();
}

}  // namespace

// With start 10, mid 20 and end 40, t = 0.25 gives 15, t = 0.5 gives 20 and t = 0.75 gives 30. The
// two halves meet at mid, so there is no jump where the branch changes.
float Curve3(float start, float mid, float end, float t) {
    if (t > 0.5f && t <= 1.0f) return mid + (end - mid) * (t - 0.5f) * 2.0f;
    return start + (mid - start) * 2.0f * t;
}

// The fraction is dropped, not rounded: a channel going from 100 to 101 is 100.5 at t = 0.25 and
// comes out as 100.
TColor ColourCurve3(TColor start, TColor mid, TColor end, float t) {
    auto channel = [t](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        return ClampedChannel(std::trunc(Curve3(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), t)));
    };
    return TColor(channel(start.r, mid.r, end.r), channel(start.g, mid.g, end.g), channel(start.b, mid.b, end.b),
                  channel(start.a, mid.a, end.a));
}

// The sum is made in int because a byte would wrap: 200 + 100 must end as 255, not 44.
TColor AddColoursSaturated(TColor a, TColor b) {
    auto add = [](std::uint8_t x, std::uint8_t y) {
        const int sum = int{x} + int{y};
        return static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
    };
    return TColor(add(a.r, b.r), add(a.g, b.g), add(a.b, b.b), add(a.a, b.a));
}

TVec2 RotatedVector(const TVec2& v, float angle) {
    const float c = CosF2(angle);
    const float s = SinF2(angle);
    return TVec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// ---- TCreator_SF ---------------------------------------------------------------------------

template <typename TParticle>
template <typename Node>
void TCreator_SF<TParticle>::ReadElement(Node& element) {
    auto number = [&element](const char* name) { return StringToFloat(element.GetAttribute(name)); };
    // An angle of 0 means (0, -1), and a quarter turn gives (1, 0). Only the direction is kept
    // here; the speed is multiplied in by Emit.
    direction_ = RotatedVector(TVec2(0.0f, -1.0f), number("direction"));
    emission_ = number("emission");
    // The file's rate holds only until SetEmitterState replaces it; emission_ keeps the file
    // value.
    emissionRate_ = emission_;
    fileEmitterAngle_ = number("emiter_angle");
    emitterType_ = StringToInt(element.GetAttribute("emiter_type"));
    ranges_[kGravity].min = number("grav_min");
    ranges_[kGravity].max = number("grav_max");
    // The file gives life in milliseconds, while ages advance in seconds: 1500 becomes 1.5.
    ranges_[kLife].min = number("life_time_min") / 1000.0f;
    ranges_[kLife].max = number("life_time_max") / 1000.0f;
    ranges_[kRadial].min = number("rad_acc_min");
    ranges_[kRadial].max = number("rad_acc_max");
    ranges_[kStartSpeed].min = number("start_speed_min");
    ranges_[kStartSpeed].max = number("start_speed_max");
    ranges_[kTangential].min = number("tang_acc_min");
    ranges_[kTangential].max = number("tang_acc_max");
    textureName_ = element.GetAttribute("tex_id");
    ranges_[kWind].min = number("wind_min");
    ranges_[kWind].max = number("wind_max");
    spread_ = number("spread");
    // The updater reads other bits of this same attribute, so a new flag must not overlap either
    // set.
    outline_ = (StringToInt(element.GetAttribute("flags")) & kOutlineFlag) != 0;
    startColor_ = ReadColour(element.GetAttribute("start_color"));
    midColor_ = ReadColour(element.GetAttribute("mid_color"));
    endColor_ = ReadColour(element.GetAttribute("end_color"));
    baseVariation_ = ReadColour(element.GetAttribute("base_var_color"));
    // Five numbers are read but the fourth is dropped: "10 20 5 7 4" gives start 10, mid 20, end 5
    // and variation 4. The spin attribute is laid out the same way.
    float five[5];
    ReadZeroedFloats(element.GetAttribute("size"), five, 5);
    size_[0] = five[0];
    size_[1] = five[1];
    size_[2] = five[2];
    size_[3] = five[4];
    ReadZeroedFloats(element.GetAttribute("spin"), five, 5);
    spin_[0] = five[0];
    spin_[1] = five[1];
    spin_[2] = five[2];
    spin_[3] = five[4];
    float two[2];
    ReadZeroedFloats(element.GetAttribute("emiter_size"), two, 2);
    fileEmitterSize_ = TVec2(two[0], two[1]);
    FinishElement();
}

template <typename TParticle>
void TCreator_SF<TParticle>::FinishElement() {
    // A missing or zero extent becomes 1, one axis at a time, so "0 50" gives 1 by 50.
    if (fileEmitterSize_.x == 0.0f) fileEmitterSize_.x = 1.0f;
    if (fileEmitterSize_.y == 0.0f) fileEmitterSize_.y = 1.0f;
    emitterSize_ = fileEmitterSize_;
    // Each channel gets its own draw, from 0 to just under the variation: with 100 the largest
    // draw, 999, gives 99.9 and is cut to 99. A variation of 0 leaves the channel at 0, so the
    // file colour stays unchanged.
    for (TColor& colour : colourTable_) {
        const float r = std::trunc(static_cast<float>(std::rand() % 1000) * (static_cast<float>(baseVariation_.r) / 1000.0f));
        const float g = std::trunc(static_cast<float>(std::rand() % 1000) * (static_cast<float>(baseVariation_.g) / 1000.0f));
        const float b = std::trunc(static_cast<float>(std::rand() % 1000) * (static_cast<float>(baseVariation_.b) / 1000.0f));
        const float a = std::trunc(static_cast<float>(std::rand() % 1000) * (static_cast<float>(baseVariation_.a) / 1000.0f));
        colour = TColor(ClampedChannel(r), ClampedChannel(g), ClampedChannel(b), ClampedChannel(a));
    }
    for (SRange& range : ranges_) FillTable(range.table, range.min, range.max);
    // Size variation only adds, while spin variation is centred on zero: a value of 1 gives sizes
    // from 0 to 0.999 and spins from -0.5 to 0.499.
    FillTable(sizeTable_, 0.0f, size_[3]);
    FillTable(spinTable_, -spin_[3] / 2.0f, spin_[3] / 2.0f);
}

// ReadElement is a template over the node type, so the text and XML forms share one parser and
// cannot drift apart.
template <typename TParticle>
void TCreator_SF<TParticle>::LoadText(XmlNode& element) {
    ForEachParticle(element, [this](XmlNode& particle) { ReadElement(particle); });
}

template <typename TParticle>
void TCreator_SF<TParticle>::LoadXml(TXmlNode& node) {
    ForEachParticle(node, [this](TXmlNode& particle) { ReadElement(particle); });
}

// The range is cut into 1000 steps and max itself is not reached: 2 to 4 gives values from 2 to
// 3.998. Equal bounds fill the table with one constant.
template <typename TParticle>
void TCreator_SF<TParticle>::FillTable(float* table, float min, float max) {
    for (int i = 0; i < kTableSize; ++i) table[i] = min + static_cast<float>(std::rand() % 1000) * ((max - min) / 1000.0f);
}

// Every call draws a new index, so two picks from one table are independent of each other.
template <typename TParticle>
float TCreator_SF<TParticle>::Pick(const float* table) {
    return table[std::rand() % kTableSize];
}

template <typename TParticle>
TColor TCreator_SF<TParticle>::PickColour() const {
    return colourTable_[std::rand() % kTableSize];
}

template <typename TParticle>
void TCreator_SF<TParticle>::SetEmitterState(const TVec2& position, const TVec2& size, float angle, float rate) {
    // The old position has to be saved before the new one overwrites it.
    previousEmitterPosition_ = emitterPosition_;
    emitterPosition_ = position;
    if (previousEmitterPosition_.x == -1.0f && previousEmitterPosition_.y == -1.0f) previousEmitterPosition_ = position;
    emitterSize_ = size;
    emitterAngle_ = angle;
    emissionRate_ = rate;
}

// The point is first made around (0, 0) in the unturned shape, then turned, then moved. Turning
// after the move would swing it around the world origin instead of the emitter's centre.
template <typename TParticle>
TVec2 TCreator_SF<TParticle>::SpawnPoint() {
    const float a = emitterAngle_ - fileEmitterAngle_;
    const float w = emitterSize_.x;
    const float h = emitterSize_.y;
    // Runs from -w/2 to just under w/2: a width of 100 gives -50 to 49.9.
    auto randomX = [w] { return static_cast<float>(std::rand() % 1000) * w / 1000.0f - w / 2.0f; };
    auto randomY = [h] { return static_cast<float>(std::rand() % 1000) * h / 1000.0f - h / 2.0f; };
    TVec2 point;
    if (emitterType_ == 0 && !outline_) {
        point.x = randomX();
        point.y = randomY();
    } else if (emitterType_ == 0) {
        // The side is drawn first, with equal odds whatever its length, so the short sides of a
        // long rectangle get points packed more closely.
        switch (std::rand() % 4) {
            case 0: point = TVec2(randomX(), -h / 2.0f); break;
            case 1: point = TVec2(randomX(), h / 2.0f); break;
            case 2: point = TVec2(-w / 2.0f, randomY()); break;
            default: point = TVec2(w / 2.0f, randomY()); break;
        }
    } else if (emitterType_ == 1) {
        // A vector of length 1 on the outline, or 0 to 0.999 inside, is turned by a random angle
        // and then stretched by half the width and half the height, which makes an ellipse. The
        // length is drawn evenly, so filled shapes are denser towards the centre.
        TVec2 v(0.0f, 1.0f);
        if (!outline_) v.y = static_cast<float>(std::rand() % 1000) / 1000.0f;
        v = RotatedVector(v, static_cast<float>(std::rand() % 1000) / 1000.0f * 3.14f * 2.0f);
        point = TVec2(v.x * w / 2.0f, v.y * h / 2.0f);
    } else {
        return TVec2();
    }
    return RotatedVector(point, a) + emitterPosition_;
}

template <typename TParticle>
bool TCreator_SF<TParticle>::Emit(TParticle& particle, float, int, int) {
    particle.gravity = Pick(ranges_[kGravity].table);
    particle.life = Pick(ranges_[kLife].table);
    particle.age = 0.0f;
    particle.startSpeed = Pick(ranges_[kStartSpeed].table);
    particle.tangentialAcceleration = Pick(ranges_[kTangential].table);
    particle.wind = Pick(ranges_[kWind].table);
    // Each stage picks its own variation, so the three colours shift independently. Variation can
    // only raise a channel.
    particle.startColor = AddColoursSaturated(startColor_, PickColour());
    particle.midColor = AddColoursSaturated(midColor_, PickColour());
    particle.endColor = AddColoursSaturated(endColor_, PickColour());
    // One pick is shared by all three sizes, so a particle is larger or smaller as a whole and its
    // growth keeps its shape. The angles below take a separate pick per stage.
    const float s = Pick(sizeTable_);
    particle.sizeStart = (size_[0] + s) * sizeFactor_.x;
    particle.sizeMid = (size_[1] + s) * sizeFactor_.x;
    particle.sizeEnd = (size_[2] + s) * sizeFactor_.x;
    particle.angleStart = angleOffset_ + spin_[0] + Pick(spinTable_);
    particle.angleMid = angleOffset_ + spin_[1] + Pick(spinTable_);
    particle.angleEnd = angleOffset_ + spin_[2] + Pick(spinTable_);
    // The launch speed is a draw of its own, so it can differ from the startSpeed stored above.
    const float speed = Pick(ranges_[kStartSpeed].table);
    // Spreads evenly around the direction: a spread of 1 gives turns from -0.5 to 0.499 radians.
    const float turn = -spread_ / 2.0f + spread_ / 1000.0f * static_cast<float>(std::rand() % 1000);
    particle.velocity = RotatedVector(direction_ * speed, turn);
    particle.radialAcceleration = Pick(ranges_[kRadial].table);
    // Normalize changes the vector in place, so a copy is used to leave the velocity's length
    // alone.
    TVec2 heading = particle.velocity;
    particle.acceleration = heading.Normalize() * particle.radialAcceleration;
    particle.position = SpawnPoint();
    // Apply measures radial and tangential forces from this point unless the forces are set to act
    // about the emitter.
    particle.origin = particle.position;
    particle.baseSize = baseSize_;
    // Size, colour and angle get their values for this life in the first Apply.
    particle.size = TVec2();
    particle.dead = false;
    lastEmissionTime_ = GetTimeMs();
    return true;
}

// ---- TUpdate_SF ----------------------------------------------------------------------------

template <typename TParticle>
template <typename Node>
void TUpdate_SF<TParticle>::ReadElement(Node& element) {
    windDirection_ = StringToFloat(element.GetAttribute("wind_direction"));
    maxLiveParticles_ = StringToInt(element.GetAttribute("max_life_particles"));
    const std::int32_t flags = StringToInt(element.GetAttribute("flags"));
    windOn_ = (flags & kWindFlag) != 0;
    windBySize_ = (flags & kWindBySizeFlag) != 0;
    windDivided_ = (flags & kWindDividedFlag) != 0;
    gravityBySize_ = (flags & kGravityBySizeFlag) != 0;
    gravityDivided_ = (flags & kGravityDividedFlag) != 0;
    forcesAboutEmitter_ = (flags & kForcesAboutEmitterFlag) != 0;
    // Computed once here rather than for each particle. Direction 0 is (1, 0), unlike the
    // creator's launch direction.
    windVector_ = TVec2(CosF2(windDirection_), SinF2(windDirection_));
}

template <typename TParticle>
void TUpdate_SF<TParticle>::LoadText(XmlNode& element) {
    ForEachParticle(element, [this](XmlNode& particle) { ReadElement(particle); });
}

template <typename TParticle>
void TUpdate_SF<TParticle>::LoadXml(TXmlNode& node) {
    ForEachParticle(node, [this](TXmlNode& particle) { ReadElement(particle); });
}

// Needs a life above 0 and an age no greater than it, so that t stays within 0..1; ParticleUpdater
// retires older particles before calling this.
template <typename TParticle>
void TUpdate_SF<TParticle>::Apply(TParticle& particle, float dt) const {
    const float t = particle.age / particle.life;
    const TVec2 centre = forcesAboutEmitter_ ? emitterPosition_ : particle.origin;
    TVec2 r = particle.position - centre;
    r.Normalize();
    // Positive radial acceleration pushes away from the centre. The tangential part is r turned by
    // a quarter: (1, 0) becomes (0, 1).
    TVec2 acceleration = r * particle.radialAcceleration + TVec2(-r.y, r.x) * particle.tangentialAcceleration;
    if (windOn_) {
        if (windBySize_) {
            const float s = Curve3(particle.sizeStart, particle.sizeMid, particle.sizeEnd, t);
            // Below the threshold the wind is left out, which keeps the division from blowing up.
            // With wind 10 and size 2, the divided form gives 5 and the multiplied form 20.
            if (s > 0.00001f) acceleration += windDivided_ ? windVector_ * (particle.wind / s) : windVector_ * (s * particle.wind);
        } else {
            acceleration += windVector_ * particle.wind;
        }
    }
    particle.acceleration = acceleration;
    particle.velocity += acceleration * dt;
    // Gravity goes straight into the velocity and is not part of the stored acceleration.
    if (gravityBySize_) {
        const float s = Curve3(particle.sizeStart, particle.sizeMid, particle.sizeEnd, t);
        if (s > 0.00001f) particle.velocity.y += gravityDivided_ ? particle.gravity * dt / s : s * particle.gravity * dt;
    } else {
        particle.velocity.y += particle.gravity * dt;
    }
    // Uses the velocity just updated, so this step's forces already affect the move.
    particle.position += particle.velocity * dt;
    particle.color = ColourCurve3(particle.startColor, particle.midColor, particle.endColor, t);
    // The size curve is a scale on the texture's size: 0.5 on 64 by 32 gives 32 by 16.
    particle.size = particle.baseSize * Curve3(particle.sizeStart, particle.sizeMid, particle.sizeEnd, t);
    particle.angle = Curve3(particle.angleStart, particle.angleMid, particle.angleEnd, t);
}

// The template bodies are visible only here, so another particle type needs its own instantiation
// lines.
template class TCreator_SF<Particle>;
template class TUpdate_SF<Particle>;
