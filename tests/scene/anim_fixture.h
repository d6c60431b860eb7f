// Animated entities in a scene built by the view loader: the cross-fade effect file, the view
// "lab" of tests/data/scene/anim_lab.xml with its layout (four 16 x 16 squares: "door_closed"
// red, "door_half" green, "door_open" blue, "box" white) registered with the quest, and small
// mesh descriptors written as loose ".dyn" files.
#pragma once

#include <memory>
#include <string>

#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "quest/view.h"
#include "scene/anim_entity.h"
#include "tests/ambient/mesh_fixture.h"
#include "tests/scene/scene_fixture.h"

class AnimTest : public SceneTest {
public:
    static constexpr DWORD kGreen = 0xFF00FF00u;
    static constexpr DWORD kWhite = 0xFFFFFFFFu;

    // The layout of a view registered under its name; the pictures are the four squares.
    void LoadLayout(const std::string& view, const std::string& fixtureFolder = "anim_lab") {
        const std::string folder = "assets/images/scenes/" + view + "/";
        CopyFixture(fixtureFolder + "/batch.xml", folder + "batch.xml");
        CopyFixture(fixtureFolder + "/layers.xml", folder + "layers.xml");
        WritePng(folder + "pics.png", 64, 16, [](int x, int) {
            const DWORD colours[4] = {kRed, kGreen, kBlue, kWhite};
            return colours[x / 16];
        });
        auto atlas = std::make_unique<TAtlas>();
        atlas->SetAssetMap(GetAssetMap());
        atlas->Load(folder);
        quest_->RegisterAtlas(view, std::move(atlas));
    }

    // The view of a definition fixture, built by the view loader and made the quest's view.
    CView* LoadScene(const std::string& fixture, const std::string& name) {
        LoadLayout(name);
        CopyFixture(fixture, "assets/defs/" + fixture);
        TXmlNode file;
        file.Load("defs/" + fixture);
        TXmlNode* definition = nullptr;
        EXPECT_TRUE(file.NextChild(definition));
        if (definition == nullptr) return nullptr;
        auto view = std::make_unique<CView>(*definition, quest_.get(), nullptr);
        file.ReleaseChild();
        auto* made = static_cast<CView*>(quest_->AddView(std::move(view)));
        quest_->SetCurrentView(made);
        return made;
    }

    // A loose mesh descriptor: one 40 x 40 square "door" at (100, 50) moving 10 pixels right per
    // frame over frames 0..9, a second square "lid" at (300, 50), the animations "close" (0..9,
    // once), "spin" (0..9, looping) and "open" (0..9, once).
    void WriteMesh(const std::string& path) {
        using namespace mesh_test;
        Pixels rgba(4 * 4 * 4, 255);
        Write("assets/images/mesh.png", EncodePng(rgba, 4, 4));
        const std::string body = Binary(0, 9, {{"close", 0, 9, false, ""}, {"spin", 0, 9, true, ""}, {"open", 0, 9, false, ""}},
                                        {{1, "images/mesh.png"}},
                                        {Square{"door", 1, 100, 50, 1}, Square{"lid", 1, 300, 50, 2}});
        Write(path, Bytes().I32(static_cast<int>(body.size())).s + body);
    }

    // The view built again from its saved form, as a reload does (not added to the quest).
    std::unique_ptr<CView> BuildFromSave(CView& view) {
        TXmlNode saved(view.GetKind());
        view.Save(saved);
        saved.Finalize();
        return std::make_unique<CView>(saved, quest_.get(), nullptr);
    }

    CComplexAnimEntity* Anim(const std::string& id) const {
        return DynamicCast<CComplexAnimEntity>(lab_ != nullptr ? lab_->FindEntity(id) : nullptr);
    }
    // Updates the view in steps of at most 0.1 s.
    void Run(float seconds) {
        for (; seconds > 0.0f; seconds -= 0.1f) lab_->Update(seconds < 0.1f ? seconds : 0.1f);
    }

protected:
    void SetUp() override {
        SceneTest::SetUp();
        CopyFixture("anim_lab/cross_fade.xml", "assets/images/effects/cross_fade.xml");
    }

    CView* lab_ = nullptr;
};
