// ICallBack: the one-operation notification interface of models, sounds, clips and iterations.
#pragma once

#include <cstdint>

class ICallBack {
public:
    // The value is pointer-sized, so that a caller may pass an address through it.
    virtual void OnCallBack(std::intptr_t value) = 0;
    virtual ~ICallBack() = default;
};
