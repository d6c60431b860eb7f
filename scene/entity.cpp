/*
 * Turns mouse input and finished animations into script calls for one scene entity, and keeps its
 * values, visual and attached effects together. Values are the persistent state: the constructor
 * replays them through SetValue, which derives the draw flag and the hit area, and Save writes
 * them back. Clicks pass through HitTest to RunScript, which calls the entity's own function or
 * falls back to picking the entity up.
 */
#include "scene/entity.h"

#include <algorithm>

#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "quest/quest.h"
#include "quest/script.h"
#include "quest/view.h"
#include "scene/tutorial.h"
#include "scene/view_effects.h"
#include "scene/visual.h"

// For id key in view room the text gains myId='key';myView='room'; in front. The test is a plain
// search for "myId=" anywhere in the text, so text that already has the prefix does not get a
// second one, while "myId = " with a space does not match and is prefixed.
std::string MakeEntityScriptText(const std::string& text, const std::string& id, const std::string& viewName) {
    if (text.find("myId=") != std::string::npos) return text;
    return "myId=" + QuoteLuaString(id) + ";myView=" + QuoteLuaString(viewName) + ";" + text;
}

CEntity::CEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual) : visual_(std::move(visual)), view_(view) {
    id_ = element.GetAttribute("id");
    type_ = "ENTITY";
    draw_ = true;
    std::string name, value;
    element.ResetAttributes();
    // The qualified call states what a constructor does anyway: overrides in derived classes are
    // not reached yet. The view and the default draw flag are set before this loop because "area"
    // reads the one and "draw" replaces the other.
    while (element.NextAttribute(name, value))
        if (name != "id") CEntity::SetValue(name, value);
    // The value "cent_x" alone switches the pivot on; a "cent_y" without it stays a plain value.
    const std::string centerX = GetValue("cent_x");
    if (centerX.empty()) return;
    const float x = static_cast<float>(StringToInt(centerX));
    const float y = static_cast<float>(StringToInt(GetValue("cent_y")));
    CVisual* picture = GetCVisual();
    // The picture's top-left corner before the pivot moves, which the new position keeps.
    TVec2 corner;
    if (picture != nullptr) {
        const TVec2 position = picture->GetPosition();
        const TVec2 size = picture->GetSize();
        corner = TVec2(position.x - size.x / 2.0f, position.y - size.y / 2.0f);
    }
    CEntity::SetCenter(x, y);
    // The new position is the old corner plus the pivot. A picture at (200, 150) sized 100 by 60
    // has its corner at (150, 120), so a pivot of (10, 20) puts it at (160, 140). Fractions are
    // cut off.
    if (picture != nullptr) picture->SetPos(static_cast<int>(x + corner.x), static_cast<int>(y + corner.y));
}

CEntity::CEntity(const std::string& id, IView* view, std::unique_ptr<IVisual> visual) : visual_(std::move(visual)), view_(view) {
    id_ = id;
    type_ = "ENTITY";
}

CEntity::~CEntity() {
    visual_.reset();
    script_.reset();
    scriptText_.reset();
}

CVisual* CEntity::GetCVisual() const { return DynamicCast<CVisual>(visual_.get()); }

// Values

void CEntity::SetValue(const std::string& key, const std::string& value) {
    CBaseEntity::SetValue(key, value);
    // Only the exact text "true" sets the flag; an empty value or "1" hides the visual, though
    // attached effects are still drawn.
    if (key == "draw") draw_ = value == "true";
    else if (key == "area") ApplyArea(value);
}

// An unknown layer name, or a view without an atlas, leaves the previous area in place. The
// rectangle is taken once, so a later change of the view's size is not followed.
void CEntity::ApplyArea(const std::string& value) {
    if (view_ == nullptr) return;
    if (value == "view") {
        const TVec2 size = view_->GetSize();
        area_ = TRect(0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
        return;
    }
    TAtlas* atlas = view_->GetAtlas();
    if (const TAtlasLayer* layer = atlas != nullptr ? atlas->FindLayer(value) : nullptr) area_ = layer->rect;
}

// Script calls

bool CEntity::RunScript(const std::string& name, const std::string& argument1, const std::string& argument2) {
    // The context is prepared in the current quest even if the call is then refused, whereas a
    // pick-up below goes to the view's own quest.
    if (CQuest* quest = CQuest::GetCurrent()) {
        quest->ClearScriptCallContext();
        quest->SetScriptEntity(this);
    }
    CQuest* viewQuest = view_ != nullptr ? view_->GetQuest() : nullptr;
    const bool dryRun = viewQuest != nullptr && viewQuest->IsDryRun();
    const bool pickable = GetValue("pick") != "false";

    if (scriptText_ == nullptr) {
        // With no script and no values set, Pick is refused but Apply picks the entity up, since a
        // missing "pick" counts as pickable.
        const bool picks = (name == "Pick" && GetValue("no_talk") == "true") ||
                           (name == "Apply" && pickable && !dryRun);
        // Without a quest there is nothing to pick into: not reported as done.
        if (!picks || viewQuest == nullptr) return false;
        viewQuest->PickObj(id_, std::string(), std::string());
        return true;
    }

    if (!DefinesFunction(name)) {
        // An item dropped on a pickable entity with no Apply of its own picks the entity up,
        // unless the script catches items itself.
        if (name != "Apply" || !pickable || dryRun || FindInScript("CatchObj") >= 0) return false;
        if (!DefinesFunction("Pick")) return false;
        return CallScriptFunction("Pick", std::string(), std::string());
    }
    // The value "pick" = "false" blocks only Apply here; other functions, such as OnComplete,
    // still run.
    if (name == "Apply" && !pickable) return false;
    return CallScriptFunction(name, argument1, argument2);
}

void CEntity::SetScript(std::unique_ptr<std::string> text, std::unique_ptr<IScript> script) {
    scriptText_.reset();
    script_.reset();
    scriptText_ = std::move(text);
    script_ = std::move(script);
}

// Mouse

bool CEntity::HitTest(const TPoint& point) {
    // Zero width means no area is set. Otherwise the area replaces the picture's own test
    // entirely, so a point on the picture but outside the area misses.
    if (area_.Width() != 0) return area_.Contains(point.x, point.y);
    if (visual_ == nullptr) return false;
    if (GetValue("click_mode") == "full") return visual_->HitTestBounds(point);
    return visual_->HitTestPrecise(point);
}

bool CEntity::Click(const TPoint& point) {
    if (IsBlockedByTutorial(id_)) return false;
    if (!HitTest(point)) return false;
    if (GetValue("pick") == "false") return false;
    CBaseEntity* held = view_ != nullptr ? view_->GetHandEntity() : nullptr;
    if (held == nullptr) return RunScript("Pick", std::string(), std::string());
    return RunScript("Apply", held->GetName(), std::string());
}

bool CEntity::OnMouseUp(const TPoint&) { return true; }

bool CEntity::OnMouseMove(const TPoint&, const TPoint& point) {
    hovered_ = HitTest(point);
    UpdateHoverHighlight(hovered_);
    return hovered_;
}

void CEntity::UpdateHoverHighlight(bool hovered) {
    for (std::size_t i = 0; i < effects_.size(); ++i) {
        auto* shine = DynamicCast<CLightenEffect>(effects_[i].get());
        if (shine == nullptr) continue;
        if (hovered)
            shine->Show();
        else
            shine->Hide();
    }
}

void CEntity::ShowShine(bool on) {
    TSettings* settings = GetSettings();
    const std::string mode =
        settings != nullptr ? settings->GetString("game_mode_" + settings->GetCurrentUser(), "", "default") : "";
    if (mode == "expert") return;
    auto attached = std::find_if(effects_.begin(), effects_.end(), [](const std::unique_ptr<CBaseEffect>& effect) {
        return DynamicCast<CLightenEffect>(effect.get()) != nullptr;
    });
    if (!on) {
        if (attached != effects_.end()) effects_.erase(attached);
        return;
    }
    if (attached != effects_.end()) {
        if (GetValue("shine") != id_) static_cast<CLightenEffect*>(attached->get())->Refresh();
        return;
    }
    // For id door with neither value set the layer sought is "shinedoor"; with "area" = "gate" it
    // is "shinegate".
    std::string area = GetValue("area");
    if (area.empty()) area = GetValue("shine");
    if (area.empty()) area = id_;
    TAtlas* atlas = view_ != nullptr ? view_->GetAtlas() : nullptr;
    if (atlas != nullptr && atlas->FindLayer("shine" + area) != nullptr) AddEffect(std::make_unique<CLightenEffect>(this));
}

// Frame

void CEntity::Update(float seconds) {
    if (visual_ != nullptr) {
        visual_->Update(seconds);
        CAnimator::CAnim* current = visual_->GetCurrentAnimation();
        // "last_completed" limits the report to one per stopped animation, though this test runs
        // every frame. Being a value, it is saved too, so a reloaded entity does not report the
        // same animation again.
        if (current != nullptr && !current->IsPlaying() && current->GetName() != GetValue("last_completed")) {
            const std::string name = current->GetName();
            // Written before the script runs, so a change the script makes to "last_completed" is
            // kept.
            SetValue("last_completed", name);
            RunScript("OnComplete", name, std::string());
        }
    }
    UpdateEffectList(effects_, seconds);
}

void CEntity::Draw() {
    if (draw_ && visual_ != nullptr) visual_->Draw();
    DrawEffectList(effects_);
}

int CEntity::GetLevel() const { return visual_ != nullptr ? visual_->GetLevel() : 0; }
int CEntity::GetSubLevel() const { return visual_ != nullptr ? visual_->GetSubLevel() : 0; }

void CEntity::SetCenter(float x, float y) {
    if (CVisual* picture = GetCVisual()) picture->SetVector("entity.center", TVec2(x, y));
}

// Saving

void CEntity::Save(TXmlNode& element) {
    element.SetAttribute("id", id_);
    // The draw flag and the area need no attributes of their own, since loading these values
    // derives them again.
    for (const auto& [key, value] : values_) element.SetAttribute(key, value);
    if (scriptText_ != nullptr) {
        if (TXmlNode* script = element.AddChild("SCRIPT")) script->SetContent(*scriptText_);
    }
    if (visual_ != nullptr) {
        if (TXmlNode* visual = element.AddChild("VISUAL")) visual_->Save(*visual);
    }
}
