// CSpriteFader: a cell sprite that fades its grid out diagonal by diagonal (type
// "sprite_fader"). The grid points are grouped by row + column; once started, one more diagonal
// begins to fade every 1 / "speed_move" seconds, and every point of a begun diagonal loses
// "speed_fade" units of opacity (of 255) per second. The fade ends by itself once the last
// point, the bottom-right corner, is clear.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "animation/cell_sprite_models.h"

class CSpriteFader : public CCellSpriteModel {
    ENGINE_TYPE(CSpriteFader, CCellSpriteModel)
    CSpriteFader(CAnimator* animator, const std::string& id) : CCellSpriteModel(animator, id) {}

    // The sprite attributes (no element copy is kept), the grid with "auto_load" = "true",
    // "speed_fade" and "speed_move", then the diagonals, every point at opacity 255.
    void LoadXml(TXmlNode& node) override;
    // The sprite update; while running, starts the next diagonal when one interval has passed
    // and fades the points of the started ones.
    void Update(float dt) override;

    void Start() { running_ = true; }
    bool IsRunning() const { return running_; }
    bool IsDone() const { return done_; }

    struct SPoint {
        TSpriteCell* cell;
        float level;
    };
    struct SDiagonal {
        std::vector<SPoint> points;
        bool started = false;
    };
    const std::vector<SDiagonal>& GetDiagonals() const { return diagonals_; }

private:
    void BuildDiagonals();

    bool running_ = false;
    bool done_ = false;
    std::vector<SDiagonal> diagonals_;
    std::size_t current_ = 0;
    float speedFade_ = 0.0f;
    float speedMove_ = 0.0f;
    float accumulator_ = 0.0f;
};
