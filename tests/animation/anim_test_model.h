// Helpers of the animation tests: a model with observable handles and fixture loading.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation/anim_event.h"
#include "animation/anim_function.h"
#include "animation/anim_model.h"
#include "animation/handle.h"
#include "foundation/binary.h"
#include "foundation/tinyxml_node.h"
#include "foundation/xml_loader.h"
#include "foundation/xml_node.h"
#include "tests/support/test_environment.h"

namespace anim_test {

// A float handle that counts its writes.
class CountingFloatHandle : public CFloatHandle {
public:
    explicit CountingFloatHandle(const std::string& name) : CFloatHandle(name) {}
    void Set(float value) override {
        ++writes;
        CFloatHandle::Set(value);
    }
    int writes = 0;
};

// A model with the handles "alpha", "beta", "count" (floats) and "pos" (vector). Updates and
// renders are appended to a shared log as "update <name>" and "render <name>"; the destructor
// raises a shared counter.
class TestModel : public CAnimModel {
public:
    TestModel(CAnimator* animator, const std::string& name, std::vector<std::string>* log = nullptr,
              int* deleted = nullptr)
        : CAnimModel(animator, name), log_(log), deleted_(deleted) {
        AddChild(&alpha);
        AddChild(&beta);
        AddChild(&count);
        AddChild(&pos);
    }
    ~TestModel() override {
        if (deleted_ != nullptr) ++*deleted_;
    }
    void LoadXml(TXmlNode&) override {}
    void Render() override {
        if (log_ != nullptr) log_->push_back("render " + GetName());
    }
    void Update(float dt) override {
        lastDt = dt;
        if (log_ != nullptr) log_->push_back("update " + GetName());
    }

    CFloatHandle alpha{"alpha"};
    CFloatHandle beta{"beta"};
    CountingFloatHandle count{"count"};
    CVectorHandle pos{"pos"};
    float lastDt = -1.0f;

private:
    std::vector<std::string>* log_;
    int* deleted_;
};

// Reads a text XML fixture of tests/data/animation into its binary form: a root named "file"
// whose children are the document's top-level elements.
inline void LoadFixture(const std::string& file, TXmlNode& document) {
    XmlNode text;
    text.LoadFile(testing_support::TestDataPath("animation/" + file).string());
    document.Build("file");
    ConvertXmlToBinary(document, text);
    document.Finalize();
}

// Copies into out the first element below the top-level elements of the fixture whose
// attribute key has the value; false when there is none.
inline bool FindFixtureElement(const std::string& file, const std::string& key,
                               const std::string& value, TXmlNode& out) {
    TXmlNode document;
    LoadFixture(file, document);
    TXmlNode* top = nullptr;
    while (document.NextChild(top)) {
        TXmlNode* element = nullptr;
        while (top->NextChild(element)) {
            if (element->GetAttribute(key) == value) {
                CopyXmlNode(out, *element);
                return true;
            }
        }
    }
    return false;
}

// A function of functions.xml by name, loaded; null when it is missing.
inline CAnimFunction* LoadFunction(CAnimator* animator, const std::string& name) {
    TXmlNode element;
    if (!FindFixtureElement("functions.xml", "name", name, element)) {
        ADD_FAILURE() << "no function " << name;
        return nullptr;
    }
    CAnimFunction* function = CreateAnimFunction(animator, element.GetAttribute("type"), name);
    if (function != nullptr) function->LoadXml(element);
    return function;
}

// An event of events.xml by id, loaded; an empty event when it is missing.
inline CAnimEvent* LoadEvent(const std::string& id) {
    TXmlNode element;
    CAnimEvent* event = new CAnimEvent();
    if (!FindFixtureElement("events.xml", "id", id, element)) {
        ADD_FAILURE() << "no event " << id;
        return event;
    }
    event->LoadXml(element);
    return event;
}

// Little-endian writers for binary records.
inline void PutByte(SBinary& out, std::uint8_t value) { out.Write(&value, 1); }
inline void PutFloat(SBinary& out, float value) { out.Write(&value, 4); }

// Copies the first size bytes of source into a buffer of its own.
inline void CopyPrefix(const SBinary& source, std::uint32_t size, SBinary& out) {
    out.Write(source.GetData(), size);
}

}  // namespace anim_test
