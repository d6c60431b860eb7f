/*
 * Runs a board puzzle in which warriors of two kinds slide along diagonals until each square holds
 * the kind it wants. The position is kept twice: the board holds the kinds and decides what a
 * click means, while the cells hold pointers to the warriors and feed the picture and the win
 * test. A mouse press goes from view to cell and back to the view, which asks the board for an
 * action and turns it into light, strike or move effect. During a move both copies still show the
 * warrior on its old square; the end of the effect updates the cells first, then the board, then
 * tests for a win. The next view update acts on that result.
 */
#include "minigames/warrior_game.h"

#include <algorithm>

#include "animation/animator.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/rect.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "minigames/piece_readers.h"
#include "scene/entity.h"
#include "scene/visual.h"

namespace {

// The four diagonal directions in the order the walks take them.
constexpr int kDirections[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};

// The cast drops the fraction toward zero, so "12.9" gives 12.
int WholeValue(const std::string& text) { return static_cast<int>(StringToFloat(text)); }

}  // namespace

// ---- CWarriorBoard ---------------------------------------------------------------------------

char CWarriorBoard::CodeAt(const std::string& code, const SPos& place) {
    // Row by row index: row 1, column 2 reads character 1 * 5 + 2 = 7.
    const std::size_t at = static_cast<std::size_t>(place.row * kColumns + place.column);
    if (at >= code.size()) return 'n';
    const char c = code[at];
    return c == 'e' || c == 'f' || c == 'i' ? c : 'n';
}

void CWarriorBoard::Load(const std::string& code) {
    squares_ = {};
    selected_.reset();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // The letter names the kind that starts on the square, while wanted takes the opposite
            // kind: 'f' wants ice and 'i' wants fire. Occupants are not set here; the view's
            // constructor adds them with SetOccupant once it has found the warriors.
            const char kind = CodeAt(code, {r, c});
            SSquare& square = squares_[r][c];
            square.exists = kind != 'n';
            square.wanted = kind == 'f' ? kIce : kind == 'i' ? kFire : kNothing;
        }
}

bool CWarriorBoard::IsOnBoard(const SPos& place) {
    return place.row >= 0 && place.row < kRows && place.column >= 0 && place.column < kColumns;
}

// The range test comes first because it guards the array access. The getters and SetOccupant go
// through this test, so they accept positions off the board: reads give kNothing and writes are
// dropped.
bool CWarriorBoard::HasSquare(const SPos& place) const { return IsOnBoard(place) && squares_[place.row][place.column].exists; }

int CWarriorBoard::GetWanted(const SPos& place) const {
    return HasSquare(place) ? squares_[place.row][place.column].wanted : kNothing;
}

int CWarriorBoard::GetOccupant(const SPos& place) const {
    return HasSquare(place) ? squares_[place.row][place.column].occupant : kNothing;
}

void CWarriorBoard::SetOccupant(const SPos& place, int kind) {
    if (HasSquare(place)) squares_[place.row][place.column].occupant = kind;
}

// Each walk starts at from itself and runs to the edge, passing over places without a square. From
// (2,2) the walks reach (3,3), then (1,1) and (0,0), then (1,3) and (0,4), then (3,1). A from off
// the board gives false, as no walk begins.
bool CWarriorBoard::IsOnDiagonal(const SPos& from, const SPos& to) {
    for (const auto& d : kDirections)
        for (SPos p = from; IsOnBoard(p); p = {p.row + d[0], p.column + d[1]})
            if (p == to) return true;
    return false;
}

std::optional<CWarriorBoard::SPos> CWarriorBoard::FindThreat(int kind, const SPos& square) const {
    // A kind other than kIce, kNothing included, gets ice as its enemy, so callers should pass the
    // kind of a real warrior.
    const int enemy = kind == kIce ? kFire : kIce;
    // The order of kDirections decides which enemy is reported when several see the square. With
    // enemies on (0,0) and (3,1) and the square (2,2), the up-left walk comes before the down-left
    // one, so (0,0) is returned and only that warrior strikes back.
    for (const auto& d : kDirections)
        for (SPos p = square; IsOnBoard(p); p = {p.row + d[0], p.column + d[1]})
            if (HasSquare(p) && GetOccupant(p) == enemy) return p;
    return std::nullopt;
}

bool CWarriorBoard::IsSolved() const {
    for (const auto& row : squares_)
        for (const SSquare& square : row)
            if (square.exists && square.occupant != square.wanted) return false;
    return true;
}

CWarriorBoard::SResult CWarriorBoard::Select(const SPos& square, bool canPlay) {
    SResult result;
    result.to = square;
    if (!canPlay || !HasSquare(square)) return result;
    // An occupied square is handled before any diagonal or threat test, so clicking another
    // warrior changes the selection and is never taken as a move.
    if (GetOccupant(square) != kNothing) {
        result.action = EAction::Selected;
        // With no earlier selection, from is the clicked square itself.
        result.from = selected_.value_or(square);
        selected_ = square;
        return result;
    }
    if (!selected_ || !IsOnDiagonal(*selected_, square)) return result;
    result.from = *selected_;
    // The threat is looked for from the target square, with the kind of the selected warrior. That
    // warrior still stands on its old square, but being of its own kind it can't count as an
    // enemy.
    if (const auto threat = FindThreat(GetOccupant(*selected_), square)) {
        result.action = EAction::Refused;
        result.threat = *threat;
        return result;
    }
    // The diagonal test accepts the start square, so a selected square that has become empty would
    // otherwise give a move onto itself.
    if (square == *selected_) return result;
    result.action = EAction::Moved;
    // Only the selection changes here. The occupants stay until Move is called at the end of the
    // flight, so for that time the board still shows the warrior on from.
    selected_.reset();
    return result;
}

void CWarriorBoard::Move(const SPos& from, const SPos& to) {
    if (!HasSquare(from) || !HasSquare(to)) return;
    // The kind is read before from is cleared, or it would be lost. Clearing first and writing
    // second also keeps the warrior in place when from and to are equal.
    const int kind = GetOccupant(from);
    SetOccupant(from, kNothing);
    SetOccupant(to, kind);
}

// ---- CWarriorCell ----------------------------------------------------------------------------

CWarriorCell::CWarriorCell(CWarriorGameView* view, const CWarriorBoard::SPos& place, const TVec2& centre, int wanted)
    : centre_(centre), place_(place), view_(view), wanted_(wanted) {}

// The warrior's picture counts as well as the area around the centre, so a picture reaching
// outside that area can still be clicked. The click is taken even if the view then ignores the
// selection, for instance while a warrior moves.
bool CWarriorCell::Click(const TPoint& point) {
    const int x = static_cast<int>(centre_.x);
    const int y = static_cast<int>(centre_.y);
    const TRect area(x - kHalfSize, y - kHalfSize, x + kHalfSize, y + kHalfSize);
    if (!area.Contains(point.x, point.y) && (occupant_ == nullptr || !occupant_->HitTest(point))) return false;
    view_->Select(this);
    return true;
}

void CWarriorCell::Strike() {
    if (occupant_ != nullptr) occupant_->Strike();
}

// An empty square counts as kNothing, so it is right exactly when it wants nothing.
bool CWarriorCell::IsRight() const { return GetOccupantKind() == wanted_; }

int CWarriorCell::GetOccupantKind() const { return occupant_ != nullptr ? occupant_->GetKind() : CWarriorBoard::kNothing; }

// ---- CWarrior --------------------------------------------------------------------------------

CWarrior::CWarrior(TXmlNode& element, CWarriorGameView* view, std::unique_ptr<IVisual> visual,
                   std::unique_ptr<CVisual> angry, int kind)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), angry_(std::move(angry)),
      light_(std::make_unique<TSpriteLight>(0.4f, 0.1f, 0.1f)), kind_(kind) {
    // Rebuilt from the definition's FIRE or ICE element at every construction.
    saved_ = false;
    const CVisual* main = GetCVisual();
    // The distance between the two pictures is kept from the layout, so SetPosition can move both
    // by one point. With the main picture at (100,200) and the angry one at (104,190) the offset
    // is (4,-10); moving to (300,300) puts the angry one at (304,290). A missing picture counts as
    // standing at zero.
    angryOffset_ = (angry_ != nullptr ? angry_->GetPosition() : TVec2()) - (main != nullptr ? main->GetPosition() : TVec2());
    // The angry picture is drawn along with the main one, so it has to start fully transparent.
    if (angry_ != nullptr) angry_->SetFloat("entity.trans", 0.0f);
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual())) sprite->SetLight(light_.get());
    // The two curves overlap so that the warrior doesn't vanish between pictures: the angry one is
    // full from 0.2 to 0.8, while the calm one is gone only from 0.3 to 0.7. Both end at their
    // starting values, 0 and 1.
    angryCurve_.AddKey(0.0f, 0.0f, 1.0f);
    angryCurve_.AddKey(0.2f, 1.0f, 0.5f);
    angryCurve_.AddKey(0.8f, 1.0f, 0.0f);
    angryCurve_.AddKey(1.0f, 0.0f, 0.0f);
    calmCurve_.AddKey(0.0f, 1.0f, 1.0f);
    calmCurve_.AddKey(0.3f, 0.0f, 0.5f);
    calmCurve_.AddKey(0.7f, 0.0f, 0.0f);
    calmCurve_.AddKey(1.0f, 1.0f, 0.0f);
}

CWarrior::~CWarrior() {
    // The sprite model keeps a pointer to the light: it is taken back before the light goes.
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual()); sprite != nullptr && sprite->GetLight() == light_.get())
        sprite->SetLight(nullptr);
}

void CWarrior::Draw() {
    CEntity::Draw();
    // The angry picture belongs to this class and not to the base entity, so it needs its own test
    // of the draw flag.
    if (angry_ != nullptr && IsDrawn()) angry_->Draw();
}

void CWarrior::Update(float seconds) {
    CEntity::Update(seconds);
    if (angry_ != nullptr) angry_->Update(seconds);
    // The light runs on outside a strike too, so this must stay above the early return.
    light_->Update(seconds);
    if (!striking_) return;
    strikeTime_ += seconds;
    if (strikeTime_ >= 1.0f) {
        // Clamping makes the last step land on the final keys: 0.98 plus 0.05 becomes 1.0, leaving
        // the angry picture at 0 and the calm one at 1. The curves are still set after striking_
        // is cleared, which lets the player act again.
        strikeTime_ = 1.0f;
        striking_ = false;
    }
    if (angry_ != nullptr) angry_->SetFloat("entity.trans", angryCurve_.Evaluate(strikeTime_));
    if (CVisual* main = GetCVisual()) main->SetFloat("entity.trans", calmCurve_.Evaluate(strikeTime_));
}

void CWarrior::Strike() {
    striking_ = true;
    strikeTime_ = 0.0f;
    game_->PlaySound(1, 0);
}

void CWarrior::SetLight(bool on) { light_->Start(on); }

void CWarrior::SetPosition(const TVec2& point) {
    // The pictures take the position now, so that this frame draws them there.
    if (CVisual* main = GetCVisual()) {
        main->SetVector("entity.pos", point);
        main->Update(0.0f);
    }
    if (angry_ != nullptr) {
        angry_->SetVector("entity.pos", point + angryOffset_);
        angry_->Update(0.0f);
    }
}

// ---- CWarriorEffect --------------------------------------------------------------------------

CWarriorEffect::CWarriorEffect(CWarriorGameView* view, CWarriorCell* from, CWarriorCell* to)
    : view_(view), from_(from), to_(to) {
    const CWarrior* warrior = from_->GetOccupant();
    const CVisual* visual = warrior != nullptr ? warrior->GetCVisual() : nullptr;
    // The path starts at the picture's position and adds the distance between the centres, so a
    // picture that doesn't sit on its cell's centre keeps that offset. A picture at (90,80) going
    // from centre (100,100) to (200,200) ends at (190,180).
    const TVec2 p = visual != nullptr ? visual->GetPosition() : TVec2();
    path_.AddKey(0.0f, p, 1.0f);
    path_.AddKey(kDuration, p + (to_->GetCentre() - from_->GetCentre()), 0.0f);
    view_->PlaySound(2, 0);
}

void CWarriorEffect::Update(float dt) {
    if (IsFinished()) return;
    time_ = std::min(time_ + dt, kDuration);
    // The warrior still belongs to from_ during the whole flight; to_ gets it only in OnFinish.
    if (CWarrior* warrior = from_->GetOccupant()) warrior->SetPosition(path_.Evaluate(time_));
    if (time_ >= kDuration) OnFinish();
}

void CWarriorEffect::OnFinish() {
    if (IsFinished()) return;
    // The flag is set before anything else, so a second call can't hand over the warrior again,
    // when from_ is already empty and would clear to_.
    SetFinished(true);
    CWarrior* warrior = from_->GetOccupant();
    // A flush of the view's effects (a save) can end the move early: the warrior still ends on
    // its square.
    if (warrior != nullptr) warrior->SetPosition(path_.Evaluate(kDuration));
    to_->SetOccupant(warrior);
    from_->SetOccupant(nullptr);
    // This comes after both cells are updated because the win test behind it reads the cells.
    view_->OnMoveDone(from_, to_);
}

// ---- CWarriorGameView ------------------------------------------------------------------------

CWarriorGameView::CWarriorGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("WARGAMEVIEW");
    // The warriors must be loaded before the loop below looks them up by id.
    LoadChildren(definition);
    const std::string code = GetValue("code");
    const float x = static_cast<float>(WholeValue(GetValue("x")));
    const float y = static_cast<float>(WholeValue(GetValue("y")));
    const float sx = static_cast<float>(WholeValue(GetValue("sx")));
    const float sy = static_cast<float>(WholeValue(GetValue("sy")));
    board_.Load(code);
    int fire = 0;
    int ice = 0;
    for (int r = 0; r < CWarriorBoard::kRows; ++r) {
        for (int c = 0; c < CWarriorBoard::kColumns; ++c) {
            const CWarriorBoard::SPos place{r, c};
            if (!board_.HasSquare(place)) continue;
            // Centres lie on a regular grid: with x = 100 and sx = 80, column 2 is centred at 260.
            auto cell = std::make_unique<CWarriorCell>(this, place, TVec2(x + c * sx, y + r * sy), board_.GetWanted(place));
            const char kind = CWarriorBoard::CodeAt(code, place);
            if (kind == 'f' || kind == 'i') {
                // The numbers follow the reading order of the code: the first 'f' takes "man1",
                // the next "man2", and 'i' squares count separately. Reordering the code's letters
                // therefore puts different warriors on the squares.
                const std::string id = kind == 'f' ? "man" + std::to_string(++fire) : "frio" + std::to_string(++ice);
                if (RequireEntity(id, "the warrior")) {
                    auto* warrior = DynamicCast<CWarrior>(FindEntity(id));
                    if (warrior == nullptr) {
                        MarkMalformed("\"" + id + "\" is not a FIRE or ICE warrior");
                    } else {
                        cell->SetOccupant(warrior);
                        // The kind comes from the warrior's FIRE or ICE element and not from its
                        // id or the code letter. Cell and board are filled together so that both
                        // copies of the position start equal.
                        board_.SetOccupant(place, warrior->GetKind());
                    }
                }
            }
            cells_[r][c] = std::move(cell);
        }
    }
    if (!IsInitialized())
        if (CBaseEntity* hidden = FindEntity("frio1")) hidden->SetValue("draw", "false");
    AddSound(0, "set_in3");
    AddSound(1, "25_mi_solder_strike");
    AddSound(2, "25_mi_solder_move");
}

CWarriorGameView::~CWarriorGameView() = default;

bool CWarriorGameView::LoadElement(TXmlNode& element) {
    const bool fire = element.IsName("FIRE");
    if (!fire && !element.IsName("ICE")) return false;
    const std::string id = element.GetAttribute("id");
    const std::string defModel = element.GetAttribute("defModel");
    const std::string angryModel = element.GetAttribute("angry");
    // A picture the element names must be in the layout; an element without picture names
    // takes the layout item of its id where there is one.
    std::unique_ptr<CVisual> main = defModel.empty() ? MakeLayerVisual(id, std::string())
                                                     : MakeLayerVisual(defModel, "the picture of warrior \"" + id + "\"");
    std::unique_ptr<CVisual> angry = angryModel.empty()
                                         ? MakeEntityVisual()
                                         : MakeLayerVisual(angryModel, "the angry picture of warrior \"" + id + "\"");
    auto warrior = std::make_unique<CWarrior>(element, this, std::move(main), std::move(angry),
                                              fire ? CWarriorBoard::kFire : CWarriorBoard::kIce);
    // The plain pointer is stored before ownership passes to the entity list; warriors_ owns
    // nothing and relies on the entities living as long as the view uses it.
    warriors_.push_back(warrior.get());
    AddEntity(std::move(warrior));
    return true;
}

void CWarriorGameView::Init() {
    CMiniGame::Init();
    if (CBaseEntity* hidden = FindEntity("frio1")) hidden->SetValue("draw", "true");
}

void CWarriorGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (!solved_) return;
    // The flag is cleared before completing so that later updates don't complete the game again.
    solved_ = false;
    SetLocked();
    Complete();
}

bool CWarriorGameView::OnMouseDown(const TPoint& point) {
    // The base view handles the press first in every case; its result is returned only when no
    // square takes the point.
    const bool result = CMiniGame::OnMouseDown(point);
    for (const auto& row : cells_)
        for (const auto& cell : row)
            if (cell != nullptr && cell->Click(point)) return true;
    return result;
}

bool CWarriorGameView::OnMouseMove(const TPoint& point) {
    CMiniGame::OnMouseMove(point);
    return true;
}

bool CWarriorGameView::CanPlay() const {
    // Any running effect of the view blocks play, not just a warrior's move.
    if (!effects_.empty() || IsLocked()) return false;
    return std::none_of(warriors_.begin(), warriors_.end(), [](const CWarrior* w) { return w->IsStriking(); });
}

CWarriorCell* CWarriorGameView::GetSelected() const {
    const auto& selected = board_.GetSelected();
    return selected ? GetCell(selected->row, selected->column) : nullptr;
}

void CWarriorGameView::Select(CWarriorCell* square) {
    if (square == nullptr || !IsInitialized() || !CanPlay() || IsComplete()) return;
    // The old selection must be read before board_.Select replaces it, or its light could not be
    // put out.
    CWarriorCell* previous = GetSelected();
    const CWarriorBoard::SResult result = board_.Select(square->GetBoardPos(), true);
    // For None this may be an unrelated or empty cell, since from then keeps its default (0,0);
    // only the Refused and Moved cases use it, where it is the selected square.
    CWarriorCell* from = GetCell(result.from.row, result.from.column);
    switch (result.action) {
    case CWarriorBoard::EAction::None:
        break;
    case CWarriorBoard::EAction::Selected:
        // The old light goes out before the new one comes on, so clicking the selected warrior
        // again leaves it lit.
        if (previous != nullptr && previous->GetOccupant() != nullptr) previous->GetOccupant()->SetLight(false);
        // The occupant is used without a null test because Selected means the board has a warrior
        // there, which holds as long as cells and board agree.
        square->GetOccupant()->SetLight(true);
        PlaySound(0, 0);
        break;
    case CWarriorBoard::EAction::Refused:
        if (from->GetOccupant() != nullptr) from->GetOccupant()->SetLight(false);
        // Both strikes block CanPlay until they end, so clicks do nothing for that second.
        from->Strike();
        if (CWarriorCell* enemy = GetCell(result.threat.row, result.threat.column)) enemy->Strike();
        break;
    case CWarriorBoard::EAction::Moved:
        // The effect reads the warrior from the from cell when it is built, so that cell must
        // still hold it here.
        AddEffect(std::make_unique<CWarriorEffect>(this, from, square), true);
        if (from->GetOccupant() != nullptr) from->GetOccupant()->SetLight(false);
        break;
    }
}

bool CWarriorGameView::IsOnDiagonal(const CWarriorCell* from, const CWarriorCell* to) const {
    return from != nullptr && to != nullptr && CWarriorBoard::IsOnDiagonal(from->GetBoardPos(), to->GetBoardPos());
}

CWarriorCell* CWarriorGameView::FindThreat(int kind, const CWarriorCell* square) const {
    if (square == nullptr) return nullptr;
    const auto threat = board_.FindThreat(kind, square->GetBoardPos());
    return threat ? GetCell(threat->row, threat->column) : nullptr;
}

void CWarriorGameView::OnMoveDone(CWarriorCell* from, CWarriorCell* to) {
    // The board follows only now, after the effect has changed the cells; without this the next
    // click would be judged on the old position.
    board_.Move(from->GetBoardPos(), to->GetBoardPos());
    CheckSolved();
}

void CWarriorGameView::CheckSolved() {
    // Starts as solved, and one wrong square is enough to clear it. Empty squares count too: a
    // warrior left on a square that wants nothing prevents the win.
    solved_ = true;
    for (const auto& row : cells_)
        for (const auto& cell : row)
            if (cell != nullptr && !cell->IsRight()) solved_ = false;
}
