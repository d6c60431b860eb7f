// The model factory: turns a type name of an animator file, or a type code of its binary form,
// into a new object of the animator. The result is neither added to the animator nor loaded;
// null for a name or code it does not know (and for "sprite_anim" and "input_text", which make
// no object). Names compare exactly, letter case included.
#pragma once

#include <memory>
#include <string>

class CAnimator;
class CHandle;

std::unique_ptr<CHandle> CreateAnimModel(CAnimator* animator, const std::string& type, const std::string& id);
// 1 a sprite model, 2 a text model, 3 a mesh model.
std::unique_ptr<CHandle> CreateAnimModelByCode(CAnimator* animator, int code, const std::string& id);
