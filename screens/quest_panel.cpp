/*
 * Lays the inventory strip out at the bottom of the canvas and slides it between a shown position
 * and a lip. Update drives this: it runs the layout, then decides from the mouse, the hand and the
 * idle clock whether "go" or "back" starts. Layout sets the drop point and the hidden corner, from
 * which Show works out where a slide ends and how long it lasts. The active rectangle follows the
 * shown flag, so the hover test uses the lip while the panel is down.
 */
#include "screens/quest_panel.h"

#include <algorithm>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/screen_size.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "quest/quest.h"
#include "scene/base_entity.h"
#include "scene/item_movers.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "ui/button.h"
#include "ui/clipper.h"
#include "ui/cursor_manager.h"

namespace {

const char* const kPanelFolder = "assets/dialogs/panel/";
const char* const kMoveFile = "assets/effects/quest_panel_move.xml";

CAnimFunction2D* MoveFunction(CAnimator& animator, const std::string& animation) {
    CAnimator::CAnim* anim = animator.FindAnimation(animation);
    return anim != nullptr ? DynamicCast<CAnimFunction2D>(anim->FindFunction("move")) : nullptr;
}

TVec2 ToVec(const TPoint& p) { return TVec2(static_cast<float>(p.x), static_cast<float>(p.y)); }

// Rewrites the end values and leaves the key times and the keys in between as loaded. With a
// single key both ends are the same key, and the second value wins.
void SetEnds(CAnimFunction2D* function, const TVec2& first, const TVec2& last) {
    if (function == nullptr) return;
    auto& keys = function->GetPoints().GetKeys();
    if (keys.empty()) return;
    keys.front().value = first;
    keys.back().value = last;
}

}  // namespace

CQuestPanel::CQuestPanel(CQuest* quest) : IPanel(quest) {
    // No background laid out yet: the window covers nothing, so it takes no input.
    SetSize(0, 0);
    clipper_ = std::make_unique<TClipper>();
    AttachChild(clipper_.get());
    SetContent(std::make_unique<CActivePanel>(this));
    CAnimator& layers = GetLayers();
    layers.SetAssetMap(TResourceManager::Get() != nullptr ? GetAssetMap() : nullptr);
    layers.SetAtlas(GetAtlas(kPanelFolder));
    layers.LoadFromFile(kMoveFile, false);
    // This first Update runs Layout, which gives the panel its position and height;
    // BuildMoveEffect reads both, so it has to come after.
    Update(0.0f);
    BuildMoveEffect();
}

CQuestPanel::CQuestPanel(CQuest* quest, SBareMembers) : IPanel(quest), clipper_(std::make_unique<TClipper>()) {}

// The clipper is owned here but also listed as a child window, so it leaves the child list before
// it is destroyed; otherwise the base would hold a dangling pointer.
CQuestPanel::~CQuestPanel() {
    RemoveChild(clipper_.get());
    clipper_.reset();
}

CActivePanel* CQuestPanel::GetStrip() const { return DynamicCast<CActivePanel>(GetContent()); }

void CQuestPanel::MarkActivity() { lastActivity_ = GetTimeMs(); }

void CQuestPanel::Layout() {
    // The narrower of the back buffer and the viewport (the viewport on a tie).
    const TVec2 backBuffer = GetBackBufferSize();
    const TRect viewport = GetViewportRect();
    TVec2 screen(static_cast<float>(viewport.Width()), static_cast<float>(viewport.Height()));
    if (backBuffer.x < screen.x) screen = backBuffer;

    auto* back = DynamicCast<CSpriteAnimModel>(GetLayers().GetModel("quest_panel_back"));
    const int h = back != nullptr ? back->GetHeight() : 0;
    const int w = back != nullptr ? back->GetWidth() : 0;
    if (screen.x == laidOutSize_.x && screen.y == laidOutSize_.y) return;
    laidOutSize_ = screen;

    const int x = (kScreenWidth - w) / 2;
    // A y above 0 is kept, so a panel that is down stays down when the screen size changes;
    // otherwise it goes to the canvas bottom.
    const int top = GetPosition().y;
    const int y = top > 0 ? top : kScreenHeight - h;
    SetPosition(x, y);
    SetSize(w, h);
    const TRect shown(x, kScreenHeight - h, x + w, kScreenHeight);
    SetPanelRect(shown);
    // A hidden panel reacts on its lip alone: with h = 180 the rectangle moves down 180 - 45 =
    // 135, which leaves its top 45 pixels on the canvas.
    SetActiveRect(IsShown() ? shown : shown.OffsetCopy(TPoint(0, h - kLip)));
    if (back != nullptr) back->GetPos().SetValue(TVec2(static_cast<float>(w / 2 + 2), static_cast<float>(h / 2)));
    dropPoint_ = TPoint(x, kScreenHeight - h);
    hiddenCorner_ = TPoint(x, kScreenHeight);

    constexpr int m = 120;
    ICollectPanel* content = GetContent();
    if (screen.x >= kScreenWidth) {
        if (content != nullptr) content->SetRect(TRect(m, 60, w - m, 125));
        clipper_->SetPosition(m, 35);
        clipper_->SetSize(680, 130);
    } else {
        // A 1024-pixel-wide screen cuts 128 pixels off each side of the canvas.
        if (content != nullptr) content->SetRect(TRect(m + 128, 65, w - m - 128, 125));
        // With w = 1280 the window runs from 60 + 128 = 188 to 188 + 904 = 1092, which is 60
        // pixels past the strip's rectangle (248 to 1032) on both sides.
        clipper_->SetPosition(m / 2 + 128, 35);
        clipper_->SetSize(w - m - 256, 130);
    }
    GetLayers().Update(0.0f);
}

void CQuestPanel::Update(float dt) {
    if (CActivePanel* strip = GetStrip()) {
        const bool scrollable = strip->GetPlaceCount() > TPanel::kVisiblePlaces;
        for (const auto& button : GetButtons()) {
            if (scrollable) button->Enable();
            else button->Disable();
        }
    }
    IPanel::Update(dt);
    Layout();

    const std::uint32_t now = GetTimeMs();
    const TPoint mouse = GetMousePosition();
    const bool over = GetActiveRect().Contains(mouse.x, mouse.y);
    CAnimator::CAnim* current = GetLayers().GetCurrentAnimation();
    // A running slide is left to finish: nothing below can reverse it halfway, and the idle time
    // starts to count at its end.
    if (current != nullptr && current->IsPlaying()) {
        lastActivity_ = now;
        return;
    }
    if (over) {
        // Resting on the shown panel does not count as use: once the mouse leaves, the panel
        // slides down as soon as the idle time has run out.
        if (IsShowAllowed() && current != nullptr && current->GetName() != "go") {
            Show();
            lastActivity_ = now;
        }
        return;
    }
    CQuest* quest = GetQuest();
    if (quest != nullptr && quest->GetHandEntity() != nullptr) {
        lastActivity_ = now;
        return;
    }
    // Unsigned subtraction stays right when the clock wraps: now = 5 and lastActivity_ =
    // 4294967290 give 11. At exactly 2000 the panel still waits.
    if (now - lastActivity_ <= kIdleMs) return;
    const std::string name = current != nullptr ? current->GetName() : std::string();
    // Entities in flight put the slide off. The clock is reset below all the same, so the next try
    // comes more than two seconds later.
    if (name != "back" && CEntityMover::GetLiveCount() == 0) {
        GetLayers().SetAnimation("back");
        // The places' hover ends: the strip sees the mouse well above itself.
        if (ICollectPanel* content = GetContent()) {
            const TPoint local = ScreenToLocal(mouse);
            content->OnMouseMove(TPoint(local.x, local.y - 50));
        }
        SetShown(false);
        SetActiveRect(GetPanelRect().OffsetCopy(TPoint(0, GetLocalRect().Height() - kLip)));
    }
    lastActivity_ = now;
}

// Takes the current position as the shown one, so it must run while the panel stands up. With y =
// 588 and a height of 180 the lip position is 588 + 135 = 723.
void CQuestPanel::BuildMoveEffect() {
    const TVec2 pos = ToVec(GetPosition());
    dropPoint_ = GetPosition();
    const TVec2 lip = pos + TVec2(0.0f, static_cast<float>(GetLocalRect().Height() - kLip));
    SetEnds(MoveFunction(GetLayers(), "go"), lip, pos);
    SetEnds(MoveFunction(GetLayers(), "back"), pos, lip);
    SetShown(true);
}

void CQuestPanel::Show() {
    const int top = GetPosition().y;
    // y grows downward, so a drop point level with the panel's top or below it means that the
    // panel already stands fully shown.
    if (!IsShowAllowed() || dropPoint_.y >= top) return;
    if (CAnimFunction2D* move = MoveFunction(GetLayers(), "go")) {
        auto& keys = move->GetPoints().GetKeys();
        if (!keys.empty()) {
            keys.front().value = ToVec(GetPosition());
            keys.back().value = ToVec(dropPoint_);
            const int range = hiddenCorner_.y - dropPoint_.y;
            if (range > 0) {
                // With a height of 180, a panel 135 pixels below its drop point takes 135 / 180 *
                // 0.65 = 0.4875 s. A shorter way takes less time, so the average speed stays the
                // same.
                keys.back().t = static_cast<float>(top - dropPoint_.y) / static_cast<float>(range) * kFullSlideSeconds;
            }
        }
    }
    GetLayers().SetAnimation("go");
    SetShown(true);
    SetActiveRect(GetPanelRect());
}

void CQuestPanel::OnButton(const std::string& name) {
    CActivePanel* strip = GetStrip();
    if (strip == nullptr) return;
    if (name == "button_left") strip->ScrollLeft();
    else if (name == "button_right") strip->ScrollRight();
}

bool CQuestPanel::OnMouseMove(const TPoint& point) {
    IPanel::OnMouseMove(point);
    CQuest* quest = GetQuest();
    CBaseEntity* held = quest != nullptr ? quest->GetHandEntity() : nullptr;
    if (held == nullptr) return true;
    if (GetCursorManager() != nullptr && GetCursorName() != "apply") SetCursorByName("apply");
    // The item's picture follows the mouse over the panel.
    if (IVisual* visual = held->GetVisual()) {
        const TPoint p = LocalToParent(point);
        visual->SetPos(p.x, p.y);
    }
    return true;
}

void CQuestPanel::Draw() {
    if (!IsDrawEnabled()) return;
    GetLayers().Render();
    for (const auto& button : GetButtons()) button->Draw();
    ICollectPanel* content = GetContent();
    if (content == nullptr) return;
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr) {
        content->Draw();
        return;
    }
    renderer->PushState();
    // The panel moves, so the clipper's absolute rectangle is refreshed before it is applied. The
    // pushed state is popped after the strip, which keeps the clip from reaching whatever is drawn
    // next.
    clipper_->UpdateAbsoluteRect();
    clipper_->ApplyClipRegion();
    content->Draw();
    renderer->PopState();
}
