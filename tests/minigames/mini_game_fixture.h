// Mini-game tests on a loaded game quest (the location of tests/data/minigames/: the scene "hall"
// linking the script-driven "riddle"), and a small board game of the framework's own: two PIECE
// pieces that the player switches "on", solved when both are on.
#pragma once

#include <memory>
#include <string>

#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "minigames/mini_game.h"
#include "scene/mini_game_entity.h"
#include "scene/visual.h"
#include "tests/quest/quest_fixture.h"

class TBoardGame : public CMiniGame {
public:
    // The pieces from the definition; with requireFrame, a layout layer "frame" that the
    // fixture's layout lacks.
    TBoardGame(TXmlNode& definition, CQuest* quest, TAtlas* atlas, bool requireFrame)
        : CMiniGame(definition, quest, atlas) {
        SetKind("BOARDGAMEVIEW");
        LoadChildren(definition);
        RequireLayer("cell", "the cell picture");
        RequireEntity("left", "the left piece");
        if (requireFrame) RequireLayer("frame", "the board frame");
    }

    bool LoadElement(TXmlNode& element) override {
        ++elements;
        if (!element.IsName("PIECE")) return false;
        auto visual = std::make_unique<CVisual>();
        visual->CreateEntitySprite();
        AttachEntityTo(element.GetAttribute("defModel"), visual.get(), std::string());
        AddEntity(std::make_unique<CMiniGameEntity>(element, this, std::move(visual)));
        return true;
    }
    // The one-shot trigger of a solved board.
    void Update(float seconds) override {
        CMiniGame::Update(seconds);
        if (!IsLocked() && IsOn("left") && IsOn("right")) {
            SetLocked();
            Complete();
        }
    }
    // A move: refused while locked or not initialised.
    bool SwitchOn(const std::string& piece) {
        if (IsLocked() || !IsInitialized()) return false;
        if (CBaseEntity* found = FindEntity(piece)) found->SetValue("on", "true");
        return true;
    }
    bool Skip() override {
        ++skips;
        SwitchOn("left");
        SwitchOn("right");
        return CMiniGame::Skip();
    }
    bool Complete() override {
        ++completions;
        return CMiniGame::Complete();
    }
    bool IsOn(const std::string& piece) const {
        const CBaseEntity* found = FindEntity(piece);
        return found != nullptr && found->GetValue("on") == "true";
    }

    int elements = 0;
    int skips = 0;
    int completions = 0;
};

class MiniGameTest : public QuestTest {
protected:
    void SetUp() override {
        QuestTest::SetUp();
        for (const char* name : {"loc.xml", "quest.xml"})
            Write(std::string(kScenes) + name,
                  testing_support::ReadFile(testing_support::TestDataPath(std::string("minigames/") + name)));
        LoadQuest();
    }

    // The board game built from tests/data/minigames/board.xml (or the given text) over its
    // layout, added to the quest's views.
    TBoardGame* AddBoard(bool requireFrame = false, const std::string& text = "") {
        const std::string folder = std::string(kScenes) + "board/";
        for (const char* file : {"batch.xml", "layers.xml"})
            Write(folder + file, testing_support::ReadFile(testing_support::TestDataPath(std::string("minigames/board/") + file)));
        Write(folder + "cells.png", EncodePng(Pattern(16, 16), 16, 16));
        auto atlas = std::make_unique<TAtlas>();
        atlas->SetAssetMap(GetAssetMap());
        atlas->Load(folder);
        quest_->RegisterAtlas("board", std::move(atlas));
        // A file of its own for every board: documents are cached by name.
        const std::string name = "defs/board" + std::to_string(++boards_) + ".xml";
        Write("assets/" + name,
              text.empty() ? testing_support::ReadFile(testing_support::TestDataPath("minigames/board.xml")) : text);
        TXmlNode file;
        file.Load(name);
        TXmlNode* definition = nullptr;
        EXPECT_TRUE(file.NextChild(definition));
        if (definition == nullptr) return nullptr;
        auto game = std::make_unique<TBoardGame>(*definition, quest_.get(), nullptr, requireFrame);
        file.ReleaseChild();
        return static_cast<TBoardGame*>(quest_->AddView(std::move(game)));
    }

    int boards_ = 0;

    CMiniGame* Riddle() const { return DynamicCast<CMiniGame>(quest_->FindView("riddle")); }
    std::string RiddleLog() const {
        CMiniGame* riddle = Riddle();
        return riddle != nullptr ? riddle->GetValue("log") : "<not loaded>";
    }
    // Frames of the quest's effects and of the view.
    void Frames(IView* view, int count, float seconds = 0.1f) {
        for (int i = 0; i < count; ++i) {
            quest_->Update(seconds);
            if (view != nullptr) view->Update(seconds);
        }
    }
};
