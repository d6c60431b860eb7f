// Views built from the definitions of tests/data/quest/views/: their atlases written under
// assets/images/scenes/<view>/ with solid pictures (the "room" background red, its "key" item
// green and its "gem" item blue), registered with the quest, and the definition read from text
// XML or from its binary ".xmla" form.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "media/atlas.h"
#include "quest/view.h"
#include "tests/scene/scene_fixture.h"

class ViewTest : public SceneTest {
public:
    static constexpr DWORD kGreen = 0xFF00FF00u;

    // The view's atlas folder written and loaded, and registered under the view's name.
    void LoadAtlas(const std::string& name) {
        const std::string folder = "assets/images/scenes/" + name + "/";
        for (const char* file : {"batch.xml", "layers.xml"})
            Write(folder + file, testing_support::ReadFile(testing_support::TestDataPath("quest/views/" + name + "/" + file)));
        if (name == "room") {
            WriteSolidPng(folder + "backpic.png", 300, 200, kRed);
            WritePng(folder + "items.png", 32, 16, [](int x, int) { return x < 16 ? kGreen : kBlue; });
        }
        auto atlas = std::make_unique<TAtlas>();
        atlas->SetAssetMap(GetAssetMap());
        atlas->Load(folder);
        quest_->RegisterAtlas(name, std::move(atlas));
    }

    // The definition's bytes as the ".xmla" file of its binary form: the body of the root
    // record that reading the text document gives.
    std::string BinaryForm(const std::string& name) {
        Write("assets/source/" + name + ".xml",
              testing_support::ReadFile(testing_support::TestDataPath("quest/views/" + name + ".xml")));
        TXmlNode text;
        text.Load("source/" + name + ".xml");
        std::uint8_t* record = nullptr;
        text.CopyTo(record);
        EXPECT_NE(record, nullptr);
        if (record == nullptr) return std::string();
        std::uint16_t header = 0;
        std::memcpy(&header, record + 8, sizeof header);
        const std::string body(reinterpret_cast<const char*>(record) + header, text.GetDataSize() - header);
        std::free(record);
        return body;
    }

    // Builds the view from its definition (text or binary) and adds it to the quest.
    CView* LoadView(const std::string& name, bool binary = false) {
        LoadAtlas(name);
        if (binary) {
            Write("assets/defs/" + name + ".xmla", BinaryForm(name));
        } else {
            Write("assets/defs/" + name + ".xml",
                  testing_support::ReadFile(testing_support::TestDataPath("quest/views/" + name + ".xml")));
        }
        TXmlNode file;
        file.Load("defs/" + name + ".xml");
        TXmlNode* definition = nullptr;
        EXPECT_TRUE(file.NextChild(definition));
        if (definition == nullptr) return nullptr;
        auto view = std::make_unique<CView>(*definition, quest_.get(), nullptr);
        file.ReleaseChild();
        return static_cast<CView*>(quest_->AddView(std::move(view)));
    }

    // The ids of the view's entities in list order, comma-separated.
    static std::string Ids(const IView& view) {
        std::string ids;
        for (const auto& entity : view.GetEntities()) ids += (ids.empty() ? "" : ",") + entity->GetName();
        return ids;
    }
};
