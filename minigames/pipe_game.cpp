/*
 * Runs a pipe puzzle on a square grid, with the rules kept apart from the pictures. The board
 * holds kinds, open ends and flow as plain cell data; a pipe piece keeps its cell number and reads
 * its geometry from there. A click turns the cell, the board floods again from the source, and the
 * view hands the result to the pieces. A filled piece reveals its full picture behind a moving
 * clip line, after the piece that feeds it. Once the end piece is full and still, the view waits
 * briefly and completes the game.
 */
#include "minigames/pipe_game.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "animation/anim_function.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "quest/quest.h"
#include "scene/entity.h"
#include "scene/visual.h"

// ---- CPipeBoard ------------------------------------------------------------------------------

void CPipeBoard::Load(const std::string& cells) {
    for (SCell& cell : cells_) cell = SCell();
    source_ = end_ = -1;
    sourceCount_ = endCount_ = 0;
    // The position in the text is the cell number; text beyond the grid is ignored, and a short
    // text or an unknown character leaves its cells empty.
    const int count = static_cast<int>(cells.size()) < kCellCount ? static_cast<int>(cells.size()) : kCellCount;
    for (int j = 0; j < count; ++j) {
        const char kind = cells[j];
        if (kind != 'y' && kind != 'x' && kind != 's' && kind != 'e') continue;
        SCell& cell = cells_[j];
        cell.kind = kind;
        // Ends are numbered by side: 0 and 2 are the left and right sides, 1 and 3 the top and
        // bottom ones. So 'y' (2 and 1) is an elbow and the other kinds (2 and 0) are straight.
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
    // Both ends and the step turn together, so openings and picture angle agree: an elbow with
    // ends 2 and 1 at step 0 has 3 and 2 at step 1, and a fourth turn restores it.
    cell.endA = (cell.endA + 1) % 4;
    cell.endB = (cell.endB + 1) % 4;
    cell.step = (cell.step + 1) % 4;
}

void CPipeBoard::SetFull(int index, bool full, int arrival, int source) {
    SCell& cell = cells_[index];
    // Emptying also counts as a visit, which is how the view learns that a pipe has just run dry.
    cell.visited = true;
    cell.full = full;
    cell.arrival = full ? arrival : 0;
    cell.source = full ? source : -1;
}

void CPipeBoard::RecomputeFlow() {
    for (SCell& cell : cells_) cell.visited = false;
    if (source_ < 0) return;
    // The source needs an end on side 2: turned once, its ends 2 and 0 become 3 and 1, and the
    // whole board drains.
    SetFull(source_, cells_[source_].HasEnd(2), 0, -1);
    if (cells_[source_].full) FillFrom(source_);
    // The full flag still holds the previous pass here; a cell full then but not reached now is
    // emptied.
    for (int j = 0; j < kCellCount; ++j)
        if (cells_[j].full && !cells_[j].visited) SetFull(j, false, 0, -1);
}

// Depth-first flood. The visited flag stops it at loops, and a cell reachable by two ways keeps
// the first neighbour that reached it as its feeder.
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
    // The first round is unconditional; further ones run while the random turns happen to leave
    // the board solved, up to the limit.
    for (int round = 0; round < kScrambleRounds && (round == 0 || IsSolved()); ++round) {
        for (int j = 0; j < kCellCount; ++j) {
            // The source keeps its loaded direction, since it fills through side 2.
            if (!cells_[j].IsPipe() || cells_[j].kind == 's') continue;
            const int turns = static_cast<int>(RandomFloat(0.0f, 5.0f));
            for (int n = 0; n < turns; ++n) Rotate(j);
        }
    }
}

// ---- CPipe -----------------------------------------------------------------------------------

namespace {

constexpr float kQuarterTurn = 3.14159f / 2.0f;
// Seconds of fill time after which a reveal ends; the clip line's last key is already at 0.45.
constexpr float kRevealEnd = 1.0f;

const char* EmptyPicture(char kind) {
    return kind == 'y' ? "11_aquarium_territory_minigame_anim_trubca1" : "11_aquarium_territory_minigame_anim_trubca2";
}
std::string FullPicture(char kind) { return std::string(EmptyPicture(kind)) + "_full"; }

}  // namespace

CPipe::CPipe(TXmlNode& element, CPipeGameView* view, std::unique_ptr<IVisual> empty, std::unique_ptr<CVisual> full, int index)
    : CMiniGameEntity(element, view, std::move(empty)), game_(view), full_visual_(std::move(full)), index_(index) {
    // The board is rebuilt from the view's "cells" at every construction: no piece is saved.
    saved_ = false;
    SetValue("pick", "false");
}

CPipe::~CPipe() = default;

bool CPipe::Click(const TPoint& point) {
    CVisual* empty = GetCVisual();
    if (empty == nullptr || !empty->HitTestBounds(point)) return false;
    if (!game_->IsInitialized() || game_->IsLocked() || game_->IsComplete()) return false;
    Rotate();
    game_->RecomputeFlow();
    return true;
}

void CPipe::Rotate() {
    game_->GetBoard().Rotate(index_);
    game_->PlaySound(0, 0);
    const float angle = static_cast<float>(game_->GetBoard().GetCell(index_).step) * kQuarterTurn;
    if (CVisual* empty = GetCVisual()) empty->SetFloat("entity.angle", angle);
    full_visual_->SetFloat("entity.angle", angle);
}

void CPipe::SetFull(bool full, int direction) {
    if (!full) {
        full_ = animating_ = false;
        source_ = nullptr;
        fillTime_ = 0.0f;
        return;
    }
    const CPipeBoard::SCell& cell = game_->GetBoard().GetCell(index_);
    // The direction is the way the gas moved into this cell, so it enters on the opposite side and
    // leaves by the other end: an elbow with ends 2 and 1 entered on side 2 leaves by side 1.
    const int entry = CPipeBoard::Opposite(direction);
    const int exit = entry == cell.endA ? cell.endB : cell.endA;
    const CVisual* empty = GetCVisual();
    const TPoint pos = empty != nullptr ? empty->GetPos() : TPoint();
    const TVec2 size = empty != nullptr ? empty->GetSize() : TVec2();
    const TVec2 p(static_cast<float>(pos.x), static_cast<float>(pos.y));
    // The two end points of the edge on the side of an end.
    auto edge = [&](int end, TVec2& a, TVec2& b) {
        // With a 40 by 40 picture centred on (100, 100), an end whose column step is 1 has its
        // edge from (120, 80) to (120, 120).
        const TVec2 m = p + TVec2(static_cast<float>(CPipeBoard::ColumnStep(end)) * size.x,
                                  static_cast<float>(CPipeBoard::RowStep(end)) * size.y) / 2.0f;
        if (end == 1 || end == 3) {
            a = TVec2(m.x - size.x / 2.0f, m.y);
            b = TVec2(m.x + size.x / 2.0f, m.y);
        } else {
            a = TVec2(m.x, m.y - size.y / 2.0f);
            b = TVec2(m.x, m.y + size.y / 2.0f);
        }
    };
    TVec2 s1, s2, e1, e2;
    edge(entry, s1, s2);
    edge(exit, e1, e2);
    if (cell.IsElbow()) {
        // The corner both edges share goes to the second place of both pairs, so the line turns
        // about it.
        auto same = [](const TVec2& a, const TVec2& b) { return !(a != b); };
        if (same(s1, e1)) {
            std::swap(s1, s2);
            std::swap(e1, e2);
        }
        if (same(s1, e2)) std::swap(s1, s2);
        // Take an entry edge (80, 80) to (80, 120) and an exit edge (80, 120) to (120, 120): this
        // swap puts (80, 120) last in both, so one point of the line stays there while the other
        // goes from (80, 80) to (120, 120).
        if (same(e1, s2)) std::swap(e1, e2);
    }
    auto keys = [](TSplineFunc<TVec2>& spline, const TVec2& a, const TVec2& b) {
        spline.Clear();
        // A coordinate going from 80 to 120 is 86 at 0.01, 114 at 0.44 and 120 at 0.45 seconds.
        spline.AddKey(0.0f, a, 1.0f);
        spline.AddKey(0.01f, a + (b - a) * 0.15f, 0.5f);
        spline.AddKey(0.44f, b - (b - a) * 0.15f, 0.5f);
        spline.AddKey(0.45f, b, 0.0f);
    };
    keys(reveal1_, s1, e1);
    keys(reveal2_, s2, e2);
    animating_ = true;
    // A pipe that is already full keeps its time, so turning another pipe does not replay its
    // reveal.
    if (!full_) fillTime_ = 0.0f;
    full_ = true;
}

void CPipe::Update(float seconds) {
    // Time stands still while the feeder is flowing, so the gas advances pipe by pipe; the source
    // has no feeder and starts at once.
    if (full_ && animating_ && !(source_ != nullptr && source_->IsFull() && source_->IsFlowing())) fillTime_ += seconds;
    CEntity::Update(seconds);
    full_visual_->Update(seconds);
}

void CPipe::Draw() {
    CEntity::Draw();
    if (!full_ || (animating_ && fillTime_ == 0.0f)) return;
    TRenderer* renderer = GetRenderer();
    if (animating_ && renderer != nullptr) {
        // The reveal runs in the view's coordinates and the renderer clips in the screen's: the
        // view's place on the screen (a close-up's) moves the line with the pictures.
        const TRect place = game_->GetRect();
        const TVec2 shift(static_cast<float>(place.left), static_cast<float>(place.top));
        const TVec2 a = reveal1_.Evaluate(fillTime_) + shift;
        const TVec2 b = reveal2_.Evaluate(fillTime_) + shift;
        const TVec2 inside = reveal1_.Evaluate(0.0f) + shift;
        renderer->PushState();
        renderer->SetClipLine(a.x, a.y, b.x, b.y, inside.x, inside.y);
        full_visual_->Draw();
        renderer->PopState();
    } else {
        full_visual_->Draw();
    }
    // The reveal ends here and not in Update, so a pipe has to be drawn to finish it.
    if (fillTime_ > kRevealEnd) animating_ = false;
}

// ---- CPipeGameView ---------------------------------------------------------------------------

CPipeGameView::CPipeGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("TRUBAGAMEVIEW");
    cellSize_ = TVec2(static_cast<float>(StringToInt(GetValue("cell_x"))), static_cast<float>(StringToInt(GetValue("cell_y"))));
    offset_ = TVec2(static_cast<float>(StringToInt(GetValue("off_x"))), static_cast<float>(StringToInt(GetValue("off_y"))));
    board_.Load(GetValue("cells"));
    ends_ = DynamicCast<CEntity>(FindEntity("ends"));

    if (!board_.IsWellFormed()) MarkMalformed("its \"cells\" do not hold exactly one source 's' and one end 'e'");
    RequireEntity("ends", "the entity");
    for (int j = 0; j < CPipeBoard::kCellCount; ++j) {
        const char kind = board_.GetCell(j).kind;
        if (kind == 0) continue;
        RequireLayer(EmptyPicture(kind), "the picture of pipe " + std::to_string(j));
        RequireLayer(FullPicture(kind), "the full picture of pipe " + std::to_string(j));
    }
    if (!IsMalformed()) board_.Scramble();

    for (int j = 0; j < CPipeBoard::kCellCount; ++j) {
        const CPipeBoard::SCell& cell = board_.GetCell(j);
        if (!cell.IsPipe()) continue;
        const int r = j / CPipeBoard::kSize;
        const int c = j % CPipeBoard::kSize;
        // The centre of the cell: offset 10, cell width 60 and column 2 give 10 + 60 * 2.5 = 160.
        const int x = static_cast<int>(offset_.x + cellSize_.x * (static_cast<float>(c) + 0.5f));
        const int y = static_cast<int>(offset_.y + cellSize_.y * (static_cast<float>(r) + 0.5f));
        // The pictures were checked against the layout above.
        std::unique_ptr<CVisual> empty = MakeLayerVisual(EmptyPicture(cell.kind), std::string());
        std::unique_ptr<CVisual> full = MakeLayerVisual(FullPicture(cell.kind), std::string());
        for (CVisual* visual : {empty.get(), full.get()}) {
            visual->SetPos(x, y);
            visual->SetFloat("entity.angle", static_cast<float>(cell.step) * kQuarterTurn);
        }
        TXmlNode element("PIPE");
        element.SetAttribute("id", "pipe" + std::to_string(j));
        auto pipe = std::make_unique<CPipe>(element, this, std::move(empty), std::move(full), j);
        if (cell.kind == 's') pipe->SetValue("draw", IsInitialized() ? "true" : "false");
        pipes_[j] = pipe.get();
        AddEntity(std::move(pipe));
    }
    LoadChildren(definition);
    // Must come after the pipes exist, since Init walks them and starts the flow.
    if (IsInitialized()) Init();
    AddSound(0, "11_mi_rotate_nube");
}

CPipeGameView::~CPipeGameView() = default;

void CPipeGameView::Init() {
    CMiniGame::Init();
    if (CPipe* source = GetSourcePipe()) source->SetValue("draw", "true");
    for (const auto& entity : GetEntities())
        if (auto* pipe = DynamicCast<CPipe>(entity.get())) pipe->SetValue("pick", "true");
    RecomputeFlow();
}

void CPipeGameView::RecomputeFlow() {
    board_.RecomputeFlow();
    for (int j = 0; j < CPipeBoard::kCellCount; ++j) {
        CPipe* pipe = pipes_[j];
        if (pipe == nullptr) continue;
        const CPipeBoard::SCell& cell = board_.GetCell(j);
        if (cell.visited) {
            pipe->SetFull(cell.full, cell.arrival);
            // The feeder is set after SetFull, which clears it when a pipe empties; the source
            // cell has feeder -1 and gets null.
            pipe->SetSource(cell.full && cell.source >= 0 ? pipes_[cell.source] : nullptr);
        } else if (pipe->IsFull()) {
            pipe->SetFull(false, 0);
        }
    }
}

void CPipeGameView::Update(float seconds) {
    const bool wasMoving = gasMoving_;
    gasMoving_ = std::any_of(std::begin(pipes_), std::end(pipes_), [](const CPipe* p) { return p != nullptr && p->IsFlowing(); });
    if (quest_ != nullptr) {
        if (wasMoving && !gasMoving_) quest_->StopLoopSound("main", "11_mi_loop_gaz_move", "true");
        if (!wasMoving && gasMoving_) quest_->AddLoopSound("main", "11_mi_loop_gaz_move", "", "");
    }
    CMiniGame::Update(seconds);
    const CPipe* end = GetEndPipe();
    if (end == nullptr || !end->IsFull() || end->IsFlowing()) return;
    if (completionTime_ == 0.0f && ends_ != nullptr && quest_ != nullptr) {
        quest_->SetAnimation(ends_->GetName(), "done");
        quest_->SetValue(ends_->GetName(), "draw", "true");
    }
    completionTime_ += seconds;
    if (!completed_ && completionTime_ > 0.4f) {
        completed_ = true;
        Complete();
    }
}

bool CPipeGameView::OnMouseDown(const TPoint& point) {
    // Once the completion delay runs, clicks are swallowed, so the solved board cannot be turned
    // before Complete is called.
    if (completionTime_ != 0.0f) return true;
    return CMiniGame::OnMouseDown(point);
}

// Turns no pipe: the board keeps its arrangement, the "ends" entity shows its finished animation,
// and the true answer leaves the completion to the caller.
bool CPipeGameView::Skip() {
    SetLocked();
    if (ends_ != nullptr && quest_ != nullptr) {
        quest_->SetAnimation(ends_->GetName(), "done");
        quest_->SetValue(ends_->GetName(), "draw", "true");
    }
    return true;
}
