/*
 * Runs a hidden-object item from click to collection. A click or a held tool reaches RunScript,
 * which lets the item's script run if Answers agrees; the script written here sets "go" and starts
 * the "done" animation. MarkFound switches the drawing to the found form and adds the effect that
 * calls DrawParts. Once "done" has ended and the sprite is in state 2, Update starts the flight to
 * the task, whose end clears the found mark.
 */
#include "scene/hog_item.h"

#include "ambient/hog_sprite_model.h"
#include "media/atlas.h"
#include "media/sound_effect.h"
#include "quest/hog_view.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "quest/view.h"
#include "media/base_effect.h"
#include "scene/hog_effects.h"
#include "scene/tutorial.h"
#include "scene/visual.h"
#include "screens/hog_task_list.h"

namespace {

const char kHogEffectFile[] = "assets/images/effects/hog.xml";

// The quest that answers for the item: its view's, else the current one.
CQuest* QuestOf(IView* view) {
    CQuest* quest = view != nullptr ? view->GetQuest() : nullptr;
    // A view without a quest falls back to the current quest as well, not just a missing view.
    return quest != nullptr ? quest : CQuest::GetCurrent();
}

bool IsChildView(IView* view) { return view != nullptr && view->GetValue("type") == "child"; }

}  // namespace

CHogItem::CHogItem(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual) : CEntity(element, view, std::move(visual)) {
    type_ = "HOG";
    if (GetValue("effect") == "hide" && GetVisual() != nullptr) GetVisual()->LoadAnimator(kHogEffectFile);
    if (view != nullptr && view->GetValue("click_mode") == "full") CEntity::SetValue("click_mode", "full");
}

// Script

void CHogItem::SetScript(std::unique_ptr<std::string> text, std::unique_ptr<IScript> script) {
    // Noted before the move, after which text is null in either case.
    const bool given = text != nullptr;
    CEntity::SetScript(std::move(text), std::move(script));
    if (given) return;
    // The names are pasted as Lua string literals, so an id or a tool name with a quote in it
    // cannot change what the generated text does; an ordinary name reads as 'name'.
    const std::string tool = GetValue("tool");
    // For the id "cup" and the tool "rope" the text starts myId='cup';function Apply(id)
    // if(id=='rope')then, and any other tool gets 'false'.
    std::string generated = "myId=" + QuoteLuaString(id_) + ";";
    if (!tool.empty()) {
        // This value makes WaitsForTool true, which sends clicks to Apply.
        CEntity::SetValue("pick", "false");
        generated += "function Apply(id) if(id==" + QuoteLuaString(tool) +
                     ")then SetValue(myId,'go','true');SetAnimation(myId,'done');return 'true';end;"
                     "return 'false';end;";
    } else {
        generated += "function Pick() SetAnimation(myId,'done');PlaySound('pick_hog');"
                     "SetValue(myId,'go','true');return 'true';end;";
    }
    // The script is built on the address of this string. Moving the unique_ptr below hands over
    // ownership but leaves the string where it is, so the address stays valid.
    auto owned = std::make_unique<std::string>(generated);
    CQuest* quest = GetView() != nullptr ? GetView()->GetQuest() : nullptr;
    std::unique_ptr<IScript> made;
    // Without a quest the text is kept but no script is made.
    if (quest != nullptr) made = std::make_unique<TMScript<CQuest>>(quest, owned.get(), 1);
    CEntity::SetScript(std::move(owned), std::move(made));
}

bool CHogItem::WaitsForTool() const { return !GetValue("tool").empty() && GetValue("pick") == "false"; }

bool CHogItem::Answers() const {
    // Once a script has set "go" to "true" the item answers no further call, so it cannot be
    // picked twice.
    if (!active_ || GetValue("go") == "true") return false;
    CQuest* quest = QuestOf(GetView());
    const std::string current = quest != nullptr ? quest->GetCurHog() : std::string();
    return current == GetValue("hog");
}

bool CHogItem::RunScript(const std::string& name, const std::string& argument1, const std::string& argument2) {
    if (!Answers()) return false;
    // "pick" = "false" keeps an item that waits for a tool from being picked by a click, but
    // must not refuse the tool itself: its Apply runs as an entity's Apply would otherwise.
    if (name == "Apply" && WaitsForTool() && DefinesFunction("Apply")) {
        if (CQuest* quest = CQuest::GetCurrent()) {
            // This path goes round CEntity::RunScript, so the call context is cleared and this
            // item is named as the script's entity here.
            quest->ClearScriptCallContext();
            quest->SetScriptEntity(this);
        }
        return CallScriptFunction(name, argument1, argument2);
    }
    return CEntity::RunScript(name, argument1, argument2);
}

// Mouse

bool CHogItem::Click(const TPoint& point) {
    if (!active_) return false;
    if (!WaitsForTool()) return CEntity::Click(point);
    if (IsBlockedByTutorial(id_) || !HitTest(point)) return false;
    // The tool is whatever entity the view's hand holds; its name goes to Apply, which decides
    // whether it fits.
    CBaseEntity* held = GetView() != nullptr ? GetView()->GetHandEntity() : nullptr;
    // Without the tool in hand a click does nothing.
    if (held == nullptr) return false;
    return RunScript("Apply", held->GetName(), std::string());
}

// Frame

void CHogItem::Draw() {
    if (!found_) {
        CEntity::Draw();
        return;
    }
    // The other models, "part5" and "part4", are left to DrawParts, so they can appear above the
    // scene.
    if (IVisual* visual = GetVisual())
        if (CAnimator* animator = visual->GetAnimator()) animator->RenderModel("entity");
}

void CHogItem::DrawParts() {
    IVisual* visual = GetVisual();
    CAnimator* animator = visual != nullptr ? visual->GetAnimator() : nullptr;
    if (animator == nullptr) return;
    // "part4" is drawn second and so lies over "part5".
    animator->RenderModel("part5");
    animator->RenderModel("part4");
}

void CHogItem::Update(float seconds) {
    CEntity::Update(seconds);
    IVisual* visual = GetVisual();
    if (visual == nullptr) return;
    CAnimator::CAnim* current = visual->GetCurrentAnimation();
    if (current == nullptr || current->GetName() != "done" || current->IsPlaying()) return;
    auto* sprite = DynamicCast<CHogSpriteModel>(visual->GetHandle("entity"));
    // The state is a float cut to a whole number, so 2.0 up to just under 3.0 counts as state 2.
    if (sprite == nullptr || static_cast<int>(sprite->GetState().Get()) != 2) return;

    // State 3 starts the flight once.
    sprite->GetState().Set(3.0f);
    IView* view = GetView();
    TVec2 start = sprite->GetAnchorPoint();
    if (IsChildView(view)) {
        const TPoint offset = view->GetPosition();
        // A close-up's coordinates are local to it: an anchor at (50, 40) in a view at (200, 100)
        // starts at (250, 140).
        start = TVec2(start.x + static_cast<float>(offset.x), start.y + static_cast<float>(offset.y));
    }
    CQuest* quest = view != nullptr ? view->GetQuest() : nullptr;
    const TVec2 end = quest != nullptr ? quest->CollectAt(id_) : TVec2();
    if (view == nullptr) return;
    // The false keeps the flight out of a close-up's own list, unlike the effects of MarkFound.
    view->AddEffect(std::make_unique<CHogFlyEffect>(this, start.x, start.y, end.x, end.y), false);
}

void CHogItem::MarkFound() {
    // Must come before CHogDoneEffect is added, because that effect finishes as soon as it sees
    // the item not found.
    found_ = true;
    CQuest* quest = CQuest::GetCurrent();
    // The count goes to the quest's active view, and is skipped when that is not a hidden-object
    // view or has no task list.
    if (auto* scene = DynamicCast<CHogView>(quest != nullptr ? quest->GetActiveView() : nullptr))
        if (CHogContent* list = scene->GetHogContent()) list->AddFound();
    IView* view = GetView();
    if (view == nullptr) return;
    const bool ownList = IsChildView(view);
    view->AddEffect(std::make_unique<CHogDoneEffect>(this), ownList);
    view->AddEffect(std::make_unique<CSoundEffect>("hog_click"), ownList);
}

void CHogItem::SetRenderTexture(const TSafePointer<TTexture*>& texture, const TRect& source, const TVec2& position) {
    CVisual* picture = GetCVisual();
    if (picture == nullptr) return;
    TAtlasItem item;
    item.texture = texture;
    item.rect = source;
    item.id = "render";
    item.path = "render";
    const std::string viewName = GetView() != nullptr ? GetView()->GetName() : std::string();
    // The item "cup" in the view "attic" gets the name "attic!cup"; without a view it is "!cup".
    picture->SetTexture(&item, viewName + "!" + id_, "entity");
    picture->SetPos(static_cast<int>(position.x), static_cast<int>(position.y));
}
