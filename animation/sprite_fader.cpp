#include "animation/sprite_fader.h"

#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/cell_sprite.h"

void CSpriteFader::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    if (node.GetAttribute("auto_load") == "true") {
        autoLoad_ = true;
        ReadCellsXml(node);
    }
    speedFade_ = StringToFloat(node.GetAttribute("speed_fade"));
    speedMove_ = StringToFloat(node.GetAttribute("speed_move"));
    BuildDiagonals();
}

// Diagonal d holds the points (row d - a, column a). The last diagonal, the bottom-right corner
// alone, is built as well, so that the whole picture fades.
void CSpriteFader::BuildDiagonals() {
    done_ = false;
    diagonals_.clear();
    current_ = 0;
    TCellSprite* sprite = GetCellSprite();
    TSpriteCell** points = sprite != nullptr ? sprite->GetPoints() : nullptr;
    if (points == nullptr) return;
    // The grid the sprite holds, which may differ from the size asked for when it refused one.
    const TVec2 grid = sprite->GetGridSize();
    const int columns = static_cast<int>(grid.x);
    const int rows = static_cast<int>(grid.y);
    for (int d = 0; d <= columns + rows; ++d) {
        SDiagonal diagonal;
        for (int a = d; a >= 0; --a) {
            if (a <= columns && d - a <= rows) diagonal.points.push_back(SPoint{&points[d - a][a], 255.0f});
        }
        diagonals_.push_back(std::move(diagonal));
    }
}

void CSpriteFader::Update(float dt) {
    CSpriteAnimModel::Update(dt);
    if (!running_) return;
    if (accumulator_ >= 1.0f && current_ < diagonals_.size()) {
        diagonals_[current_].started = true;
        ++current_;
        accumulator_ = 0.0f;
    }
    accumulator_ += dt * speedMove_;
    if (diagonals_.empty()) {
        done_ = true;
        running_ = false;
        return;
    }
    const SPoint& last = diagonals_.back().points.back();
    for (SDiagonal& diagonal : diagonals_) {
        if (!diagonal.started) continue;
        for (SPoint& point : diagonal.points) {
            if (last.level <= 0.0f) {
                done_ = true;
                running_ = false;
            }
            if (point.level > 0.0f) {
                point.level -= dt * speedFade_;
                if (point.level < 0.0f) point.level = 0.0f;
                point.cell->SetColor(TColor(255, 255, 255, static_cast<std::uint8_t>(static_cast<int>(point.level))));
            }
        }
    }
}
