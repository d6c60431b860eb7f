// TAtlasItem: one picture of a folder's atlas, a rectangle of a batch texture.
#pragma once

#include <string>

#include "animation/safe_pointer.h"
#include "foundation/rect.h"
#include "media/texture.h"

struct TAtlasItem {
    // The batch texture, with the texture lookup's auxiliary word.
    TSafePointer<TTexture*> texture;
    // In texture pixels.
    TRect rect;
    // The batch picture's path (folder + name).
    std::string path;
    std::string id;
};
