/*
 * Spreads one computed value over handles found by path. Loading a model resolves its HNDLE paths
 * into target entries; each Update then calls the kind's ComputeResult once and writes the result
 * to the targets that still exist. A guard in each entry, registered with the target handle, tells
 * whether writing is still allowed. The inputs (h, shift, mult, angle) are themselves child
 * handles, so they can be changed by path between updates.
 */
#include "animation/common_handle_models.h"

#include "animation/animator.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"

namespace {

float FloatAttribute(const TXmlNode& node, const char* name) {
    return StringToFloat(node.GetAttribute(name));
}

TVec2 VectorAttribute(const TXmlNode& node, const char* x, const char* y) {
    return TVec2(FloatAttribute(node, x), FloatAttribute(node, y));
}

// Turns v by angle radians (counter-clockwise for a y axis that points up).
TVec2 RotateVector(const TVec2& v, float angle) {
    const float c = CosF2(angle);
    const float s = SinF2(angle);
    return TVec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

}  // namespace

// ---- CTargetGuard ----------------------------------------------------------------------------

CTargetGuard::CTargetGuard(CHandle* target) { Reset(target); }

// The registry holds the address of each guard, so a copy has to register itself. Growth of the
// target vector copies entries, since the guard declares no move.
CTargetGuard::CTargetGuard(const CTargetGuard& other) : ISafePointer() { Reset(other.target_); }

CTargetGuard& CTargetGuard::operator=(const CTargetGuard& other) {
    if (this != &other) Reset(other.target_);
    return *this;
}

// Leaves the registry, which would otherwise keep a pointer to a dead guard.
CTargetGuard::~CTargetGuard() { Reset(); }

void CTargetGuard::Reset(CHandle* target) {
    // The old target must be left before target_ is overwritten, because its registry is reached
    // through that pointer.
    if (target_ != nullptr) target_->GetSafePointerInterface().Remove(this);
    target_ = target;
    if (target_ != nullptr) target_->GetSafePointerInterface().AddPointer(this);
}

// The registry has already taken this pointer off its list; registering again during a release
// puts it on the fresh list, which the release does not walk.
void CTargetGuard::OnTargetDestroyed() {
    // ReleaseSafePointers on a living handle arrives here with the flag false, so the guard stays
    // valid and the model goes on writing.
    if (target_ != nullptr && !target_->IsBeingDestroyed()) {
        target_->GetSafePointerInterface().AddPointer(this);
        return;
    }
    // Only the guard is cleared. The raw handle pointer in the SHandleRef keeps its old address,
    // so CanWrite has to be asked before that pointer is used.
    target_ = nullptr;
}

// ---- CCommonHandle ---------------------------------------------------------------------------

template <typename H>
CCommonHandle<H>::CCommonHandle(CAnimator* animator, const std::string& id)
    : CAnimModel(animator, id) {
    AddChild(&h_);
}

// Reads no value for h. Kinds that override this call ReadTargets themselves, directly or through
// their base.
template <typename H>
void CCommonHandle<H>::LoadXml(TXmlNode& node) {
    ReadTargets(node);
}

template <typename H>
void CCommonHandle<H>::ReadTargets(TXmlNode& node) {
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        if (!child->IsName("HNDLE")) continue;
        const std::string path = child->GetAttribute("name");
        // An unresolved path still gets an entry, with a null handle that Update skips. Nothing
        // here resolves it again, so the named handle must exist by the time the model is loaded.
        // Entries are appended, so a second load adds to the first.
        targets_.emplace_back(Resolve(path), path);
    }
}

template <typename H>
H* CCommonHandle<H>::Resolve(const std::string& path) const {
    CAnimator* animator = GetAnimator();
    // The cast rejects a handle of the other kind. A CFloatVectorHandle counts as a float handle,
    // so a float model can drive it and sets both of its components, while a vector model gets
    // null for it.
    return animator != nullptr ? DynamicCast<H>(animator->GetHandle(path)) : nullptr;
}

template <typename H>
void CCommonHandle<H>::AddTarget(const std::string& path) {
    if (H* handle = Resolve(path)) targets_.emplace_back(handle, path);
}

template <typename H>
void CCommonHandle<H>::Update(float) {
    // Computed once before the loop, so all targets get the same value even when one of them is an
    // input of this model. With h 2 and shift 3, a target that is h itself becomes 5 and the
    // targets after it also get 5; the next update gives 8.
    const ValueType result = ComputeResult();
    for (SHandleRef<H>& target : targets_) {
        if (target.CanWrite()) WriteHandle(*target.handle, result);
    }
}

template <typename V, typename H>
CCommonShiftModel<V, H>::CCommonShiftModel(CAnimator* animator, const std::string& id)
    : CCommonHandle<H>(animator, id) {
    // The base depends on a template parameter, so AddChild is found only through this->.
    this->AddChild(&shift_);
}

template <typename M, typename MH, typename H, typename V>
CCommonMultipleModel<M, MH, H, V>::CCommonMultipleModel(CAnimator* animator,
                                                        const std::string& id)
    : CCommonHandle<H>(animator, id) {
    this->AddChild(&mult_);
}

// The template bodies are in this source file, so other sources can link only to the combinations
// instantiated here. A new combination needs its line here and a matching extern line in the
// header.
template class CCommonHandle<CFloatHandle>;
template class CCommonHandle<CVectorHandle>;
template class CCommonShiftModel<TVec2, CVectorHandle>;
template class CCommonShiftModel<float, CFloatHandle>;
template class CCommonMultipleModel<float, CFloatHandle, CVectorHandle, TVec2>;
template class CCommonMultipleModel<float, CFloatHandle, CFloatHandle, float>;

// ---- the concrete kinds ----------------------------------------------------------------------

void CCommonFloatHandle::LoadXml(TXmlNode& node) {
    const std::string defaultValue = node.GetAttribute("def_val");
    // The test is for empty text, not for zero: def_val "0" with val "5" gives 0.
    h_.Set(StringToFloat(defaultValue.empty() ? node.GetAttribute("val") : defaultValue));
    ReadTargets(node);
}

void CCommonVectorHandle::LoadXml(TXmlNode& node) {
    ReadTargets(node);
    h_.SetValue(VectorAttribute(node, "x", "y"));
}

void CCommonVectorShiftModel::LoadXml(TXmlNode& node) {
    ReadTargets(node);
    shift_.SetValue(VectorAttribute(node, "shift_x", "shift_y"));
    h_.SetValue(VectorAttribute(node, "x", "y"));
}

TVec2 CCommonVectorShiftModel::ComputeResult() const {
    return h_.GetValue() + shift_.GetValue();
}

// h keeps its initial 0, so the targets receive the shift alone until something writes h.
void CCommonFloatShiftModel::LoadXml(TXmlNode& node) {
    ReadTargets(node);
    shift_.Set(FloatAttribute(node, "shift"));
}

float CCommonFloatShiftModel::ComputeResult() const { return h_.Get() + shift_.Get(); }

CCommonVectorShiftMultiplyModel::CCommonVectorShiftMultiplyModel(CAnimator* animator,
                                                                 const std::string& id)
    : CCommonVectorShiftModel(animator, id) {
    // Makes the shift count in full for a model that is used without being loaded.
    mult_.Set(1.0f);
    AddChild(&mult_);
}

void CCommonVectorShiftMultiplyModel::LoadXml(TXmlNode& node) {
    CCommonVectorShiftModel::LoadXml(node);
    const float mult = FloatAttribute(node, "mult");
    // A 0 in the file loads as 1; only a later write to the mult handle can switch the shift off.
    mult_.Set(mult == 0.0f ? 1.0f : mult);
}

// With h (100, 50), shift (10, -5) and mult 2 the result is (120, 40); h itself is not scaled.
TVec2 CCommonVectorShiftMultiplyModel::ComputeResult() const {
    return h_.GetValue() + shift_.GetValue() * mult_.Get();
}

CCommonVectorTransformModel::CCommonVectorTransformModel(CAnimator* animator,
                                                         const std::string& id)
    : CCommonVectorShiftMultiplyModel(animator, id) {
    AddChild(&angle_);
}

void CCommonVectorTransformModel::LoadXml(TXmlNode& node) {
    // The targets are read once, at the bottom of this chain of LoadXml calls. Another ReadTargets
    // here would enter each of them twice.
    CCommonVectorShiftMultiplyModel::LoadXml(node);
    angle_.Set(FloatAttribute(node, "angle"));
}

// The shift is scaled and turned before h is added, so h acts as the pivot. With h (100, 50),
// shift (10, 0), mult 2 and a quarter turn, (20, 0) becomes about (0, 20) and the result about
// (100, 70).
TVec2 CCommonVectorTransformModel::ComputeResult() const {
    return h_.GetValue() + RotateVector(shift_.GetValue() * mult_.Get(), angle_.Get());
}

void CCommonVectorMultipleModel::LoadXml(TXmlNode& node) {
    // Unlike the shift-multiply kind, a 0 is kept here, and the targets are then written with a
    // zero vector.
    mult_.Set(FloatAttribute(node, "mult"));
    h_.SetValue(VectorAttribute(node, "x", "y"));
    ReadTargets(node);
}

TVec2 CCommonVectorMultipleModel::ComputeResult() const { return h_.GetValue() * mult_.Get(); }

CCommonFloatMultipleModel::CCommonFloatMultipleModel(CAnimator* animator, const std::string& id)
    : CCommonMultipleModel(animator, id) {
    // With h at 1 the result is mult itself: mult 0.5 gives 0.5, and 1.5 once h is set to 3.
    h_.Set(1.0f);
}

void CCommonFloatMultipleModel::LoadXml(TXmlNode& node) {
    ReadTargets(node);
    mult_.Set(FloatAttribute(node, "mult"));
}

float CCommonFloatMultipleModel::ComputeResult() const { return h_.Get() * mult_.Get(); }

// ---- plain value models ----------------------------------------------------------------------

CFloatAnimModel::CFloatAnimModel(CAnimator*, const std::string& id) : CFloatHandle(id) {}

void CFloatAnimModel::LoadXml(TXmlNode& node) { Set(FloatAttribute(node, "value")); }

// The animator is not used; the parameter gives this class the constructor form that the factory's
// Make expects.
CVectorAnimModel::CVectorAnimModel(CAnimator*, const std::string& id) : CVectorHandle(id) {}

void CVectorAnimModel::LoadXml(TXmlNode& node) { SetValue(VectorAttribute(node, "x", "y")); }
