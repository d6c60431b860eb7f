// The HUD's commands (the buttons "book", "medalion", "hint" and "menu") and the script
// commands of the diary.
#include <memory>

#include "media/atlas.h"
#include "media/sound_effect.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/item_movers.h"
#include "scene/tutorial.h"
#include "scene/visual.h"
#include "screens/diary.h"
#include "screens/quest_menu.h"
#include "screens/quest_hud.h"
#include "screens/quest_panel.h"
#include "screens/soul_catcher.h"
#include "ui/window_manager.h"

namespace {

const std::vector<std::string> kMenuSounds = {"button_over", "button_click"};

// A view made from a HOG definition: a hidden-object scene.
bool IsHiddenObjectView(const IView* view) { return view != nullptr && view->GetKind() == "HOG"; }

}  // namespace

void CQuest::CreateHud() {
    hud_ = std::make_unique<CQuestHud>(this);
    // Over the middle of the quest panel.
    const TRect panel = questPanel_ != nullptr ? questPanel_->GetPanelRect() : TRect();
    hud_->SetPosition(TPoint(panel.left + panel.Width() / 2, 652));
    hud_->AddButton("menu", "_menu", "interface_menu", "MU", &kMenuSounds);
    hud_->AddButton("book", "", "", "", nullptr);
    hud_->AddButton("medalion", "", "", "", nullptr);
    hud_->SetButtonText("_$hint", "hint", "buttons", false, false);
}

void CQuest::OnHudCommand(const std::string& name) {
    IView* view = GetCurrentView();
    if (view == nullptr) view = GetActiveView();
    if (GetCurrent() == nullptr || hud_ == nullptr) return;
    IView* active = GetActiveView();
    if (name == "book") {
        if (!IsHiddenObjectView(active) && !IsBlockedByTutorial("diary")) hud_->OpenDiary();
    } else if (name == "medalion") {
        if (IsBlockedByTutorial("medalion")) return;
        CSoulCatcher* catcher = hud_->GetSoulCatcher();
        if (catcher->IsHolding()) {
            catcher->ReleaseHand();
        } else if (!IsHiddenObjectView(active)) {
            if (GetHandEntity() != nullptr) PushFromHand();
            catcher->TakeToHand();
        }
    } else if (name == "hint") {
        const bool viewBusy = view != nullptr && (view->HasOpenChild() || view->HasOpenPopup() || view->IsBusy());
        if (!viewBusy && hud_->IsHintReady() && !IsAutoHint()) {
            PushFromHand();
            RequestHint();
        }
    } else if (name == "menu") {
        // The in-game menu opens unless one is open already.
        OpenQuestMenu(this);
    }
}

void CQuest::OnDiaryAcquired() {
    if (hud_ == nullptr) return;
    hud_->ShowBook();
    hud_->AcquireDiary();
    AddEffect(std::make_unique<CSoundEffect>("item_in_panel4"));
}

void CQuest::ShowDiary() {
    if (IsDryRun() || hud_ == nullptr) return;
    if (GetTopOpenWindow() == this) hud_->OpenDiary();
}

void CQuest::AddPage(const std::string& page, const std::string& flag) {
    if (IsDryRun() || hud_ == nullptr) return;
    hud_->AddDiaryPage(page, flag == "true");
}

void CQuest::ClearDiary() {
    if (IsDryRun() || hud_ == nullptr) return;
    hud_->ClearDiary();
}

void CQuest::AcquireDiary(const std::string& entity) {
    if (IsDryRun()) return;
    FlyEntityToHudLayer(entity, "book", &CQuest::OnDiaryAcquired);
}

void CQuest::FlyEntityToHudLayer(const std::string& entity, const std::string& layer, void (CQuest::*arrival)()) {
    IView* view = nullptr;
    auto* found = DynamicCast<CEntity>(FindEntityOrVisual(entity, view));
    if (found == nullptr) return;
    std::unique_ptr<CBaseEntity> taken;
    if (view != nullptr) taken = view->RemoveEntity(found);
    if (auto* visual = DynamicCast<CVisual>(found->GetVisual())) {
        // From the entity's place to the centre of the HUD layout's layer; the arrival runs when
        // the flight ends. The quest keeps the entity, which the flight refers to.
        const TVec2 start = visual->GetPosition();
        TAtlas* layout = ::GetAtlas(CQuestHud::kPanelFolder);
        const TVec2 target = layout != nullptr ? layout->GetLayer(layer).GetCenter() : TVec2();
        auto mover = std::make_unique<CEntityMoverExt>(
            this, found, TPoint(static_cast<int>(start.x), static_cast<int>(start.y)),
            TPoint(static_cast<int>(target.x), static_cast<int>(target.y)));
        mover->SetCompletionCallback(arrival);
        AddEffect(std::move(mover));
        if (taken != nullptr) KeepEntity(std::move(taken));
    } else if (taken != nullptr) {
        // Not flown, only taken away; deleted later, as the call may come from its own script.
        DisposeEntity(std::move(taken));
    }
    AddEffect(std::make_unique<CSoundEffect>("click_mini_wnd"));
}
