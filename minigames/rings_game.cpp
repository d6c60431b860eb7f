#include "minigames/rings_game.h"

#include "animation/anim_function.h"

// ---- CAquaBoard ------------------------------------------------------------------------------

int CAquaBoard::AddPlace() {
    pieces_.push_back(GetPlaceCount());
    return GetPlaceCount() - 1;
}

bool CAquaBoard::SetRing(int ring, const std::array<int, kWheelCount>& wheels) {
    if (ring < 0 || ring >= kRingCount) return false;
    for (int i = 0; i < kWheelCount; ++i) {
        if (wheels[i] < 0 || wheels[i] >= GetPlaceCount()) return false;
        for (int j = 0; j < i; ++j)
            if (wheels[j] == wheels[i]) return false;
    }
    rings_[ring] = wheels;
    return true;
}

void CAquaBoard::Turn(int ring) {
    const auto& w = rings_[ring];
    const int last = pieces_[w[2]];
    pieces_[w[2]] = pieces_[w[1]];
    pieces_[w[1]] = pieces_[w[0]];
    pieces_[w[0]] = last;
}

bool CAquaBoard::IsSolved() const {
    for (int place = 0; place < GetPlaceCount(); ++place)
        if (pieces_[place] != place) return false;
    return true;
}

int CAquaBoard::PickRing() { return static_cast<int>(RandomFloat(0.0f, 2.99f)); }

std::vector<int> CAquaBoard::Scramble() {
    std::vector<int> turns;
    for (int round = 0; round < kScrambleRounds && (round == 0 || IsSolved()); ++round) {
        for (int i = 0; i < kScrambleTurns; ++i) {
            const int ring = PickRing();
            Turn(ring);
            turns.push_back(ring);
        }
    }
    return turns;
}
