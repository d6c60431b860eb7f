/*
 * Loads the spline curves that drive float and vector handles, from XML or from a binary stream,
 * and creates the two kinds of function by type name or by number. Each derived loader runs the
 * base loader first, for the handle path and the speed, and then adds its own flags and key
 * points; in the binary form both parts come from one stream, so this order is part of the format.
 * Loading binds nothing: Start, in the base template, asks ResolveTarget for the handle, and
 * Update then evaluates the curve filled here.
 */
#include "animation/anim_function.h"

#include <cstdlib>

#include "animation/animator.h"
#include "foundation/binary.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"

namespace {

constexpr float kDefaultTension = 0.5f;

float TensionAttribute(const TXmlNode& point) {
    const std::string k = point.GetAttribute("k");
    return k.empty() ? kDefaultTension : StringToFloat(k);
}

}  // namespace

float RandomFloat(float lo, float hi) {
    if (hi < lo) return hi;
    // With lo 0 and hi 2 a draw of 5000 gives 1.0 and the highest draw, 9999, gives about 1.9998.
    return lo + (hi - lo) / 10000.0f * static_cast<float>(std::rand() % 10000);
}

// ---- CAnimFunction ---------------------------------------------------------------------------

CAnimFunction::CAnimFunction(CAnimator* owner, const std::string& name)
    : CHandle(name), owner_(owner) {
    speed_.Set(1.0f);
    // As a child, speed_k can be reached through CAnimator::GetHandle under this function's name,
    // but only while the function is in the animator's active list.
    AddChild(&speed_);
}

CAnimFunction::~CAnimFunction() = default;

void CAnimFunction::LoadBinary(SBinary& stream) {
    SRecordReader reader(stream);
    std::string path;
    // A failed read keeps the earlier path.
    if (reader.String(path)) handlePath_ = path;
    speed_.Set(1.0f);
}

void CAnimFunction::LoadXml(TXmlNode& node) {
    handlePath_ = node.GetAttribute("handle");
    const std::string speed = node.GetAttribute("speed_k");
    speed_.Set(speed.empty() ? 1.0f : StringToFloat(speed));
}

CHandle* CAnimFunction::ResolveTarget() const {
    return owner_ != nullptr ? owner_->GetHandle(handlePath_) : nullptr;
}

namespace {

bool ReadValue(SRecordReader& reader, float& value) { return reader.Float(value); }

bool ReadValue(SRecordReader& reader, TVec2& value) { return reader.Float(value.x) && reader.Float(value.y); }

// Optional linear and cycle bytes, then key point records up to a 0 record byte. A record cut
// short by the end of the stream adds nothing and ends the reading.
template <typename V>
void LoadCurveBinary(SBinary& stream, TSplineFunc<V>& curve, bool& linear, bool& cycle) {
    SRecordReader reader(stream);
    std::uint8_t flag = 0;
    if (!reader.OptionalByte(flag)) return;
    linear = flag != 0;
    // Cleared so that the linear flag cannot pass into cycle if the read leaves it unset.
    flag = 0;
    if (!reader.OptionalByte(flag)) return;
    cycle = flag != 0;
    std::uint8_t record = 0;
    while (reader.Byte(record) && record != 0) {
        // An unknown record byte is skipped alone, without a payload: after a 7 the very next byte
        // is taken as a record byte again.
        if (record != 1) continue;
        float t = 0.0f;
        V value{};
        float k = kDefaultTension;
        if (!reader.Float(t) || !ReadValue(reader, value) || !reader.OptionalFloat(k)) return;
        curve.AddKey(t, value, k);
    }
}

}  // namespace

// ---- CAnimFunction1D -------------------------------------------------------------------------

CAnimFunction1D::CAnimFunction1D(CAnimator* owner, const std::string& name)
    : TCurveFunction1D(owner, name) {}

void CAnimFunction1D::LoadXml(TXmlNode& node) {
    CAnimFunction::LoadXml(node);
    const std::string timeshift = node.GetAttribute("timeshift");
    linear_ = node.GetAttribute("linear") == "true";
    float start = 0.0f;
    if (timeshift == "random") {
        const std::string range = node.GetAttribute("random");
        start = RandomFloat(0.0f, range.empty() ? 1.0f : StringToFloat(range));
    } else {
        start = StringToFloat(timeshift);
    }
    // The shift is fixed at load; Start and Reset go back to this same value, so a random one does
    // not change between runs.
    time_ = timeshift_ = start;
    cycle_ = node.GetAttribute("cycle") == "true";
    TXmlNode* point = nullptr;
    while (node.NextChild(point)) {
        if (!point->IsName("POINT")) continue;
        curve_.AddKey(StringToFloat(point->GetAttribute("t")),
                      StringToFloat(point->GetAttribute("val")), TensionAttribute(*point));
    }
}

void CAnimFunction1D::LoadBinary(SBinary& stream) {
    CAnimFunction::LoadBinary(stream);
    LoadCurveBinary(stream, curve_, linear_, cycle_);
}

void CAnimFunction1D::Reset() { time_ = timeshift_; }

// ---- CAnimFunction2D -------------------------------------------------------------------------

CAnimFunction2D::CAnimFunction2D(CAnimator* owner, const std::string& name)
    : TCurveFunction2D(owner, name) {}

void CAnimFunction2D::LoadXml(TXmlNode& node) {
    CAnimFunction::LoadXml(node);
    time_ = timeshift_ = StringToFloat(node.GetAttribute("timeshift"));
    // Any text sets it, "false" included.
    linear_ = !node.GetAttribute("linear").empty();
    cycle_ = node.GetAttribute("cycle") == "true";
    // cycle_ only makes Update set the time back to 0 past the end; the curve has to be told
    // separately.
    if (cycle_) curve_.SetCyclic(true);
    TXmlNode* point = nullptr;
    while (node.NextChild(point)) {
        if (!point->IsName("POINT")) continue;
        const TVec2 value(StringToFloat(point->GetAttribute("x")),
                          StringToFloat(point->GetAttribute("y")));
        curve_.AddKey(StringToFloat(point->GetAttribute("t")), value, TensionAttribute(*point));
    }
}

void CAnimFunction2D::LoadBinary(SBinary& stream) {
    CAnimFunction::LoadBinary(stream);
    LoadCurveBinary(stream, curve_, linear_, cycle_);
}

// Start sets the time to the time shift after this, so 0 remains only when the path names no
// handle.
void CAnimFunction2D::Reset() { time_ = 0.0f; }

// ---- Factories -------------------------------------------------------------------------------

CAnimFunction* CreateAnimFunction(CAnimator* owner, const std::string& type,
                                  const std::string& name) {
    // The caller owns the new object; CAnim::AddFunction puts it into a unique_ptr at once.
    if (type == "1d") return new CAnimFunction1D(owner, name);
    if (type == "2d") return new CAnimFunction2D(owner, name);
    return nullptr;
}

CAnimFunction* CreateAnimFunctionByCode(CAnimator* owner, int code, const std::string& name) {
    if (code == 1) return new CAnimFunction1D(owner, name);
    if (code == 2) return new CAnimFunction2D(owner, name);
    return nullptr;
}
