/*
 * Builds tutorial steps from XML and runs them until they end or the player skips. CTutorEntity
 * keeps a copy of its element; a newly written "state" is either built directly or parked in
 * pendingState_, and Update makes the change once the window and the arrows report hidden. Presses
 * travel the other way: CTutorWindow stores the point in its entity, and Update tries it on the
 * click areas two calls later. The pointer currentWindow ties the parts together, since reading
 * "state" and blocking actions both depend on it.
 */
#include "scene/tutorial.h"

#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/scoped_value.h"
#include "foundation/screen_size.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/text_model.h"
#include "quest/lua_state_pool.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "screens/collect_panel.h"
#include "screens/panel.h"
#include "ui/cursor_manager.h"
#include "ui/window_manager.h"

namespace {

// Not owned. The window's constructor sets it as its last act, and the destructor clears it if it
// still points at that window.
CTutorWindow* currentWindow = nullptr;

const TColor kWhite(255, 255, 255, 255);
const TColor kSkipHover(211, 232, 177, 255);

// The game mode lives in the "default" profile under the player's name.
bool IsExpertMode() {
    // Without settings the mode counts as not expert, so the tutorial runs.
    TSettings* settings = GetSettings();
    if (settings == nullptr) return false;
    return settings->GetString("game_mode_" + settings->GetCurrentUser(), "default", "default") == "expert";
}

// Reads the current player's profile, the same place Close writes to, so one player's skip does
// not end the tutorial for another.
bool IsTutorialSkipped() {
    TSettings* settings = GetSettings();
    if (settings == nullptr) return false;
    return settings->GetString("disable_tutor", "", settings->GetCurrentUser()) == "true";
}

// The diary may hang under the quest or under the window manager, so both are asked; without a
// quest the manager alone decides.
bool IsDiaryOpen(const CQuest* quest) {
    if (quest != nullptr && quest->FindChild("diary") != nullptr) return true;
    // The HUD opens the diary's fader over the whole game, as a top window.
    const TWindowManager* manager = GetWindowManager();
    return manager != nullptr && manager->FindChild("diary") != nullptr;
}

}  // namespace

bool IsBlockedByTutorial(const std::string& key) {
    CTutorWindow* window = CTutorWindow::GetCurrent();
    if (window == nullptr || window->GetEntity() == nullptr) return false;
    const CTutorEntity* entity = window->GetEntity();
    // A tutorial the player has skipped holds nothing back while its step fades out.
    if (entity->GetValue("disabled") == "true") return false;
    return entity->GetValue(key) == "blocked";
}

// ---- CTutorArea ----

CTutorArea::CTutorArea() : script(std::make_unique<CLuaStatePool>(1)) {}

// Defined here because the header only forward-declares CLuaStatePool, and deleting through the
// unique_ptr needs the full type.
CTutorArea::~CTutorArea() = default;

// ---- CTutorEntity ----

CTutorEntity::CTutorEntity(TXmlNode& element, IView* view) : view_(view), element_(std::make_unique<TXmlNode>()) {
    id_ = element.GetAttribute("id");
    type_ = "TUTOR";
    // Steps are built from this copy for as long as the entity lives, long after the constructor's
    // argument may be gone.
    CopyXmlNode(*element_, element);

    // The attributes first, the values after: a value may build a step, which reads the
    // element's children with the same cursor.
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string name, value;
    element_->ResetAttributes();
    while (element_->NextAttribute(name, value))
        if (name != "id") attributes.emplace_back(name, value);
    {
        // While this is set, SetValue runs a hidden arrow forward at once. With state="a" followed
        // by arrow1="done", the first attribute builds arrow1 and the second puts it away before
        // the first frame.
        TScopedValue<bool> loading(loading_, true);
        for (const auto& [key, text] : attributes) SetValue(key, text);
    }

    std::string scriptText;
    // A flag of its own, because an empty SCRIPT element still makes a script object, which an
    // empty text could not tell from no element.
    bool hasScript = false;
    TXmlNode* child = nullptr;
    while (element_->NextChild(child)) {
        if (!child->IsName("SCRIPT")) continue;
        scriptText = child->GetContent();
        hasScript = true;
    }
    if (hasScript) {
        const std::string viewName = view_ != nullptr ? view_->GetName() : std::string();
        CQuest* quest = view_ != nullptr ? view_->GetQuest() : nullptr;
        // The script points at its text: the text goes after the script.
        script_.reset();
        scriptText_ = std::make_unique<std::string>(MakeEntityScriptText(scriptText, id_, viewName));
        script_ = std::make_unique<TMScript<CQuest>>(quest, scriptText_.get(), 1);
    }
}

// Clear runs while the members are still whole: a deleted arrow may call back into ForgetArrow,
// which walks arrows_.
CTutorEntity::~CTutorEntity() {
    Clear();
    element_.reset();
}

CQuest* CTutorEntity::GetQuest() const { return view_ != nullptr ? view_->GetQuest() : nullptr; }

void CTutorEntity::SetValue(const std::string& key, const std::string& value) {
    // Leaves before the base class too, so in this mode the value is not even stored.
    if (IsExpertMode()) return;
    // With the tutorial skipped, a named state falls through to the store at the end but builds
    // nothing. The empty state still passes, since it is what takes a step off the screen.
    if (key == "state" && (value.empty() || !IsTutorialSkipped())) {
        if (!GetValue("state").empty()) {
            // The last name wins: if "b" and then "c" are set while "a" is hiding, "b" is
            // overwritten and Update builds "c".
            pendingState_ = value;
            HideAll();
        } else {
            ActivateState(value);
        }
    }
    if (!value.empty()) {
        // Indexed: hiding an arrow runs no script, but the list is not ours to trust blindly.
        for (std::size_t i = 0; i < arrows_.size(); ++i) {
            CTutorArrow* arrow = arrows_[i];
            if (arrow->GetId() != key) continue;
            arrow->SetState("hide");
            if (loading_) arrow->Update(1.0f);
        }
    }
    // Stored last, so that the test above still sees the former state and can tell a step change
    // from a first step.
    CBaseEntity::SetValue(key, value);
}

std::string CTutorEntity::GetValue(const std::string& key) const {
    // The base class may still hold the last name at this point, which is why Update asks the base
    // directly when it looks for an emptied state.
    if (key == "state" && CTutorWindow::GetCurrent() == nullptr) return std::string();
    return CBaseEntity::GetValue(key);
}

void CTutorEntity::ActivateState(const std::string& name) {
    // Copies of the matching steps: building one may run Lua, which must not disturb a walk
    // over the kept element.
    std::vector<std::unique_ptr<TXmlNode>> steps;
    TXmlNode* child = nullptr;
    // The walk does not stop at the first match: several STATE elements of one name add up to one
    // step, built in document order.
    while (element_->NextChild(child)) {
        if (!child->IsName("STATE") || child->GetAttribute("id") != name) continue;
        auto copy = std::make_unique<TXmlNode>();
        CopyXmlNode(*copy, *child);
        steps.push_back(std::move(copy));
    }
    for (auto& step : steps) {
        TXmlNode* item = nullptr;
        while (step->NextChild(item)) {
            if (item->IsName("ARROW")) BuildArrow(*item);
            else if (item->IsName("AREA")) BuildArea(*item);
            else if (item->IsName("WINDOW")) {
                CQuest* quest = GetQuest();
                // The new window is complete, and already current, before the old one goes; the
                // old destructor then finds another pointer in currentWindow and leaves it alone.
                auto window = std::make_unique<CTutorWindow>(
                    this, item->GetAttribute("label"),
                    TPoint(StringToInt(item->GetAttribute("x")), StringToInt(item->GetAttribute("y"))));
                // A second window of one step replaces the first, which leaves the quest as it goes.
                window_.reset();
                // The quest gets a plain pointer; window_ stays the owner.
                if (quest != nullptr) quest->AttachChild(window.get());
                window_ = std::move(window);
            }
        }
    }
}

void CTutorEntity::BuildArrow(TXmlNode& element) {
    const std::string id = element.GetAttribute("id");
    // A value under the arrow's id means the arrow has already been dealt with. This mirrors
    // SetValue, which hides a standing arrow when such a value arrives.
    if (!GetValue(id).empty()) return;
    const std::string panelItem = element.GetAttribute("panel");
    CQuest* quest = GetQuest();
    if (!panelItem.empty()) {
        auto* panel = quest != nullptr ? DynamicCast<IPanel>(quest->GetQuestPanel()) : nullptr;
        ICollectPanel* content = panel != nullptr ? panel->GetContent() : nullptr;
        // An arrow for a panel item is made only if the item lies in the panel now; otherwise the
        // step goes on without it, and the panel is not brought out.
        if (content == nullptr || content->GetEntity(panelItem) == nullptr) return;
        panel->Show();
    }
    const int x = StringToInt(element.GetAttribute("x"));
    const int y = StringToInt(element.GetAttribute("y"));
    const std::string attach = element.GetAttribute("attach");
    std::unique_ptr<CTutorArrow> arrow;
    // One coordinate other than zero makes a positioned arrow: x=0, y=5 is enough. With both zero
    // the arrow stands beside the entity named by "attach".
    if (x != 0 || y != 0) {
        arrow = std::make_unique<CTutorArrow>(x, y, StringToFloat(element.GetAttribute("angle")));
    } else {
        arrow = std::make_unique<CTutorArrow>(
            attach, element.GetAttribute("angle"),
            TVec2(StringToFloat(element.GetAttribute("dx")), StringToFloat(element.GetAttribute("dy"))));
    }
    if (!panelItem.empty()) arrow->AttachToPanelItem(panelItem);
    const std::string interfaceModel = element.GetAttribute("interface");
    if (!interfaceModel.empty()) arrow->AttachToInterface(interfaceModel);
    arrow->SetId(id);
    // The positioned constructor takes no attach name. Given here, it lets Update hand such an
    // arrow to an entity as well.
    arrow->SetAttachName(attach);
    arrow->SetOverall(element.GetAttribute("overall") == "true");
    arrow->SetOwner(this);
    // The plain pointer stays valid when ownership later moves from ownArrows_ to an entity,
    // because the arrow itself does not move.
    arrows_.push_back(arrow.get());
    ownArrows_.push_back(std::move(arrow));
}

void CTutorEntity::BuildArea(TXmlNode& element) {
    auto area = std::make_unique<CTutorArea>();
    const std::string interfaceModel = element.GetAttribute("interface");
    if (!interfaceModel.empty()) {
        area->sprite = FindTutorInterfaceModel(interfaceModel);
    } else {
        area->rect = TRect(StringToInt(element.GetAttribute("left")), StringToInt(element.GetAttribute("top")),
                           StringToInt(element.GetAttribute("right")), StringToInt(element.GetAttribute("bottom")));
    }
    // The commands are bound to the current quest, not to the quest of this entity's view that
    // GetQuest returns.
    CQuest* quest = CQuest::GetCurrent();
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (!child->IsName("SCRIPT")) continue;
        // The chunk defines OnClick; the quest's commands are added after it has run and are in
        // place by the time a click calls that function.
        area->script->RunInitChunk(child->GetContent());
        if (quest != nullptr) quest->RegisterCommands(area->script.get(), quest);
    }
    areas_.push_back(std::move(area));
}

// Only starts the animations and deletes nothing. Update waits until they have ended and then
// calls Clear.
void CTutorEntity::HideAll() {
    for (std::size_t i = 0; i < arrows_.size(); ++i) arrows_[i]->SetState("hide");
    if (window_ != nullptr) window_->SetAnimation("hide");
}

void CTutorEntity::Clear() {
    // Written straight into values_, so the side effects of SetValue do not run. A value "hide"
    // therefore holds an arrow back for one step, while another text, such as "done", stays and
    // keeps BuildArrow from making that arrow again.
    for (auto& [key, value] : values_)
        if (value == "hide") value.clear();
    // Emptied before the arrows are deleted, so their calls to ForgetArrow find nothing to erase.
    arrows_.clear();
    // The arrows no entity took are this step's to delete.
    std::vector<std::unique_ptr<CTutorArrow>> own;
    // Swapped into a local list first: ownArrows_ is already empty while the arrow destructors
    // run.
    own.swap(ownArrows_);
    own.clear();
    areas_.clear();
    // The window leaves the quest as it goes.
    window_.reset();
}

// Drops the pointer and deletes nothing. An arrow that is not listed is ignored, which is the
// normal case during Clear.
void CTutorEntity::ForgetArrow(CTutorArrow* arrow) {
    for (auto it = arrows_.begin(); it != arrows_.end(); ++it) {
        if (*it != arrow) continue;
        arrows_.erase(it);
        return;
    }
}

void CTutorEntity::StoreClick(int x, int y) {
    // A newer press overwrites one not yet tested. After a press at (300, 200), the next Update
    // only clears delay_, and the one after it tries the point on the areas.
    clickPoint_ = TPoint(x, y);
    delay_ = true;
}

void CTutorEntity::Close() {
    // The step does not vanish here: the empty state starts the hiding, and Update clears up when
    // it is done.
    SetValue("state", "");
    if (TSettings* settings = GetSettings()) settings->SetString("disable_tutor", "true", settings->GetCurrentUser());
    // IsBlockedByTutorial reads this value, so blocked actions are released at once and not when
    // the window has faded.
    SetValue("disabled", "true");
}

void CTutorEntity::Save(TXmlNode&) { Close(); }

// These arrows skip their own Draw, so this is where they reach the screen, on top of the window
// that calls it.
void CTutorEntity::DrawOverallArrows() {
    for (std::size_t i = 0; i < arrows_.size(); ++i)
        if (arrows_[i]->IsOverall()) arrows_[i]->DrawAnimator();
}

void CTutorEntity::Update(float seconds) {
    // An OnClick script may delete this entity; the safe pointer then turns null, and no member
    // may be touched after that.
    TSafePointer<CBaseEntity*> self(this);

    // 1. A click stored by the window, on the second update after it.
    if (clickPoint_.x != 0 && clickPoint_.y != 0) {
        if (delay_) {
            delay_ = false;
        } else {
            const TPoint point = clickPoint_;
            // Reset before the scripts run, so the same press is not tried twice; (0, 0) stands
            // for no press.
            clickPoint_ = TPoint(0, 0);
            // Indexed: an area's script may build a step, which appends areas.
            for (std::size_t i = 0; i < areas_.size(); ++i) {
                // The reference survives a growing list, because the list holds pointers and the
                // areas themselves stay put.
                CTutorArea& area = *areas_[i];
                const bool hit = area.sprite != nullptr ? area.sprite->HitTest(point, false)
                                                        : area.rect.Contains(point.x, point.y);
                // The search goes on after a hit: overlapping areas each get their OnClick.
                if (!hit || !area.script->IsFunctionDefined("OnClick")) continue;
                area.script->CallFunction("OnClick", false);
                if (self.Get() == nullptr) return;
            }
        }
    }

    // 2. The arrows find their entities; those still waiting are kept moving here.
    if (seconds > 0.0f) {
        CQuest* quest = GetQuest();
        // The index moves on only past an arrow that stays. If the second of three is handed over,
        // the third slides to index 1 and is looked at next.
        for (std::size_t i = 0; i < ownArrows_.size();) {
            CBaseEntity* entity = quest != nullptr ? quest->FindEntity(ownArrows_[i]->GetAttachName()) : nullptr;
            if (entity == nullptr || ownArrows_[i]->GetAttachName().empty()) {
                ++i;
                continue;
            }
            std::unique_ptr<CTutorArrow> arrow = std::move(ownArrows_[i]);
            ownArrows_.erase(ownArrows_.begin() + static_cast<std::ptrdiff_t>(i));
            // Kept for the call below, where ownership travels in the argument and the unique_ptr
            // gives the arrow up.
            CTutorArrow* raw = arrow.get();
            raw->AttachTo(entity, std::move(arrow));
        }
    }
    for (auto& arrow : ownArrows_) arrow->Update(seconds);

    // 3. The step change.
    const bool skipped = IsTutorialSkipped();
    const bool endedByEmptyState = HasStep() && CBaseEntity::GetValue("state").empty();
    // Three things lead on to a change: a waiting name, a window still kept after a skip, or a
    // kept step whose stored state has become empty.
    if (pendingState_.empty() && !(window_ != nullptr && skipped) && !endedByEmptyState) return;
    // A tutorial switched off elsewhere (the tutorial question) hides its step too.
    if (skipped && window_ != nullptr && window_->GetLayers().GetCurrentAnimationName() != "hide") HideAll();
    // One part that is still hiding holds up the whole change, so the old step and the next are
    // not on screen together.
    if (window_ != nullptr && !window_->IsHidden()) return;
    for (CTutorArrow* arrow : arrows_)
        if (!arrow->IsHidden()) return;
    // Must come before Clear, which empties this list. Arrows taken by an entity are not deleted
    // there, so the flag is what marks them as done.
    for (CTutorArrow* arrow : arrows_) arrow->SetFinished(true);
    Clear();
    // The old step is gone, but pendingState_ is kept, so each later update comes back to this
    // point until the diary is closed.
    if (IsDiaryOpen(GetQuest())) return;
    // Copied and emptied first: a script run during the build may set a new state, which must not
    // change the name in use or be wiped afterwards.
    const std::string next = pendingState_;
    pendingState_.clear();
    ActivateState(next);
}

// ---- CTutorWindow ----

CTutorWindow::CTutorWindow(CTutorEntity* entity, const std::string& label, const TPoint& position)
    : TDialog(CTutorEntity::kFolder), entity_(entity) {
    SetName("tutorial");
    SetSize(kScreenWidth, kScreenHeight);
    SetPosition(0, 0);

    SetLayerText("_$text", label, false, false, "tutor");
    if (auto* text = DynamicCast<CText>(layers_.GetModel("_$text"))) text->SetColor(kWhite);
    skipHovered_ = false;
    SetLayerText("_$skip", "skip_tutor", false, false, "tutor_skip");
    skipText_ = DynamicCast<CText>(layers_.GetModel("_$skip"));
    AddButton("close", "_close", "cross_diary");

    const TAtlasLayer* panel = GetAtlas() != nullptr ? GetAtlas()->FindLayer("podlogka") : nullptr;
    const float w = panel != nullptr ? static_cast<float>(panel->rect.Width()) : 0.0f;
    const float h = panel != nullptr ? static_cast<float>(panel->rect.Height()) : 0.0f;
    // The position is the panel's top-left, while the layers want its centre. With x=100 and a
    // width of 300 the centre is 250, and the panel spans 100 to 400. Without the atlas layer the
    // size is zero and the rectangle is empty.
    const TVec2 centre(static_cast<float>(position.x) + w / 2, static_cast<float>(position.y) + h / 2);
    panelRect_ = TRect(TruncToInt(centre.x - w / 2), TruncToInt(centre.y - h / 2), TruncToInt(centre.x + w / 2),
                       TruncToInt(centre.y + h / 2));
    if (auto* pos = DynamicCast<CVectorHandle>(layers_.GetHandle("pos.h"))) pos->SetValue(centre);

    // Lets the layers take in the new centre before the skip text's place is read from them.
    CTutorWindow::Update(0.0f);

    // Position is the text's middle: (500, 400) with size (80, 20) gives a rectangle from (460,
    // 390) to (540, 410). It is measured once, before "show" starts, so that animation does not
    // enter into it.
    const TVec2 p = layers_.GetVector("_$skip.pos");
    const TVec2 size = layers_.GetVector("_$skip.real");
    skipRect_ = TRect(TruncToInt(p.x - size.x / 2), TruncToInt(p.y - size.y / 2), TruncToInt(p.x + size.x / 2),
                      TruncToInt(p.y + size.y / 2));

    layers_.SetAnimation("show");
    layers_.Update(0.0f);
    layers_.Update(0.01f);
    currentWindow = this;
}

CTutorWindow::~CTutorWindow() {
    // An older window deleted after a newer one took the pointer leaves the newer one current.
    if (currentWindow == this) currentWindow = nullptr;
}

CTutorWindow* CTutorWindow::GetCurrent() { return currentWindow; }

void CTutorWindow::Draw() {
    TWindow::Draw();
    for (const auto& button : GetButtons()) button->Draw();
    if (entity_ != nullptr) entity_->DrawOverallArrows();
}

void CTutorWindow::Update(float seconds) {
    TDialog::Update(seconds);
    // Repeated on every update, so a sibling opened later does not stay above the tutorial.
    BringToFront();
}

bool CTutorWindow::OnMouseDown(const TPoint& point) {
    TDialog::OnMouseDown(point);
    if (entity_ == nullptr) return false;
    // Stored for a press on the skip text too, so the areas are tried wherever the press lands.
    entity_->StoreClick(point.x, point.y);
    if (layers_.GetCurrentAnimationName() != "hide" && skipRect_.Contains(point.x, point.y)) entity_->Close();
    return false;
}

bool CTutorWindow::OnMouseUp(const TPoint& point) {
    TDialog::OnMouseUp(point);
    return false;
}

bool CTutorWindow::OnMouseMove(const TPoint& point) {
    for (std::size_t i = 0; i < GetButtons().size(); ++i) GetButtons()[i]->OnMouseMove(point);
    const bool overSkip = skipRect_.Contains(point.x, point.y);
    // The colour is set only when the pointer enters or leaves the text, not on each move.
    if (overSkip != skipHovered_) {
        skipHovered_ = overSkip;
        if (skipText_ != nullptr) skipText_->SetColor(overSkip ? kSkipHover : kWhite);
    }
    // A window that has finished hiding but is not yet deleted no longer takes the move.
    if (panelRect_.Contains(point.x, point.y) && !IsHidden()) {
        if (GetCursorName() != "default") SetCursorByName("default");
        return true;
    }
    return false;
}

void CTutorWindow::OnCommand(const std::string& name) {
    if (name == "close" && entity_ != nullptr) entity_->Close();
}

void CTutorWindow::SetAnimation(const std::string& name) {
    if (name == "hide") hideAsked_ = true;
    // Asking again for a running animation does not restart it; otherwise repeated HideAll calls
    // would hold "hide" at its beginning.
    if (layers_.GetCurrentAnimationName() != name) layers_.SetAnimation(name);
}

bool CTutorWindow::IsHidden() {
    CAnimator::CAnim* current = layers_.GetCurrentAnimation();
    if (current != nullptr && current->GetName() == "hide") return !current->IsPlaying();
    // A window folder without "hide" cannot play it: asked to hide, the window counts as
    // hidden, so that the step change does not wait for it forever.
    return hideAsked_ && layers_.FindAnimation("hide") == nullptr;
}
