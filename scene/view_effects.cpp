/*
 * Plays two effects from animator files. The swirl builds its whole timetable in the constructor;
 * each Update adds the frame time, lets the begun segments write position and fade into their
 * background models, then runs the animator. The shine works on events: Refresh picks its picture
 * from the atlas, while Show and Hide reshape the fade curve to start at the current "trans.h" and
 * keep their once-per-hover state in the entity's values.
 */
#include "scene/view_effects.h"

#include "animation/anim_function.h"
#include "animation/handle.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "quest/view.h"
#include "scene/base_entity.h"

namespace {

const char* const kDizzyFile = "assets/effects/camera_dizzy_effect.xml";
const char* const kShineFile = "assets/effects/closeup_shine.xml";

// The curve of every segment starts at the centre of the logical screen.
const TVec2 kScreenCentre(640.0f, 384.0f);

// The fade time of the shine from nothing to full.
constexpr float kShineFadeSeconds = 0.35f;

CAnimFunction1D* FindFunction1D(CAnimator& animator, const std::string& animation, const std::string& name) {
    CAnimator::CAnim* anim = animator.FindAnimation(animation);
    return anim != nullptr ? DynamicCast<CAnimFunction1D>(anim->FindFunction(name)) : nullptr;
}

// The first key point's value and the last key point's time of a float function.
void ReshapeFunction(CAnimFunction1D* function, float firstValue, float lastTime) {
    // Without the function or its keys the animation plays as the file has it. Keys between the
    // first and the last stay untouched.
    if (function == nullptr) return;
    auto& keys = function->GetPoints().GetKeys();
    if (keys.empty()) return;
    keys.front().value = firstValue;
    keys.back().t = lastTime;
}

}  // namespace

// ---- SDizzySegment ---------------------------------------------------------------------------

void SDizzySegment::Update(float now) {
    float local = now - start;
    // A frame that oversteps is pulled back to the end: with duration 1, a local time of 1.2
    // becomes 1. done is set before the model check, so a segment without a model ends too.
    if (duration <= local) {
        done = true;
        local = duration;
    }
    if (model == nullptr || duration <= 0.0f) return;
    const float u = local / duration;
    model->GetPos().SetValue(path.GetPoint(u));
    // With duration 1, the rise at 0.1 gives 0.1 / 0.2 = 0.5, so the model gets 0.2; the fall at
    // 0.5 gives 0.5, again 0.2.
    const float alpha = u < 0.2f ? local / (duration * 0.2f) : 1.0f - u;
    model->GetTrans().Set(alpha * 0.4f);
}

// ---- CCameraDizzyEffect ----------------------------------------------------------------------

CCameraDizzyEffect::CCameraDizzyEffect(const TSafePointer<TTexture*>& front, const TSafePointer<TTexture*>& back,
                                       float x, float y) {
    animator_.SetAssetMap(GetAssetMap());
    animator_.LoadFromFile(kDizzyFile, false);
    start_ = GetTimeMs();

    background_ = DynamicCast<CBackSpriteAnimModel>(animator_.GetModel("background"));
    background2_ = DynamicCast<CBackSpriteAnimModel>(animator_.GetModel("background2"));
    background3_ = DynamicCast<CBackSpriteAnimModel>(animator_.GetModel("background3"));
    for (CBackSpriteAnimModel* model : {background_, background2_, background3_}) {
        if (model == nullptr) continue;
        model->SetTextures(front, back);
        model->NudgeEdges();
        model->GetPos().SetValue(TVec2(x, y));
    }

    struct SPlan {
        CBackSpriteAnimModel* model;
        float start;
        TVec2 p1, p2, p3;
    };
    // background_ is in no plan, so no segment moves it. background3_ has two, 0 to 1 and 1.3 to
    // 2.3; they must not overlap, as both write the same model. The last ends exactly at
    // kTotalSeconds.
    const SPlan plans[] = {
        {background3_, 0.0f, TVec2(620.0f, 332.0f), TVec2(558.0f, 389.0f), TVec2(604.0f, 411.0f)},
        {background2_, 0.5f, TVec2(679.0f, 376.0f), TVec2(651.0f, 337.0f), TVec2(627.0f, 356.0f)},
        {background3_, 1.3f, TVec2(626.0f, 402.0f), TVec2(659.0f, 407.0f), TVec2(660.0f, 392.0f)},
    };
    for (const SPlan& plan : plans) {
        SDizzySegment segment;
        segment.model = plan.model;
        segment.start = plan.start;
        segment.duration = 1.0f;
        segment.path.p[0] = kScreenCentre;
        segment.path.p[1] = plan.p1;
        segment.path.p[2] = plan.p2;
        segment.path.p[3] = plan.p3;
        segments_.push_back(segment);
    }
}

CCameraDizzyEffect::~CCameraDizzyEffect() = default;

void CCameraDizzyEffect::Update(float dt) {
    elapsed_ += dt;
    for (SDizzySegment& segment : segments_) {
        // Skipping finished segments keeps the first from overwriting background3_ while the third
        // moves it. If one long frame ends the first and begins the third, list order lets the
        // third write last.
        if (!segment.done && segment.start <= elapsed_) segment.Update(elapsed_);
    }
    if (total_ <= elapsed_) SetFinished(true);
    animator_.Update(dt);
}

void CCameraDizzyEffect::Draw() { animator_.Render(); }

bool CCameraDizzyEffect::AllowsViewActivity() { return GetTimeMs() - start_ > kFrozenMs; }

// ---- CLightenEffect --------------------------------------------------------------------------

CLightenEffect::CLightenEffect(CBaseEntity* entity) : CScriptEffect(kShineFile, std::string()), entity_(entity) {
    IView* view = entity != nullptr ? entity->GetView() : nullptr;
    // Must precede Refresh, which looks the picture up in this atlas.
    animator_->SetAtlas(view != nullptr ? view->GetAtlas() : nullptr);
    Refresh();
}

void CLightenEffect::Refresh() {
    CBaseEntity* entity = entity_.Get();
    if (entity == nullptr) return;
    std::string name = entity->GetValue("area");
    if (name.empty()) name = entity->GetValue("shine");
    if (name.empty()) name = entity->GetName();
    if (name == shineName_) return;
    // Stored before the lookup, so a name without a layer is not searched again until the name
    // changes.
    shineName_ = name;
    TAtlas* atlas = animator_->GetAtlas();
    if (TAtlasLayer* layer = atlas != nullptr ? atlas->FindLayer("shine" + name) : nullptr) {
        if (auto* sprite = DynamicCast<CSpriteAnimModel>(animator_->GetModel("entity"))) ApplyAtlasItem(*layer, *sprite);
        if (auto* pos = DynamicCast<CVectorHandle>(animator_->GetHandle("pos.h"))) pos->SetValue(layer->GetCenter());
    }
    Update(0.0f);
}

void CLightenEffect::Show() {
    CBaseEntity* entity = entity_.Get();
    if (entity == nullptr || animator_->FindAnimation("show") == nullptr || entity->GetValue("show") == "true") return;
    animator_->SetAnimation("show");
    // The fade covers only what is left: from 0.4 it takes 0.6 * 0.35 = 0.21 seconds; in Hide, 0.4
    // * 0.35 = 0.14.
    const float t = animator_->GetFloat("trans.h");
    ReshapeFunction(FindFunction1D(*animator_, "show", "shows"), t, (1.0f - t) * kShineFadeSeconds);
    entity->SetValue("show", "true");
    entity->SetValue("hide", "false");
    animator_->Update(0.0f);
}

void CLightenEffect::Hide() {
    CBaseEntity* entity = entity_.Get();
    if (entity == nullptr || animator_->FindAnimation("hide") == nullptr || entity->GetValue("hide") == "true") return;
    const float t = animator_->GetFloat("trans.h");
    if (t > 0.0f) {
        animator_->SetAnimation("hide");
        ReshapeFunction(FindFunction1D(*animator_, "hide", "hides"), t, t * kShineFadeSeconds);
        animator_->Update(0.0f);
    }
    // Set even when nothing was lit: a "show" left at "true" would block the next Show.
    entity->SetValue("show", "false");
    entity->SetValue("hide", "true");
}

void CLightenEffect::Update(float dt) { animator_->Update(dt); }
