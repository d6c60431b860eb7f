// CFlashLightModel: a sprite whose brightness flickers at random (model type "flash_light"), a
// lamp that briefly dims or a window lit by lightning. At a fixed interval it draws a random
// number and, by chance, starts a flash. In the plain mode the level dips from its resting value
// to the low level and comes back; in the inverted mode it rests at its (usually dark) level,
// rises to the flash level with an optional sound and falls back. The level is the child handle
// "ltrans", so animations can drive it as well; the sprite shows "ltrans" x "trans".
#pragma once

#include <memory>
#include <string>

#include "animation/sprite_models.h"

class TSoundChannel;

class CFlashLightModel : public CSpriteAnimModel {
    ENGINE_TYPE(CFlashLightModel, CSpriteAnimModel)
    CFlashLightModel(CAnimator* animator, const std::string& id);
    ~CFlashLightModel() override;

    // The sprite attributes; "flash_chance", "flash_freq" (seconds between draws),
    // "flash_low_level", "fade_speed" and "appear_speed" (level units per second), each 0 when
    // absent; "invert"; the resting level is the loaded "trans", after which "trans" is 1 (and
    // "ltrans" 0 when "trans" was exactly "0"); "sound" with its "volume".
    void LoadXml(TXmlNode& node) override;
    // Marks the model drawn for the next update (an inverted flash plays its sound only then).
    void Render() override;
    // The flash timer and level, then the sprite brought up to date with the alpha
    // "ltrans" x "trans".
    void Update(float dt) override;

    CFloatHandle& GetLevelHandle() { return ltrans_; }
    float GetLevel() const { return level_; }
    bool IsFading() const { return fading_; }
    bool IsAppearing() const { return appearing_; }
    TSoundChannel* GetSound() const { return sound_.get(); }

private:
    void UpdatePlain(float dt, bool draw);
    void UpdateInverted(float dt, bool draw);
    void UpdateSprite();

    std::unique_ptr<TSoundChannel> sound_;
    bool invert_ = false;
    float level_ = 1.0f;
    float restLevel_ = 1.0f;
    float flashChance_ = 0.5f;
    float flashInterval_ = 1.0f;
    float flashLevel_ = 0.5f;
    float timer_ = 0.0f;
    float fadeSpeed_ = 2.0f;
    float appearSpeed_ = 8.0f;
    bool fading_ = false;
    bool appearing_ = false;
    bool drawn_ = false;
    CFloatHandle ltrans_{"ltrans"};
};
