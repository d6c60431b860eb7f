// Mesh descriptors in both forms: the input's first byte picks the form, the rest is the binary
// descriptor (read straight from the bytes) or the XML text (read from a file as the game does).
// Each loaded model is then stepped, drawn and hit-tested, so damage that loading lets through
// is exercised as well.
#include <cstdint>
#include <string>

#include "ambient/dynamic_object.h"
#include "animation/animator.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::EnterWorkingFolder("mesh_descriptor");
    if (size == 0) return 0;
    CAnimator animator;
    auto* model = animator.AddModel(std::make_unique<CDynamicObject>(&animator, "mesh"));
    if ((data[0] & 1) == 0) {
        model->LoadDescriptor(data + 1, size - 1, "assets/mesh.dyn");
    } else {
        fuzz_support::WriteFile("assets/mesh.xml", std::string(reinterpret_cast<const char*>(data + 1), size - 1));
        ClearNativePathCache();
        model->LoadXmlDescriptor("assets/mesh.xml");
    }
    model->PlayAnimation("", true);
    for (int i = 0; i < 4; ++i) model->Update(0.05f);
    model->SetReverse(true);
    model->Update(0.05f);
    model->FinishAnimation();
    model->Render();
    model->HitTest(TPoint(10, 10), true);
    model->GetObjectBounds("", true);
    return 0;
}
