// Reading view definitions: geometry, values, LINKS, the script prefix, the scene objects and
// their placement, from text XML and from the binary form alike.
#include "tests/quest/view_fixture.h"

#include "animation/sprite_models.h"
#include "quest/view_loader.h"

TEST_F(ViewTest, ADefinitionReadsTheSameFromTextAndFromItsBinaryForm) {
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        CView* room = LoadView("room", binary);
        ASSERT_NE(room, nullptr);
        EXPECT_EQ(room->GetName(), "room");
        EXPECT_EQ(room->GetKind(), "VIEW");
        EXPECT_EQ(room->GetType(), "child");
        // A close-up of the "background" layer's 300 x 200, centred across, a third down.
        EXPECT_EQ(Str(room->GetLocalRect()), "490,189,790,389");
        // Every attribute but "name", and FLAGS read after the attributes win over them.
        EXPECT_EQ(room->GetValue("mood"), "tense");
        EXPECT_EQ(room->GetValue("extra"), "1");
        EXPECT_EQ(room->GetValue("back"), "back");
        EXPECT_EQ(room->GetValue("loaded"), "true");
        EXPECT_EQ(room->GetValues().count("name"), 0u);
        EXPECT_EQ(room->GetBackgroundLevel(), 2);

        EXPECT_EQ(room->GetLinkedViews(), (std::vector<std::string>{"hall"}));
        EXPECT_EQ(room->GetApplyIds(), (std::vector<std::string>{"coin", "rope", "axe"}));
        ASSERT_EQ(room->GetPaths().size(), 1u);
        EXPECT_EQ(room->GetPaths()[0], (std::pair<std::string, std::string>{"attic", "ladder"}));

        // Sorted by level, then sub-level (gem before key); WEIGHER and unknown elements make
        // no entity.
        EXPECT_EQ(Ids(*room), "hidden,label,wall,gem,key,ladder");
        EXPECT_TRUE(room->RunScript("IsRoom", "", ""));
        EXPECT_EQ(room->GetScriptText().rfind("myId='room';", 0), 0u);
        quest_ = std::make_unique<CQuest>();
    }
}

TEST_F(ViewTest, EntitiesArePlacedOnTheirLayoutLayers) {
    CView* room = LoadView("room");
    ASSERT_NE(room, nullptr);
    struct Case {
        const char* id;
        const char* type;
        const char* position;
        const char* size;
        int level;
        int subLevel;
    };
    const Case cases[] = {
        // defModel defaults to the id; "level" names a layer whose index becomes the level.
        {"key", "ENTITY", "48.00000,58.00000", "16.00000,16.00000", 5, 2},
        // Its picture linked by "view!name" places it first; its own position then wins.
        {"gem", "ENTITY", "48.00000,58.00000", "16.00000,16.00000", 5, 1},
        {"hidden", "ENTITY", "258.00000,28.00000", "16.00000,16.00000", 0, 0},
        {"wall", "BLOCKER", "260.00000,30.00000", "40.00000,40.00000", 4, 0},
        // A layer beginning with "_" places and sizes without a picture.
        {"ladder", "ENTITY", "110.00000,125.00000", "20.00000,30.00000", 6, 0},
        {"label", "TEXT", "48.00000,58.00000", "16.00000,16.00000", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CEntity* entity = DynamicCast<CEntity>(room->FindEntity(c.id));
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(entity->GetType(), c.type);
        CVisual* visual = entity->GetCVisual();
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(Str(visual->GetPosition()), c.position);
        EXPECT_EQ(Str(visual->GetSize()), c.size);
        EXPECT_EQ(entity->GetLevel(), c.level);
        EXPECT_EQ(entity->GetSubLevel(), c.subLevel);
    }
    // The picture's reference names its owner view.
    ASSERT_NE(DynamicCast<CEntity>(room->FindEntity("gem"))->GetCVisual()->GetEntityTexture(), nullptr);
    EXPECT_EQ(DynamicCast<CEntity>(room->FindEntity("ladder"))->GetCVisual()->GetEntityTexture(), nullptr);
    // Text entities are never pickable; blockers keep the element's kind.
    EXPECT_EQ(room->FindEntity("label")->GetValue("pick"), "false");
}

TEST_F(ViewTest, EntityScriptsGetThePrefixUnlessTheyAssignTheirId) {
    CView* room = LoadView("room");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->FindEntity("key")->GetScriptText()->rfind("myId='key';myView='room';", 0), 0u);
    EXPECT_EQ(room->FindEntity("hidden")->GetScriptText()->rfind("myId='hidden' function", 0), 0u);
    EXPECT_EQ(room->FindEntity("gem")->GetScriptText(), nullptr);
}

TEST_F(ViewTest, AFullSceneBackgroundJoinsItsTwoPictures) {
    CView* hall = LoadView("hall");
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(Str(hall->GetLocalRect()), "0,0,1280,768");
    auto* background = DynamicCast<CBackSpriteAnimModel>(hall->GetBackgroundModel());
    ASSERT_NE(background, nullptr);
    // 1024 + 256 wide and 768 high, centred on the layer's corner (10, 20) plus half of that.
    EXPECT_EQ(Str(background->GetPos().GetValue()), V(650.0f, 404.0f));
    EXPECT_EQ(hall->GetLayers().GetModels().front().get(), background);
}

TEST_F(ViewTest, ARegisteredKindMakesTheEntityOfItsElement) {
    struct CCounted : CEntity {
        CCounted(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual) : CEntity(element, view, std::move(visual)) { SetValue("made_by", "kind"); }
    };
    RegisterEntityKind("PLANT", [](TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual) -> std::unique_ptr<CEntity> {
        return std::make_unique<CCounted>(element, view, std::move(visual));
    });
    Write("assets/defs/plants.xml", R"(<VIEW name="plants" type="base"><PLANT id="fern"/><HOG id="cup"/></VIEW>)");
    TXmlNode file;
    file.Load("defs/plants.xml");
    TXmlNode* definition = nullptr;
    ASSERT_TRUE(file.NextChild(definition));
    CView view(*definition, quest_.get(), nullptr);
    RegisterEntityKind("PLANT", nullptr);
    ASSERT_NE(view.FindEntity("fern"), nullptr);
    EXPECT_EQ(view.FindEntity("fern")->GetValue("made_by"), "kind");
    // A kind without its own class yet stands as a plain entity of its element's type.
    ASSERT_NE(view.FindEntity("cup"), nullptr);
    EXPECT_EQ(view.FindEntity("cup")->GetType(), "HOG");
}
