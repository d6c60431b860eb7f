/*
 * Runs an animated scene with an animator of its own and shows it only inside one rectangle, the
 * area. Both constructors end in Build, which loads the scene, fits a backdrop made of one or two
 * items to the area and scatters the clouds, so the area has to be set before Build runs. From
 * then on Update advances the animator and Draw renders it under a clip taken from the same
 * rectangle.
 */
#include "minigames/sky.h"

#include "ambient/sky_models.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/quad.h"
#include "foundation/renderer.h"
#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "quest/view.h"

CSky::CSky(IView* owner, TXmlNode& element) : owner_(owner), animator_(std::make_unique<CAnimator>()) {
    id_ = element.GetAttribute("id");
    TAtlas* atlas = owner != nullptr ? owner->GetAtlas() : nullptr;
    if (const TAtlasLayer* layer = atlas != nullptr ? atlas->FindLayer(element.GetAttribute("area")) : nullptr) area_ = *layer;
    Build();
}

CSky::CSky(IView* owner, const TAtlasLayer& area) : owner_(owner), animator_(std::make_unique<CAnimator>()), area_(area) {
    Build();
}

CSky::~CSky() = default;

void CSky::Build() {
    type_ = "SKY";
    TAtlas* atlas = GetAtlas("sky/");
    animator_->SetAtlas(atlas);
    animator_->SetAssetMap(GetAssetMap());
    animator_->LoadFromFile("sky/sky.xml", false);
    // The backdrop picture, stretched over the area and drawn before everything of the file.
    TAtlasItem* front = atlas != nullptr ? atlas->FindItem("sky") : nullptr;
    TAtlasItem* second = atlas != nullptr ? atlas->FindItem("sky+") : nullptr;
    auto back = std::make_unique<CBackSpriteAnimModel>(animator_.get(), "sky", front, second);
    // The two items count side by side, so their widths add up while the height is the first one's
    // alone. Items 1000 and 366 wide in an area 683 wide give a horizontal scale of 683 / 1366 =
    // 0.5.
    const float width = static_cast<float>((front != nullptr ? front->rect.Width() : 0) + (second != nullptr ? second->rect.Width() : 0));
    const float height = static_cast<float>(front != nullptr ? front->rect.Height() : 0);
    const TRect& rect = area_.rect;
    back->GetPos().SetValue(TVec2(rect.left + rect.Width() / 2.0f, rect.top + rect.Height() / 2.0f));
    // A missing first item makes the height 0; the scale then stays as it was instead of being
    // divided by zero.
    if (width > 0.0f && height > 0.0f)
        back->GetScale().SetValue(TVec2(rect.Width() / width, rect.Height() / height));
    back->Update(0.0f);
    animator_->AddModelFront(std::move(back));
    for (const auto& model : animator_->GetModels())
        if (auto* cloud = DynamicCast<CSkyCloudModel>(model.get())) cloud->Scatter();
    SetValue("pick", "false");
    SetValue("area", area_.name);
}

void CSky::Draw() {
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr) return;
    const TRect& rect = area_.rect;
    renderer->PushState();
    renderer->SetClipQuad(TQuad(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
                                static_cast<float>(rect.bottom)));
    animator_->Render();
    renderer->PopState();
}

void CSky::Update(float seconds) { animator_->Update(seconds); }

void CSky::Save(TXmlNode& element) {
    element.SetAttribute("id", id_);
    for (const auto& [key, value] : values_) element.SetAttribute(key, value);
}
