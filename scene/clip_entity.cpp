#include "scene/clip_entity.h"

#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "quest/view.h"

CClipEntity::CClipEntity(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
    : CEntity(element, view, std::move(visual)), clip_(std::make_unique<TClip>()) {
    playing_ = false;
    continue_ = false;
    type_ = "CLIP";
    clip_->Load(element.GetAttribute("clip"));
    clip_->SetCallBack(this);
    const std::string terminator = GetValue("terminator");
    if (!terminator.empty()) clip_->SetTerminator(StringToInt(terminator));
    if (element.GetAttribute("looped") == "true") clip_->SetLoop(true);
    // The draw flag is the entity's: the value "draw" = "false" cleared it already.
    clip_->Update(0.0f);
    if (GetValue("looped") == "true") PlayClip();
    if (GetValue("continue") == "true" && GetValue("finished") == "true") continue_ = true;
}

CClipEntity::~CClipEntity() {
    // The clip's sounds and parts go before the entity's values: nothing calls back any more.
    if (clip_ != nullptr) clip_->SetCallBack(nullptr);
    clip_.reset();
}

void CClipEntity::PlayClip() {
    if (playing_) return;
    playing_ = true;
    CEntity::SetValue("oncomplete_done", "false");
    if (!CountsClips() || counted_) return;
    if (IView* view = GetView()) {
        view->BeginClip();
        counted_ = true;
    }
}

void CClipEntity::ReleaseCount() {
    if (!counted_) return;
    counted_ = false;
    if (IView* view = GetView()) view->EndClip();
}

void CClipEntity::PlayClipFB() {
    clip_->Restart();
    PlayClip();
}

void CClipEntity::StopClip() {
    if (!playing_) return;
    playing_ = false;
    ReleaseCount();
}

void CClipEntity::OnClipEnd() {
    if (GetValue("looped") == "true") {
        clip_->Restart();
        return;
    }
    if (GetValue("oncomplete_done") != "true") {
        CEntity::SetValue("oncomplete_done", "true");
        RunScript("OnComplete", std::string(), std::string());
    }
    ReleaseCount();
    CEntity::SetValue("finished", "true");
    playing_ = false;
    if (GetValue("continue") == "true") continue_ = true;
}

void CClipEntity::ShowLastFrame() {
    clip_->JumpToEnd();
    clip_->Update(0.0f);
    OnClipEnd();
    SetValue("draw", "true");
}

void CClipEntity::Update(float seconds) {
    UpdateEffectList(effects_, seconds);
    if (!playing_ && !continue_) return;
    clip_->Update(seconds);
    // A clip that had already ended reports its end only once: a run started on it afterwards
    // (PlayClip without a restart) ends at once instead of holding the view's count for ever.
    if (playing_ && clip_->IsFinished() && clip_->IsEnded()) OnClipEnd();
}

void CClipEntity::Draw() {
    if (IsDrawn()) clip_->Draw();
    DrawEffectList(effects_);
}

void CClipEntity::Save(TXmlNode& element) {
    if (playing_) CEntity::SetValue("finished", "true");
    CEntity::Save(element);
}

void CClipEntity::SetClip(const std::string& clipId) {
    clip_->Load(clipId);
    clip_->SetCallBack(this);
}

TSafePointer<TTexture*> CClipEntity::GetTexture() const { return clip_->GetTexture(); }

TVec2 CClipEntity::GetCenter() const { return clip_->GetCenter(); }
