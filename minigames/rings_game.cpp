/*
 * Runs a puzzle of three rings that move pieces between places. The arrangement is kept twice:
 * CAquaBoard stores piece indices while the SAquaRule places hold the real entities, so a finished
 * turn updates both. A click turns the hovered ring, whose Rotate starts three CAquaMoveEffect
 * moves; when they end, the places hand over their pieces, OnTurnDone turns the index board and
 * CheckSolved sets a flag. The view's Update acts on that flag by locking and completing the game.
 * The constructor loads the definition, then scrambles by playing real turns.
 */
#include "minigames/rings_game.h"

#include <algorithm>
#include <cmath>

#include "animation/anim_function.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/xml_node.h"
#include "scene/entity.h"
#include "scene/visual.h"

// ---- CAquaBoard ------------------------------------------------------------------------------

int CAquaBoard::AddPlace() {
    pieces_.push_back(GetPlaceCount());
    return GetPlaceCount() - 1;
}

// All three wheels are checked before anything is stored, and places must have been added before
// the ring that uses them.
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

// The last wheel's piece is saved first because the shifts overwrite it. With wheels {4, 7, 2} on
// a solved board, place 4 ends with piece 2, place 7 with piece 4 and place 2 with piece 7.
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
    // The first round runs in any case; another follows only if the turns so far cancelled out.
    // Rounds add up instead of starting over, so replaying the whole returned list from the
    // original board reproduces this one.
    for (int round = 0; round < kScrambleRounds && (round == 0 || IsSolved()); ++round) {
        for (int i = 0; i < kScrambleTurns; ++i) {
            const int ring = PickRing();
            Turn(ring);
            turns.push_back(ring);
        }
    }
    return turns;
}

// ---- Pieces' pictures ------------------------------------------------------------------------

namespace {

std::string PictureName(TXmlNode& element) {
    const std::string defModel = element.GetAttribute("defModel");
    return defModel.empty() ? element.GetAttribute("id") : defModel;
}

CVisual* VisualOf(CBaseEntity* entity) {
    auto* piece = DynamicCast<CEntity>(entity);
    return piece != nullptr ? piece->GetCVisual() : nullptr;
}

}  // namespace

// ---- SAquaRule -------------------------------------------------------------------------------

bool SAquaRule::IsInPlace() const { return piece.Get() != nullptr && piece.Get()->GetName() == name; }

void SAquaRule::SetIncoming(CBaseEntity* arriving) {
    if (piece.Get() != nullptr) incoming.Reset(arriving);
    else piece.Reset(arriving);
}

void SAquaRule::TakeIncoming() {
    piece.Reset(incoming.Get());
    incoming.Reset();
}

// ---- CAquaMoveEffect -------------------------------------------------------------------------

CAquaMoveEffect::CAquaMoveEffect(SAquaRule* from, SAquaRule* to, const TVec2& centre) : from_(from), to_(to) {
    // Both ends come from where the pieces stand now, so all three moves of a turn must be
    // constructed before any of them advances.
    const CVisual* fromVisual = VisualOf(from->piece.Get());
    const CVisual* toVisual = VisualOf(to->piece.Get());
    const TVec2 p0 = fromVisual != nullptr ? fromVisual->GetPosition() : TVec2();
    const TVec2 p2 = toVisual != nullptr ? toVisual->GetPosition() : p0;
    TVec2 m;
    // From (100, 50) down to (100, 150) with the centre at y = 100, h is 50 and the middle key is
    // (150, 100); the move back up passes through (50, 100) instead.
    if (std::fabs(p0.x - p2.x) < 10.0f) {
        // A vertical step: the arc bulges sideways at the centre's height.
        const float h = (std::fabs(p0.y - centre.y) + std::fabs(p2.y - centre.y)) / 2.0f;
        m.y = centre.y;
        m.x = (p0.x + p2.x) / 2.0f + (p2.y > p0.y ? h : -h);
    } else {
        // The midpoint pushed out to the ring's radius.
        const float r = (p0 - centre).Length();
        const TVec2 n = (p0 + p2) / 2.0f;
        const float d = (n - centre).Length();
        // Around (0, 0) from (100, 0) to (0, 100), the midpoint (50, 50) is about 70.7 out and is
        // pushed to about (70.7, 70.7). A midpoint exactly on the centre gives no direction to
        // push in, so it is used as it is and the division by zero is avoided.
        m = d > 0.0f ? centre + (n - centre) * (r / d) : n;
    }
    path_.AddKey(0.0f, p0, 1.0f);
    path_.AddKey(0.25f, m, 0.5f);
    path_.AddKey(kDuration, p2, 0.0f);
    target_ = p2;
}

void CAquaMoveEffect::Update(float dt) {
    if (IsFinished()) return;
    age_ = std::min(age_ + dt, kDuration);
    if (CVisual* visual = VisualOf(from_->piece.Get())) {
        // The curve read at its end lands a hair short of its last point, which truncation
        // would turn into a whole pixel per turn: the last step puts the piece on the place.
        const TVec2 at = age_ >= kDuration ? target_ : path_.Evaluate(age_);
        visual->SetPos(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    if (age_ >= kDuration) OnFinish();
}

// Works for a full ring because the moves finish in wheel order. With pieces A, B, C, the first
// move leaves A waiting at the second place and empties the first; the second leaves B waiting at
// the third and lets A in; the third puts C straight into the empty first place and lets B in. The
// guard stops a second call from passing on the newly arrived piece.
void CAquaMoveEffect::OnFinish() {
    if (IsFinished()) return;
    to_->SetIncoming(from_->piece.Get());
    from_->TakeIncoming();
    SetFinished(true);
}

// ---- CAquaCircle -----------------------------------------------------------------------------

CAquaCircle::CAquaCircle(TXmlNode& element, CAquaGameView* view, std::unique_ptr<IVisual> visual, int ring)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), ring_(ring),
      highlight_(std::make_unique<TSpriteLight>(0.7f, 0.1f, 0.1f)) {
    // The view writes the definition's own CIRCLE element back instead.
    saved_ = false;
    // The view walks its rings for the hover itself, in list order.
    SetTracksMouse(false);
    highlight_->SetCallBack(this);
    if (CVisual* picture = GetCVisual())
        if (auto* model = DynamicCast<CSpriteAnimModel>(picture->GetHandle("entity"))) model->SetLight(highlight_.get());
    SetValue("pick", "false");
}

// highlight_ is destroyed before the base class and the picture handed to it, so the sprite model
// must drop its pointer here.
CAquaCircle::~CAquaCircle() {
    if (CVisual* picture = GetCVisual())
        if (auto* model = DynamicCast<CSpriteAnimModel>(picture->GetHandle("entity"))) model->SetLight(nullptr);
}

// Picture bounds can overlap, so the hover flag, which the view's mouse walk leaves on one ring at
// most, decides which ring turns.
bool CAquaCircle::Click(const TPoint& point) {
    CVisual* picture = GetCVisual();
    if (picture == nullptr || !picture->HitTestBounds(point) || !hovered_ || !game_->CanPlay()) return false;
    Rotate();
    return true;
}

bool CAquaCircle::OnMouseMove(const TPoint&, const TPoint& point) {
    const CVisual* picture = GetCVisual();
    bool on = false;
    if (picture != nullptr) {
        const TVec2 d = TVec2(static_cast<float>(point.x), static_cast<float>(point.y)) - picture->GetPosition();
        on = d.Length() < picture->GetSize().x * 0.9f / 2.0f;
    }
    if (on && game_->CanPlay()) {
        highlight_->Start(true);
        hovered_ = true;
        return true;
    }
    Unhighlight();
    return false;
}

void CAquaCircle::Draw() { highlight_->Draw(); }

void CAquaCircle::Update(float seconds) {
    CEntity::Update(seconds);
    highlight_->Update(seconds);
    for (auto& move : moves_) move->Update(seconds);
    // The moves share one duration and get the same steps, so when the first is finished all are.
    // The list is emptied before the view is told, which ends the rotating state and applies the
    // turn to the index board once.
    if (!moves_.empty() && moves_.front()->IsFinished()) {
        moves_.clear();
        game_->OnTurnDone(ring_);
        game_->CheckSolved();
    }
}

void CAquaCircle::OnCallBack(std::intptr_t) { game_->PlaySound(1, 0); }

void CAquaCircle::Rotate() {
    game_->PlaySound(0, 0);
    if (!moves_.empty() || wheels_.size() != CAquaBoard::kWheelCount) return;
    const CVisual* picture = GetCVisual();
    const TPoint centre = picture != nullptr ? picture->GetPos() : TPoint();
    const TVec2 c(static_cast<float>(centre.x), static_cast<float>(centre.y));
    // The third wheel wraps to the first, the same cycle as CAquaBoard::Turn; if the two differed,
    // the index board would no longer describe the pieces.
    for (int i = 0; i < CAquaBoard::kWheelCount; ++i)
        moves_.push_back(std::make_unique<CAquaMoveEffect>(wheels_[i], wheels_[(i + 1) % CAquaBoard::kWheelCount], c));
}

void CAquaCircle::Unhighlight() {
    highlight_->Start(false);
    hovered_ = false;
}

// ---- CAquaGameView ---------------------------------------------------------------------------

CAquaGameView::CAquaGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("AQUAGAMEVIEW");
    LoadChildren(definition);
    if (rings_.size() != CAquaBoard::kRingCount)
        MarkMalformed("it has " + std::to_string(rings_.size()) + " rings instead of 3");
    if (!IsMalformed()) {
        // The turns are planned on a copy of the board, then played through the rings with two
        // steps of 0.3 s each, which ends every move at once.
        CAquaBoard plan = board_;
        // Scrambling board_ itself would count each turn twice, since a ring's finished turn
        // already reaches board_ through OnTurnDone. CheckSolved overwrites the flag after each
        // turn, so passing through the solved arrangement midway has no effect.
        for (const int ring : plan.Scramble()) {
            rings_[ring]->Rotate();
            rings_[ring]->Update(0.3f);
            rings_[ring]->Update(0.3f);
        }
    }
    AddSound(0, "10_mi_rotate_loop");
    AddSound(1, "10_mi_mouse_over");
}

CAquaGameView::~CAquaGameView() = default;

bool CAquaGameView::LoadElement(TXmlNode& element) {
    if (element.IsName("RULE")) {
        auto piece = std::make_unique<CAquaPiece>(
            element, this, MakeLayerVisual(PictureName(element), "the picture of place \"" + element.GetAttribute("id") + "\""));
        auto rule = std::make_unique<SAquaRule>();
        rule->name = piece->GetName();
        rule->index = board_.AddPlace();
        rule->piece.Reset(piece.get());
        rules_.push_back(std::move(rule));
        AddEntity(std::move(piece));
    } else if (element.IsName("CIRCLE")) {
        const std::string id = element.GetAttribute("id");
        std::unique_ptr<CVisual> visual = MakeLayerVisual(PictureName(element), "the picture of ring \"" + id + "\"");
        auto ring = std::make_unique<CAquaCircle>(element, this, std::move(visual), static_cast<int>(rings_.size()));
        std::array<int, CAquaBoard::kWheelCount> wheels{};
        int count = 0;
        TXmlNode* child = nullptr;
        while (element.NextChild(child)) {
            if (!child->IsName("WHEEL")) continue;
            // FindRule sees the places loaded so far, so a RULE element must come before the
            // CIRCLE that names it.
            SAquaRule* rule = FindRule(child->GetAttribute("id"));
            if (rule == nullptr) {
                MarkMalformed("ring \"" + id + "\" names no earlier place \"" + child->GetAttribute("id") + "\"");
                continue;
            }
            // The count runs on past three while the array index does not, so a fourth wheel is
            // detected below without writing out of bounds.
            if (count < CAquaBoard::kWheelCount) wheels[count] = rule->index;
            ++count;
            ring->GetWheels().push_back(rule);
        }
        // SetRing also refuses ring number 3, so a fourth CIRCLE is reported here as well.
        if (count != CAquaBoard::kWheelCount || !board_.SetRing(ring->GetRing(), wheels))
            MarkMalformed("ring \"" + id + "\" does not pass through three different places");
        rings_.push_back(ring.get());
        AddEntity(std::move(ring));
    } else {
        return false;
    }
    return true;
}

void CAquaGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (!solved_) return;
    // Lowered before Complete, so one solved board completes the game once.
    solved_ = false;
    SetLocked();
    for (CAquaCircle* ring : rings_) ring->Unhighlight();
    Complete();
}

// Rings may share places, so a running turn of one ring blocks clicks on all: a second turn could
// take a piece that is still on its way.
bool CAquaGameView::OnMouseDown(const TPoint& point) {
    if (!IsInitialized() || IsLocked()) return CMiniGame::OnMouseDown(point);
    if (!IsRotating()) CMiniGame::OnMouseDown(point);
    return true;
}

// Rings before the one that takes the hover have dimmed themselves by failing their own test, and
// those after it are dimmed untested, so at most one stays hovered.
bool CAquaGameView::OnMouseMove(const TPoint& point) {
    CMiniGame::OnMouseMove(point);
    if (!CanPlay()) return false;
    bool taken = false;
    for (const auto& entity : GetEntities()) {
        auto* ring = DynamicCast<CAquaCircle>(entity.get());
        if (ring == nullptr) continue;
        if (taken) ring->Unhighlight();
        else taken = ring->OnMouseMove(point, point);
    }
    return true;
}

bool CAquaGameView::IsRotating() const {
    return std::any_of(rings_.begin(), rings_.end(), [](const CAquaCircle* ring) { return ring->IsRotating(); });
}

SAquaRule* CAquaGameView::FindRule(const std::string& name) const {
    for (const auto& rule : rules_)
        if (rule->name == name) return rule.get();
    return nullptr;
}

void CAquaGameView::CheckSolved() {
    solved_ = std::all_of(rules_.begin(), rules_.end(), [](const auto& rule) { return rule->IsInPlace(); });
}
