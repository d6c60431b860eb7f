// Reading a view definition: the CView constructor, its children, its LINKS and the scene
// object of each entity element.
#include "quest/view_loader.h"

#include <map>

#include "animation/sprite_models.h"
#include "foundation/error_log.h"
#include "foundation/screen_size.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "quest/view.h"
#include "scene/anim_entity.h"
#include "scene/blocker.h"
#include "scene/button_entity.h"
#include "scene/clip_entity.h"
#include "scene/entity.h"
#include "scene/hog_item.h"
#include "scene/light_entity.h"
#include "scene/max_visual.h"
#include "scene/plant_entity.h"
#include "scene/text_entity.h"
#include "scene/tutorial.h"
#include "scene/visual.h"

namespace {

const char kEffectsFolder[] = "assets/images/effects/";

// An element name that no class answers (the loader passes none): a plain entity under the
// element's type, so that it still saves back under its own name.
class CPlainKindEntity : public CEntity {
public:
    CPlainKindEntity(const std::string& kind, TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
        : CEntity(element, view, std::move(visual)) {
        // Set after the base constructor has run, so this name replaces the type the base left
        // there.
        type_ = kind;
    }
};

// The map is created on first use, so a registration made during static initialisation in another
// source file finds it ready.
std::map<std::string, TEntityKindFactory>& Factories() {
    static std::map<std::string, TEntityKindFactory> factories;
    return factories;
}

}  // namespace

// A second registration under the same name replaces the first. A null factory is stored too, but
// CreateEntityOfKind passes over it and uses the built-in classes.
void RegisterEntityKind(const std::string& elementName, TEntityKindFactory factory) {
    Factories()[elementName] = factory;
}

// Registered factories are asked first and can therefore replace even a built-in kind such as
// "ENTITY". The visual moves into whichever object is made. A name nobody knows still gives an
// entity, so the built-in path never returns null.
std::unique_ptr<CEntity> CreateEntityOfKind(const std::string& elementName, TXmlNode& element, IView* view,
                                            std::unique_ptr<IVisual> visual) {
    const auto found = Factories().find(elementName);
    if (found != Factories().end() && found->second != nullptr) return found->second(element, view, std::move(visual));
    if (elementName == "ENTITY") return std::make_unique<CEntity>(element, view, std::move(visual));
    if (elementName == "HOG") return std::make_unique<CHogItem>(element, view, std::move(visual));
    if (elementName == "TEXT") return std::make_unique<CTextEntity>(element, view, std::move(visual));
    if (elementName == "SCROLLTEXT") return std::make_unique<CScrollTextEntity>(element, view, std::move(visual));
    if (elementName == "BLOCKER") return std::make_unique<CBlocker>(element, view, std::move(visual));
    if (elementName == "BUTTONMAIN") return std::make_unique<CButtonEntity>(element, view, std::move(visual));
    if (elementName == "ENLIGHT") return std::make_unique<CLightEntity>(element, view, std::move(visual));
    if (elementName == "PLANT") return std::make_unique<CPlantEntity>(element, view, std::move(visual));
    if (elementName == "CLIP") return std::make_unique<CClipEntity>(element, view, std::move(visual));
    return std::make_unique<CPlainKindEntity>(elementName, element, view, std::move(visual));
}

// ---- The constructor ----

CView::CView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) {
    // Comes first because the entities and scripts created further down may ask the quest for this
    // view before the constructor has returned.
    if (quest != nullptr) quest->SetViewUnderConstruction(this);
    SetName(definition.GetAttribute("name"));
    type_ = definition.GetAttribute("type");
    quest_ = quest;
    kind_ = "VIEW";

    // An atlas the quest holds under the view's own name wins over the one passed in.
    TAtlas* layout = quest != nullptr ? quest->FindAtlas(GetName()) : nullptr;
    if (layout == nullptr) layout = atlas;
    if (type_ == "base") {
        SetPosition(0, 0);
        SetSize(kScreenWidth, kScreenHeight);
    } else if (type_ == "child") {
        const TAtlasLayer* frame = layout != nullptr ? layout->FindLayer("background") : nullptr;
        const int w = frame != nullptr ? frame->rect.Width() : 0;
        const int h = frame != nullptr ? frame->rect.Height() : 0;
        // Centred across, but a third of the spare height goes above: with 90 pixels to spare, 30
        // lie above the view and 60 below. Without a "background" layer the size is 0 x 0. A view
        // that is neither "base" nor "child" keeps the position and size it had.
        SetPosition((kScreenWidth - w) / 2, (kScreenHeight - h) / 3);
        SetSize(w, h);
        if (definition.GetAttribute("noclipplanes") == "true") SetClipToRect(false);
    }

    std::string name, value;
    // The name is left out because SetName has stored it already. These values must be in place
    // before the background code reads "back".
    definition.ResetAttributes();
    while (definition.NextAttribute(name, value))
        if (name != "name") IView::SetValue(name, value);

    // Must precede LoadExtra, which hands this atlas to the visuals and looks up draw levels in
    // it.
    atlas_ = layout;
    LoadExtra(definition);
    mouseHeld_ = false;
    const TAtlasLayer* backLayer = atlas_ != nullptr ? atlas_->FindLayer(GetValue("back")) : nullptr;
    // The layer's index serves as the draw level; 0 stands in when the atlas has no such layer.
    backgroundLevel_ = backLayer != nullptr ? backLayer->index : 0;
    CreateBackground();
    // The view stays under construction until the factory has it: a derived constructor (a
    // mini-game's) still reaches the view's entities by name.
    CView::Update(0.0f);
}

// Builds the model even when the picture is not found, so backgroundModel_ is set in every case. A
// missing picture is logged only if "back" names one; a view with an empty "back" gets its blank
// background silently.
void CView::CreateBackground() {
    const std::string back = GetValue("back");
    TAtlasItem* front = atlas_ != nullptr ? atlas_->FindItem(back) : nullptr;
    if (!back.empty() && front == nullptr)
        LogErrorOnce("The view " + QuoteLoggedName(GetName()) + " names the background picture " + QuoteLoggedName(back) +
                     ", which its atlas does not hold");
    std::unique_ptr<CSpriteAnimModel> model;
    if (type_ == "base") {
        // A base view's background may come in two pieces, the second stored under the same name
        // with "+" at the end.
        TAtlasItem* second = atlas_ != nullptr ? atlas_->FindItem(back + "+") : nullptr;
        auto background = std::make_unique<CBackSpriteAnimModel>(&layers_, "background", front, second);
        const TVec2 size(static_cast<float>((front != nullptr ? front->rect.Width() : 0) +
                                            (second != nullptr ? second->rect.Height() : 0)),
                         static_cast<float>(front != nullptr ? front->rect.Height() : 0));
        const TAtlasLayer* layer = atlas_ != nullptr ? atlas_->FindLayer(back) : nullptr;
        const TVec2 corner = layer != nullptr ? TVec2(static_cast<float>(layer->rect.left),
                                                      static_cast<float>(layer->rect.top))
                                              : TVec2();
        // Models are placed by their centre: a layer starting at x 10 with a total width of 200
        // gives x 110.
        background->GetPos().SetValue(TVec2(corner.x + size.x / 2.0f, corner.y + size.y / 2.0f));
        model = std::move(background);
    } else {
        model = std::make_unique<CSpriteAnimModel>(&layers_, "background", true, false);
        if (front != nullptr) {
            model->SetTexture(front->texture);
            model->SetSourceRect(front->rect.left, front->rect.top, front->rect.right, front->rect.bottom);
        }
        const int w = front != nullptr ? front->rect.Width() : 0;
        const int h = front != nullptr ? front->rect.Height() : 0;
        // Here the view's own corner is the origin, so the layer's place in the atlas is not
        // added. The halves are whole numbers: a width of 511 gives 255.
        model->GetPos().SetValue(TVec2(static_cast<float>(w / 2), static_cast<float>(h / 2)));
    }
    model->Update(0.0f);
    backgroundModel_ = layers_.AddModelFront(std::move(model));
}

// ---- The children ----

void CView::LoadExtra(TXmlNode& definition) {
    TXmlNode* child = nullptr;
    while (definition.NextChild(child)) {
        Load(*child);
        LoadLinks(*child);
        if (child->IsName("SCRIPT")) {
            // A saved view writes its script with the prefix: read back, it is not prefixed a
            // second time, so the text does not grow with every save and load.
            const std::string prefix = "myId=" + QuoteLuaString(GetName()) + ";";
            const std::string text = child->GetContent();
            // The rfind call from position 0 is a starts-with test. For a view named hall,
            // print(1) becomes myId="hall";print(1), and that text read back is stored unchanged.
            SetScript(text.rfind(prefix, 0) == 0 ? text : prefix + text, quest_);
        } else if (child->IsName("ANIMATOR")) {
            // The atlas goes in before the load so that the layers can find their pictures. The
            // camera handles and "start" come after it, since their names are defined by the
            // loaded element.
            layers_.SetAtlas(atlas_);
            layers_.Load(*child, false);
            SetCameraHandles(DynamicCast<CVectorHandle>(layers_.GetHandle("cam_pos")),
                             DynamicCast<CFloatHandle>(layers_.GetHandle("cam_scale")),
                             DynamicCast<CFloatHandle>(layers_.GetHandle("cam_angle")));
            layers_.SetAnimation("start");
        } else if (child->IsName("FLAGS")) {
            std::string name, value;
            child->ResetAttributes();
            while (child->NextAttribute(name, value)) IView::SetValue(name, value);
        }
    }
    // Once, after the last child, because the entities arrive in document order and their levels
    // are known only when they are loaded.
    SortEntities();
}

// Names are stored as text without being looked up, so a link may point to a view that is not
// loaded yet. Order and duplicates are kept.
void CView::LoadLinks(TXmlNode& element) {
    if (!element.IsName("LINKS")) return;
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (child->IsName("VIEW")) linkedViews_.push_back(child->GetAttribute("name"));
        else if (child->IsName("APPLY")) applyIds_.push_back(child->GetAttribute("id"));
        else if (child->IsName("PATH")) paths_.emplace_back(child->GetAttribute("name"), child->GetAttribute("source"));
    }
}

// The script is built on a pointer to the text, so the text must outlive it, and both are handed
// over together. The string lives on the heap so that its address stays the same when the pair is
// moved. Without a quest the text comes back with a null script.
std::pair<std::unique_ptr<std::string>, std::unique_ptr<IScript>> CView::MakeEntityScript(const std::string& text,
                                                                                         const std::string& id) {
    auto owned = std::make_unique<std::string>(MakeEntityScriptText(text, id, GetName()));
    std::unique_ptr<IScript> script;
    if (quest_ != nullptr) script = std::make_unique<TMScript<CQuest>>(quest_, owned.get(), 1);
    return {std::move(owned), std::move(script)};
}

// "level" is the name of an atlas layer, and that layer's index becomes the draw level. If the
// name is empty or unknown nothing changes, and "sub_level" is then ignored as well.
void CView::ApplyLevel(TXmlNode& element, CVisual* visual) {
    const std::string level = element.GetAttribute("level");
    const TAtlasLayer* layer = !level.empty() && atlas_ != nullptr ? atlas_->FindLayer(level) : nullptr;
    if (layer == nullptr || visual == nullptr) return;
    visual->SetLevel(layer->index);
    visual->SetSubLevel(StringToInt(element.GetAttribute("sub_level")));
}

void CView::LoadVisualElement(TXmlNode& element, CVisual* visual) {
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (child->IsName("ANIMATOR")) {
            visual->LoadAnimatorXml(*child);
            continue;
        }
        if (!child->IsName("ATTR")) continue;
        // The attributes below are set on models of an animator, so a visual that has none yet
        // gets the standard entity sprite first.
        if (!visual->HasAnimator()) visual->CreateEntitySprite();
        const std::string type = child->GetAttribute("type");
        const std::string model = child->GetAttribute("model");
        if (type == "texture") {
            const std::string texture = child->GetAttribute("texture");
            // A leading "!" sends the texture to the visual itself; any other name, an empty one
            // included, goes to the quest as a linked entity. The empty test must come first
            // because the next one reads character 0.
            if (!texture.empty() && texture[0] == '!') visual->LoadTextureAttribute(texture, model);
            else if (quest_ != nullptr) quest_->AttachLinkedEntity(texture, visual, model);
        } else if (type == "vector") {
            visual->SetVector(model, TVec2(StringToFloat(child->GetAttribute("x")),
                                           StringToFloat(child->GetAttribute("y"))));
        } else if (type == "float") {
            visual->SetFloat(model, StringToFloat(child->GetAttribute("val")));
        }
    }
}

// Turns one child element into an entity at the end of entities_. The tag picks the branch, and a
// tag no branch knows adds nothing, so a kind added through RegisterEntityKind also needs its tag
// accepted here before views can use it.
void CView::Load(TXmlNode& element) {
    const std::string id = element.GetAttribute("id");
    const std::string tag = element.GetName();
    if (!element.HasRecord()) return;

    if (tag == "ANIM") {
        std::unique_ptr<CVisual> visual;
        std::uint32_t size = 0;
        TResourceManager* resources = TResourceManager::Get();
        const std::string mesh = element.GetAttribute("script");
        // The resource decides the class, not the attribute alone: a "script" naming data that
        // cannot be found falls back to the cross-fade visual.
        if (resources != nullptr && !mesh.empty() && resources->GetDyn(mesh, size) != nullptr) {
            visual = std::make_unique<CMaxVisual>();
            visual->SetAtlas(atlas_);
            visual->LoadModelElement(element);
        } else {
            visual = std::make_unique<CVisual>();
            visual->SetAtlas(atlas_);
            visual->LoadAnimator(std::string(kEffectsFolder) +
                                 (element.GetAttribute("instant") == "true" ? "cross_fade_instant.xml" : "cross_fade.xml"));
        }
        // The visual is about to move into the entity. This plain pointer stays valid because the
        // entity keeps the object alive, and ApplyLevel needs it afterwards.
        CVisual* placed = visual.get();
        std::unique_ptr<CEntity> entity = std::make_unique<CComplexAnimEntity>(element, this, std::move(visual));
        TXmlNode* child = nullptr;
        while (element.NextChild(child)) {
            if (!child->IsName("SCRIPT")) continue;
            auto [text, script] = MakeEntityScript(child->GetContent(), id);
            // If an element has several SCRIPT children, the last one stays in force.
            entity->SetScript(std::move(text), std::move(script));
        }
        ApplyLevel(element, placed);
        entities_.push_back(std::move(entity));
        return;
    }
    if (tag == "TUTOR") {
        // The tutorial entity reads its own children and script.
        entities_.push_back(std::make_unique<CTutorEntity>(element, this));
        return;
    }
    if (tag == "ENTITY" || tag == "BLOCKER" || tag == "BUTTONMAIN" || tag == "ENLIGHT" || tag == "PLANT" ||
        tag == "HOG" || tag == "WEIGHER" || tag == "GIR" || tag == "CHASHA") {
        LoadEntityElement(element, id);
        return;
    }
    if (tag == "CLIP") {
        std::pair<std::unique_ptr<std::string>, std::unique_ptr<IScript>> script;
        TXmlNode* child = nullptr;
        while (element.NextChild(child)) {
            if (!child->IsName("SCRIPT")) continue;
            // Moving a pair assigns the text before the script, which would free the old text
            // while the old script still points to it. Clearing by hand, script first, keeps the
            // right order.
            script.second.reset();
            script.first.reset();
            script = MakeEntityScript(child->GetContent(), id);
        }
        auto visual = std::make_unique<CVisual>();
        CVisual* placed = visual.get();
        std::unique_ptr<CEntity> entity = CreateEntityOfKind(tag, element, this, std::move(visual));
        // Called without a SCRIPT child too, and then passes two null pointers.
        entity->SetScript(std::move(script.first), std::move(script.second));
        ApplyLevel(element, placed);
        entities_.push_back(std::move(entity));
        return;
    }
    if (tag == "TEXT" || tag == "SCROLLTEXT") {
        // The text box takes its place from the atlas layer named by "defModel", or by the
        // element's id when that is empty.
        const std::string layerName = element.GetAttribute("defModel").empty() ? id : element.GetAttribute("defModel");
        const TAtlasLayer* layer = atlas_ != nullptr ? atlas_->FindLayer(layerName) : nullptr;
        auto visual = std::make_unique<CTextVisual>(element.GetAttribute("progress") == "true");
        CVisual* placed = visual.get();
        if (layer != nullptr) {
            // The layer gives a default level, centre and size. ApplyLevel runs later, so a
            // "level" attribute overrides the level set here.
            visual->SetLevel(layer->index);
            visual->SetVector("entity.pos", layer->GetCenter());
            visual->SetVector("size", TVec2(static_cast<float>(layer->rect.Width()), static_cast<float>(layer->rect.Height())));
        }
        std::unique_ptr<CEntity> entity = CreateEntityOfKind(tag, element, this, std::move(visual));
        if (tag == "TEXT") {
            // Plain text cannot be picked, and its SCRIPT children are not read; only the
            // scrolling kind takes a script.
            entity->SetValue("pick", "false");
        } else {
            TXmlNode* child = nullptr;
            while (element.NextChild(child)) {
                if (!child->IsName("SCRIPT")) continue;
                auto [text, script] = MakeEntityScript(child->GetContent(), id);
                entity->SetScript(std::move(text), std::move(script));
            }
        }
        ApplyLevel(element, placed);
        entities_.push_back(std::move(entity));
    }
}

void CView::LoadEntityElement(TXmlNode& element, const std::string& id) {
    const std::string tag = element.GetName();
    // Owned here until the entity takes them.
    std::unique_ptr<std::string> scriptText;
    // Declared after scriptText so that it is destroyed first on an early return, since it points
    // into that text.
    std::unique_ptr<IScript> script;
    std::unique_ptr<CVisual> visual;
    bool hasVisualElement = false;
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (child->IsName("SCRIPT")) {
            // The old script goes before the text it refers to, and only then is the new pair
            // taken over.
            script.reset();
            scriptText.reset();
            auto [text, made] = MakeEntityScript(child->GetContent(), id);
            scriptText = std::move(text);
            script = std::move(made);
        } else if (child->IsName("VISUAL")) {
            hasVisualElement = true;
            // A second VISUAL child replaces the first one entirely.
            visual = std::make_unique<CVisual>();
            visual->SetAtlas(atlas_);
            LoadVisualElement(*child, visual.get());
        }
    }
    if (!hasVisualElement) {
        visual = std::make_unique<CVisual>();
        visual->SetAtlas(atlas_);
    }
    if (!visual->HasAnimator()) visual->CreateEntitySprite();
    // A visual with no picture of its own gets one by name. An element with id "lamp" and no
    // "defModel" is attached to "lamp", so simple entities need no VISUAL child.
    if (!visual->HasTextures() && visual->GetHandle("entity") != nullptr) {
        const std::string defModel = element.GetAttribute("defModel");
        AttachEntityTo(defModel.empty() ? id : defModel, visual.get(), std::string());
    }
    const std::string animator = element.GetAttribute("animator");
    // Loaded after the default picture has been attached, so the file named in the element has the
    // last word on the animator.
    if (!animator.empty()) visual->LoadAnimator(animator);
    // These elements describe parts of other objects and make no entity of their own.
    if (tag == "WEIGHER" || tag == "GIR" || tag == "CHASHA") return;

    CVisual* placed = visual.get();
    std::unique_ptr<CEntity> entity = CreateEntityOfKind(tag, element, this, std::move(visual));
    // The effect is read from the entity, so this has to wait until the entity exists. It also has
    // to come before SetAnimation below, which picks an animation from the animator loaded last.
    if (tag == "ENTITY" && entity->GetValue("effect") == "hide")
        placed->LoadAnimator(std::string(kEffectsFolder) + "hide.xml");
    entity->SetScript(std::move(scriptText), std::move(script));
    // Taken before the move. Growth of entities_ moves only the owning pointers, so the entity's
    // address does not change.
    CEntity* added = entity.get();
    entities_.push_back(std::move(entity));
    const std::string effect = added->GetValue("effect");
    // HOG entities keep their effect to themselves; for the others the quest is told, by id.
    if (added->GetType() != "HOG" && !effect.empty() && quest_ != nullptr) quest_->SetEffect(id, effect);
    const std::string animation = added->GetValue("animation");
    if (!animation.empty()) placed->SetAnimation(animation);
    // Jumps the animation to its end, so it must follow SetAnimation, which chooses what is being
    // finished.
    if (added->GetValue("to_finish") == "true" || added->GetValue("effect") == "shine_leaf")
        if (CAnimator* layerAnimator = placed->GetAnimator()) layerAnimator->FastForward();
    // Left to the end so that the level from the element is applied after every animator has been
    // loaded.
    ApplyLevel(element, placed);
}
