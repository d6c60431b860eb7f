// TXmlNode over a record it did not build: attach, walk every child (depth first, without
// recursion), read the attributes, copy; and the same bytes as the body of an ".xmla" file.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/call_back.h"
#include "foundation/xml_node.h"

namespace {

class CountingListener : public ICallBack {
public:
    void OnCallBack(std::intptr_t) override { ++calls; }
    int calls = 0;
};

void Walk(TXmlNode& root) {
    std::vector<TXmlNode*> stack{&root};
    std::size_t visited = 0;
    while (!stack.empty() && visited < 100000) {
        TXmlNode* node = stack.back();
        TXmlNode* child = nullptr;
        if (!node->NextChild(child)) {
            stack.pop_back();
            continue;
        }
        ++visited;
        child->GetAttribute("name");
        std::string name, value;
        child->ResetAttributes();
        while (child->NextAttribute(name, value)) {
        }
        child->GetContent();
        stack.push_back(child);
    }
    root.ReleaseChild();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    TXmlNode attached;
    attached.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Walk(attached);

    TXmlNode copy;
    CopyXmlNode(copy, attached);
    Walk(copy);

    // The filter descends into children of one name; the listener hears each entry and exit.
    CountingListener listener;
    TXmlNode filtered;
    filtered.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    filtered.SetChildFilter("MINI", &listener);
    TXmlNode* child = nullptr;
    for (int i = 0; i < 100000 && filtered.NextChild(child); ++i) child->GetName();

    TXmlNode raw;
    raw.InitRawFile(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    Walk(raw);
    std::uint8_t* out = nullptr;
    raw.CopyTo(out);
    std::free(out);
    return 0;
}
