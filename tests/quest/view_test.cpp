// Scene views at work: drawing in level order around the layer animator, presses and their
// blocking, and saving a view as a definition with its hint attributes.
#include "tests/quest/view_fixture.h"

#include "foundation/xml_node.h"
#include "quest/script.h"

namespace {
// The attributes of an element as "name=value" lines, in order.
std::string Attributes(TXmlNode& element) {
    std::string out, name, value;
    element.ResetAttributes();
    while (element.NextAttribute(name, value)) out += name + "=" + value + "\n";
    return out;
}
}  // namespace

TEST_F(ViewTest, EntitiesDrawInLevelOrderAroundTheLayers) {
    CView* room = LoadView("room");
    ASSERT_NE(room, nullptr);
    quest_->AttachChild(room);
    const TPoint origin = room->GetPosition();
    auto pixels = [&] {
        room->Update(0.0f);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        quest_->RenderTree();
        return TargetPixels();
    };
    auto at = [&](const std::vector<DWORD>& p, int x, int y) { return Pixel(p, origin.x + x, origin.y + y); };
    std::vector<DWORD> drawn = pixels();
    // The red background fills the close-up; "hidden" (below the background level) is under it.
    EXPECT_EQ(at(drawn, 5, 5), kRed);
    EXPECT_EQ(at(drawn, 258, 28), kRed);
    // Key (sub-level 2) over gem (sub-level 1) on the same layer, both over the background.
    EXPECT_EQ(at(drawn, 48, 58), kGreen);
    // Nothing outside the close-up.
    EXPECT_EQ(Pixel(drawn, origin.x - 2, origin.y + 5), kBlack);

    // "to_hide" and "outofborder" keep the view from drawing an entity; the frame's out-of-border
    // pass draws the latter.
    room->FindEntity("key")->SetValue("to_hide", "true");
    drawn = pixels();
    EXPECT_EQ(at(drawn, 48, 58), kBlue);
    room->FindEntity("key")->SetValue("to_hide", "false");
    room->FindEntity("gem")->SetValue("outofborder", "true");
    room->FindEntity("key")->SetValue("outofborder", "true");
    drawn = pixels();
    EXPECT_EQ(at(drawn, 48, 58), kRed);
    room->SetupDrawTransform();
    room->DrawOutOfBorder();
    EXPECT_EQ(at(TargetPixels(), 48, 58), kGreen);

    // A new entity joins in its draw place: on the background's level it is drawn under it.
    CEntity* lamp = AddEntity("lamp", "");
    std::unique_ptr<CBaseEntity> moved = view_->RemoveEntity(lamp);
    auto* lampVisual = DynamicCast<CEntity>(moved.get())->GetCVisual();
    lampVisual->SetModelTexture(room->GetAtlas(), "room!gem", "gem");
    lampVisual->SetVector("entity.pos", TVec2(20.0f, 20.0f));
    lampVisual->SetLevel(room->GetBackgroundLevel());
    room->AddEntity(std::move(moved));
    EXPECT_EQ(at(pixels(), 20, 20), kRed);
    lampVisual->SetLevel(room->GetBackgroundLevel() + 1);
    room->SortEntities();
    EXPECT_EQ(at(pixels(), 20, 20), kBlue);
    quest_->RemoveChild(room);
}

TEST_F(ViewTest, APressReachesTheTopmostEntityOncePerFrame) {
    CView* room = LoadView("room");
    ASSERT_NE(room, nullptr);
    CBaseEntity* key = room->FindEntity("key");
    EXPECT_TRUE(room->OnMouseDown(TPoint(48, 58)));
    EXPECT_TRUE(room->OnMouseDown(TPoint(48, 58)));
    EXPECT_EQ(key->GetValue("clicks"), "x");
    EXPECT_TRUE(room->IsMouseHeld());
    room->Update(0.0f);
    EXPECT_TRUE(room->OnMouseDown(TPoint(48, 58)));
    EXPECT_EQ(key->GetValue("clicks"), "xx");
    // A close-up does not take the release; a full scene does.
    EXPECT_FALSE(room->OnMouseUp(TPoint(48, 58)));
    EXPECT_FALSE(room->IsMouseHeld());

    // While a clip of the view plays, presses are swallowed and no entity sees them.
    room->BeginClip();
    room->Update(0.0f);
    EXPECT_TRUE(room->OnMouseDown(TPoint(48, 58)));
    EXPECT_EQ(key->GetValue("clicks"), "xx");
    room->EndClip();
    room->EndClip();  // never below zero
    EXPECT_FALSE(room->HasPlayingClips());
    room->Update(0.0f);
    room->OnMouseDown(TPoint(48, 58));
    EXPECT_EQ(key->GetValue("clicks"), "xxx");
}

TEST_F(ViewTest, ABlockerKeepsPressesFromTheEntitiesBelowIt) {
    CView* room = LoadView("room");
    ASSERT_NE(room, nullptr);
    CBaseEntity* hidden = room->FindEntity("hidden");
    auto* text = new std::string("myId='hidden' function Pick() SetValue(myId, 'picked', 'yes') return 'true' end");
    DynamicCast<CEntity>(hidden)->SetScript(std::unique_ptr<std::string>(text),
                                            std::make_unique<TMScript<CQuest>>(quest_.get(), text, 1));
    room->OnMouseDown(TPoint(258, 28));
    EXPECT_EQ(hidden->GetValue("picked"), "");
    // Without the blocker the press reaches it.
    room->DeleteEntity(room->FindEntity("wall"));
    room->Update(0.0f);
    EXPECT_EQ(room->FindEntity("wall"), nullptr);
    room->OnMouseDown(TPoint(258, 28));
    EXPECT_EQ(hidden->GetValue("picked"), "yes");
}

TEST_F(ViewTest, SavingWritesADefinitionWithTheHintAttributes) {
    CView* room = LoadView("room");
    ASSERT_NE(room, nullptr);
    const std::string roomScript = room->GetScriptText();
    TXmlNode saved("VIEW");
    room->Save(saved);
    EXPECT_FALSE(quest_->IsDryRun());
    std::uint8_t* bytes = nullptr;
    saved.CopyTo(bytes);
    ASSERT_NE(bytes, nullptr);
    TXmlNode element;
    element.Attach(bytes, saved.GetDataSize());

    // The first pickable entity in list order is "key": "hidden" lies under the blocker.
    EXPECT_EQ(Attributes(element),
              "name=room\npickable=true\npickable_obj=key\nback=back\nextra=1\nloaded=true\nmood=tense\ntype=child\n");
    std::string children, links;
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        children += child->GetName() + (child->GetAttribute("id").empty() ? "" : ":" + child->GetAttribute("id")) + " ";
        if (!child->IsName("LINKS")) continue;
        TXmlNode* link = nullptr;
        while (child->NextChild(link)) links += link->GetName() + " " + Attributes(*link);
    }
    // The same entity answers two apply ids; no entity answers "axe"; the path's source exists
    // but its Pick opens no view named "attic".
    EXPECT_EQ(links,
              "VIEW name=hall\n"
              "APPLY id=coin\nactive=true\nobj=key\n"
              "APPLY id=rope\nactive=true\nobj=key\n"
              "APPLY id=axe\nactive=false\nobj=\n"
              "PATH name=attic\nsource=ladder\nactive=false\n");
    EXPECT_EQ(children, "LINKS SCRIPT ENTITY:hidden TEXT:label BLOCKER:wall ENTITY:gem ENTITY:key ENTITY:ladder ");

    // The saved element reads back as the same view.
    quest_ = std::make_unique<CQuest>();
    LoadAtlas("room");
    CView again(element, quest_.get(), nullptr);
    EXPECT_EQ(Ids(again), "hidden,label,wall,gem,key,ladder");
    EXPECT_EQ(again.GetValue("mood"), "tense");
    EXPECT_EQ(again.GetApplyIds(), (std::vector<std::string>{"coin", "rope", "axe"}));
    EXPECT_TRUE(again.RunScript("IsRoom", "", ""));
    // The view script was saved with its prefix and is not prefixed again, so it does not grow
    // with every save and load.
    EXPECT_EQ(again.GetScriptText(), roomScript);
    std::free(bytes);
}

TEST_F(ViewTest, AttachingPlacesAVisualOnALayerOfThisOrAnotherView) {
    CView* room = LoadView("room");
    ASSERT_NE(room, nullptr);
    struct Case {
        const char* reference;
        const char* model;
        const char* position;  // of "entity.pos", or of the model's ".pos"; "" when not placed
        std::string size;
        int level;
        bool picture;
    };
    const Case cases[] = {
        {"gem", "", "258.00000,28.00000", "16.00000,16.00000", 7, true},
        {"room!key", "", "48.00000,58.00000", "16.00000,16.00000", 3, true},
        {"_spot", "", "110.00000,125.00000", "20.00000,30.00000", 6, false},
        // A named model receives the picture and its own position, and no size.
        {"gem", "glow", "258.00000,28.00000", V(0, 0), 7, true},
        {"nowhere", "", "", V(0, 0), 0, false},
        {"elsewhere!gem", "", "", V(0, 0), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        CVisual visual;
        visual.CreateEntitySprite();
        room->AttachEntityTo(c.reference, &visual, c.model);
        const std::string position = std::string(c.model).empty() ? "entity.pos" : std::string(c.model) + ".pos";
        EXPECT_EQ(visual.HasAttribute(position) ? Str(visual.GetVector(position)) : std::string(), c.position);
        EXPECT_EQ(Str(visual.GetSize()), c.size);
        EXPECT_EQ(visual.GetLevel(), c.level);
        EXPECT_EQ(visual.HasTextures(), c.picture);
    }
}

TEST_F(ViewTest, ViewCallbacksRunOnlyWhenTheScriptDefinesThem) {
    Write("assets/defs/notes.xml", R"(<?xml version="1.0"?>
<VIEW name="notes" type="base"><SCRIPT>-- OnOpen comes later, and OnClose with it
hint = 'OnHogComplete'
function OnLoad(first) loaded = (loaded or '') .. (first or '-') return 'true' end
function Probe() return loaded end</SCRIPT></VIEW>)");
    TXmlNode file;
    file.Load("defs/notes.xml");
    TXmlNode* definition = nullptr;
    ASSERT_TRUE(file.NextChild(definition));
    auto* notes = static_cast<CView*>(quest_->AddView(std::make_unique<CView>(*definition, quest_.get(), nullptr)));
    file.ReleaseChild();
    // Each of these would end the process if it were called.
    notes->OnOpen();
    notes->OnClose();
    EXPECT_FALSE(notes->RunScript("OnHogComplete", "shelf", ""));
    EXPECT_FALSE(notes->RunScript("OnAcquireItem", "key", ""));
    EXPECT_EQ(quest_->RunGlobalView("notes", "OnOpen", "", ""), "false");
    // A defined one still runs, with its argument.
    EXPECT_TRUE(notes->RunScript("OnLoad", "a", ""));
    EXPECT_TRUE(notes->RunScript("OnLoad", "", ""));
    EXPECT_FALSE(notes->RunScript("Probe", "", ""));
    EXPECT_EQ(notes->GetScript()->GetState()->CallFunction("Probe", true), "a-");
}
