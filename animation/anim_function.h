// Animation functions: each drives one property handle along a spline curve. A function is itself
// a handle whose child "speed_k" multiplies its time step, so other functions can animate it.
#pragma once

#include <cstdint>
#include <string>

#include "animation/handle.h"
#include "foundation/safe_pointer.h"
#include "animation/spline_func.h"
#include "foundation/record_reader.h"
#include "foundation/vector.h"

class CAnimator;
class TXmlNode;

// lo + (hi - lo) / 10000 * (rand() mod 10000): one of 10000 evenly spaced values from lo up to
// below hi; hi when hi < lo.
float RandomFloat(float lo, float hi);

class CAnimFunction : public CHandle {
    ENGINE_TYPE(CAnimFunction, CHandle)
    CAnimFunction(CAnimator* owner, const std::string& name);
    ~CAnimFunction() override;

    // The common parts of the two forms: the handle path and speed_k (1 in the binary form).
    void LoadBinary(SBinary& stream) override;
    void LoadXml(TXmlNode& node) override;
    // Binds the function to the handle its path names (the last function started on a handle
    // takes it over from any other) and sets its time to the timeshift.
    virtual void Start() = 0;
    virtual void Update(float dt) = 0;
    virtual void Reset() = 0;
    // True while the function is bound to a handle of its kind and has not passed its end.
    virtual bool IsActive() const = 0;
    virtual std::string GetType() const = 0;

    CAnimator* GetOwner() const { return owner_; }
    const std::string& GetHandlePath() const { return handlePath_; }
    void SetHandlePath(const std::string& path) { handlePath_ = path; }
    CFloatHandle& GetSpeedHandle() { return speed_; }

protected:
    // The handle the path names now, or null.
    CHandle* ResolveTarget() const;

    CAnimator* owner_;
    std::string handlePath_;
    CFloatHandle speed_{"speed_k"};
};

// What the "1d" and "2d" functions share: a curve over values V that each update writes into
// the driven handle H while the function is bound to it.
template <typename V, typename H>
class TCurveFunction : public CAnimFunction {
public:
    TCurveFunction(CAnimator* owner, const std::string& name) : CAnimFunction(owner, name) {}

    // Takes the handle the path names over (its other weak pointers are released) and starts
    // from the time shift.
    void Start() override {
        CHandle* found = ResolveTarget();
        if (found == nullptr) return;
        found->ReleaseSafePointers();
        guard_.Reset(found);
        target_ = DynamicCast<H>(found);
        time_ = timeshift_;
    }
    // Advances by speed_k × dt, writes the curve's value, and past the curve's end either
    // starts over (cyclic) or lets the handle go.
    void Update(float dt) override {
        time_ += speed_.Get() * dt;
        if (target_ != nullptr && guard_.IsValid()) {
            Write(target_, linear_ ? curve_.EvaluateLinear(time_) : curve_.Evaluate(time_));
        }
        if (time_ > curve_.GetEndTime()) {
            if (cycle_) {
                time_ = 0.0f;
            } else {
                target_ = nullptr;
                guard_.Reset();
            }
        }
    }
    bool IsActive() const override { return target_ != nullptr; }

    TSplineFunc<V>& GetPoints() { return curve_; }
    float GetTime() const { return time_; }

protected:
    static void Write(CFloatHandle* handle, float value) { handle->Set(value); }
    static void Write(CVectorHandle* handle, const TVec2& value) { handle->SetValue(value); }

    TSplineFunc<V> curve_;
    float time_ = 0.0f;
    bool cycle_ = false;
    H* target_ = nullptr;
    TSafePointer<CHandle*> guard_;
    bool linear_ = false;
    float timeshift_ = 0.0f;
};

using TCurveFunction1D = TCurveFunction<float, CFloatHandle>;
using TCurveFunction2D = TCurveFunction<TVec2, CVectorHandle>;

// "1d": drives a CFloatHandle.
class CAnimFunction1D : public TCurveFunction1D {
    ENGINE_TYPE(CAnimFunction1D, TCurveFunction1D)
    CAnimFunction1D(CAnimator* owner, const std::string& name);

    void LoadBinary(SBinary& stream) override;
    void LoadXml(TXmlNode& node) override;
    void Reset() override;
    std::string GetType() const override { return "1d"; }
};

// "2d": drives a CVectorHandle.
class CAnimFunction2D : public TCurveFunction2D {
    ENGINE_TYPE(CAnimFunction2D, TCurveFunction2D)
    CAnimFunction2D(CAnimator* owner, const std::string& name);

    void LoadBinary(SBinary& stream) override;
    void LoadXml(TXmlNode& node) override;
    void Reset() override;
    std::string GetType() const override { return "2d"; }
};

// "1d" and "2d" (binary codes 1 and 2) make the two kinds; anything else gives null.
CAnimFunction* CreateAnimFunction(CAnimator* owner, const std::string& type,
                                  const std::string& name);
CAnimFunction* CreateAnimFunctionByCode(CAnimator* owner, int code, const std::string& name);
