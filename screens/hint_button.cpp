/*
 * Runs the two charges behind one button and draws the one that the current mode selects. Init
 * loads the saved charges and the picture; after that each Update either fades a spent button or
 * refills both charges, so the hidden mode's charge grows too. ResetCharge and SetSkipMode change
 * no picture opacity over time themselves: they set the fade flag or the opacity, and the next
 * Update acts on it. Both charges share rechargeTime_, which is worked out again at Init, at each
 * reset and at each mode switch.
 */
#include "screens/hint_button.h"

#include <cstdlib>

#include "animation/sprite_light.h"
#include "foundation/renderer.h"
#include "foundation/settings.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/sprite.h"
#include "quest/quest.h"
#include "scene/mini_game_effects.h"

namespace {

// A charge that reaches this level counts as full and becomes exactly 1.
constexpr float kFullLevel = 0.95f;
// A spent button fades out at this rate per second.
constexpr float kFadeRate = 4.0f;
// Stands in for the player's normal time after a quick reset, until SetRechargeTime runs again.
constexpr float kQuickRecharge = 2.0f;

TRect ItemRect(const CAnimator* owner, const char* id) {
    TAtlas* atlas = owner != nullptr ? owner->GetAtlas() : nullptr;
    const TAtlasItem* item = atlas != nullptr ? atlas->FindItem(id) : nullptr;
    return item != nullptr ? item->rect : TRect{0, 0, 0, 0};
}

}  // namespace

CHintButton::CHintButton(CAnimator* owner, const std::string& name)
    : CSpriteAnimModel(owner, name, true, false), light_(std::make_unique<TSpriteLight>(0.5f, 0.1f, 0.1f)) {
    effects_.SetAssetMap(owner != nullptr ? owner->GetAssetMap() : nullptr);
    effects_.SetAtlas(owner != nullptr ? owner->GetAtlas() : nullptr);
    effects_.LoadFromFile("assets/effects/activise_hint.xml", false);
}

CHintButton::~CHintButton() {
    // The sprite keeps a pointer to the light, which goes first.
    SetLight(nullptr);
}

void CHintButton::Init(CSpriteAnimModel* layoutModel) {
    if (TSettings* settings = GetSettings()) {
        std::uint32_t size = 0;
        // The buffer is released with free, not delete. It is declared before the node attached to
        // it, so it outlives that node. Without a usable entry the charges keep their initial
        // values, hint full and skip empty.
        std::unique_ptr<std::uint8_t, decltype(&std::free)> bytes(
            settings->GetBinary("hint", size, settings->GetCurrentUser()), &std::free);
        if (bytes != nullptr && size >= 2) {
            TXmlNode node;
            node.Attach(bytes.get(), size);
            if (node.HasRecord()) {
                hintCharge_ = StringToFloat(node.GetAttribute("hint"));
                skipCharge_ = StringToFloat(node.GetAttribute("skip"));
            }
        }
    }
    hintRect_ = ItemRect(GetAnimator(), "hint");
    skipRect_ = ItemRect(GetAnimator(), "skip");
    if (layoutModel != nullptr) {
        SetTexture(layoutModel->GetTexture());
        const TVec2 position = layoutModel->GetPos().GetValue();
        GetPos().SetValue(position);
        if (auto* stars = DynamicCast<CVectorHandle>(effects_.GetHandle("hint_stars.src.pos"))) stars->SetValue(position);
    }
    UseRect(hintRect_);
    SetRechargeTime();
    SetLight(light_.get());
    // Names the base class's Update, so the picture is refreshed without running the charge and
    // fade logic below.
    CSpriteAnimModel::Update(0.0f);
}

void CHintButton::UseRect(const TRect& rect) {
    SetSourceRect(rect.left, rect.top, rect.right, rect.bottom);
    SetCenter(static_cast<float>(rect.Width()) / 2.0f, static_cast<float>(rect.Height()) / 2.0f);
}

void CHintButton::SetRechargeTime() {
    TSettings* settings = GetSettings();
    const std::string user = settings != nullptr ? settings->GetCurrentUser() : std::string();
    if (user == kQuickPlayer) {
        rechargeTime_ = 0.5f;
        return;
    }
    const std::string mode = settings != nullptr ? settings->GetString("game_mode_" + user, "default") : "default";
    // "relax" is what the mode dialog stores for its casual button; "expert" and a player without
    // a mode both get 60 s.
    rechargeTime_ = mode == "relax" ? 30.0f : 60.0f;
}

void CHintButton::Update(float dt) {
    effects_.Update(dt);
    light_->Update(dt);
    CSpriteAnimModel::Update(dt);

    // From full opacity a fade lasts 1 / 4 = 0.25 s. The spent charge drops to 0 only at its end,
    // and the same update then goes on to refill it; until then the early return below holds both
    // charges.
    float level = GetTrans().Get() - kFadeRate * dt;
    if (level <= 0.0f) {
        level = 0.0f;
        fading_ = false;
        (mode_ == 0 ? hintCharge_ : skipCharge_) = 0.0f;
        GetTrans().Set(1.0f);
    }
    if (fading_) {
        GetTrans().Set(level);
        return;
    }
    // With 60 s an empty hint charge passes 0.95 after about 57 s and jumps to exactly 1, which
    // UpdateHover's equality test relies on. The skip charge grows at half that speed, so it needs
    // about 114 s. "show" plays only for the mode on display.
    if (hintCharge_ < kFullLevel) {
        hintCharge_ += dt / rechargeTime_;
        if (hintCharge_ >= kFullLevel) {
            hintCharge_ = 1.0f;
            if (mode_ == 0) effects_.SetAnimation("show");
        }
    }
    // A running mini-game win effect holds the skip charge.
    if (skipCharge_ < kFullLevel && CMiniFinish::GetCurrent() == nullptr) {
        skipCharge_ += dt / (2.0f * rechargeTime_);
        if (skipCharge_ >= kFullLevel) {
            skipCharge_ = 1.0f;
            if (mode_ == 1) effects_.SetAnimation("show");
        }
    }
}

void CHintButton::Render() {
    const float charge = mode_ == 0 ? hintCharge_ : skipCharge_;
    TSprite* sprite = GetSprite();
    TRenderer* renderer = GetRenderer();
    if (sprite != nullptr && renderer != nullptr) {
        // Example: a picture 100 wide centred at x = 200 with charge 0.25 puts the line at 200 -
        // 25 - 0.5 = 174.5, leaving the 25 columns from 150 on. The saved state is restored before
        // the effects are drawn, so they are not clipped.
        const float w = static_cast<float>(sprite->GetWidth());
        const float h = static_cast<float>(sprite->GetHeight());
        const TVec2 p = GetPos().GetValue();
        // Clip space has the pixel centres on whole numbers: half a pixel to the left puts the
        // line on the edge between two columns, so a charge of 0.5 shows exactly half.
        const float x = p.x + (charge - 0.5f) * w - 0.5f;
        renderer->PushState();
        renderer->SetClipLine(x, p.y - h / 2.0f, x, p.y + h / 2.0f, p.x - w / 2.0f, p.y);
        CSpriteAnimModel::Render();
        renderer->PopState();
    }
    effects_.Render();
}

// Leaves the charge itself alone, so the picture keeps its revealed width while it fades.
void CHintButton::ResetCharge(bool quick) {
    fading_ = true;
    SetRechargeTime();
    if (quick) rechargeTime_ = kQuickRecharge;
    effects_.SetAnimation("hide");
}

// Pass only 0 or 1: the picture is chosen by comparing with 1, the charge by comparing with 0.
// Going back to 0 keeps the hint charge gathered meanwhile.
void CHintButton::SetSkipMode(int mode) {
    mode_ = mode;
    if (mode == 1) {
        UseRect(skipRect_);
        skipCharge_ = 0.0f;
        // The next update starts the skip charge over at once, without a fade.
        GetTrans().Set(0.0f);
    } else {
        UseRect(hintRect_);
    }
    SetRechargeTime();
}

bool CHintButton::IsReady() const {
    if (CMiniFinish::GetCurrent() != nullptr) return false;
    // A running hint effect blocks only the hint; the skip does not ask the quest.
    if (mode_ != 0) return skipCharge_ >= 1.0f;
    const CQuest* quest = CQuest::GetCurrent();
    return hintCharge_ >= 1.0f && (quest == nullptr || !quest->IsHintEffectRunning());
}

bool CHintButton::UpdateHover(TPoint point) {
    const float charge = mode_ == 0 ? hintCharge_ : skipCharge_;
    const TRect source = mode_ == 0 ? hintRect_ : skipRect_;
    const TVec2 p = GetPos().GetValue();
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    const int halfW = source.Width() / 2, halfH = source.Height() / 2;
    const TRect rect{x - halfW, y - halfH, x + halfW, y + halfH};
    if (charge == 1.0f && CMiniFinish::GetCurrent() == nullptr && rect.Contains(point.x, point.y)) {
        light_->Start(true);
        return true;
    }
    light_->Start(false);
    return false;
}

// Plays no "show", since Update starts it only when a charge crosses the full level.
void CHintButton::FillCharges() {
    hintCharge_ = 1.0f;
    skipCharge_ = 1.0f;
}
