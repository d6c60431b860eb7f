// CSkyCloudModel and CSkyLayerModel: moving skies (model types "sky_cloud" and "sky_layer").
// A cloud is one picture that drifts sideways and re-enters from the other side; a sky layer is
// a picture repeated as tiles across the screen whose texture scrolls endlessly. Speeds are in
// tenths of a pixel per second: a speed of 1 moves 10 pixels per second.
#pragma once

#include <string>

#include "animation/sprite_models.h"

class TTiledSprite;

class CSkyCloudModel : public CSpriteAnimModel {
    ENGINE_TYPE(CSkyCloudModel, CSpriteAnimModel)
    CSkyCloudModel(CAnimator* animator, const std::string& id);

    // The sprite attributes, "speed" and "sky_w" (0 or absent: 1280); the drift starts from the
    // x of "pos" and is advanced by a random 0 to 100 seconds, so clouds start spread out.
    void LoadXml(TXmlNode& node) override;
    void Render() override;
    // Moves the cloud by speed x 10 pixels per second; past the far side it re-enters from the
    // near one. Then the sprite update.
    void Update(float dt) override;
    // Starts the drift again from the x of "pos", advanced by a random 0 to 100 seconds.
    void Scatter();

    float GetX() const { return x_; }

private:
    float x_ = 0.0f;
    float speed_ = 0.0f;
    float skyWidth_ = 0.0f;
    int width_ = -1;
};

class CSkyLayerModel : public CSpriteAnimModel {
    ENGINE_TYPE(CSkyLayerModel, CSpriteAnimModel)
    CSkyLayerModel(CAnimator* animator, const std::string& id);

    // The sprite attributes and "speed"; the scroll is advanced by a random 0 to 100 seconds.
    void LoadXml(TXmlNode& node) override;
    // The tiled sprite alone, without the light overlay or a second pass.
    void Render() override;
    // The sprite update, then the offset grows by speed x 10 per second (back to 0 past 6400)
    // and the texture scrolls by minus the offset.
    void Update(float dt) override;

    float GetOffset() const { return offset_; }
    TTiledSprite* GetTiledSprite() const;

private:
    float offset_ = 0.0f;
    float speed_ = 0.0f;
};
