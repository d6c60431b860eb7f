#include "screens/hidden_panel.h"

#include <memory>

#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/screen_size.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "screens/collect_panel.h"
#include "screens/hog_task_list.h"

namespace {

const char kPanelFolder[] = "assets/dialogs/panel/";
const char kMoveFile[] = "assets/effects/hog_panel_move.xml";
const char kBackground[] = "hog_panel_back";

// The narrower of the back buffer and the viewport by width, the viewport on a tie.
TVec2 ScreenSize() {
    const TRect viewport = GetViewportRect();
    const TVec2 buffer = GetBackBufferSize();
    if (buffer.x < static_cast<float>(viewport.Width())) return buffer;
    return TVec2(static_cast<float>(viewport.Width()), static_cast<float>(viewport.Height()));
}

}  // namespace

CHiddenPanel::CHiddenPanel(CQuest* quest) : CQuestPanel(quest, SBareMembers{}) {
    auto strip = std::make_unique<CActivePanel>(this);
    strip->SetRect(TRect(800, 25, 874, 112));
    SetContent(std::move(strip));
    CAnimator& animator = GetLayers();
    animator.SetAssetMap(GetAssetMap());
    animator.SetAtlas(GetAtlas(kPanelFolder));
    animator.LoadFromFile(kMoveFile, false);
    if (auto* back = DynamicCast<CSpriteAnimModel>(animator.GetModel(kBackground)))
        SetSize(back->GetWidth(), back->GetHeight());
    SetShown(true);
    CHiddenPanel::Update(0.0f);
    // The plain slide between the laid-out place and one panel height lower. Built after the
    // first layout: built before it, "back" would run from the canvas's top edge, so the quest
    // hiding the panel would leave it at the top of the screen, where Show never reaches it.
    IPanel::BuildMoveEffect();
}

CHiddenPanel::~CHiddenPanel() { hogList_ = nullptr; }

void CHiddenPanel::Layout() {
    const TVec2 screen = ScreenSize();
    const TVec2 laidOut = GetLaidOutSize();
    if (screen.x == laidOut.x && screen.y == laidOut.y) return;
    auto* back = DynamicCast<CSpriteAnimModel>(GetLayers().GetModel(kBackground));
    const int w = back != nullptr ? back->GetWidth() : GetLocalRect().Width();
    const int h = back != nullptr ? back->GetHeight() : GetLocalRect().Height();
    SetLaidOutSize(screen);
    const int x = (kScreenWidth - w) / 2;
    const int top = GetPosition().y;
    const int y = top > 0 ? top : kScreenHeight - h;
    SetPosition(x, y);
    SetSize(w, h);
    const TRect shown(x, kScreenHeight - h, x + w, kScreenHeight);
    SetPanelRect(shown);
    SetActiveRect(IsShown() ? shown : shown.OffsetCopy(TPoint(0, GetLocalRect().Height() - kLip)));
    // The sprite exactly covers the panel.
    if (back != nullptr) back->GetPos().SetValue(TVec2(static_cast<float>(w / 2), static_cast<float>(h / 2)));
    SetDropPoint(TPoint(x, kScreenHeight - h));
    SetHiddenCorner(TPoint(x, kScreenHeight));
}

void CHiddenPanel::Update(float dt) {
    IPanel::Update(dt);
    Layout();
    if (hogList_ != nullptr) hogList_->Update(dt);
}

void CHiddenPanel::Draw() {
    if (!IsDrawEnabled()) return;
    CQuestPanel::Draw();
    if (hogList_ != nullptr) hogList_->Draw();
}

void CHiddenPanel::AddTool(const std::string& name) {
    CQuest* quest = GetQuest();
    ICollectPanel* strip = GetContent();
    if (quest == nullptr || strip == nullptr) return;
    IView* found = nullptr;
    auto* entity = DynamicCast<CEntity>(quest->FindEntityOrVisual(name, found));
    if (entity == nullptr) return;
    // An entity that a view still lists leaves that list for the place, which owns it from then
    // on; any other (the inventory's tool) stays with its owner and is only shown here.
    std::unique_ptr<CBaseEntity> owned;
    if (IView* view = entity->GetView()) {
        owned = view->RemoveEntity(entity);
        if (owned != nullptr) entity->SetView(nullptr);
    }
    strip->Add(entity);
    if (owned == nullptr) {
        strip->PutBackShared(entity);
        return;
    }
    // A tool the strip refuses is kept by the quest rather than lost.
    quest->KeepEntity(strip->PutBack(std::move(owned)));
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
