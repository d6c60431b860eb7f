// Video: the film model (type "video"). Until films are built, a sprite model with its
// transform handles only, which never has a decoder.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class TVideoDecoder;

class Video : public CSpriteAnimModel {
    ENGINE_TYPE(Video, CSpriteAnimModel)
    Video(CAnimator* animator, const std::string& id)
        : CSpriteAnimModel(animator, id, true, false) {}

    virtual void Start() {}
    virtual void Stop() {}
    TVideoDecoder* GetDecoder() const { return nullptr; }
};
