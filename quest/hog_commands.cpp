// The hidden-object script commands: the current task group, activating a group, tools, the
// collect at the end of a found item's flight, the point it flies to, and turning a scene
// object into a found hidden object.
#include <memory>

#include "foundation/xml_node.h"
#include "media/texture.h"
#include "quest/hog_view.h"
#include "quest/quest.h"
#include "scene/anim_entity.h"
#include "scene/entity.h"
#include "scene/hog_item.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/hidden_panel.h"

std::string CQuest::GetCurHog() {
    auto* scene = DynamicCast<CHogView>(GetActiveView());
    return scene != nullptr ? scene->GetValue("curTask") : std::string();
}

void CQuest::AddHogTask(const std::string& taskGroup) {
    if (IsDryRun()) return;
    if (auto* scene = DynamicCast<CHogView>(GetActiveView())) scene->ActivateTasks(taskGroup);
}

void CQuest::AddHogTool(const std::string& entity) {
    if (IsDryRun()) return;
    // The inventory keeps the tool too, for after the scene.
    IPanel* inventory = DynamicCast<IPanel>(GetQuestPanel());
    ICollectPanel* content = inventory != nullptr ? inventory->GetContent() : nullptr;
    if (content == nullptr || content->GetEntity(entity) == nullptr) AddItem(entity);
    if (CHiddenPanel* panel = GetHiddenPanel()) panel->AddTool(entity);
}

void CQuest::Collect(const std::string& name) {
    if (IsDryRun()) return;
    if (CHiddenPanel* panel = GetHiddenPanel()) panel->Collect(name);
}

TVec2 CQuest::CollectAt(const std::string& name) {
    CHiddenPanel* panel = GetHiddenPanel();
    return panel != nullptr ? panel->GetTaskPoint(name) : TVec2();
}

void CQuest::HogReplace(const std::string& entity) {
    if (IsDryRun()) return;
    auto* source = DynamicCast<CAnimEntity>(FindEntity(entity));
    if (source == nullptr) return;
    IView* view = source->GetView();
    if (view == nullptr) return;

    // The animated object's current picture becomes the found item's picture.
    TSafePointer<TTexture*> picture;
    TRect rect(0, 0, 0, 0);
    TPoint centre(0, 0);
    source->RenderToTexture(picture, rect, centre, std::string());

    TXmlNode element("HOG");
    element.SetAttribute("id", source->GetName());
    element.SetAttribute("hog", source->GetValue("hog"));
    // The hidden-object effect splits the picture, after which the item flies to its task.
    element.SetAttribute("effect", "hide");
    element.Finalize();

    auto visual = std::make_unique<CVisual>();
    visual->CreateEntitySprite();
    if (const IVisual* old = source->GetVisual()) visual->SetLevel(old->GetLevel());
    auto item = std::make_unique<CHogItem>(element, view, std::move(visual));
    item->SetScript(nullptr, nullptr);

    TSafePointer<CBaseEntity*> old(source);
    DeleteObject(source->GetName());
    // Whatever the deletion left in the view leaves it now, so the new item is the one found
    // by its name.
    if (CBaseEntity* left = old.Get(); left != nullptr && view->FindEntity(entity) == left) view->DeleteEntity(left);

    item->SetRenderTexture(picture, rect, TVec2(static_cast<float>(centre.x), static_cast<float>(centre.y)));
    CHogItem* added = DynamicCast<CHogItem>(view->AddEntity(std::move(item)));
    if (added == nullptr) return;
    // The item is collected at once: it answers its own Pick without waiting for a task to open it.
    added->SetActive(true);
    added->RunScript("Pick", std::string(), std::string());
}
