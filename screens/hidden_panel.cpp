#include "screens/hidden_panel.h"

#include <memory>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "screens/collect_panel.h"
#include "screens/hog_task_list.h"
#include "ui/cursor_manager.h"

namespace {

const char kPanelFolder[] = "assets/dialogs/panel/";
const char kMoveFile[] = "assets/effects/hog_panel_move.xml";
const char kBackground[] = "hog_panel_back";
constexpr float kFullSlideSeconds = 0.65f;

// The narrower of the back buffer and the viewport by width, the viewport on a tie.
TVec2 ScreenSize() {
    const TRect viewport = GetViewportRect();
    const TVec2 buffer = GetBackBufferSize();
    if (buffer.x < static_cast<float>(viewport.Width())) return buffer;
    return TVec2(static_cast<float>(viewport.Width()), static_cast<float>(viewport.Height()));
}

CAnimFunction2D* MoveFunction(CAnimator& animator, const char* animation) {
    CAnimator::CAnim* anim = animator.FindAnimation(animation);
    return anim != nullptr ? DynamicCast<CAnimFunction2D>(anim->FindFunction("move")) : nullptr;
}

}  // namespace

CHiddenPanel::CHiddenPanel(CQuest* quest) : IPanel(quest) {
    auto strip = std::make_unique<CActivePanel>(this);
    strip->SetRect(TRect(800, 25, 874, 112));
    SetContent(std::move(strip));
    CAnimator& animator = GetLayers();
    animator.SetAssetMap(GetAssetMap());
    animator.SetAtlas(GetAtlas(kPanelFolder));
    animator.LoadFromFile(kMoveFile, false);
    if (auto* back = DynamicCast<CSpriteAnimModel>(animator.GetModel(kBackground)))
        SetSize(back->GetWidth(), back->GetHeight());
    IPanel::BuildMoveEffect();
    SetShown(true);
    CHiddenPanel::Update(0.0f);
}

CHiddenPanel::~CHiddenPanel() { hogList_ = nullptr; }

void CHiddenPanel::Layout() {
    const TVec2 screen = ScreenSize();
    if (layoutDone_ && screen.x == laidOut_.x && screen.y == laidOut_.y) return;
    auto* back = DynamicCast<CSpriteAnimModel>(GetLayers().GetModel(kBackground));
    const int w = back != nullptr ? back->GetWidth() : GetLocalRect().Width();
    const int h = back != nullptr ? back->GetHeight() : GetLocalRect().Height();
    laidOut_ = screen;
    layoutDone_ = true;
    const int x = (1280 - w) / 2;
    const int top = GetPosition().y;
    const int y = top > 0 ? top : 768 - h;
    SetPosition(x, y);
    SetSize(w, h);
    const TRect shown(x, 768 - h, x + w, 768);
    SetPanelRect(shown);
    TRect active = shown;
    if (!IsShown()) {
        const int down = static_cast<int>(static_cast<float>(GetLocalRect().Height()) - 45.0f);
        active = TRect(shown.left, shown.top + down, shown.right, shown.bottom + down);
    }
    SetActiveRect(active);
    if (back != nullptr) back->GetPos().SetValue(TVec2(static_cast<float>(w / 2), static_cast<float>(h / 2)));
    dropPoint_ = TPoint(x, 768 - h);
    hiddenCorner_ = TPoint(x, 768);
}

void CHiddenPanel::Update(float dt) {
    IPanel::Update(dt);
    Layout();
    if (hogList_ != nullptr) hogList_->Update(dt);
}

void CHiddenPanel::Draw() {
    if (!IsDrawEnabled()) return;
    IPanel::Draw();
    if (hogList_ != nullptr) hogList_->Draw();
}

bool CHiddenPanel::OnMouseMove(const TPoint& point) {
    IPanel::OnMouseMove(point);
    CQuest* quest = GetQuest();
    CBaseEntity* held = quest != nullptr ? quest->GetHandEntity() : nullptr;
    if (held == nullptr) return true;
    if (GetCursorManager() != nullptr && GetCursorName() != "apply") SetCursorByName("apply");
    if (IVisual* visual = held->GetVisual()) {
        const TPoint screen = LocalToParent(point);
        visual->SetPos(screen.x, screen.y);
    }
    return true;
}

void CHiddenPanel::Show() {
    const TPoint top = GetPosition();
    if (!IsShowAllowed() || dropPoint_.y >= top.y) return;
    if (CAnimFunction2D* move = MoveFunction(GetLayers(), "go")) {
        auto& keys = move->GetPoints().GetKeys();
        if (!keys.empty()) {
            keys.front().value = TVec2(static_cast<float>(top.x), static_cast<float>(top.y));
            keys.back().value = TVec2(static_cast<float>(dropPoint_.x), static_cast<float>(dropPoint_.y));
            const int span = hiddenCorner_.y - dropPoint_.y;
            if (span != 0)
                keys.back().t = static_cast<float>(top.y - dropPoint_.y) / static_cast<float>(span) * kFullSlideSeconds;
        }
    }
    GetLayers().StopAnimation();
    GetLayers().SetAnimation("go");
    SetShown(true);
    SetActiveRect(GetPanelRect());
}

void CHiddenPanel::AddTool(const std::string& name) {
    CQuest* quest = GetQuest();
    ICollectPanel* strip = GetContent();
    if (quest == nullptr || strip == nullptr) return;
    IView* found = nullptr;
    auto* entity = DynamicCast<CEntity>(quest->FindEntityOrVisual(name, found));
    if (entity == nullptr) return;
    // The place owns the item it holds: an entity that a view still lists leaves that list,
    // so that the view and the place never both delete it.
    if (IView* view = entity->GetView()) {
        if (std::unique_ptr<CBaseEntity> owned = view->RemoveEntity(entity)) {
            owned.release();
            entity->SetView(nullptr);
        }
    }
    strip->Add(entity);
    strip->PutBack(entity);
}

void CHiddenPanel::Collect(const std::string& name) {
    if (hogList_ != nullptr) hogList_->Command(std::string(), "collect_" + name);
}

TVec2 CHiddenPanel::GetTaskPoint(const std::string& name) const {
    if (hogList_ == nullptr) return TVec2();
    const TVec2 local = hogList_->GetTaskPoint(name);
    const TPoint screen = LocalToParent(TPoint(static_cast<int>(local.x), static_cast<int>(local.y)));
    return TVec2(static_cast<float>(screen.x), static_cast<float>(screen.y));
}
