/*
 * Drives a task-list entry through its animator and lets the entry's script decide when it is
 * done. Show and Hide set the flags at once and only start an animation, so a hidden entry is
 * already complete while IsAnimating can still report true. The animator may be null: flags,
 * position and colour name are kept all the same, and only the visible effect is skipped.
 */
#include "screens/panel_task.h"

#include "animation/animator.h"
#include "animation/handle.h"
#include "foundation/color.h"
#include "foundation/xml_node.h"
#include "media/text_model.h"
#include "quest/quest.h"

IPanelTask::IPanelTask(bool visible) : visible_(visible) {}

IPanelTask::~IPanelTask() = default;

IVisualTask::IVisualTask(const TXmlNode& element, bool visible)
    : IPanelTask(visible), source_(std::make_unique<TXmlNode>()) {
    CopyXmlNode(*source_, element);
}

IVisualTask::~IVisualTask() {
    // The script goes first, while the text it was made from still exists: scriptText_ is declared
    // after script_, so the default member order would destroy the text earlier.
    script_.reset();
    entities_.clear();
}

void IVisualTask::SetPosition(int x, int y) {
    position_ = TPoint(x, y);
    if (animator_ == nullptr) return;
    if (auto* pos = DynamicCast<CVectorHandle>(animator_->GetHandle("pos.h"))) {
        // position_ is the top-left corner but the handle gets the centre: x = 100 with a width of
        // 60 gives 130. size_ must be set by then.
        pos->SetValue(TVec2(static_cast<float>(x) + size_.x / 2.0f, static_cast<float>(y) + size_.y / 2.0f));
        animator_->Update(0.0f);
    }
}

void IVisualTask::Update(float dt) {
    if (animator_ != nullptr) animator_->Update(dt);
    for (auto it = entities_.begin(); it != entities_.end();) {
        if (!it->second.entity.IsValid()) {
            it = entities_.erase(it);
        } else {
            ++it;
        }
    }
}

void IVisualTask::Draw() {
    if (animator_ != nullptr) animator_->Render();
}

void IVisualTask::Save(TXmlNode& element) { CopyXmlNode(element, *source_); }

bool IVisualTask::IsAnimating() const {
    if (animator_ == nullptr) return false;
    CAnimator::CAnim* current = animator_->GetCurrentAnimation();
    return current != nullptr && current->IsPlaying();
}

void IVisualTask::Show() {
    visible_ = true;
    if (animator_ != nullptr) animator_->SetAnimation("show");
}

void IVisualTask::Hide() {
    complete_ = true;
    visible_ = false;
    if (animator_ != nullptr) animator_->SetAnimation("hide");
}

void IVisualTask::Check() {
    if (complete_ || script_ == nullptr || script_->GetState() == nullptr) return;
    // Calling a name that is no function would end the process: the text must define it.
    if (!ScriptDefinesFunction(script_.get(), "OnCheck")) return;
    // Only the exact text "true" completes the task; any other answer, an empty one included,
    // leaves it open.
    if (script_->GetState()->CallFunction("OnCheck", true) == "true") {
        complete_ = true;
        Hide();
    }
}

bool IVisualTask::SetColor(const std::string& name) {
    if (name.empty()) return false;
    colorName_ = name;
    CText* text = animator_ != nullptr ? DynamicCast<CText>(animator_->GetModel("text")) : nullptr;
    TColor color;
    if (text != nullptr && GetNamedColor(color, name) != nullptr) text->SetColor(color);
    return true;
}

TVec2 IVisualTask::GetVector(const std::string& path) const {
    if (animator_ == nullptr) return TVec2();
    auto* handle = DynamicCast<CVectorHandle>(animator_->GetHandle(path));
    return handle != nullptr ? handle->GetValue() : TVec2();
}

void IVisualTask::SetScript(CQuest* quest, const std::string& text) {
    // The old script is dropped before its text is overwritten, because it was given the address
    // of scriptText_. A null quest or an empty text therefore leaves no script.
    script_.reset();
    scriptText_ = text;
    if (quest == nullptr || text.empty()) return;
    script_ = std::make_unique<TMScript<CQuest>>(quest, &scriptText_, 1);
}
