// CClipEntity (CLIP): an entity that plays a clip instead of an animator. PlayClip, PlayClipFB
// and StopClip start and stop it, the clip's end runs the script's OnComplete once per run, and
// each run holds the view's playing-clip count (which blocks the view's input) unless the value
// "scene_animation" is "true". The visual is neither updated nor drawn.
#pragma once

#include <memory>
#include <string>

#include "animation/clip.h"
#include "foundation/call_back.h"
#include "scene/entity.h"

class CClipEntity : public CEntity, public ICallBack {
    ENGINE_TYPE(CClipEntity, CEntity)
    // The element's values; the clip of "clip" with this entity as its end callback, the
    // terminator of "terminator", the clip's own loop for "looped" = "true"; one update by 0;
    // a looping clip starts playing; a clip that had ended before its view was saved keeps
    // updating when "continue" is "true".
    CClipEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual);
    ~CClipEntity() override;

    // Nothing while playing; else playing, "oncomplete_done" := "false", and the view's
    // playing-clip count goes up.
    void PlayClip();
    // The clip restarts from its beginning, then PlayClip.
    void PlayClipFB();
    // Nothing unless playing; else stopped, and the view's count goes down (only a run that
    // raised it lowers it, so a clip that never played cannot release another clip's count).
    void StopClip();
    // The clip's end: a "looped" clip restarts; otherwise OnComplete (once per run), the count
    // down, "finished" := "true", stopped, and continuing when "continue" is "true".
    void OnClipEnd();
    void OnCallBack(std::intptr_t) override { OnClipEnd(); }
    // The clip at its last frame, its end reported (OnClipEnd) and the entity drawn: the command
    // ShowLastClipFrame, and a finished clip put back after a reload.
    void ShowLastFrame();

    // The attached effects; then the clip while playing or continuing.
    void Update(float seconds) override;
    // The clip unless the value "draw" is "false"; then the attached effects.
    void Draw() override;
    // A playing clip is saved as finished.
    void Save(TXmlNode& element) override;
    // Loads another clip into the entity's clip and makes the entity its callback again.
    virtual void SetClip(const std::string& clipId);

    // What the hint effects point at: the clip's first image texture and its parts' mean start
    // position.
    TSafePointer<TTexture*> GetTexture() const;
    TVec2 GetCenter() const;

    TClip& GetClip() { return *clip_; }
    bool IsPlaying() const { return playing_; }
    bool IsContinuing() const { return continue_; }

private:
    bool CountsClips() const { return GetValue("scene_animation") != "true"; }

    // Lowers the view's count when this run raised it, once.
    void ReleaseCount();

    std::unique_ptr<TClip> clip_;
    bool playing_ = false;
    // This run raised the view's playing-clip count and has not lowered it yet.
    bool counted_ = false;
    bool continue_ = false;
};
