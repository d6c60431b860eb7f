/*
 * Walks a beam across a mirror table as plain arithmetic on cells and directions, with no game
 * objects involved. Trace drives the walk: on each board cell Reflect turns the direction if a
 * mirror is there, then Step moves on. StepBack undoes a Step.
 */
#include "minigames/laser_beam.h"

TLaserBeam::TMirrorTable TLaserBeam::EmptyTable() {
    TMirrorTable table;
    // Zero stands for a plain mirror, so a table that was merely zeroed would be full of mirrors.
    for (auto& row : table) row.fill(kNoMirror);
    return table;
}

SLaserCell TLaserBeam::Step(SLaserCell cell, int dir) {
    switch (dir) {
    case kLaserRight: ++cell.col; break;
    case kLaserUp: --cell.row; break;
    case kLaserLeft: --cell.col; break;
    case kLaserDown: ++cell.row; break;
    default: break;
    }
    return cell;
}

SLaserCell TLaserBeam::StepBack(SLaserCell cell, int dir) {
    switch (dir) {
    case kLaserRight: --cell.col; break;
    case kLaserUp: ++cell.row; break;
    case kLaserLeft: ++cell.col; break;
    case kLaserDown: --cell.row; break;
    default: break;
    }
    return cell;
}

bool TLaserBeam::IsOnBoard(SLaserCell cell) {
    return cell.row >= 0 && cell.row < kSize && cell.col >= 0 && cell.col < kSize;
}

int TLaserBeam::Reflect(int dir, bool flipped) {
    // Both tables are indexed by direction and rely on the ELaserDir values: kPlain[kLaserUp] is
    // entry 1, kLaserLeft.
    static constexpr int kPlain[] = {kLaserDown, kLaserLeft, kLaserUp, kLaserRight};
    static constexpr int kFlipped[] = {kLaserUp, kLaserRight, kLaserDown, kLaserLeft};
    if (dir < 0 || dir > 3) return dir;
    return flipped ? kFlipped[dir] : kPlain[dir];
}

TLaserBeam TLaserBeam::Trace(const TMirrorTable& mirrors, SLaserCell start, int dir) {
    TLaserBeam beam;
    // The cells and directions crossed so far: the walk is cut where one repeats.
    std::array<std::array<unsigned char, kSize>, kSize> crossed{};
    SLaserCell cur = start;
    while (IsOnBoard(cur)) {
        unsigned char& seen = crossed[cur.row][cur.col];
        // One bit per direction, so crossing a cell again from another side is no loop: left, 2,
        // sets the value 4. With 36 cells and four directions the walk ends within 144 steps.
        const unsigned char bit = static_cast<unsigned char>(1u << (dir & 3));
        if ((seen & bit) != 0) {
            beam.looped_ = true;
            break;
        }
        seen |= bit;
        const signed char mirror = mirrors[cur.row][cur.col];
        if (mirror != kNoMirror) {
            beam.mirrors_.push_back(cur);
            dir = Reflect(dir, mirror == kFlippedMirror);
        }
        cur = Step(cur, dir);
    }
    beam.exit_ = cur;
    beam.dir_ = dir;
    return beam;
}
