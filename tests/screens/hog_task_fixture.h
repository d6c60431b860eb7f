// Task lists of a hidden-object scene on a real device: the scene fixture's quest and view, the
// test font "T", the string table and the task animator files of tests/data/screens/hog/ under
// the effects folder, and a task list of a hidden-object panel at (150, 25, 500, 112), with
// hidden-object items added to the view by id.
#pragma once

#include <memory>
#include <string>

#include "app/application.h"
#include "foundation/string_table.h"
#include "foundation/xml_node.h"
#include "media/font_manager.h"
#include "screens/hog_task_list.h"
#include "screens/panel.h"
#include "screens/text_task.h"
#include "scene/hog_item.h"
#include "tests/media/text_fixture.h"
#include "tests/scene/scene_fixture.h"

class HogTaskTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        CreateFontManager();
        testing_support::WriteBftFont(dir_.Path(), "T", {TextTest::FaceT()});
        ClearNativePathCache();
        GetFontManager()->LoadFonts();
        for (const char* file : {"hog_task.xml", "text_task.xml"})
            Write(std::string("assets/effects/") + file,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("screens/hog/") + file)));
        Write("assets/strings.xml", testing_support::ReadFile(testing_support::TestDataPath("screens/hog/strings.xml")));
        SetApplication(&application_);
        strings_.Load();
        application_.SetStringTable(&strings_);
        panel_ = std::make_unique<IPanel>(quest_.get());
        list_ = std::make_unique<CHogContent>(panel_.get());
        list_->SetRect(TRect(150, 25, 500, 112));
    }
    void TearDown() override {
        list_.reset();
        panel_.reset();
        application_.SetStringTable(nullptr);
        SetApplication(nullptr);
        DestroyFontManager();
        SceneTest::TearDown();
    }

    CHogItem* AddHogItem(const std::string& id) {
        TXmlNode element("HOG");
        element.SetAttribute("id", id);
        element.Finalize();
        return static_cast<CHogItem*>(view_->AddEntity(std::make_unique<CHogItem>(element, view_, nullptr)));
    }
    // The first element of the XML text, read as a document; valid until the next Parse.
    TXmlNode* Parse(const std::string& xml) {
        const std::string name = "fixture" + std::to_string(++parsed_) + ".xml";
        Write("assets/" + name, "<?xml version=\"1.0\"?>\n" + xml);
        document_ = std::make_unique<TXmlNode>();
        document_->Load(name);
        TXmlNode* root = nullptr;
        return document_->NextChild(root) ? root : nullptr;
    }
    // Feeds every element of the XML text to the list's factory, in order.
    void CreateTasks(const std::string& xml) {
        TXmlNode* root = Parse("<ROOT>" + xml + "</ROOT>");
        ASSERT_NE(root, nullptr);
        TXmlNode* child = nullptr;
        while (root->NextChild(child)) list_->CreateTask(*child);
    }
    // Runs the list's updates for the given time in 0.05 s steps.
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.05f) list_->Update(0.05f);
    }

    TApplication application_;
    TStringTable strings_;
    std::unique_ptr<IPanel> panel_;
    std::unique_ptr<CHogContent> list_;
    std::unique_ptr<TXmlNode> document_;
    int parsed_ = 0;
};
