/*
 * Hides a scene change behind full-screen pictures: the old scene is captured, a closing animation
 * plays over it, the view set is exchanged, the new scene is captured and "end" uncovers it. The
 * constructors prepare the layers and take the quest's place on the screen; after that Update
 * drives the change by watching which animation has ended. viewName_ is read when the closing
 * animation ends, so it must be set before that. The shot switcher shares ChangeView but asks for
 * the reload form.
 */
#include "quest/view_switcher.h"

#include <algorithm>

#include "animation/anim_function.h"
#include "foundation/screen_size.h"
#include "media/atlas.h"
#include "minigames/mini_game.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "ui/cursor_manager.h"
#include "ui/window_fader.h"
#include "video/video_window.h"

void ComputeSwitcherZoom(const TRect& area, const TVec2& backBuffer, float& scale, TVec2& position) {
    const int w = area.Width();
    const int h = area.Height();
    // The longer side of the area decides the scale, capped at 1.3: an area 320 wide and 200 high
    // gives 1280 / 320 = 4, so 1.3 is used. An empty area divides by a float zero, and the
    // resulting infinity is capped the same way.
    float k = h > w ? kScreenHeight / static_cast<float>(h) : kScreenWidth / static_cast<float>(w);
    if (k > 1.3f) k = 1.3f;
    const TVec2 screenCentre(640.0f, 384.0f);
    const TVec2 areaCentre(static_cast<float>(area.left + w / 2), static_cast<float>(area.top + h / 2));
    TVec2 p = screenCentre;
    if (k >= 1.0f) {
        // Scaling about the picture centre multiplies the area's offset by k, so P is shifted the
        // other way by that amount. With the area's centre at (400, 300) and k = 1.3, P becomes
        // about (952, 493).
        p = screenCentre + (screenCentre - areaCentre) * k;
    } else {
        k = 1.0f;
    }

    const int bx = std::min(static_cast<int>(backBuffer.x), kScreenWidth);
    const int by = std::min(static_cast<int>(backBuffer.y), kScreenHeight);
    // The zoomed screen around P, and the visible part of the canvas.
    const int r1Left = static_cast<int>(p.x - static_cast<float>(bx / 2) * k);
    const int r1Top = static_cast<int>(p.y - static_cast<float>(by) * k / 2.0f);
    const int r1Right = static_cast<int>(p.x + static_cast<float>(bx / 2) * k);
    const int r1Bottom = static_cast<int>(p.y + static_cast<float>(by) * k / 2.0f);
    const int r2Left = (kScreenWidth - bx) / 2;
    const int r2Top = (kScreenHeight - by) / 2;
    const int r2Right = kScreenWidth - r2Left;
    const int r2Bottom = kScreenHeight - r2Top;
    // An edge of the zoomed screen inside the visible part would leave a gap, so P moves by the
    // size of that gap. For the P.x of 952 above on a 1280 x 768 back buffer the left edge is at
    // 120, and P.x drops to 832.
    if (r1Left > r2Left) p.x -= static_cast<float>(r1Left - r2Left);
    if (r1Top > r2Top) p.y -= static_cast<float>(r1Top - r2Top);
    if (r1Right < r2Right) p.x += static_cast<float>(r2Right - r1Right);
    if (r1Bottom < r2Bottom) p.y += static_cast<float>(r2Bottom - r1Bottom);

    // The zoomed picture covers the whole canvas.
    const TVec2 half(640.0f * k, 384.0f * k);
    // Since k is at least 1, half.x is at least 640 and half.y at least 384, so the limits of
    // opposite edges cannot contradict each other.
    if (p.x - half.x > 0.0f) p.x = half.x;
    if (p.x + half.x < kScreenWidth) p.x = kScreenWidth - half.x;
    if (p.y - half.y > 0.0f) p.y = half.y;
    if (p.y + half.y < kScreenHeight) p.y = kScreenHeight - half.y;
    scale = k;
    position = p;
}

// ---- CViewSwitcher ---------------------------------------------------------------------------

CViewSwitcher::CViewSwitcher(CQuest* quest, MembersOnly) {
    // Both ends are the same quest, because the view changes inside it. Layers and textures are
    // left to the calling constructor, which lets the shot switcher load its own animation.
    oldWindow_ = quest;
    newWindow_ = quest;
}

CViewSwitcher::CViewSwitcher(CQuest* quest, const std::string& viewName, const std::string& hotspot)
    : CViewSwitcher(quest, MembersOnly{}) {
    CreateTextures();
    layers_.LoadFromFile(FaderFilePath("view_switcher.xml"), false);
    Capture(quest, false);

    // The zoom area in screen pixels: the hot-spot layer of the open close-up (converted from
    // the close-up's coordinates), else of the scene on screen.
    bool zoom = false;
    TRect area;
    if (!hotspot.empty() && quest != nullptr) {
        // An open close-up that lacks the layer does not fall back to the active view; the switch
        // then runs without a zoom.
        if (IView* closeUp = quest->GetCurrentView()) {
            const TAtlasLayer* layer = closeUp->GetAtlas() != nullptr ? closeUp->GetAtlas()->FindLayer(hotspot) : nullptr;
            if (layer != nullptr) {
                const TAtlasLayer copy = *layer;
                const TPoint topLeft = closeUp->LocalToParent(TPoint(copy.rect.left, copy.rect.top));
                const TPoint bottomRight = closeUp->LocalToParent(TPoint(copy.rect.right, copy.rect.bottom));
                area = TRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
                zoom = true;
            }
        } else if (IView* active = quest->GetActiveView()) {
            const TAtlasLayer* layer = active->GetAtlas() != nullptr ? active->GetAtlas()->FindLayer(hotspot) : nullptr;
            if (layer != nullptr) {
                area = layer->rect;
                zoom = true;
            }
        }
    }

    if (quest != nullptr) {
        quest->CloseViewFaders();
        SwitchTopWindow(quest, this, false);
    }
    viewName_ = viewName;
    SetCursorByName("default");
    if (zoom) {
        PlaceZoom(area);
        layers_.SetAnimation("start");
    } else {
        layers_.SetAnimation("switch");
    }
    Update(0.0f);
    if (quest != nullptr) quest->OnViewFaderClosed(viewName_);
}

CViewSwitcher::~CViewSwitcher() = default;

void CViewSwitcher::PlaceZoom(const TRect& area) {
    float k = 1.0f;
    TVec2 p;
    ComputeSwitcherZoom(area, GetBackBufferSize(), k, p);
    if (auto* all = DynamicCast<CBackSpriteAnimModel>(layers_.GetModel("all"))) all->NudgeEdges();
    CAnimator::CAnim* start = layers_.FindAnimation("start");
    if (start == nullptr) return;
    if (auto* scale = DynamicCast<CAnimFunction1D>(start->FindFunction("scale"))) {
        auto& keys = scale->GetPoints().GetKeys();
        if (!keys.empty()) {
            // The end keys are rewritten and the keys between them stay as loaded. With a single
            // key both lines hit the same one, and the final value remains.
            keys.front().value = 1.0f;
            keys.back().value = k;
        }
    }
    if (auto* pos = DynamicCast<CAnimFunction2D>(start->FindFunction("pos"))) {
        auto& keys = pos->GetPoints().GetKeys();
        if (!keys.empty()) {
            keys.front().value = TVec2(640.0f, 384.0f);
            keys.back().value = p;
        }
    }
}

void CViewSwitcher::ChangeView(bool reload) {
    CQuest* quest = newWindow_;
    if (quest == nullptr) return;
    if (IView* active = quest->GetActiveView()) {
        // The old view is told to close while it is still a child of the quest, and it is gone
        // before the new set loads.
        if (CMiniGame* game = PlayableMiniGame(active)) game->HideHint();
        active->OnClose();
        quest->RemoveChild(active);
        quest->SetCurrentView(nullptr);
    }
    if (reload) {
        quest->ReloadViewWithLinks(viewName_);
    } else {
        quest->LoadViewWithLinks(viewName_);
    }
    quest->SetCurrentView(quest->FindView(viewName_));
    // The new view's scripts may have started a film: its window takes over the screen.
    filmWindow_ = DynamicCast<TVideoWindow>(GetTopOpenWindow());
    if (filmWindow_ != nullptr) CloseTopWindow(this);
    Capture(quest, filmWindow_ == nullptr);
    layers_.SetAnimation("end");
}

void CViewSwitcher::Update(float seconds) {
    layers_.Update(seconds);
    CAnimator::CAnim* current = layers_.GetCurrentAnimation();
    // ChangeView starts "end", so the next call tests a different animation and the change is made
    // once. The else keeps the fresh "end" from being judged in the same call.
    if (HasEnded(current, "start") || HasEnded(current, "switch")) {
        ChangeView(false);
    } else if (HasEnded(current, "end")) {
        SwitchTopWindow(this, newWindow_, true);
        if (newWindow_ != nullptr) newWindow_->OnReturnToQuest();
        ViewSwitchFlag = 0;
    }
}

// ---- CShotSwitcher ---------------------------------------------------------------------------

CShotSwitcher::CShotSwitcher(CQuest* quest, const std::string& viewName) : CViewSwitcher(quest, MembersOnly{}) {
    CreateTextures();
    layers_.LoadFromFile(FaderFilePath("shot_switcher.xml"), false);
    Capture(quest, true);
    if (quest != nullptr) {
        quest->CloseViewFaders();
        quest->PlaySound("flash_tree");
        SwitchTopWindow(quest, this, false);
    }
    viewName_ = viewName;
    SetCursorByName("default");
    layers_.SetAnimation("switch");
    // Here the object is already a CShotSwitcher, so this reaches its own Update and a change goes
    // through ChangeView(true).
    Update(0.0f);
    if (quest != nullptr) quest->OnViewFaderClosed(viewName_);
}

CShotSwitcher::~CShotSwitcher() = default;

void CShotSwitcher::Update(float seconds) {
    layers_.Update(seconds);
    CAnimator::CAnim* current = layers_.GetCurrentAnimation();
    if (HasEnded(current, "start") || HasEnded(current, "switch")) {
        ChangeView(true);
    } else if (HasEnded(current, "end")) {
        SwitchTopWindow(this, newWindow_, true);
        if (newWindow_ != nullptr) newWindow_->OnReturnToQuest();
    }
}
