// Atlases: a folder's "batch.xml" and "layers.xml" (two framed parts of the input) loaded,
// then every layer's centre.
#include <cstdint>

#include "media/atlas.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::EnterWorkingFolder("atlas");
    const auto parts = fuzz_support::Split(data, size, 2);
    fuzz_support::WriteFile("assets/dialogs/fuzz/batch.xml", parts[0]);
    fuzz_support::WriteFile("assets/dialogs/fuzz/layers.xml", parts[1]);
    ClearNativePathCache();
    TAtlas atlas;
    atlas.Load("assets/dialogs/fuzz/");
    for (const TAtlasLayer& layer : atlas.GetLayers()) {
        layer.GetCenter();
        layer.rect.Width();
        layer.rect.Height();
    }
    for (const auto& item : atlas.GetItems()) {
        item.second.rect.Width();
        item.second.rect.Height();
    }
    return 0;
}
