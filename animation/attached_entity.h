// IAttachedEntity: what the animator needs of an object attached to it, which it updates and
// draws after its models and never owns. The scene's entities implement it.
#pragma once

class IAttachedEntity {
public:
    virtual ~IAttachedEntity() = default;
    virtual void Update(float dt) = 0;
    virtual void Draw() = 0;
};
