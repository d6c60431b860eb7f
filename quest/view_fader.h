// TViewFader: a close-up or mini-game view of the game quest shown on top of the scene, inside a
// decorative frame chosen by the view's size, with a close button, a darkening behind it and an
// opening and closing animation of a picture of the view and its frame.
//
// It is a window fader with three layer sets: the window set (the caller's file, its sprite
// "window" shows the picture, its vector "window.pos" is the view's centre on screen), the fade
// set ("fade.xml") and the frame set ("view_fader.xml" and the layer models of the frame atlas).
// The fader opens itself and lives as a child of the quest; the view is its only child between
// the end of "show" and the start of "hide". The view belongs to the quest's view set: the fader
// carries it attached, never deletes it, and closing hands it back; a view the quest deletes
// while the fader shows it leaves the fader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/animator.h"
#include "foundation/vector.h"
#include "ui/window_fader.h"

class CQuest;
class IButton;
class IView;
class TAtlas;

// The frame folder for a view of that size: "assets/view_back/" followed by the folder of the
// size's row (470 x 470 "mini_470_470/", 510 x 510 "mini/", 450 x 500 "mini_450_500/", 500 x 600
// "mini_500_600/", 510 x 375 "mini_510_375/", 1024 x 548 "mini_1024_548/", 600 x 510
// "mini_600_510/"), or the caller's folder as it stands for any view 800 wide. A width of the
// table with a height of no row gives "assets/view_back/" alone. False, and no folder, for a
// width that is not in the table: such a view gets no frame at all.
bool ChooseViewFrameFolder(float width, float height, const std::string& folder800, std::string& folder);

class TViewFader : public TWindowFader {
public:
    ENGINE_TYPE(TViewFader, TWindowFader)
    // Builds the sets, takes the quest's view of that name as its pending window, places the
    // frame and the picture on the view's centre, starts "show" and becomes the quest's owned
    // child (the quest's panel is brought above it). windowFile is a full path; folder800 is the
    // frame folder of views 800 wide.
    TViewFader(CQuest* owner, const std::string& viewName, const std::string& windowFile,
               const std::string& folder800);
    // The view, attached, is only let go of.
    ~TViewFader() override;

    // The frame (unless the view's "border" is "false"), then, through the view's camera, the
    // view's out-of-border entities and its effects above the frame; only while shown.
    void DrawAfterChildren() override;
    // A requested hide (once the quest is the top open window), the three sets, the frame
    // following the picture, the end of "show" (the view becomes the child and opens) and of
    // "hide" (the fader closes), and a held item of the view put back while "hide" plays.
    void Update(float seconds) override;
    // The HUD's press first, then the click-away close unless the view blocks. Always taken.
    bool OnMouseDown(const TPoint& point) override;
    // The close button's release; always taken.
    bool OnMouseUp(const TPoint& point) override;
    // The close button's hover unless the view blocks.
    bool OnMouseMove(const TPoint& point) override;
    // Before the view: the close button's press unless the view blocks.
    bool PreMouseDown(const TPoint& point) override;
    bool PreMouseUp(const TPoint& point) override;
    bool PreMouseMove(const TPoint& point) override;
    // The item held in the hand goes back; taken.
    bool OnRightMouseDown(const TPoint& point) override;

    void Hide() override;
    void Show() override;
    // Stops at once: the view leaves the fader and gets its OnClose, the fader leaves the quest
    // and is deleted at the next window-manager update.
    void Close() override;
    // The view and its frame drawn into a render target of their joint bounds, handed to the
    // window set's sprite "window" with the view's centre as the picture's centre.
    void Snapshot() override;

    // A button bound to the frame set's sprite of layer (the button name when empty), with the
    // pictures of the buttons atlas; sound letters "D", "M", "U" give the press, hover and
    // release sounds of the same index.
    void AddButton(const std::string& name, const std::string& layer, const std::string& image,
                   const std::string& caption, const std::string& soundKinds, const std::vector<std::string>& sounds);
    // The buttons' handler: "close" asks for the hide unless the view blocks.
    void OnButton(const std::string& name);

    IView* GetView() const;
    CQuest* GetQuest() const { return owner_; }
    TAtlas* GetFrameAtlas() const { return frameAtlas_; }
    CAnimator& GetFrameSet() { return frameSet_; }
    const TVec2& GetFrameOffset() const { return frameOffset_; }
    const TVec2& GetFramePosition() const { return framePosition_; }
    IButton* GetCloseButton() const { return closeButton_.get(); }
    // The view's open sub-window, its busy state or its open popup hold the close back.
    bool IsViewBlocking() const;
    // While a tutorial window shows (not yet hidden), the frame's own presses do nothing.
    static bool IsTutorialShown();
private:
    // Takes the view out of the fader's lists without deleting it or telling it, and forgets it.
    void ReleaseView();
    bool IsEnclosed() const;
    bool HasBorder() const;
    CQuest* owner_ = nullptr;  // not owned
    TVec2 frameOffset_;
    TVec2 framePosition_;
    CAnimator frameSet_;
    TAtlas* frameAtlas_ = nullptr;  // the resource manager's
    TWindowRef<IView> view_;        // the quest's
    std::unique_ptr<IButton> closeButton_;
};
