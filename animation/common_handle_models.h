// Common handle models: one animated value "h" (with, for some kinds, a shift, a multiplier and
// an angle) written every update into every target handle that the model's file named, so that
// one function drives several properties at once. The "float" and "vector" models only hold a
// value that paths read and write.
#pragma once

#include <string>
#include <vector>

#include "animation/anim_model.h"
#include "animation/handle.h"
#include "foundation/safe_pointer.h"
#include "foundation/vector.h"

// Keeps track of a target handle for a target entry. A release of the handle's weak pointers
// (a function taking the handle over) does not clear it: it registers again, since the entry
// goes on writing; only the handle's destruction clears it.
class CTargetGuard : public ISafePointer {
    ENGINE_TYPE(CTargetGuard, ISafePointer)
    CTargetGuard() = default;
    explicit CTargetGuard(CHandle* target);
    CTargetGuard(const CTargetGuard& other);
    CTargetGuard& operator=(const CTargetGuard& other);
    ~CTargetGuard() override;

    void Reset(CHandle* target = nullptr);
    // True while the handle exists.
    bool IsValid() const { return target_ != nullptr; }
    void OnTargetDestroyed() override;

private:
    CHandle* target_ = nullptr;
};

// One target: the handle of the model's kind that the path named when it was read (null when it
// named nothing of that kind), the path as written, and the guard on the handle.
template <typename H>
struct SHandleRef {
    H* handle = nullptr;
    std::string path;
    CTargetGuard guard;

    SHandleRef(H* target, const std::string& targetPath)
        : handle(target), path(targetPath), guard(target) {}
    // Writes the value while the handle exists.
    bool CanWrite() const { return handle != nullptr && guard.IsValid(); }
};

// The value type of a handle kind.
template <typename H>
struct SHandleValue;
template <>
struct SHandleValue<CFloatHandle> {
    using Type = float;
};
template <>
struct SHandleValue<CVectorHandle> {
    using Type = TVec2;
};

inline float ReadHandle(const CFloatHandle& handle) { return handle.Get(); }
inline TVec2 ReadHandle(const CVectorHandle& handle) { return handle.GetValue(); }
inline void WriteHandle(CFloatHandle& handle, float value) { handle.Set(value); }
inline void WriteHandle(CVectorHandle& handle, const TVec2& value) { handle.SetValue(value); }

// The base of the common models: the targets and the value "h".
template <typename H>
class CCommonHandle : public CAnimModel {
    ENGINE_TYPE(CCommonHandle, CAnimModel)
    using ValueType = typename SHandleValue<H>::Type;

    CCommonHandle(CAnimator* animator, const std::string& id);

    // Every HNDLE child's "name" becomes a target, resolved now.
    void LoadXml(TXmlNode& node) override;
    void Render() override {}
    // Writes the result to every target whose handle still exists.
    void Update(float dt) override;

    // Adds a target from code; unlike a HNDLE child, only when the path names a handle of the
    // model's kind.
    void AddTarget(const std::string& path);

    H& GetH() { return h_; }
    const std::vector<SHandleRef<H>>& GetTargets() const { return targets_; }

protected:
    // The value written to the targets.
    virtual ValueType ComputeResult() const { return ReadHandle(h_); }
    void ReadTargets(TXmlNode& node);
    // The handle of the model's kind that the path names in the animator now, or null.
    H* Resolve(const std::string& path) const;

    std::vector<SHandleRef<H>> targets_;
    H h_{"h"};
};

// Adds "shift".
template <typename V, typename H>
class CCommonShiftModel : public CCommonHandle<H> {
    ENGINE_TYPE(CCommonShiftModel, CCommonHandle<H>)
    CCommonShiftModel(CAnimator* animator, const std::string& id);

    H& GetShift() { return shift_; }

protected:
    H shift_{"shift"};
};

// Adds the float "mult".
template <typename M, typename MH, typename H, typename V>
class CCommonMultipleModel : public CCommonHandle<H> {
    ENGINE_TYPE(CCommonMultipleModel, CCommonHandle<H>)
    CCommonMultipleModel(CAnimator* animator, const std::string& id);

    MH& GetMult() { return mult_; }

protected:
    MH mult_{"mult"};
};

// Defined and instantiated in the source file for the kinds below.
extern template class CCommonHandle<CFloatHandle>;
extern template class CCommonHandle<CVectorHandle>;
extern template class CCommonShiftModel<TVec2, CVectorHandle>;
extern template class CCommonShiftModel<float, CFloatHandle>;
extern template class CCommonMultipleModel<float, CFloatHandle, CVectorHandle, TVec2>;
extern template class CCommonMultipleModel<float, CFloatHandle, CFloatHandle, float>;

// "f_comm_handle": h ("def_val", else "val").
class CCommonFloatHandle : public CCommonHandle<CFloatHandle> {
    ENGINE_TYPE(CCommonFloatHandle, CCommonHandle<CFloatHandle>)
    using CCommonHandle::CCommonHandle;
    void LoadXml(TXmlNode& node) override;
};

// "v2_comm_handle": h ("x", "y").
class CCommonVectorHandle : public CCommonHandle<CVectorHandle> {
    ENGINE_TYPE(CCommonVectorHandle, CCommonHandle<CVectorHandle>)
    using CCommonHandle::CCommonHandle;
    void LoadXml(TXmlNode& node) override;
};

// "v2_sh_comm_handle": h + shift.
class CCommonVectorShiftModel : public CCommonShiftModel<TVec2, CVectorHandle> {
    ENGINE_TYPE(CCommonVectorShiftModel, CCommonShiftModel)
    using CCommonShiftModel::CCommonShiftModel;
    void LoadXml(TXmlNode& node) override;

protected:
    TVec2 ComputeResult() const override;
};

// "f_sh_comm_handle": h + shift (h is not read from the file).
class CCommonFloatShiftModel : public CCommonShiftModel<float, CFloatHandle> {
    ENGINE_TYPE(CCommonFloatShiftModel, CCommonShiftModel)
    using CCommonShiftModel::CCommonShiftModel;
    void LoadXml(TXmlNode& node) override;

protected:
    float ComputeResult() const override;
};

// "v2_sh_mul_comm_handle": h + shift × mult, where a missing or 0 "mult" is 1.
class CCommonVectorShiftMultiplyModel : public CCommonVectorShiftModel {
    ENGINE_TYPE(CCommonVectorShiftMultiplyModel, CCommonVectorShiftModel)
    CCommonVectorShiftMultiplyModel(CAnimator* animator, const std::string& id);
    void LoadXml(TXmlNode& node) override;

    CFloatHandle& GetMult() { return mult_; }

protected:
    TVec2 ComputeResult() const override;

    CFloatHandle mult_{"mult"};
};

// "v2_trans_comm_handle": h + (shift × mult) turned by "angle" radians.
class CCommonVectorTransformModel : public CCommonVectorShiftMultiplyModel {
    ENGINE_TYPE(CCommonVectorTransformModel, CCommonVectorShiftMultiplyModel)
    CCommonVectorTransformModel(CAnimator* animator, const std::string& id);
    void LoadXml(TXmlNode& node) override;

    CFloatHandle& GetAngle() { return angle_; }

protected:
    TVec2 ComputeResult() const override;

    CFloatHandle angle_{"angle"};
};

// "v2_mul_comm_handle": h × mult (mult 0 unless the file gives one).
class CCommonVectorMultipleModel
    : public CCommonMultipleModel<float, CFloatHandle, CVectorHandle, TVec2> {
    ENGINE_TYPE(CCommonVectorMultipleModel, CCommonMultipleModel)
    using CCommonMultipleModel::CCommonMultipleModel;
    void LoadXml(TXmlNode& node) override;

protected:
    TVec2 ComputeResult() const override;
};

// "f_mul_comm_handle": h × mult, h starting at 1 (mult 0 unless the file gives one).
class CCommonFloatMultipleModel
    : public CCommonMultipleModel<float, CFloatHandle, CFloatHandle, float> {
    ENGINE_TYPE(CCommonFloatMultipleModel, CCommonMultipleModel)
    CCommonFloatMultipleModel(CAnimator* animator, const std::string& id);
    void LoadXml(TXmlNode& node) override;

protected:
    float ComputeResult() const override;
};

// "float": a float handle named by the model's id; "value" sets it. Not a CAnimModel: never
// updated or drawn, only reached by path.
class CFloatAnimModel : public CFloatHandle {
    ENGINE_TYPE(CFloatAnimModel, CFloatHandle)
    CFloatAnimModel(CAnimator* animator, const std::string& id);
    void LoadXml(TXmlNode& node) override;
};

// "vector": a vector handle named by the model's id, with "x" and "y"; those attributes set it.
class CVectorAnimModel : public CVectorHandle {
    ENGINE_TYPE(CVectorAnimModel, CVectorHandle)
    CVectorAnimModel(CAnimator* animator, const std::string& id);
    void LoadXml(TXmlNode& node) override;
};
