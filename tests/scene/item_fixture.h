// Items on a real device: a game quest with one current view "hall" and an inventory panel at
// the bottom of the screen whose strip content spans (200, 10)-(1100, 90) of the panel, the
// movers' effect files of tests/data/quest/items_effects/, and helpers that put picture items
// into the view and read a mover's flying sprite.
#pragma once

#include <memory>
#include <string>

#include "animation/sprite_models.h"
#include "scene/item_movers.h"
#include "screens/diary.h"
#include "screens/quest_hud.h"
#include "screens/collect_panel.h"
#include "screens/panel.h"
#include "tests/scene/scene_fixture.h"
#include "ui/window.h"

// A quest that has the test's inventory panel as its current panel unless it has one of its own,
// which then takes the same rectangles.
class ItemQuest : public CQuest {
public:
    ItemQuest() : panel_(std::make_unique<IPanel>(this)) {
        panel_->SetPanelRect(TRect(0, 668, 1280, 768));
        auto content = std::make_unique<CActivePanel>(panel_.get());
        content->SetRect(TRect(200, 10, 1100, 90));
        panel_->SetContent(std::move(content));
    }
    TWindow* GetPanel() const override {
        TWindow* own = CQuest::GetPanel();
        return own != nullptr ? own : panel_.get();
    }

private:
    std::unique_ptr<IPanel> panel_;
};

class ItemTest : public SceneTest {
public:
    IPanel* Panel() const { return DynamicCast<IPanel>(quest_->GetPanel()); }
    CActivePanel* Strip() const { return DynamicCast<CActivePanel>(quest_->GetInventoryContent()); }
    // The pages in the diary, in the order they came.
    std::vector<std::string> DiaryPages() const {
        std::vector<std::string> pages;
        Diary* diary = quest_->GetHud() != nullptr ? quest_->GetHud()->GetDiary() : nullptr;
        if (diary != nullptr)
            for (const auto& sheet : diary->GetSheets()) pages.push_back(sheet->GetPageName());
        return pages;
    }

    // An item of the view: a w x h picture at (x, y), with the script (may be empty).
    CEntity* AddItem(const std::string& id, int x, int y, int w, int h, const std::string& script = "") {
        WriteSolidPng("assets/images/" + id + ".png", w, h, kRed);
        CEntity* entity = AddEntity(id, script);
        entity->GetCVisual()->LoadTextureAttribute("images/" + id, "entity");
        entity->GetCVisual()->SetVector("entity.pos", TVec2(static_cast<float>(x), static_cast<float>(y)));
        entity->GetCVisual()->ApplyAttributes();
        return entity;
    }

    // The first effect of the list of that kind, or null.
    template <typename T>
    static T* FindEffect(TEffectList& effects) {
        for (const auto& effect : effects)
            if (auto* found = DynamicCast<T>(effect.get())) return found;
        return nullptr;
    }
    // The flying sprite's position and scale.
    static TVec2 SpritePos(CScriptEffect* mover) {
        auto* sprite = DynamicCast<CSpriteAnimModel>(mover->GetAnimator()->GetModel("entity"));
        return sprite != nullptr ? sprite->GetPos().GetValue() : TVec2(-1, -1);
    }
    static float SpriteScale(CScriptEffect* mover) {
        auto* sprite = DynamicCast<CSpriteAnimModel>(mover->GetAnimator()->GetModel("entity"));
        return sprite != nullptr ? sprite->GetScale().Get() : -1.0f;
    }

protected:
    void SetUp() override {
        TextureTest::SetUp();
        for (const char* name : {"entity_fly.xml", "hog_fly.xml", "diary_fly.xml"})
            Write(std::string("assets/effects/") + name,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("quest/items_effects/") + name)));
        // The diary's one page, for the diary mover.
        Write("assets/diary/pages.xml", "<?xml version=\"1.0\"?>\n<PAGES><PAGE name=\"page3\"><LAYER id=\"p3\"/></PAGE></PAGES>\n");
        quest_ = std::make_unique<ItemQuest>();
        view_ = static_cast<CView*>(quest_->AddView(MakeView("hall")));
        quest_->SetCurrentView(view_);
        // The quest's own inventory panel, when it has one, gets the same place on the screen.
        if (auto* own = DynamicCast<IPanel>(quest_->GetQuestPanel())) {
            own->SetPanelRect(TRect(0, 668, 1280, 768));
            if (ICollectPanel* content = own->GetContent()) content->SetRect(TRect(200, 10, 1100, 90));
        }
        SetMousePosition(TPoint(0, 0));
    }
};
