// Packed archives: the two blobs, the archive index, one data pack and the clip and particle
// indexes (six framed parts of the input) read at the resource manager's start, then the
// lookups of documents, meshes, packed files and image sizes that the seeds name.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "platform/bass_test.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const kFiles[] = {"globalxml.dat", "globaldyn.dat", "global.dat",
                              "global1.dat",   "cmap.dat",      "pmap.dat"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::EnterWorkingFolder("packed_archive");
    // The manager's start opens the audio output; without a device it starts and stops at once.
    BassTestUseManualClock(true);
    const auto parts = fuzz_support::Split(data, size, 6);
    for (int i = 0; i < 6; ++i) fuzz_support::WriteFile(std::string("assets/") + kFiles[i], parts[i]);
    ClearNativePathCache();
    CreateResourceManager();
    TResourceManager* manager = TResourceManager::Get();
    for (const char* path : {"a.xml", "quests/b.xml"}) {
        TXmlNode document;
        document.Load(path);
        TXmlNode* child = nullptr;
        while (document.NextChild(child)) child->GetAttribute("id");
    }
    std::uint32_t length = 0;
    manager->GetDyn("assets\\d.dyn", length);
    for (const char* path : {"assets/images/c.png", "assets/e.bin"}) {
        std::unique_ptr<std::uint8_t[]> bytes(manager->ReadPackedFile(path, length));
    }
    GetImageSize("assets/images/c.png");
    std::map<std::string, std::string> index;
    manager->GetClipIndex(index);
    manager->GetParticleIndex(index);
    DestroyResourceManager();
    return 0;
}
