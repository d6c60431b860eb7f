#include "minigames/labyrinth_game.h"

#include <cstring>

// ---- CBallBoard ------------------------------------------------------------------------------

bool CBallBoard::SetRow(int id, const std::string& line) {
    if (id < 1 || id > kSize) return false;
    int cells[kSize] = {};
    int count = 0;
    for (const char ch : line) {
        if (count == kSize) break;
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') continue;
        int code = count > 0 ? cells[count - 1] : kEmpty;
        switch (ch) {
        case '0': code = kEmpty; break;
        case 'w': code = kWall; break;
        case 'b': code = kRim; break;
        case 'f': code = kBall; break;
        default: break;
        }
        cells[count++] = code;
    }
    if (count < kSize) return false;
    std::memcpy(grid_[id - 1], cells, sizeof cells);
    return true;
}

bool CBallBoard::HasOneBall() const {
    int row = 0;
    int column = 0;
    if (!FindBall(row, column) || !IsBlockInside(column, row)) return false;
    int count = 0;
    for (const auto& cells : grid_)
        for (const int cell : cells) count += cell == kBall;
    return count == 4 && grid_[row + 1][column] == kBall && grid_[row][column + 1] == kBall &&
           grid_[row + 1][column + 1] == kBall;
}

int CBallBoard::GetCell(int row, int column) const {
    if (row < 0 || row >= kSize || column < 0 || column >= kSize) return kWall;
    return grid_[row][column];
}

bool CBallBoard::IsBlockInside(int column, int row) {
    return column >= 0 && row >= 0 && column + 1 < kSize && row + 1 < kSize;
}

bool CBallBoard::FindBall(int& row, int& column) const {
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
            if (grid_[r][c] == kBall) {
                row = r;
                column = c;
                return true;
            }
    return false;
}

TVec2 CBallBoard::GetOriginOffset() const {
    switch (angle_) {
    case 90: return TVec2(3.0f, 3.0f);
    case 180: return TVec2(0.0f, 6.0f);
    case 270: return TVec2(-3.0f, 3.0f);
    default: return TVec2();
    }
}

void CBallBoard::Rotate(bool clockwise) {
    int turned[kSize][kSize];
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j) {
            if (clockwise)
                turned[j][kSize - 1 - i] = grid_[i][j];
            else
                turned[kSize - 1 - j][i] = grid_[i][j];
        }
    std::memcpy(grid_, turned, sizeof grid_);
    angle_ = (angle_ + (clockwise ? 90 : 270)) % 360;
}

CBallBoard::SMove CBallBoard::Fall() const {
    SMove move;
    int r = 0;
    int c = 0;
    if (!FindBall(r, c)) return move;
    for (int m = r + 2; m < kSize; ++m) {
        if (IsWall(m, c) || IsWall(m, c + 1)) {
            if (m > r + 2) {
                move.valid = true;
                move.column = c;
                move.row = m - 2;
            }
            return move;
        }
        if (IsRim(m, c) || IsRim(m, c + 1)) {
            move.valid = true;
            move.column = c;
            move.row = m - 2;
            move.rim = m == r + 2;
            move.hitSound = m - r > 5;
            return move;
        }
    }
    return move;
}

void CBallBoard::MoveBall(int column, int row) {
    int r = 0;
    int c = 0;
    if (FindBall(r, c)) {
        for (int dr = 0; dr < 2; ++dr)
            for (int dc = 0; dc < 2; ++dc)
                if (r + dr < kSize && c + dc < kSize) grid_[r + dr][c + dc] = kEmpty;
    }
    for (int dr = 0; dr < 2; ++dr)
        for (int dc = 0; dc < 2; ++dc)
            if (row + dr >= 0 && row + dr < kSize && column + dc >= 0 && column + dc < kSize)
                grid_[row + dr][column + dc] = kBall;
}

CBallBoard::SLanding CBallBoard::Land(int q, int r, bool hitSound) {
    SLanding landing;
    MoveBall(q, r);
    if (IsWall(r + 2, q) || IsWall(r + 2, q + 1)) {
        landing.atExit = IsAtExit();
        landing.hitSound = true;
        return landing;
    }
    if (!IsRim(r + 2, q) && !IsRim(r + 2, q + 1)) return landing;
    landing.hitSound = hitSound;
    landing.atExit = IsAtExit();
    if (landing.atExit) return landing;
    const int direction = q < 13 ? 1 : (q > 14 ? -1 : 0);
    if (direction == 0) return landing;
    const int side = direction < 0 ? q - 1 : q + 2;
    if (!IsFree(r, side) || !IsFree(r + 1, side)) return landing;
    const int next = q + direction;
    int e = r + 2;
    while (e < kSize && IsFree(e, next) && IsFree(e, next + 1)) ++e;
    landing.next.valid = true;
    landing.next.column = next;
    landing.next.row = e - 2;
    landing.next.rim = true;
    return landing;
}

bool CBallBoard::IsAtExit() const {
    if (angle_ != 0) return false;
    for (int dr = 0; dr < 2; ++dr)
        for (int dc = 0; dc < 2; ++dc)
            if (GetCell(exitRow_ + dr, exitColumn_ + dc) == kBall) return true;
    return false;
}

void CBallBoard::Reset() {
    while (angle_ != 0) Rotate(true);
    MoveBall(startColumn_, startRow_);
}
