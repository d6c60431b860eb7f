// The rotating-rings mini-game ("AQUAGAMEVIEW"): places that each hold one piece, and three
// rings through three places each; a click turns a ring one step, moving its three pieces to
// the next place of the ring. The board as written is the solved arrangement.
//
// CAquaBoard: the rules alone, on place indices: which piece stands on which place, the turn of
// a ring, the solved test and the scramble.
#pragma once

#include <array>
#include <vector>

class CAquaBoard {
public:
    static constexpr int kRingCount = 3;
    static constexpr int kWheelCount = 3;
    static constexpr int kScrambleTurns = 20;
    // Scrambles of 20 turns tried before a board that every scramble leaves solved is kept.
    static constexpr int kScrambleRounds = 100;

    // A new place, holding its own piece; its index is the number of places before it.
    int AddPlace();
    int GetPlaceCount() const { return static_cast<int>(pieces_.size()); }
    // The ring's places in turning order. False (and nothing set) for a ring index outside 0 to
    // 2, a place index that does not exist, or a place named twice in the ring.
    bool SetRing(int ring, const std::array<int, kWheelCount>& wheels);
    const std::array<int, kWheelCount>& GetRing(int ring) const { return rings_[ring]; }

    // One step of the ring: wheel 1 receives the piece of wheel 3, wheel 2 that of wheel 1,
    // wheel 3 that of wheel 2.
    void Turn(int ring);
    // The index of the place whose own piece stands on the place.
    int GetPieceAt(int place) const { return pieces_[place]; }
    // Every place holds its own piece.
    bool IsSolved() const;

    // The ring of one scramble turn: the whole part of RandomFloat (0, 2.99).
    static int PickRing();
    // Rounds of 20 random turns until the board is no longer solved (at most kScrambleRounds
    // rounds); returns the rings turned, in order.
    std::vector<int> Scramble();

private:
    std::vector<int> pieces_;
    std::array<std::array<int, kWheelCount>, kRingCount> rings_{};
};
