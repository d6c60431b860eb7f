/*
 * The constructor does nearly all the work: it lays the text window over the dialog, reads the
 * credits document and has AddLine build a pair of models for every line, then starts the
 * animation and adds the dialog's own button and caption. The line counter both names the models
 * and sets their height, so the order of AddLine calls is the order on screen. After that the
 * handlers only ask the fader to hide.
 */
#include "screens/credits.h"

#include "animation/common_handle_models.h"
#include "animation/text_model_builder.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/text_model.h"
#include "platform/win32_window.h"
#include "screens/confirm_menu.h"
#include "ui/window_fader.h"

CCredits::CCredits(TDialogFader* owner) : TFadedDialog(owner, "assets/dialogs/credits/") {
    text_ = AddChild(std::make_unique<CCreditsText>());
    if (TAtlas* atlas = GetAtlas()) {
        const TAtlasLayer area = atlas->GetLayer("_area");
        text_->SetPosition(area.rect.left, area.rect.top);
        text_->SetSize(area.rect.Width(), area.rect.Height());
    }
    // Has to come before the first AddLine, which looks up the layout's model "pos" to hook its
    // line to the scrolling.
    text_->LoadLayout(FaderFilePath("credits_text.xml"));

    TXmlNode document;
    document.Load("assets/credits.txt");
    TXmlNode* root = nullptr;
    if (document.NextChild(root)) {
        TXmlNode* dev = nullptr;
        while (root->NextChild(dev)) {
            if (dev->GetName() != "DEV") continue;
            AddLine(dev->GetAttribute("id"), true);
            TXmlNode* line = nullptr;
            while (dev->NextChild(line)) AddLine(line->GetAttribute("val"), false);
            // An empty line takes a full slot like any other, which leaves a gap of 25 units
            // before the next heading.
            AddLine("", false);
        }
        document.ReleaseChild();
    }

    CAnimator& layers = text_->GetLayers();
    // The shift models update before the texts they place.
    layers.MoveCommonModelsFirst();
    layers.SetAnimation("start");
    layers.Update(0.0f);

    AddButton("ok", "_ok", "default", "ok", "MU", &DialogButtonSounds());
    SetLayerText("_$caption", "credits_caption", false, false, "captions");
}

void CCredits::AddLine(const std::string& text, bool heading) {
    CAnimator& layers = text_->GetLayers();
    const std::string name = "text_" + std::to_string(lines_);
    layers.AddModel(heading ? CreateTextModel(&layers, name, text, "Constantia", 250.0f, 30.0f, 22.0f,
                                              TColor(0, 32, 188, 255), "center", "center", 0.0f)
                            : CreateTextModel(&layers, name, text, "Constantia", 300.0f, 30.0f, 26.0f,
                                              TColor(0, 0, 0, 255), "center", "center", 0.0f));
    auto* shift = layers.AddModel(std::make_unique<CCommonVectorShiftModel>(&layers, name + "_pos"));
    shift->GetShift().SetValue(TVec2(0.0f, static_cast<float>(25 * lines_ - 240)));
    shift->AddTarget(name + ".pos");
    if (auto* pos = DynamicCast<CCommonHandle<CVectorHandle>>(layers.GetModel("pos"))) pos->AddTarget(name + "_pos.h");
    ++lines_;
}

bool CCredits::OnMouseDown(const TPoint& point) { return HitTest(point); }

bool CCredits::OnKeyDown(int key) {
    if (key == VK_ESCAPE && GetOwner() != nullptr) GetOwner()->RequestHide();
    return true;
}

// The Esc character and VK_ESCAPE share the code 27, so the key handler can judge both.
bool CCredits::OnChar(int key) { return OnKeyDown(key); }

void CCredits::OnCommand(const std::string& name) {
    if (name == "ok" && GetOwner() != nullptr) GetOwner()->RequestHide();
}
