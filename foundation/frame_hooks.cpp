/*
 * Holds the one registered hooks pointer; a new registration replaces it.
 */
#include "foundation/frame_hooks.h"

namespace {
IFrameHooks* frameHooks = nullptr;
}  // namespace

void SetFrameHooks(IFrameHooks* hooks) { frameHooks = hooks; }

IFrameHooks* GetFrameHooks() { return frameHooks; }
