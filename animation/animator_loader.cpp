// Loading an animator's content from its files: the XML form (ANIMATOR elements) and the binary
// "ban" form.
#include <cstdint>
#include <string>

#include "animation/anim_event.h"
#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/handle.h"
#include "foundation/binary.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"

namespace {

// Record bytes of the binary form.
constexpr std::uint8_t kRecordModel = 1;
constexpr std::uint8_t kRecordAnimation = 2;
constexpr std::uint8_t kRecordEnd = 0;
constexpr std::uint8_t kRecordEvent = 1;
constexpr std::uint8_t kRecordFunction = 2;

// The three characters after the first '.', or the first three of a name without one.
std::string FileExtension(const std::string& name) {
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name.substr(0, 3) : name.substr(dot + 1, 3);
}

}  // namespace

// ---- CAnimator::CAnim ------------------------------------------------------------------------

void CAnimator::CAnim::LoadXml(TXmlNode& node, CAnimator& animator) {
    name_ = node.GetAttribute("name");
    activeFuncName_ = node.GetAttribute("active_func");
    noSetCurrent_ = !node.GetAttribute("no_set_curr").empty();
    TXmlNode* child = nullptr;
    while (node.NextChild(child)) {
        if (child->IsName("FUNC")) {
            CAnimFunction* function = CreateAnimFunction(&animator, child->GetAttribute("type"),
                                                         child->GetAttribute("name"));
            if (function == nullptr) continue;
            function->LoadXml(*child);
            functions_.emplace_back(function);
        } else if (child->IsName("EVENT")) {
            auto event = std::make_unique<CAnimEvent>();
            event->LoadXml(*child);
            events_.push_back(std::move(event));
        }
    }
    SortEvents();
}

bool CAnimator::CAnim::LoadBinary(SBinary& stream, CAnimator& animator, const std::string& name) {
    name_ = name;
    SRecordReader reader(stream);
    bool readable = true;
    std::uint8_t noSetCurrent = 0;
    if (reader.OptionalString(activeFuncName_) && reader.OptionalByte(noSetCurrent)) {
        noSetCurrent_ = noSetCurrent != 0;
        std::uint8_t record = 0;
        while (reader.Byte(record) && record != kRecordEnd) {
            if (record == kRecordEvent) {
                auto event = std::make_unique<CAnimEvent>();
                event->LoadBinary(stream);
                events_.push_back(std::move(event));
            } else if (record == kRecordFunction) {
                std::string functionName;
                std::uint8_t code = 0;
                if (!reader.String(functionName) || !reader.Byte(code)) break;
                CAnimFunction* function = CreateAnimFunctionByCode(&animator, code, functionName);
                if (function == nullptr) {
                    readable = false;
                    break;
                }
                function->LoadBinary(stream);
                functions_.emplace_back(function);
            }
            // any other record byte stands alone
        }
    }
    SortEvents();
    return readable;
}

// ---- CAnimator -------------------------------------------------------------------------------

void CAnimator::LoadFromFile(const std::string& name, bool append) {
    fileName_ = name;
    // A name that MapFilePath refuses reads as a file that is not there (and is named in the
    // error log, whatever its extension).
    const bool refused = !name.empty() && MapFilePath("assets/", name).empty();
    const std::string extension = FileExtension(name);
    if (extension == "xml") {
        TXmlNode document;
        if (!refused) document.Load(name);
        TXmlNode* element = nullptr;
        while (document.NextChild(element)) {
            if (element->IsName("ANIMATOR")) Load(*element, append);
        }
    } else if (extension == "ban") {
        SBinary buffer;
        if (!refused && !name.empty()) buffer.LoadFromFile("assets/" + name, true);
        LoadBinary(buffer, append);
    }
}

void CAnimator::Load(TXmlNode& element, bool append) {
    if (!append) Clear();
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (child->IsName("MODEL") || child->IsName("CLIP")) {
            CHandle* model = AddModel(CreateModel(child->GetAttribute("type"), child->GetAttribute("id")));
            if (model == nullptr) continue;
            model->LoadXml(*child);
        } else if (child->IsName("ANIMATION")) {
            const std::string name = child->GetAttribute("name");
            if (FindAnimation(name) != nullptr) continue;
            if (CAnim* animation = AddAnimation(name)) animation->LoadXml(*child, *this);
        }
    }
    MoveCommonModelsFirst();
}

// Every model of the binary form reads its own record, whose length is not stored: a model or
// function that cannot be made leaves the rest of the data unreadable.
void CAnimator::LoadBinary(SBinary& stream, bool append) {
    if (!append) Clear();
    SRecordReader reader(stream);
    std::uint8_t record = 0;
    while (reader.Byte(record)) {
        if (record == kRecordModel) {
            std::uint8_t code = 0;
            std::string name;
            if (!reader.Byte(code) || !reader.String(name)) return;
            CHandle* model = AddModel(CreateModelByCode(code, name));
            if (model == nullptr) return;
            model->LoadBinary(stream);
        } else if (record == kRecordAnimation) {
            std::string name;
            if (!reader.String(name)) return;
            bool readable = true;
            if (FindAnimation(name) == nullptr) {
                if (CAnim* animation = AddAnimation(name))
                    readable = animation->LoadBinary(stream, *this, name);
            } else {
                CAnim scratch(this, name);  // read past the later definition, then dropped
                readable = scratch.LoadBinary(stream, *this, name);
            }
            if (!readable) return;
        }
        // any other record byte stands alone
    }
}
