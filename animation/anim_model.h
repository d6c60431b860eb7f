// CAnimModel: the base of the drawable and audible objects that an animator owns, updates and
// renders. Each knows the animator that created it and is a callback target for the sounds and
// clips it plays.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/call_back.h"
#include "animation/handle.h"

class CAnimator;
class TXmlNode;

class CAnimModel : public CHandle, public ICallBack {
    ENGINE_TYPE(CAnimModel, CHandle)
    CAnimModel(CAnimator* animator, const std::string& name);
    ~CAnimModel() override;

    // Every model reads its own attributes, draws and advances itself; the inherited binary
    // loader reads nothing.
    void LoadXml(TXmlNode& node) override = 0;
    virtual void Render() = 0;
    virtual void Update(float dt) = 0;
    virtual std::string GetClassName() const;

    void OnCallBack(std::intptr_t value) override;

    CAnimator* GetAnimator() const { return animator_; }

private:
    CAnimator* animator_;
};
