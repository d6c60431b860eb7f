/*
 * Flickers a sprite by moving a brightness level between a resting value and a flash value.
 * LoadXml fixes both levels and the speeds; each Update then advances the timer, lets one of two
 * small state machines move level_, and finally copies pose and alpha to the sprite. The flags
 * fading_ and appearing_ carry the direction between updates, and at most one of them is set when
 * an update ends. Render feeds back through drawn_, which decides whether an inverted flash is
 * heard.
 */
#include "ambient/flash_light.h"

#include <cstdlib>

#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/resource_manager.h"
#include "media/sound.h"
#include "media/sprite.h"

namespace {

// The flash draw divides by 32000 rather than RAND_MAX, so it can slightly exceed 1.
float FlashDraw() { return static_cast<float>(std::rand()) / 32000.0f; }

}  // namespace

CFlashLightModel::CFlashLightModel(CAnimator* animator, const std::string& id)
    : CSpriteAnimModel(animator, id, true, false) {
    ltrans_.Set(1.0f);
    AddChild(&ltrans_);
}

CFlashLightModel::~CFlashLightModel() = default;

void CFlashLightModel::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    // A chance of 0 never starts a flash, because the draw is never negative.
    flashChance_ = StringToFloat(node.GetAttribute("flash_chance"));
    flashInterval_ = StringToFloat(node.GetAttribute("flash_freq"));
    flashLevel_ = StringToFloat(node.GetAttribute("flash_low_level"));
    fadeSpeed_ = StringToFloat(node.GetAttribute("fade_speed"));
    appearSpeed_ = StringToFloat(node.GetAttribute("appear_speed"));
    invert_ = node.GetAttribute("invert") == "true";
    // Takes the trans_ loaded by the base class, which is then reset to 1 below: alpha is ltrans_
    // times trans_, so a resting level of 0.4 kept in both would show as 0.16.
    restLevel_ = trans_.Get();
    level_ = restLevel_;
    const std::string sound = node.GetAttribute("sound");
    if (!sound.empty()) {
        TAssetMap* map = GetAssetMap();
        sound_.reset(map != nullptr ? map->GetSound(sound) : nullptr);
        const std::string volume = node.GetAttribute("volume");
        if (sound_ && !volume.empty()) sound_->SetVolume(StringToFloat(volume), false);
    }
    trans_.Set(1.0f);
    if (node.GetAttribute("trans") == "0") ltrans_.Set(0.0f);
}

void CFlashLightModel::Render() {
    drawn_ = true;
    CSpriteAnimModel::Render();
}

void CFlashLightModel::Update(float dt) {
    // The timer restarts from 0 after a draw, dropping the excess: with an interval of 1 and a dt
    // of 0.3 a draw comes every fourth update, at 1.2.
    timer_ += dt;
    const bool draw = timer_ >= flashInterval_;
    if (invert_) {
        UpdateInverted(dt, draw);
    } else {
        UpdatePlain(dt, draw);
    }
    // Cleared only after the flash step, which needs to know whether Render ran since the last
    // update.
    drawn_ = false;
    UpdateSprite();
}

void CFlashLightModel::UpdatePlain(float dt, bool draw) {
    if (draw) {
        if (FlashDraw() < flashChance_) {
            // A flash that starts while one is dimming turns it round at once.
            if (!fading_) {
                fading_ = true;
            } else {
                fading_ = false;
                appearing_ = true;
            }
        }
        timer_ = 0.0f;
    }
    // Fading is handled before appearing so that the turn happens within one update: from 0.52,
    // with a low level of 0.5, a dt of 0.025 and speeds 2 and 8, the level drops to 0.47, is held
    // at 0.5 and climbs to 0.7.
    if (fading_) {
        appearing_ = false;
        level_ -= dt * fadeSpeed_;
        if (level_ <= flashLevel_) {
            level_ = flashLevel_;
            appearing_ = true;
        }
        ltrans_.Set(level_);
    }
    if (appearing_) {
        fading_ = false;
        level_ += dt * appearSpeed_;
        if (level_ >= restLevel_) {
            level_ = restLevel_;
            appearing_ = false;
        }
        ltrans_.Set(level_);
    }
}

void CFlashLightModel::UpdateInverted(float dt, bool draw) {
    if (draw) {
        if (FlashDraw() < flashChance_) {
            if (!appearing_) {
                appearing_ = true;
                if (sound_) {
                    sound_->Stop();
                    // A model nobody saw since the last update (a hidden view) flashes silently.
                    if (drawn_) sound_->Play();
                }
            } else {
                fading_ = true;
                appearing_ = false;
                if (sound_) sound_->Stop();
            }
        }
        timer_ = 0.0f;
    }
    if (fading_) {
        appearing_ = false;
        level_ -= dt * fadeSpeed_;
        if (level_ <= restLevel_) {
            level_ = restLevel_;
            fading_ = false;
        }
        ltrans_.Set(level_);
    }
    if (appearing_) {
        fading_ = false;
        level_ += dt * appearSpeed_;
        // The fading step has already passed, so the flash level stands for the rest of this
        // update and the fall begins in the next one.
        if (level_ >= flashLevel_) {
            level_ = flashLevel_;
            appearing_ = false;
            fading_ = true;
        }
        ltrans_.Set(level_);
    }
}

void CFlashLightModel::UpdateSprite() {
    TSprite* sprite = GetSprite();
    const TVec2 pos = pos_.GetValue();
    const TVec2 center = center_.GetValue();
    const TVec2 scale = scale_.GetValue();
    const float angle = angle_.Get();
    const float trans = trans_.Get();
    const float alpha = ltrans_.Get() * trans;

    const TVec3 position = sprite->GetPosition();
    const TVec2 spriteScale = sprite->GetScale();
    // Rebuilds the vertices only when the pose changed; centre and alpha are compared separately
    // below.
    if (pos.x != position.x || pos.y != position.y || angle != sprite->GetAngle() || scale.x != spriteScale.x ||
        scale.y != spriteScale.y) {
        sprite->SetPosition(pos.x, pos.y);
        sprite->SetScale(scale.x, scale.y);
        sprite->SetAngle(angle);
        sprite->UpdateVertices();
    }
    const TVec2 spriteCenter = sprite->GetCenter();
    if (spriteCenter.x != center.x || spriteCenter.y != center.y) sprite->SetCenter(center.x, center.y);
    if (alpha != sprite->GetAlpha() || trans == 0.0f) sprite->SetAlpha(alpha);
}
