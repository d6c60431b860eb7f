// A game quest over a fresh working folder and a private user-data folder: the quest files of
// tests/data/quest/loading/ copied into assets/images/scenes/, the settings store created there,
// and helpers to read the views, atlases and profile entries back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "foundation/settings.h"
#include "foundation/xml_node.h"
#include "platform/win32_files.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "tests/media/texture_fixture.h"
#include "tests/support/test_environment.h"

// Points XDG_DATA_HOME at a folder of its own for as long as it lives.
class PrivateDataHome {
public:
    PrivateDataHome() {
        if (const char* previous = std::getenv("XDG_DATA_HOME")) previous_ = previous;
        setenv("XDG_DATA_HOME", home_.Str().c_str(), 1);
        ClearNativePathCache();
    }
    ~PrivateDataHome() {
        setenv("XDG_DATA_HOME", previous_.c_str(), 1);
        ClearNativePathCache();
    }
    const std::filesystem::path& Path() const { return home_.Path(); }

private:
    testing_support::TempDir home_;
    std::string previous_;
};

class QuestTest : public TextureTest {
public:
    static constexpr const char* kScenes = "assets/images/scenes/";

    void CopyQuestFile(const std::string& name, const std::string& as = "") {
        Write(std::string(kScenes) + (as.empty() ? name : as),
              testing_support::ReadFile(testing_support::TestDataPath("quest/loading/" + name)));
    }
    void CopyQuestFiles() {
        for (const char* name : {"loc.xml", "quest.xml", "quest2.xml", "quest4.xml"}) CopyQuestFile(name);
    }

    // A new game quest loaded as "start".
    CQuest* LoadQuest() {
        quest_ = std::make_unique<CQuest>();
        quest_->Load("start");
        return quest_.get();
    }
    // Destroys the quest (which saves) and makes a new one from the profile.
    CQuest* RestartQuest() {
        quest_.reset();
        return LoadQuest();
    }

    std::vector<std::string> LoadedViews() const {
        std::vector<std::string> names;
        for (const auto& view : quest_->GetViews()) names.push_back(view->GetName());
        return names;
    }
    std::vector<std::string> AtlasNames() const {
        std::vector<std::string> names;
        for (const auto& [name, atlas] : quest_->GetViewAtlases()) names.push_back(name);
        return names;
    }
    std::vector<std::string> DefinitionNames() const {
        std::vector<std::string> names;
        for (const auto& [name, definition] : quest_->GetDefinitions()) names.push_back(name);
        return names;
    }
    std::string Current() const {
        IView* view = quest_->GetActiveView();
        return view != nullptr ? view->GetName() : "";
    }

    static std::string User() { return GetSettings()->GetCurrentUser(); }
    static std::string ProfileString(const std::string& key, const std::string& profile = "") {
        return GetSettings()->GetString(key, "<none>", profile.empty() ? User() : profile);
    }
    // A binary profile entry as a readable tree: name, attributes in order, then children in
    // braces; "<none>" when absent, "<n bytes>" for a record too short to be a tree.
    static std::string ProfileTree(const std::string& key) {
        std::uint32_t size = 0;
        std::unique_ptr<std::uint8_t, decltype(&std::free)> bytes(GetSettings()->GetBinary(key, size, User()), &std::free);
        if (bytes == nullptr) return "<none>";
        if (size < 2) return "<" + std::to_string(size) + " bytes:" + std::string(reinterpret_cast<char*>(bytes.get()), size) + ">";
        TXmlNode node;
        node.Attach(bytes.get(), size);
        return node.HasRecord() ? Dump(node) : "<damaged>";
    }
    static std::string Dump(TXmlNode& node) {
        std::string text = node.GetName();
        std::string name, value;
        node.ResetAttributes();
        while (node.NextAttribute(name, value)) text += " " + name + "=" + value;
        std::string children;
        TXmlNode* child = nullptr;
        while (node.NextChild(child)) children += Dump(*child) + ";";
        if (!children.empty()) text += "{" + children + "}";
        return text;
    }

protected:
    void SetUp() override {
        TextureTest::SetUp();
        SetApplication(new TApplication());
        QuestLoadingFlag = 0;
        ViewOpeningFlag = 0;
    }
    void TearDown() override {
        quest_.reset();
        delete GetApplication();
        SetApplication(nullptr);
        TextureTest::TearDown();
    }

    PrivateDataHome home_;
    std::unique_ptr<CQuest> quest_;
};
