// CLaserLine: a piece of a mini-game that other pieces refer to through weak pointers.
#pragma once

#include "foundation/safe_pointer.h"

class CLaserLine {
public:
    CLaserLine() = default;
    CLaserLine(const CLaserLine&) = delete;
    CLaserLine& operator=(const CLaserLine&) = delete;

    // The registry of the weak pointers to this piece; it clears them when the piece dies.
    TSafePointerInterface<CLaserLine*>& GetSafePointerInterface() { return registry_; }

private:
    TSafePointerInterface<CLaserLine*> registry_;
};
