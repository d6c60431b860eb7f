// The entity kinds on a real device: a game quest (from the scene fixture), the font manager
// with the test font "T" ('a' a 10 x 20 block of ink) as the red style "default", a string
// table, and views built by the view loader from inline definitions over a layout atlas whose
// pictures are solid colours.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "foundation/string_table.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/font_manager.h"
#include "quest/view.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/bft_writer.h"
#include "ui/window_manager.h"

class KindsTest : public SceneTest {
public:
    static constexpr DWORD kGreen = 0xFF00FF00u;

    struct SLayer {
        std::string name;
        int x, y, w, h;
        DWORD colour;  // 0: a layer without a picture
    };

    // The layout atlas of a view: one picture per coloured layer (its own batch), every layer
    // in the order given.
    void WriteLayout(const std::string& view, const std::vector<SLayer>& layers) {
        const std::string folder = "assets/images/scenes/" + view + "/";
        std::string batches = "<?xml version=\"1.0\"?>\n";
        std::string layout = "<?xml version=\"1.0\"?>\n";
        for (const SLayer& layer : layers) {
            layout += "<LAYER tex=\"" + layer.name + "\" x=\"" + std::to_string(layer.x) + "\" y=\"" +
                      std::to_string(layer.y) + "\" w=\"" + std::to_string(layer.w) + "\" h=\"" +
                      std::to_string(layer.h) + "\"/>\n";
            if (layer.colour == 0) continue;
            std::string file = layer.name;
            for (char& c : file)
                if (c == '*') c = '_';
            batches += "<BATCH name=\"" + file + "\" w=\"" + std::to_string(layer.w) + "\" h=\"" +
                       std::to_string(layer.h) + "\">\n  <ITEM id=\"" + layer.name + "\" left=\"0\" top=\"0\" right=\"" +
                       std::to_string(layer.w) + "\" bottom=\"" + std::to_string(layer.h) + "\"/>\n</BATCH>\n";
            WriteSolidPng(folder + file + ".png", layer.w, layer.h, layer.colour);
        }
        Write(folder + "batch.xml", batches);
        Write(folder + "layers.xml", layout);
        auto atlas = std::make_unique<TAtlas>();
        atlas->SetAssetMap(GetAssetMap());
        atlas->Load(folder);
        quest_->RegisterAtlas(view, std::move(atlas));
    }

    // The view of the definition, loaded by the view loader, added to the quest and made
    // current.
    CView* BuildView(const std::string& definitionText) {
        static int counter = 0;
        const std::string file = "defs/view" + std::to_string(++counter) + ".xml";
        Write("assets/" + file, "<?xml version=\"1.0\"?>\n" + definitionText);
        TXmlNode document;
        document.Load(file);
        TXmlNode* definition = nullptr;
        EXPECT_TRUE(document.NextChild(definition));
        if (definition == nullptr) return nullptr;
        auto view = std::make_unique<CView>(*definition, quest_.get(), nullptr);
        document.ReleaseChild();
        auto* built = static_cast<CView*>(quest_->AddView(std::move(view)));
        quest_->SetCurrentView(built);
        view_ = built;
        return built;
    }

    // Copies a fixture of tests/data/scene/kinds_views/ to the path under the working folder.
    void CopyKindsFixture(const std::string& name, const std::string& relative) {
        Write(relative, testing_support::ReadFile(testing_support::TestDataPath("scene/kinds_views/" + name)));
    }

    // The string table from rows of id and text.
    void WriteStrings(const std::vector<std::pair<std::string, std::string>>& rows) {
        std::string text =
            "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
            "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"S\"><Table>";
        for (const auto& [id, value] : rows)
            text += "<Row><Cell><Data ss:Type=\"String\">" + id + "</Data></Cell><Cell><Data ss:Type=\"String\">" +
                    value + "</Data></Cell></Row>";
        text += "</Table></Worksheet></Workbook>";
        Write("assets/strings.xml", text);
        strings_.Load();
    }

    // Count of pixels of the colour inside the rectangle of the picture.
    static int CountIn(const std::vector<DWORD>& pixels, const TRect& rect, DWORD colour) {
        int count = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                if (Pixel(pixels, x, y) == colour) ++count;
        return count;
    }
    // The bounding rectangle of the pixels of the colour inside the region; empty when none.
    static TRect BoundsOf(const std::vector<DWORD>& pixels, DWORD colour, const TRect& region = TRect(0, 0, kWidth, kHeight)) {
        TRect bounds(kWidth, kHeight, -1, -1);
        for (int y = region.top; y < region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x)
                if (Pixel(pixels, x, y) == colour) {
                    bounds.left = std::min(bounds.left, x);
                    bounds.top = std::min(bounds.top, y);
                    bounds.right = std::max(bounds.right, x + 1);
                    bounds.bottom = std::max(bounds.bottom, y + 1);
                }
        return bounds.right < 0 ? TRect(0, 0, 0, 0) : bounds;
    }

    // Runs a Lua text in the quest's command state (the script commands as globals).
    void Run(const std::string& lua) { quest_->CreateScript(lua); }

protected:
    void SetUp() override {
        SceneTest::SetUp();
        CreateFontManager();
        testing_support::BftFace face;
        face.key = 20;
        face.height = 20;
        face.picture = "t20.png";
        face.glyphs = {{u'a', 10}, {u'b', 10, 5}, {u' ', 5}};
        testing_support::WriteBftFont(dir_.Path(), "T", {face});
        ClearNativePathCache();
        GetFontManager()->LoadFonts();
        TTextStyle style;
        style.font = "T";
        style.size = 20;
        style.color = TColor::FromArgb(kRed);
        style.alignX = 0;
        style.alignY = 0;
        GetFontManager()->AddStyle("default", style);
        style.color = TColor::FromArgb(kGreen);
        GetFontManager()->AddStyle("green", style);
        application_ = std::make_unique<TApplication>();
        SetApplication(application_.get());
        application_->SetStringTable(&strings_);
        if (GetWindowManager() == nullptr) {
            CreateWindowManager();
            ownsWindowManager_ = true;
        }
    }
    void TearDown() override {
        quest_.reset();
        if (ownsWindowManager_) DestroyWindowManager();
        SetApplication(nullptr);
        application_.reset();
        DestroyFontManager();
        SceneTest::TearDown();
    }

    TStringTable strings_;
    std::unique_ptr<TApplication> application_;
    bool ownsWindowManager_ = false;
};
