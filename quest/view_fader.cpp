/*
 * Shows a quest view as a framed close-up on top of the scene. The constructor finds the view in
 * the quest, picks a frame by its size, centres both, starts "show" and makes the fader a child of
 * the quest. While "show" or "hide" plays, a picture made by Snapshot moves in place of the live
 * view. Update watches those animations: the end of "show" turns the pending view into a child and
 * opens it, the end of "hide" calls Close. Closing input only asks through RequestHide, and shown_
 * holds back the live frame drawing until the picture has arrived.
 */
#include "quest/view_fader.h"

#include <algorithm>

#include "animation/animator_values.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "media/texture.h"
#include "minigames/mini_game.h"
#include "quest/quest.h"
#include "quest/view.h"
#include "scene/entity.h"
#include "scene/mini_game_effects.h"
#include "scene/tutorial.h"
#include "screens/quest_hud.h"
#include "ui/button.h"
#include "ui/layer_models.h"
#include "ui/window_manager.h"

namespace {

const char* const kViewBackFolder = "assets/view_back/";
const char* const kFaderButtonsFolder = "assets/buttons/";

// The centre of a rectangle in whole pixels, the halves truncated toward zero.
TVec2 IntegerCentre(const TRect& rect) {
    // With left 10 and a width of 5, the half is 2 and the centre 12.
    return TVec2(static_cast<float>(rect.left + rect.Width() / 2), static_cast<float>(rect.top + rect.Height() / 2));
}

}  // namespace

// Sizes are compared exactly as floats. For 510 x 375 the 510 x 510 row matches the width alone,
// sets known, and the search goes on to the 510 x 375 row; 510 x 400 runs out of rows and gets the
// bare back folder. When the result is false, folder keeps whatever the caller had in it.
bool ChooseViewFrameFolder(float width, float height, const std::string& folder800, std::string& folder) {
    struct Row {
        float width, height;
        const char* folder;
    };
    // Tested in this order; 800 wide takes any height and the caller's folder.
    static const Row kRows[] = {{470, 470, "mini_470_470/"}, {800, -1, nullptr},          {510, 510, "mini/"},
                                {450, 500, "mini_450_500/"}, {500, 600, "mini_500_600/"}, {510, 375, "mini_510_375/"},
                                {1024, 548, "mini_1024_548/"}, {600, 510, "mini_600_510/"}};
    bool known = false;
    for (const Row& row : kRows) {
        if (row.width != width) continue;
        known = true;
        if (row.folder == nullptr) {
            folder = folder800;
            return true;
        }
        if (row.height == height) {
            folder = std::string(kViewBackFolder) + row.folder;
            return true;
        }
    }
    if (!known) return false;
    folder = kViewBackFolder;
    return true;
}

// The object must come from new and have no other owner, since AddChild below wraps this in a
// unique_ptr when owner is given. Without an owner, or with a view name the quest does not find,
// the layer sets still load and play but no frame and no close button are built.
TViewFader::TViewFader(CQuest* owner, const std::string& viewName, const std::string& windowFile,
                       const std::string& folder800)
    : owner_(owner) {
    layers_.SetAssetMap(GetAssetMap());
    layers_.LoadFromFile(windowFile, false);
    fadeSet_.SetAssetMap(GetAssetMap());
    fadeSet_.LoadFromFile(FaderFilePath("fade.xml"), false);

    view_ = owner_ != nullptr ? owner_->FindView(viewName) : nullptr;
    if (owner_ != nullptr) owner_->OnViewLoaded(view_ != nullptr ? view_->GetAtlas() : nullptr);
    if (view_ != nullptr) {
        // The view waits in the pending list and becomes a child only when Update sees "show" end.
        AttachPending(view_);
        SetName(view_->GetName());
    }
    frameSet_.LoadFromFile(FaderFilePath("view_fader.xml"), false);

    TVec2 centre;
    if (view_ != nullptr) {
        const TPoint position = view_->GetPosition();
        const TVec2 size = view_->GetSize();
        centre = TVec2(static_cast<float>(position.x) + size.x / 2.0f, static_cast<float>(position.y) + size.y / 2.0f);
        std::string folder;
        // A width outside the table skips the close button along with the frame, which leaves the
        // press handled in OnMouseDown as the mouse's way to close the view.
        if (ChooseViewFrameFolder(size.x, size.y, folder800, folder)) {
            frameAtlas_ = GetAtlas(folder);
            frameSet_.SetAtlas(frameAtlas_);
            const TRect bounds = frameAtlas_ != nullptr
                                     ? BuildLayerModels(&frameSet_, frameAtlas_->GetLayers(), "")
                                     : TRect(0, 0, 0, 0);
            // Without a "#center" layer the frame is centred on the view.
            const TAtlasLayer* centreLayer = frameAtlas_ != nullptr ? frameAtlas_->FindLayer("#center") : nullptr;
            // The offset runs from the middle of the opening to the middle of the whole frame. If
            // the frame spans 0 to 600 and "#center" spans 40 to 510, the centres are 300 and 275,
            // so the frame sits 25 pixels to the right of the view's centre.
            if (centreLayer != nullptr) frameOffset_ = IntegerCentre(bounds) - IntegerCentre(centreLayer->rect);
            framePosition_ = centre + frameOffset_;
            SetVector(frameSet_, "pos.h", framePosition_);
            frameSet_.Update(0.0f);
            // "M" pairs with "button_over" and "U" with "button_click", so the order of the
            // letters and of the sounds must stay in step.
            AddButton("close", "_close", "cross", "", "MU", {"button_over", "button_click"});
            if (auto* shadow = DynamicCast<CFloatHandle>(frameSet_.GetHandle("shadow_hint_trans.mult"))) shadow->Set(0.0f);
        }
    }
    SetVector(layers_, "window.pos", centre);
    // Inside the constructor this runs the Show and Update of this class, even for a derived one.
    // It comes after the view, the frame and "window.pos" are set because Show takes the snapshot
    // at once.
    Show();
    if (owner_ != nullptr) {
        // The quest holds the fader from here on, as an owned child.
        owner_->AddChild(std::unique_ptr<TWindow>(this));
        // The inventory panel stays above the close-up.
        if (TWindow* panel = owner_->GetPanel()) panel->BringToFront();
    }
}

TViewFader::~TViewFader() = default;

IView* TViewFader::GetView() const { return view_; }

// view_ is cleared first, so the rest works on a raw copy. The view can be pending (while an
// animation plays) or a child (while shown), and both lists are handled. The parent pointer is
// cleared only if it still names this fader, so a view that another window has taken keeps its new
// parent.
void TViewFader::ReleaseView() {
    IView* view = view_;
    view_.Reset();
    if (view == nullptr) return;
    const auto pending = std::find_if(pending_.begin(), pending_.end(),
                                      [view](const SPending& entry) { return entry.window.Get() == view; });
    if (pending != pending_.end()) pending_.erase(pending);
    // Attached: the quest keeps it.
    static_cast<void>(TWindow::RemoveChild(view));
    if (view->GetParent() == this) SetParentPointer(view, nullptr);
}

// False without a view, so the fade set then plays as usual.
bool TViewFader::IsEnclosed() const { return view_ != nullptr && view_->GetValue("enclosed") == "true"; }

// Only the exact text "false" removes the border; an absent value keeps it.
bool TViewFader::HasBorder() const { return view_ == nullptr || view_->GetValue("border") != "false"; }

bool TViewFader::IsTutorialShown() {
    CTutorWindow* tutorial = CTutorWindow::GetCurrent();
    return tutorial != nullptr && !tutorial->IsHidden();
}

bool TViewFader::IsViewBlocking() const {
    if (view_ == nullptr) return false;
    return view_->HasOpenChild() || view_->IsBusy() || view_->HasOpenPopup();
}

// The caption is ignored. There is a single button slot, so a second call destroys the button made
// by the first.
void TViewFader::AddButton(const std::string& name, const std::string& layer, const std::string& image,
                           const std::string&, const std::string& soundKinds, const std::vector<std::string>& sounds) {
    TAtlas* atlas = FindAtlas(kFaderButtonsFolder);
    std::unique_ptr<CBaseButton<TViewFader>> button = MakeButton(this, atlas, name, image, soundKinds, &sounds);
    button->SetHandler(&TViewFader::OnButton);
    // The sprite belongs to frameSet_, so the button follows the frame. closeButton_ is declared
    // after frameSet_ and is therefore destroyed before it.
    button->SetSprite(DynamicCast<CSpriteAnimModel>(frameSet_.GetHandle(layer.empty() ? name : layer)));
    closeButton_ = std::move(button);
}

void TViewFader::OnButton(const std::string& name) {
    if (name == "close" && !IsViewBlocking() && !IsTutorialShown()) RequestHide();
}

bool TViewFader::OnRightMouseDown(const TPoint&) {
    if (owner_ != nullptr) owner_->PushFromHand();
    return true;
}

// A running mini-game win effect swallows every press, hover and release.
bool TViewFader::PreMouseDown(const TPoint& point) {
    if (CMiniFinish::GetCurrent() != nullptr) return true;
    // While a tutorial shows the button still takes its press; the close itself is refused.
    if (closeButton_ != nullptr && !IsViewBlocking()) return closeButton_->OnMouseDown(point);
    return false;
}

bool TViewFader::PreMouseMove(const TPoint& point) {
    if (CMiniFinish::GetCurrent() != nullptr) return true;
    if (closeButton_ != nullptr && !IsViewBlocking()) return closeButton_->OnMouseMove(point);
    return false;
}

bool TViewFader::PreMouseUp(const TPoint& point) {
    if (CMiniFinish::GetCurrent() != nullptr) return true;
    // Unlike the press and the hover, the release is not held back by a blocking view: a button
    // pressed just before the view became busy still gets its release.
    if (closeButton_ != nullptr) return closeButton_->OnMouseUp(point);
    return false;
}

bool TViewFader::OnMouseDown(const TPoint& point) {
    // The HUD takes the press first.
    CQuestHud* hud = owner_ != nullptr ? owner_->GetHud() : nullptr;
    // The HUD is given screen coordinates. A press it takes ends here and so cannot also close the
    // view.
    if (hud != nullptr && hud->OnMouseDown(LocalToScreen(point))) return true;
    if (HitTest(point) && !IsViewBlocking() && !IsTutorialShown()) RequestHide();
    return true;
}

bool TViewFader::OnMouseUp(const TPoint& point) {
    if (closeButton_ != nullptr) closeButton_->OnMouseUp(point);
    if (CQuestHud* hud = owner_ != nullptr ? owner_->GetHud() : nullptr) hud->OnMouseUp(LocalToScreen(point));
    return true;
}

bool TViewFader::OnMouseMove(const TPoint& point) {
    if (closeButton_ != nullptr && !IsViewBlocking()) return closeButton_->OnMouseMove(point);
    return false;
}

void TViewFader::Show() {
    // A repeated call during "show" would otherwise restart the animation and redo the snapshot.
    if (layers_.GetCurrentAnimationName() == "show") return;
    if (CMiniGame* game = PlayableMiniGame(view_.Get())) game->ShowHint();
    layers_.SetAnimation("show");
    if (!IsEnclosed()) fadeSet_.SetAnimation("show");
    frameSet_.SetAnimation("show");
    shown_ = false;
    // Snapshot leaves the frame at its place inside the picture; the updates that follow put
    // "pos.h" back to the place on screen.
    Snapshot();
    // Update sets "pos.h" after it has updated the frame set, so the new position reaches the
    // frame's sprites only in the second pass.
    Update(0.0f);
    Update(0.0f);
}

void TViewFader::Hide() {
    hideRequested_ = false;
    // Without children "show" has not finished, and the request, already cleared above, is
    // dropped.
    if (!HasChildren()) return;
    MoveChildrenToPending();
    // The view keeps the fader as its parent while it is carried.
    for (TWindow* window : GetPending()) SetParentPointer(window, this);
    // Taken before "hide" starts, so the shrinking picture shows the view as the player left it.
    Snapshot();
    layers_.SetAnimation("hide");
    if (!IsEnclosed()) fadeSet_.SetAnimation("hide");
    shown_ = false;
    if (view_ != nullptr) view_->Prewarm();
    frameSet_.SetAnimation("hide");
    Update(0.0f);
    if (auto* game = DynamicCast<CMiniGame>(view_.Get())) game->HideHint();
}

void TViewFader::Update(float seconds) {
    // A hide waits while another window (a menu, a switcher) is above the quest.
    if (hideRequested_ && GetParent() != nullptr && GetParent() == GetTopOpenWindow()) Hide();
    layers_.Update(seconds);
    if (!IsEnclosed()) fadeSet_.Update(seconds);
    frameSet_.Update(seconds);
    if (closeButton_ != nullptr) closeButton_->Update(seconds);

    // The offset shrinks with the frame: an offset of 25 at scale 0.5 puts the frame 12.5 pixels
    // from the picture's centre, so the two stay aligned during the animation.
    SetVector(frameSet_, "pos.h", layers_.GetVector("window.pos") + frameOffset_ * frameSet_.GetFloat("scale.h"));

    CAnimator::CAnim* current = layers_.GetCurrentAnimation();
    if (HasEnded(current, "show")) {
        layers_.StopAnimationKeepingFrame();
        MovePendingToChildren();
        // The children are the windows that were pending: the views among them open now.
        const std::vector<TWindow*> children = GetChildren();
        for (TWindow* child : children) {
            if (auto* view = DynamicCast<IView>(child)) view->OnOpen();
        }
        shown_ = true;
        return;
    }
    if (current == nullptr || current->GetName() != "hide") return;
    CQuest* quest = view_ != nullptr ? view_->GetQuest() : nullptr;
    if (quest != nullptr) {
        // Only an item from this view goes back; one brought from elsewhere stays in the hand.
        auto* held = DynamicCast<CEntity>(quest->GetHandEntity());
        if (held != nullptr && held->GetView() == view_) quest->PushFromHand();
    }
    // Must stay the last step, since Close lets go of the view and takes the fader out of the
    // quest.
    if (!current->IsPlaying()) Close();
}

void TViewFader::Close() {
    layers_.StopAnimationKeepingFrame();
    // Kept for OnClose below, because ReleaseView clears view_.
    IView* view = view_;
    ReleaseView();
    // The quest lets go of the fader; the window manager deletes it at its next update.
    if (owner_ != nullptr) static_cast<void>(owner_->RemoveChild(this).release());
    CloseTopWindow(this);
    if (CQuest* quest = CQuest::GetCurrent(); quest != nullptr && quest->GetHud() != nullptr) quest->GetHud()->HideTalk();
    if (view != nullptr) view->OnClose();
    pending_.clear();
    if (CQuest* quest = CQuest::GetCurrent()) {
        if (CMiniGame* game = PlayableMiniGame(quest->GetCurrentView())) game->ShowHint();
        quest->FinishHintEffect();
    }
}

void TViewFader::DrawAfterChildren() {
    // During the animations the snapshot already holds the frame and the out-of-border entities,
    // so drawing them here would show them twice.
    if (!shown_) return;
    if (HasBorder()) {
        SetupDrawTransform();
        frameSet_.Render();
    }
    if (view_ == nullptr) return;
    view_->SetupDrawTransform();
    view_->DrawOutOfBorder();
    view_->DrawEffects();
}

void TViewFader::Snapshot() {
    if (view_ == nullptr) return;
    TRect rect = view_->GetAtlas() != nullptr ? ComputeLayerBounds(view_->GetAtlas()->GetLayers(), nullptr)
                                              : TRect(0, 0, 0, 0);
    if (HasBorder() && frameAtlas_ != nullptr) {
        const TRect frame = ComputeLayerBounds(frameAtlas_->GetLayers(), nullptr);
        rect = TRect(std::min(rect.left, frame.left), std::min(rect.top, frame.top), std::max(rect.right, frame.right),
                     std::max(rect.bottom, frame.bottom));
    }
    const TVec2 size = view_->GetSize();
    // The view's centre measured from the picture's corner. For a view 470 wide and bounds
    // starting at -40 it is 235 + 40 = 275; drawing the view at x 40 below puts its centre on the
    // same 275.
    const TVec2 centre(size.x / 2.0f - static_cast<float>(rect.left), size.y / 2.0f - static_cast<float>(rect.top));
    // Created once and reused by the snapshot of "hide". Empty bounds create no texture.
    if (!snapshot1_.IsValid() && rect.Width() > 0 && rect.Height() > 0)
        snapshot1_ = CreateTexture(rect.Width(), rect.Height(), TTexture::kRenderTarget);
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr && renderer->BeginRenderToTexture(snapshot1_)) {
        // The view is moved only for this drawing, and its real position must be restored before
        // the target is closed.
        const TPoint saved = view_->GetPosition();
        view_->SetPosition(std::abs(rect.left), std::abs(rect.top));
        view_->SetupDrawTransform();
        view_->Draw();
        if (HasBorder()) {
            SetVector(frameSet_, "pos.h", TVec2(size.x / 2.0f, size.y / 2.0f) + frameOffset_);
            frameSet_.Update(0.0f);
            // The frame reaches beyond the view's rectangle and would be cut off by the view's
            // clipping.
            renderer->DisableClipping();
            frameSet_.Render();
        }
        // Drawn after the frame, in the same order as DrawAfterChildren, so nothing jumps when the
        // live view replaces the picture.
        view_->DrawOutOfBorder();
        view_->SetPosition(saved.x, saved.y);
        renderer->EndRenderToTexture();
    }
    if (auto* window = DynamicCast<CSpriteAnimModel>(layers_.GetModel("window"))) {
        window->SetTexture(snapshot1_);
        window->SetCenter(centre.x, centre.y);
    }
}
