// Text XML documents: parsed from memory, converted to the binary form and read back. The
// nesting measure must never fall short of the depth TinyXML reaches, or a deep document could
// slip past the bound and overflow the stack.
#include <tinyxml.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/tinyxml_node.h"
#include "foundation/xml_loader.h"
#include "foundation/xml_node.h"

namespace {

// The depth of the deepest element TinyXML built (also of a parse it gave up on).
int TreeDepth(const TiXmlNode* root) {
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        for (const TiXmlNode* child = node->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            if (child->ToElement() == nullptr) continue;
            if (depth + 1 > deepest) deepest = depth + 1;
            stack.emplace_back(child, depth + 1);
        }
    }
    return deepest;
}

void Walk(TXmlNode& root) {
    std::vector<TXmlNode*> stack{&root};
    while (!stack.empty()) {
        TXmlNode* child = nullptr;
        if (!stack.back()->NextChild(child)) {
            stack.pop_back();
            continue;
        }
        child->GetContent();
        stack.push_back(child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<char> text = PrepareXmlText(data, size);
    const int measured = MeasureXmlNesting(text.data(), kMaxXmlNesting);
    if (measured <= kMaxXmlNesting) {
        TiXmlBase::SetCondenseWhiteSpace(false);
        TiXmlDocument direct;
        direct.Parse(text.data(), nullptr, TIXML_ENCODING_UNKNOWN);
        if (TreeDepth(&direct) > measured) __builtin_trap();
    }

    XmlNode document;
    document.LoadMemory("fuzz.xml", data, size);
    TXmlNode converted;
    converted.Build("file");
    ConvertXmlToBinary(converted, document);
    converted.Finalize();
    Walk(converted);
    return 0;
}
