// CBaseEntity: the root of scene entities.
#pragma once

#include "foundation/safe_pointer.h"
#include "foundation/type_identity.h"

class CBaseEntity {
    ENGINE_ROOT_TYPE(CBaseEntity)
    CBaseEntity() = default;
    virtual ~CBaseEntity() = default;
    CBaseEntity(const CBaseEntity&) = delete;
    CBaseEntity& operator=(const CBaseEntity&) = delete;

    // Drawing and advancing by the frame time in seconds; nothing at the root.
    virtual void Draw() {}
    virtual void Update(float) {}

    // The registry of the weak pointers to this entity; it clears them when the entity dies.
    TSafePointerInterface<CBaseEntity*>& GetSafePointerInterface() { return registry_; }

private:
    TSafePointerInterface<CBaseEntity*> registry_;
};
