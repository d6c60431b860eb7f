// Clip particle files: the input read as a text document and as a binary XML record into a clip
// particle system, which then runs a few steps (emission, forces, curves and the vertex fill).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ambient/clip_particle_system.h"
#include "foundation/tinyxml_node.h"
#include "foundation/xml_node.h"

namespace {

void Run(CParticleSystemTest& system) {
    system.GetCreator().SetEmitterState(TVec2(10.0f, 20.0f), TVec2(30.0f, 40.0f), 0.5f,
                                        system.GetCreator().GetEmission());
    for (int i = 0; i < 8; ++i) system.Update(0.05f);
    system.Reset();
    system.Update(0.05f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        XmlNode document;
        document.LoadMemory("fuzz.xml", data, size);
        std::string name;
        XmlNode* root = nullptr;
        while (document.NextChild(name, root)) {
            if (!root->IsElement()) continue;
            CParticleSystemTest system;
            system.LoadText(*root);
            Run(system);
            break;
        }
    }
    {
        std::vector<std::uint8_t> bytes(data, data + size);
        TXmlNode record;
        record.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        if (record.HasRecord()) {
            CParticleSystemTest system;
            system.LoadXml(record);
            Run(system);
        }
    }
    return 0;
}
