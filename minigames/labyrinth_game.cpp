/*
 * Runs a labyrinth puzzle in which quarter turns of a square grid make a ball block of 2 x 2 cells
 * fall and roll towards an exit. CBallBoard holds the cells and works out moves without touching
 * pictures; the view turns each move into an effect that animates the pieces. A button starts a
 * rotation effect, whose end turns the grid and looks for a fall; the end of a fall or roll calls
 * Land, which may start the next roll. At the exit the ball fades, travels to its outside point,
 * and the view's Update then completes the game.
 */
#include "minigames/labyrinth_game.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/anim_function.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "scene/entity.h"
#include "scene/visual.h"
#include "ui/window_manager.h"

// ---- CBallBoard ------------------------------------------------------------------------------

bool CBallBoard::SetRow(int id, const std::string& line) {
    // Rows are numbered from 1 in the definition and from 0 in the grid. The line is parsed into a
    // local array first, so a bad id or a line that is too short leaves the stored row as it was.
    if (id < 1 || id > kSize) return false;
    int cells[kSize] = {};
    int count = 0;
    for (const char ch : line) {
        if (count == kSize) break;
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') continue;
        // An unknown character repeats the cell before it, or counts as empty at the start of the
        // line: "w?0" gives wall, wall, empty. Blanks take up no cell, and characters after the
        // last cell are ignored.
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

// FindBall scans row by row, so the cell it finds must be the top left corner of the block.
// Exactly four ball cells in the whole grid, with the other three right, below and diagonal of
// that corner, rule out a second ball or another shape. The bounds test comes first because the
// last line reads one row and one column further.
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

// Outside the grid everything counts as wall, so callers may probe past the edge without a range
// check of their own.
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

// These are the same offsets that CRollBack::Turn adds to the view's origin; the two tables have
// to stay equal for the board and the picture to agree.
TVec2 CBallBoard::GetOriginOffset() const {
    switch (angle_) {
    case 90: return TVec2(3.0f, 3.0f);
    case 180: return TVec2(0.0f, 6.0f);
    case 270: return TVec2(-3.0f, 3.0f);
    default: return TVec2();
    }
}

// Clockwise, row i becomes column kSize - 1 - i: in a grid of 28 the cell (0, 0) goes to (0, 27),
// while counterclockwise it goes to (27, 0). A second array is needed because turning in place
// would overwrite cells not yet read. Adding 270 instead of subtracting 90 keeps the angle from
// going negative before the remainder is taken.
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

// Looks down the ball's two columns from the row just under the block and reports the first
// obstacle, without changing the grid. Walls are tested before rims, so a wall under either half
// decides. A column open down to the last row gives no valid move.
CBallBoard::SMove CBallBoard::Fall() const {
    SMove move;
    int r = 0;
    int c = 0;
    if (!FindBall(r, c)) return move;
    for (int m = r + 2; m < kSize; ++m) {
        if (IsWall(m, c) || IsWall(m, c + 1)) {
            // A wall directly underneath means the ball already rests, so no move is reported.
            // Otherwise the block's top row ends two above the obstacle, since the block is two
            // cells high.
            if (m > r + 2) {
                move.valid = true;
                move.column = c;
                move.row = m - 2;
            }
            return move;
        }
        if (IsRim(m, c) || IsRim(m, c + 1)) {
            // Unlike a wall, a rim directly underneath still gives a valid move, of zero length:
            // its landing is what lets the ball start rolling along the rim. The rim flag marks
            // just that case. The sound needs a drop of four rows or more: from row 3 with the rim
            // at row 9, 9 - 3 > 5 holds and the ball lands at row 7; with the rim at row 8 it
            // lands silently.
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

// The old block is cleared before the new one is written because the two overlap when the ball
// moves by one cell. The reverse order would erase part of the new block.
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

// Puts the ball at column q, row r, and decides what follows. On a wall it stops, with the hit
// sound whatever the caller passed; on a rim the caller's flag decides the sound, and the ball may
// go on rolling by one column.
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
    // The roll heads for the middle columns: from the left it ends at column 13, from the right at
    // column 14. As each step brings the ball one column nearer, the chain of landings and rolls
    // must end.
    const int direction = q < 13 ? 1 : (q > 14 ? -1 : 0);
    if (direction == 0) return landing;
    // The column the block would newly enter is q - 1 to the left but q + 2 to the right, because
    // the block covers q and q + 1. Both of its cells must be free.
    const int side = direction < 0 ? q - 1 : q + 2;
    if (!IsFree(r, side) || !IsFree(r + 1, side)) return landing;
    const int next = q + direction;
    // After the sideways step the block sinks as far as both its new columns are free. From column
    // 5, row 20, with row 22 free and row 23 blocked, e stops at 23 and the next place is column
    // 6, row 21. If row 22 is blocked too, the step is purely sideways.
    int e = r + 2;
    while (e < kSize && IsFree(e, next) && IsFree(e, next + 1)) ++e;
    landing.next.valid = true;
    landing.next.column = next;
    landing.next.row = e - 2;
    landing.next.rim = true;
    return landing;
}

// The exit cell is given for the unturned grid and is not turned along with it, so the test holds
// at angle 0 alone. One ball cell within the 2 x 2 exit block is enough; a full overlap is not
// required.
bool CBallBoard::IsAtExit() const {
    if (angle_ != 0) return false;
    for (int dr = 0; dr < 2; ++dr)
        for (int dc = 0; dc < 2; ++dc)
            if (GetCell(exitRow_ + dr, exitColumn_ + dc) == kBall) return true;
    return false;
}

// The start cell also belongs to the unturned grid, so the turning has to come before the ball is
// moved. This turns the cells alone; the picture and the origin are brought back by the view.
void CBallBoard::Reset() {
    while (angle_ != 0) Rotate(true);
    MoveBall(startColumn_, startRow_);
}

// ---- The view's pieces -----------------------------------------------------------------------

namespace {

constexpr float kDegreesToRadians = 3.14159f / 180.0f;
constexpr int kFrontLevel = 300;
constexpr float kExitTime = 1.5f;
// Counted from the start of the exit journey, so the ball travels unseen for 1.25 seconds and
// shows again for the last quarter second before it arrives.
constexpr float kShowAgainTime = 1.25f;

// A whole-number attribute of the view: the text's value truncated towards zero.
float WholeValue(const CMiniGame& view, const char* name) {
    return static_cast<float>(static_cast<int>(StringToFloat(view.GetValue(name))));
}

std::string PictureName(TXmlNode& element) {
    const std::string defModel = element.GetAttribute("defModel");
    return defModel.empty() ? element.GetAttribute("id") : defModel;
}

// Turns the vector by the angle in radians.
TVec2 Rotated(const TVec2& v, float angle) {
    // Screen y grows downwards, so a positive angle turns clockwise: (1, 0) turned by a quarter
    // becomes (0, 1), from right to below.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return TVec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// A piece drawn in front of the others: a plain entity whose picture stands at level 300. Like
// every piece, it is rebuilt from the view's definition, so the view's save does not write it.
class CBallFront : public CEntity {
public:
    CBallFront(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
        : CEntity(element, view, std::move(visual)) { saved_ = false; }
};

}  // namespace

// ---- CFireBall -------------------------------------------------------------------------------

CFireBall::CFireBall(TXmlNode& element, CBallGameView* view, std::unique_ptr<CVisual> visual,
                     std::unique_ptr<CVisual> fire, const TVec2& exitPoint)
    : CMiniGameEntity(element, view, std::move(visual)), fire_(std::move(fire)), exitPoint_(exitPoint) {
    // The board is rebuilt from the view's definition at every construction.
    saved_ = false;
    SetValue("pick", "false");
}

CFireBall::~CFireBall() = default;

void CFireBall::Draw() {
    CEntity::Draw();
    if (fire_ != nullptr && IsDrawn()) fire_->Draw();
}

TVec2 CFireBall::GetPosition() const {
    const CVisual* visual = GetCVisual();
    return visual != nullptr ? visual->GetVector("entity.pos") : TVec2();
}

// Moves picture and flame together regardless of state. The exit journey uses it directly, because
// SetPosition refuses once the exit has begun.
void CFireBall::Place(const TVec2& point) {
    if (CVisual* visual = GetCVisual()) visual->SetVector("entity.pos", point);
    if (fire_ != nullptr) fire_->SetVector("pos.h", point);
}

// Ignored from the start of the exit on, so that an effect still running when the game is skipped
// cannot pull the ball off its exit path.
void CFireBall::SetPosition(const TVec2& point) {
    if (exiting_ || out_) return;
    Place(point);
}

// The path starts where the ball is at this moment, even in the middle of a turn or fall. A
// repeated call does nothing, so a skip during the exit does not restart it.
void CFireBall::StartExit() {
    if (exiting_ || out_) return;
    exiting_ = true;
    if (fire_ != nullptr) fire_->SetAnimation("stop");
    exitPath_.Clear();
    exitPath_.AddKey(0.0f, GetPosition(), 1.0f);
    exitPath_.AddKey(kExitTime, exitPoint_, 0.0f);
}

void CFireBall::Update(float seconds) {
    CEntity::Update(seconds);
    if (fire_ != nullptr) fire_->Update(seconds);
    CVisual* visual = GetCVisual();
    // The flame's own opacity serves as the memory between updates, for the flicker as well as for
    // the fade.
    float t = fire_ != nullptr ? fire_->GetFloat("entity.trans") : 1.0f;
    if (!exiting_ && !out_) {
        // The flame flickers between half and full opacity, now and then changing direction.
        if (RandomFloat(0.0f, 100.0f) > 98.0f) rising_ = !rising_;
        t += rising_ ? seconds / 2.0f : -seconds / 2.0f;
        if (t > 1.0f) {
            t = 1.0f;
            rising_ = false;
        } else if (t < 0.5f) {
            t = 0.5f;
            rising_ = true;
        }
        if (fire_ != nullptr) fire_->SetFloat("entity.trans", t);
        return;
    }
    if (!faded_) {
        // Fades at twice full opacity per second, starting from wherever the flicker stood: from
        // 0.8 it takes about 0.4 seconds. The picture takes the flame's value, so both vanish
        // together. The journey begins with the update after this.
        t -= 2.0f * seconds;
        if (t < 0.0f) {
            t = 0.0f;
            faded_ = true;
            exitTime_ = 0.0f;
        }
        if (fire_ != nullptr) fire_->SetFloat("entity.trans", t);
        if (visual != nullptr) visual->SetFloat("entity.trans", t);
        return;
    }
    exitTime_ += seconds;
    if (exitTime_ > kShowAgainTime) {
        if (fire_ != nullptr) fire_->SetFloat("entity.trans", 1.0f);
        if (visual != nullptr) visual->SetFloat("entity.trans", 1.0f);
    }
    bool arrived = false;
    if (exitTime_ > kExitTime) {
        // The time is held at the end of the path so that a long update still places the ball
        // exactly on the exit point. Setting out_ is the signal on which the view completes the
        // game.
        exitTime_ = kExitTime;
        arrived = true;
    }
    Place(exitPath_.Evaluate(exitTime_));
    if (arrived) {
        if (fire_ != nullptr) fire_->SetAnimation("start");
        out_ = true;
    }
}

// ---- CRollBack -------------------------------------------------------------------------------

CRollBack::CRollBack(TXmlNode& element, CBallGameView* view, std::unique_ptr<CVisual> visual, const TVec2& baseOrigin)
    : CMiniGameEntity(element, view, std::move(visual)), baseOrigin_(baseOrigin) {
    saved_ = false;
    SetValue("pick", "false");
}

// Keeps the angle at 0, 90, 180 or 270 and writes it to the picture, replacing the last animated
// value with the exact one. The origin, which is the view's own, is computed afresh from the base
// each time, so offsets do not add up over many turns.
void CRollBack::Turn(bool clockwise, TVec2& origin) {
    angle_ += clockwise ? 90 : -90;
    if (angle_ == 360) angle_ = 0;
    if (angle_ == -90) angle_ = 270;
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.angle", static_cast<float>(angle_) * kDegreesToRadians);
    TVec2 offset;
    switch (angle_) {
    case 90: offset = TVec2(3.0f, 3.0f); break;
    case 180: offset = TVec2(0.0f, 6.0f); break;
    case 270: offset = TVec2(-3.0f, 3.0f); break;
    default: break;
    }
    origin = baseOrigin_ + offset;
}

// ---- CRollButton -----------------------------------------------------------------------------

CRollButton::CRollButton(TXmlNode& element, CBallGameView* view, std::unique_ptr<CVisual> visual, std::unique_ptr<CVisual> shadow)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), action_(element.GetAttribute("action")),
      highlight_(std::make_unique<TSpriteLight>(action_ == "reset" ? 1.0f : 0.5f, 0.1f, 0.1f)), shadow_(std::move(shadow)) {
    saved_ = false;
    SetValue("pick", "false");
    // The model gets a plain pointer while the button keeps ownership of the light, which is why
    // the destructor has to detach it.
    if (CVisual* visual = GetCVisual())
        if (auto* model = DynamicCast<CSpriteAnimModel>(visual->GetHandle("entity"))) model->SetLight(highlight_.get());
}

CRollButton::~CRollButton() {
    // The sprite model keeps a pointer to the light: it is taken back before the light goes.
    if (CVisual* visual = GetCVisual())
        if (auto* model = DynamicCast<CSpriteAnimModel>(visual->GetHandle("entity"));
            model != nullptr && model->GetLight() == highlight_.get())
            model->SetLight(nullptr);
}

// The click is taken even if the view ignores the action because an effect is running; the button
// still shows as pressed. The highlight goes off until the mouse button is released.
bool CRollButton::Click(const TPoint& point) {
    CVisual* visual = GetCVisual();
    if (visual == nullptr || !visual->HitTestPrecise(point) || !game_->CanPlay()) return false;
    pressed_ = true;
    game_->OnButton(action_);
    highlight_->Start(false);
    return true;
}

bool CRollButton::OnMouseMove(const TPoint&, const TPoint& point) {
    const bool over = HitTest(point) && game_->CanPlay();
    const CFireBall* ball = game_->GetBall();
    highlight_->Start(over && !pressed_ && (ball == nullptr || !ball->IsOut()));
    return true;
}

void CRollButton::Draw() {
    CEntity::Draw();
    if (pressed_ && shadow_ != nullptr && IsDrawn()) shadow_->Draw();
}

void CRollButton::Update(float seconds) {
    CEntity::Update(seconds);
    if (shadow_ != nullptr) shadow_->Update(seconds);
    highlight_->Update(seconds);
    const TWindowManager* manager = GetWindowManager();
    // The release is polled here rather than received as an event, so it is noticed even when the
    // pointer has left the button. The highlight then returns at once if the pointer is still over
    // it, without waiting for a mouse move.
    if (!pressed_ || (manager != nullptr && manager->IsLeftButtonDown())) return;
    pressed_ = false;
    const TPoint mouse = game_->ParentToLocal(GetMousePosition());
    if (HitTest(mouse)) highlight_->Start(true);
}

// ---- CRotateEffect ---------------------------------------------------------------------------

CRotateEffect::CRotateEffect(CBallGameView* view, CFireBall* ball, CRollBack* labyrinth, float angle)
    : view_(view), ball_(ball), labyrinth_(labyrinth), angle_(angle) {
    view_->PlaySound(CBallGameView::kSoundRotate, 0);
    const CVisual* picture = labyrinth_->GetCVisual();
    const TVec2 centre = picture != nullptr ? picture->GetVector("entity.pos") : TVec2();
    const float current = picture != nullptr ? picture->GetFloat("entity.angle") : 0.0f;
    // The ball's offset from the centre is taken once and every update turns this first offset by
    // the whole angle so far, so rounding does not build up from frame to frame.
    ballOffset_ = ball_->GetPosition() - centre;
    labyrinthAngle_.AddKey(0.0f, current, 1.0f);
    labyrinthAngle_.AddKey(kDuration, current + angle, 1.0f);
    ballAngle_.AddKey(0.0f, 0.0f, 1.0f);
    ballAngle_.AddKey(kDuration, angle, 1.0f);
}

void CRotateEffect::Update(float dt) {
    if (IsFinished()) return;
    age_ += dt;
    const bool ended = age_ > kDuration;
    if (ended) age_ = kDuration;
    CVisual* picture = labyrinth_->GetCVisual();
    if (picture != nullptr) {
        picture->SetFloat("entity.angle", labyrinthAngle_.Evaluate(age_));
        ball_->SetPosition(picture->GetVector("entity.pos") + Rotated(ballOffset_, ballAngle_.Evaluate(age_)));
    }
    if (ended) OnFinish();
}

void CRotateEffect::OnFinish() {
    if (IsFinished()) return;
    // Marked as finished before the grid turns, because RotateGrid may add the fall effect and a
    // second call must not turn the grid again. The cells stay unturned during the animation and
    // change only here.
    SetFinished(true);
    view_->RotateGrid(angle_ > 0.0f, false);
}

// ---- CBallEffect -----------------------------------------------------------------------------

CBallEffect::CBallEffect(CBallGameView* view, CFireBall* ball, int column, int row, const TVec2& target,
                         CRollBack* labyrinth, bool hitSound)
    : view_(view), ball_(ball), column_(column), row_(row), labyrinth_(labyrinth), hitSound_(hitSound) {
    start_ = ball_->GetPosition();
    // The speed is constant, so the time follows from the distance. A ball that already lies on
    // the rim has a target equal to its cell, and the effect may then last no time at all.
    duration_ = (target - start_).Length() / kSpeed;
    path_.AddKey(0.0f, start_, 1.0f);
    path_.AddKey(duration_, target, 0.0f);
    view_->PlaySound(CBallGameView::kSoundMove, 0);
}

TVec2 CBallEffect::PositionAt(float age) const {
    const TVec2 p = path_.Evaluate(age);
    const CVisual* picture = labyrinth_ != nullptr ? labyrinth_->GetCVisual() : nullptr;
    if (picture == nullptr) return p;
    const TVec2 centre = picture->GetVector("entity.pos");
    // Along the rim the straight path is bent into an arc: each point is pushed out or in to a
    // fixed distance from the labyrinth's centre. If the start lies 100 from the centre, within
    // the rim radius, and a point of the path lies 80 away, its offset is scaled by 100 / 80 =
    // 1.25. Without a labyrinth the path stays straight.
    const float radius = std::min((centre - start_).Length(), kRimRadius);
    const float distance = (centre - p).Length();
    // A point on the centre itself has no direction to keep.
    if (distance <= 0.0f) return p;
    return centre + (p - centre) * (radius / distance);
}

void CBallEffect::Update(float dt) {
    if (IsFinished()) return;
    age_ += dt;
    // The comparison includes equality, so that an effect of zero duration ends on its first
    // update.
    const bool ended = duration_ <= age_;
    if (ended) age_ = duration_;
    ball_->SetPosition(PositionAt(age_));
    if (ended) OnFinish();
}

void CBallEffect::OnFinish() {
    if (IsFinished()) return;
    SetFinished(true);
    // An effect ended early (the view's effects are flushed when it saves or closes) still
    // leaves the ball where it lands.
    ball_->SetPosition(PositionAt(duration_));
    view_->Land(column_, row_, hitSound_);
}

// ---- CBallGameView ---------------------------------------------------------------------------

CBallGameView::CBallGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("BALLGAMEVIEW");
    // The origin and the exit point below must be read before LoadChildren, since the ROLL and
    // BALL pieces copy them when they are built.
    origin_ = TVec2(WholeValue(*this, "x"), WholeValue(*this, "y"));
    cellSize_ = TVec2(WholeValue(*this, "sx"), WholeValue(*this, "sy"));
    const int startColumn = static_cast<int>(WholeValue(*this, "src_x"));
    const int startRow = static_cast<int>(WholeValue(*this, "src_y"));
    const int exitColumn = static_cast<int>(WholeValue(*this, "dest_x"));
    const int exitRow = static_cast<int>(WholeValue(*this, "dest_y"));
    board_.SetStart(startColumn, startRow);
    board_.SetExit(exitColumn, exitRow);
    ballOut_ = TVec2(WholeValue(*this, "ball_outx"), WholeValue(*this, "ball_outy"));
    // The game is played without InitMiniGame.
    CMiniGame::Init();
    LoadChildren(definition);

    // Checked after all children are loaded, because rows and pieces may come in any order in the
    // definition.
    if (!board_.HasOneBall()) MarkMalformed("its MATRIX rows do not hold exactly one ball block of 2 x 2 cells");
    if (ball_ == nullptr) MarkMalformed("it has no BALL element");
    if (labyrinth_ == nullptr) MarkMalformed("it has no ROLL element");
    if (!CBallBoard::IsBlockInside(startColumn, startRow))
        MarkMalformed("its start cell (" + std::to_string(startColumn) + ", " + std::to_string(startRow) +
                      ") does not hold a ball block inside the grid");
    if (!CBallBoard::IsBlockInside(exitColumn, exitRow))
        MarkMalformed("its exit cell (" + std::to_string(exitColumn) + ", " + std::to_string(exitRow) +
                      ") lies outside the grid");
    // The ball first appears where the MATRIX rows put it; the start cell comes into play with a
    // reset.
    PlaceBall();
    AddSound(kSoundRotate, "mi_labirint_rotate");
    AddSound(kSoundMove, "mi_labirint_ball_move");
    AddSound(kSoundHit, "mi_labirint_ball_hit");
}

CBallGameView::~CBallGameView() {
    // The effects point at the pieces: they go first.
    effects_.clear();
}

bool CBallGameView::LoadElement(TXmlNode& element) {
    const std::string id = element.GetAttribute("id");
    if (element.IsName("MATRIX")) {
        if (!board_.SetRow(StringToInt(id), element.GetAttribute("line")))
            MarkMalformed("its MATRIX row \"" + id + "\" is not a row 1 to 28 of 28 cells");
        return true;
    }
    const bool ball = element.IsName("BALL");
    const bool roll = element.IsName("ROLL");
    const bool button = element.IsName("BUTTON");
    const bool front = element.IsName("FRONT");
    if (!ball && !roll && !button && !front) return false;
    std::unique_ptr<CVisual> visual = MakeLayerVisual(PictureName(element), "the picture of \"" + id + "\"");
    if (ball) {
        auto fire = std::make_unique<CVisual>();
        fire->SetAtlas(GetAtlas());
        fire->LoadAnimator("effects/fire.xml!start");
        const std::string fireItem = element.GetAttribute("fire");
        if (!fireItem.empty()) {
            RequireLayer(fireItem, "the flame picture \"" + fireItem + "\"");
            AttachEntityTo(fireItem, fire.get(), std::string());
        }
        // The pointer is noted before the piece is moved into the entity list, which then owns it.
        // Of several BALL elements the first stays the playing ball, though the others are added
        // as entities too; ROLL works the same way.
        auto piece = std::make_unique<CFireBall>(element, this, std::move(visual), std::move(fire), ballOut_);
        if (ball_ != nullptr) MarkMalformed("it has more than one BALL element");
        else ball_ = piece.get();
        AddEntity(std::move(piece));
    } else if (roll) {
        auto piece = std::make_unique<CRollBack>(element, this, std::move(visual), origin_);
        if (labyrinth_ != nullptr) MarkMalformed("it has more than one ROLL element");
        else labyrinth_ = piece.get();
        AddEntity(std::move(piece));
    } else if (button) {
        const std::string action = element.GetAttribute("action");
        if (action != "left" && action != "right" && action != "reset")
            MarkMalformed("its button \"" + id + "\" has the action \"" + action + "\" instead of left, right or reset");
        const std::string shadowItem = element.GetAttribute("shadow");
        std::unique_ptr<CVisual> shadow;
        if (!shadowItem.empty()) shadow = MakeLayerVisual(shadowItem, "the shadow picture \"" + shadowItem + "\"");
        AddEntity(std::make_unique<CRollButton>(element, this, std::move(visual), std::move(shadow)));
    } else {
        visual->SetLevel(kFrontLevel);
        AddEntity(std::make_unique<CBallFront>(element, this, std::move(visual)));
    }
    return true;
}

// The centre of a 2 x 2 block is the corner its four cells share, hence the + 1. With cells 10
// wide, column 3 covers 30 to 50 from the origin and gives 40.
TVec2 CBallGameView::BlockPoint(int column, int row) const {
    return origin_ + TVec2(static_cast<float>(column + 1) * cellSize_.x, static_cast<float>(row + 1) * cellSize_.y);
}

void CBallGameView::PlaceBall() {
    int row = 0;
    int column = 0;
    if (ball_ == nullptr || !board_.FindBall(row, column)) return;
    ball_->SetPosition(BlockPoint(column, row));
}

void CBallGameView::ResetBall() {
    board_.Reset();
    PlaceBall();
}

void CBallGameView::OnButton(const std::string& action) {
    // Any running effect blocks the buttons, so a turn cannot start while the ball is moving and
    // the grid is out of step with the pictures.
    if (!effects_.empty() || finished_ || IsLocked() || ball_ == nullptr || labyrinth_ == nullptr) return;
    if (action == "left") {
        AddEffect(std::make_unique<CRotateEffect>(this, ball_, labyrinth_, -CRotateEffect::kQuarterTurn), true);
    } else if (action == "right") {
        AddEffect(std::make_unique<CRotateEffect>(this, ball_, labyrinth_, CRotateEffect::kQuarterTurn), true);
    } else if (action == "reset") {
        while (labyrinth_->GetAngle() != 0) RotateGrid(true, true);
        // The loop has already brought cells, picture and origin back to angle 0 together, without
        // falls. ResetBall must come after it, as turning only the cells would leave the picture
        // behind.
        ResetBall();
    }
}

// The order matters: Turn updates the origin, and PlaceBall needs both the turned cells and the
// new origin to set the ball on its exact point before a fall is measured from there.
void CBallGameView::RotateGrid(bool clockwise, bool noFall) {
    board_.Rotate(clockwise);
    if (labyrinth_ != nullptr) labyrinth_->Turn(clockwise, origin_);
    PlaceBall();
    // A ball already on its way out (skipped during the turn) falls no more.
    if (noFall || ball_ == nullptr || IsLocked()) return;
    const CBallBoard::SMove fall = board_.Fall();
    if (!fall.valid) return;
    AddEffect(std::make_unique<CBallEffect>(this, ball_, fall.column, fall.row, BlockPoint(fall.column, fall.row),
                                            fall.rim ? labyrinth_ : nullptr, fall.hitSound),
              true);
}

// The exit is tested before any roll, so a ball that reaches it does not move on. A roll is always
// animated along the rim and lands silently on a rim, as false is passed for the sound.
void CBallGameView::Land(int column, int row, bool hitSound) {
    const CBallBoard::SLanding landing = board_.Land(column, row, hitSound);
    if (landing.hitSound) PlaySound(kSoundHit, 0);
    if (landing.atExit && CheckExit()) return;
    // A ball already on its way out (skipped) rolls no further.
    if (!landing.next.valid || IsLocked() || ball_ == nullptr) return;
    AddEffect(std::make_unique<CBallEffect>(this, ball_, landing.next.column, landing.next.row,
                                            BlockPoint(landing.next.column, landing.next.row), labyrinth_, false),
              true);
}

// True whenever the ball is at the exit, even if the game is already locked; the exit itself is
// started once, and the lock then keeps the buttons from acting.
bool CBallGameView::CheckExit() {
    if (!board_.IsAtExit()) return false;
    if (!IsLocked() && ball_ != nullptr) {
        ball_->StartExit();
        SetLocked();
    }
    return true;
}

void CBallGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    // The finished_ flag is set before Complete, so the game is completed once although the ball
    // stays out for all later updates.
    if (ball_ != nullptr && ball_->IsOut() && !finished_) {
        finished_ = true;
        Complete();
    }
}

// The framework's answer is dropped: a click anywhere in the view counts as handled.
bool CBallGameView::OnMouseDown(const TPoint& point) {
    CMiniGame::OnMouseDown(point);
    return true;
}

// Sends the ball out from wherever it is. Completion comes later, from Update, once the ball has
// arrived; the lock stops effects that are still running from adding further falls or rolls.
bool CBallGameView::Skip() {
    if (ball_ != nullptr) ball_->StartExit();
    SetLocked();
    return false;
}
