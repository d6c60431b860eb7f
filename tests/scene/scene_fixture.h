// Scene objects on a real device: the renderer, the resource manager and a fresh working folder
// for "assets/", a game quest with one view, pictures written as PNG files, and a small loader
// that builds the entities of a view-like fixture the way the view loader does (ENTITY
// elements with their VISUAL, ATTR and SCRIPT children and an "animator" attribute).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "tests/media/texture_fixture.h"

class SceneTest : public TextureTest {
public:
    static constexpr DWORD kRed = 0xFFFF0000u;
    static constexpr DWORD kBlue = 0xFF0000FFu;

    // A PNG under the working folder whose pixel (x, y) is argb(x, y).
    void WritePng(const std::string& relative, int width, int height,
                  const std::function<std::uint32_t(int, int)>& argb) {
        Pixels rgba;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = argb(x, y);
                rgba.insert(rgba.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                         static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 24)});
            }
        Write(relative, EncodePng(rgba, width, height));
    }
    void WriteSolidPng(const std::string& relative, int width, int height, std::uint32_t argb) {
        WritePng(relative, width, height, [argb](int, int) { return argb; });
    }
    // Copies a fixture of tests/data/scene/ to the path under the working folder.
    void CopyFixture(const std::string& name, const std::string& relative) {
        Write(relative, testing_support::ReadFile(testing_support::TestDataPath("scene/" + name)));
    }

    // An entity of the view with the script (prefixed as the loader does), its visual a
    // single sprite.
    CEntity* AddEntity(const std::string& id, const std::string& script) {
        auto visual = std::make_unique<CVisual>();
        visual->CreateEntitySprite();
        auto entity = std::make_unique<CEntity>(id, view_, std::move(visual));
        if (!script.empty()) GiveScript(*entity, script);
        return static_cast<CEntity*>(view_->AddEntity(std::move(entity)));
    }
    void GiveScript(CEntity& entity, const std::string& script) {
        auto* text = new std::string(MakeEntityScriptText(script, entity.GetName(), view_->GetName()));
        entity.SetScript(std::unique_ptr<std::string>(text), std::make_unique<TMScript<CQuest>>(quest_.get(), text, 1));
    }

    // The ENTITY elements of a view-like fixture, built into the view.
    void LoadEntities(const std::string& fixture) {
        CopyFixture(fixture, "assets/" + fixture);
        TXmlNode file;
        file.Load(fixture);
        TXmlNode* root = nullptr;
        ASSERT_TRUE(file.NextChild(root));
        TXmlNode* element = nullptr;
        while (root->NextChild(element)) {
            if (!element->IsName("ENTITY")) continue;
            auto visual = std::make_unique<CVisual>();
            visual->SetAtlas(view_->GetAtlas());
            std::string script;
            TXmlNode* child = nullptr;
            while (element->NextChild(child)) {
                if (child->IsName("SCRIPT")) script = child->GetContent();
                if (!child->IsName("VISUAL")) continue;
                visual->SetLevel(StringToInt(child->GetAttribute("level")));
                TXmlNode* attribute = nullptr;
                while (child->NextChild(attribute)) {
                    if (!visual->HasAnimator()) visual->CreateEntitySprite();
                    const std::string type = attribute->GetAttribute("type");
                    const std::string model = attribute->GetAttribute("model");
                    if (type == "texture") visual->LoadTextureAttribute(attribute->GetAttribute("texture"), model);
                    if (type == "vector")
                        visual->SetVector(model, TVec2(StringToFloat(attribute->GetAttribute("x")),
                                                       StringToFloat(attribute->GetAttribute("y"))));
                    if (type == "float") visual->SetFloat(model, StringToFloat(attribute->GetAttribute("val")));
                }
            }
            if (!visual->HasAnimator()) visual->CreateEntitySprite();
            const std::string animator = element->GetAttribute("animator");
            if (!animator.empty()) visual->LoadAnimator(animator);
            auto entity = std::make_unique<CEntity>(*element, view_, std::move(visual));
            if (!script.empty()) GiveScript(*entity, script);
            view_->AddEntity(std::move(entity));
        }
    }

    // A view without a definition, of the full screen, named name.
    std::unique_ptr<CView> MakeView(const std::string& name) {
        auto view = std::make_unique<CView>(quest_.get(), nullptr);
        view->SetName(name);
        view->SetValue("type", "base");
        return view;
    }

    CEntity* Find(const std::string& id) const { return DynamicCast<CEntity>(view_->FindEntity(id)); }

    // Clears to black, draws the view's window tree and returns the picture.
    std::vector<DWORD> DrawView() {
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        view_->RenderTree();
        return TargetPixels();
    }
    // Readable forms to compare vectors and rectangles by.
    static std::string Str(const TVec2& v) { return FormatFloat(v.x) + "," + FormatFloat(v.y); }
    static std::string Str(const TRect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    }
    static std::string V(float x, float y) { return Str(TVec2(x, y)); }

    static DWORD Pixel(const std::vector<DWORD>& pixels, int x, int y) { return pixels[y * kWidth + x]; }

protected:
    void SetUp() override {
        TextureTest::SetUp();
        quest_ = std::make_unique<CQuest>();
        view_ = static_cast<CView*>(quest_->AddView(MakeView("hall")));
        quest_->SetCurrentView(view_);
    }
    void TearDown() override {
        quest_.reset();
        LastAppliedEntityId.clear();
        TextureTest::TearDown();
    }

    std::unique_ptr<CQuest> quest_;
    CView* view_ = nullptr;
};
