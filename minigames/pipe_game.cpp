#include "minigames/pipe_game.h"

#include "animation/anim_function.h"

// ---- CPipeBoard ------------------------------------------------------------------------------

void CPipeBoard::Load(const std::string& cells) {
    for (SCell& cell : cells_) cell = SCell();
    source_ = end_ = -1;
    sourceCount_ = endCount_ = 0;
    const int count = static_cast<int>(cells.size()) < kCellCount ? static_cast<int>(cells.size()) : kCellCount;
    for (int j = 0; j < count; ++j) {
        const char kind = cells[j];
        if (kind != 'y' && kind != 'x' && kind != 's' && kind != 'e') continue;
        SCell& cell = cells_[j];
        cell.kind = kind;
        cell.endA = 2;
        cell.endB = kind == 'y' ? 1 : 0;
        if (kind == 's') {
            source_ = j;
            ++sourceCount_;
        } else if (kind == 'e') {
            end_ = j;
            ++endCount_;
        }
    }
}

bool CPipeBoard::IsWellFormed() const { return sourceCount_ == 1 && endCount_ == 1; }

void CPipeBoard::Rotate(int index) {
    SCell& cell = cells_[index];
    cell.endA = (cell.endA + 1) % 4;
    cell.endB = (cell.endB + 1) % 4;
    cell.step = (cell.step + 1) % 4;
}

void CPipeBoard::SetFull(int index, bool full, int arrival, int source) {
    SCell& cell = cells_[index];
    cell.visited = true;
    cell.full = full;
    cell.arrival = full ? arrival : 0;
    cell.source = full ? source : -1;
}

void CPipeBoard::RecomputeFlow() {
    for (SCell& cell : cells_) cell.visited = false;
    if (source_ < 0) return;
    SetFull(source_, cells_[source_].HasEnd(2), 0, -1);
    if (cells_[source_].full) FillFrom(source_);
    for (int j = 0; j < kCellCount; ++j)
        if (cells_[j].full && !cells_[j].visited) SetFull(j, false, 0, -1);
}

void CPipeBoard::FillFrom(int index) {
    const int row = index / kSize;
    const int column = index % kSize;
    for (int i = 0; i < 4; ++i) {
        const int r = row + RowStep(i);
        const int c = column + ColumnStep(i);
        if (!IsInside(r, c)) continue;
        const int next = r * kSize + c;
        const SCell& q = cells_[next];
        if (!q.IsPipe() || q.visited || !ConnectsTo(cells_[index], q, i)) continue;
        SetFull(next, true, i, index);
        FillFrom(next);
    }
}

bool CPipeBoard::IsSolved() const {
    if (source_ < 0 || end_ < 0) return false;
    CPipeBoard copy = *this;
    copy.RecomputeFlow();
    return copy.cells_[end_].full;
}

void CPipeBoard::Scramble() {
    for (int round = 0; round < kScrambleRounds && (round == 0 || IsSolved()); ++round) {
        for (int j = 0; j < kCellCount; ++j) {
            if (!cells_[j].IsPipe() || cells_[j].kind == 's') continue;
            const int turns = static_cast<int>(RandomFloat(0.0f, 5.0f));
            for (int n = 0; n < turns; ++n) Rotate(j);
        }
    }
}
