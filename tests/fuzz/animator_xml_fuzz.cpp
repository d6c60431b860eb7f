// Animator files in their XML form, read through the animator's file loader (text XML,
// converted to the binary node form, then the ANIMATOR elements).
#include <cstdint>
#include <string>

#include "animation/animator.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::EnterWorkingFolder("animator_xml");
    fuzz_support::WriteFile("assets/anim.xml", std::string(reinterpret_cast<const char*>(data), size));
    ClearNativePathCache();
    CAnimator animator;
    animator.LoadFromFile("anim.xml", false);
    animator.LoadFromFile("anim.xml", true);
    return 0;
}
