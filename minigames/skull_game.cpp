/*
 * Plays a cyclic shifting puzzle on two parallel grids: plain numbers in CSkullBoard, used to plan
 * the shuffle, and entity pointers in the view, used for play. The view's constructor loads the
 * pieces, plans the presses on the numbers and replays them through MoveLine without animation.
 * Later a click reaches MoveLine, which sets moving_ and starts five slides; only the slide that
 * wraps round calls ShiftGrid, which clears moving_, rotates the pointers and tests for a
 * solution. The result waits in solved_ until the next Update locks and completes the game.
 */
#include "minigames/skull_game.h"

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/sprite.h"
#include "quest/quest.h"
#include "scene/entity.h"
#include "scene/visual.h"

// ---- CSkullBoard -----------------------------------------------------------------------------

CSkullBoard::ELineRead CSkullBoard::ReadLine(const std::string& i, const std::string& j, const std::string& id,
                                             SLine& line) {
    if (i.empty() && j.empty()) return ELineRead::None;
    // A button with both values counts as a row button, because "i" is looked at first.
    line.column = i.empty();
    line.index = static_cast<int>(StringToFloat(line.column ? j : i));
    line.towardsZero = id.find(line.column ? "top" : "left") == std::string::npos;
    return line.index >= 0 && line.index < kSize ? ELineRead::Line : ELineRead::Bad;
}

CSkullBoard::CSkullBoard() {
    // Numbering by own place lets number / 5 give the home row and number % 5 the home column:
    // skull 13 belongs to row 2, column 3. The starting board is therefore solved.
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) grid_[r][c] = r * kSize + c;
}

// ShiftGrid in the view does the same rotation on entity pointers. The two must agree, or the
// replayed shuffle ends on a different board from the planned one.
void CSkullBoard::Shift(const SLine& line) {
    auto at = [&](int k) -> int& { return line.column ? grid_[k][line.index] : grid_[line.index][k]; };
    // The skull that goes round is saved first, since the loop overwrites its cell: 0 1 2 3 4
    // becomes 1 2 3 4 0.
    if (line.towardsZero) {
        const int first = at(0);
        for (int k = 0; k < kSize - 1; ++k) at(k) = at(k + 1);
        at(kSize - 1) = first;
    } else {
        const int last = at(kSize - 1);
        // Runs from the high end down so that each cell is copied before it is overwritten: 0 1 2
        // 3 4 becomes 4 0 1 2 3.
        for (int k = kSize - 1; k > 0; --k) at(k) = at(k - 1);
        at(0) = last;
    }
}

bool CSkullBoard::IsSolved() const {
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c)
            if (grid_[r][c] / kSize != r) return false;
    return true;
}

// Each skull is written as home row and home column, with a bar between grid rows: an unshuffled
// board starts "00 01 02 03 04 | 10 11".
std::string CSkullBoard::ToString() const {
    std::string text;
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) {
            if (!text.empty()) text += c == 0 ? " | " : " ";
            text += static_cast<char>('0' + grid_[r][c] / kSize);
            text += static_cast<char>('0' + grid_[r][c] % kSize);
        }
    return text;
}

// The cast cuts off the fraction, so 19.99 as upper bound keeps the index within 0 to 19, the
// valid range for kButtons entries.
int CSkullBoard::PickButton() { return static_cast<int>(RandomFloat(0.0f, 19.99f)); }

std::vector<int> CSkullBoard::Shuffle(const std::vector<std::optional<SLine>>& buttons) {
    std::vector<int> presses;
    if (buttons.size() != static_cast<std::size_t>(kButtons)) return presses;
    // The first round runs unconditionally because a fresh board is solved. Later rounds continue
    // from the board as it stands, without a reset, so the returned list covers all rounds: two
    // rounds give 40 presses, and all of them must be replayed in order.
    for (int round = 0; round < kShuffleRounds && (round == 0 || IsSolved()); ++round) {
        for (int i = 0; i < kShuffleMoves; ++i) {
            const int button = PickButton();
            if (buttons[button]) Shift(*buttons[button]);
            // A press of a button without a line is recorded too; replaying it through MoveLine
            // has no effect either.
            presses.push_back(button);
        }
    }
    return presses;
}

// The flags are only ever set, never cleared, so the caller must start them at false. This lets
// the row and column calls share one towardsZero. Index 5 gives 0 with wrapped set; index -1 gives
// 4 with both flags set.
int WrapSkullIndex(int index, bool& wrapped, bool& towardsZero) {
    if (index > CSkullBoard::kSize - 1) {
        wrapped = true;
        return 0;
    }
    if (index < 0) {
        wrapped = true;
        towardsZero = true;
        return CSkullBoard::kSize - 1;
    }
    return index;
}

// ---- Pieces ----------------------------------------------------------------------------------

namespace {

// "defModel" takes precedence over the id, so a piece can use a picture that does not bear its own
// id.
std::string PictureName(const TXmlNode& element) {
    const std::string defModel = element.GetAttribute("defModel");
    return defModel.empty() ? element.GetAttribute("id") : defModel;
}

CVisual* VisualOf(CBaseEntity* entity) {
    auto* piece = DynamicCast<CEntity>(entity);
    return piece != nullptr ? piece->GetCVisual() : nullptr;
}

// A skull: a plain entity, except that the view's save does not write it (the view writes the
// definition's own SKULL element back instead, and the game is rebuilt and shuffled from it).
class CSkullPiece : public CEntity {
    ENGINE_TYPE(CSkullPiece, CEntity)
    CSkullPiece(TXmlNode& element, IView* view, std::unique_ptr<IVisual> visual)
        : CEntity(element, view, std::move(visual)) { saved_ = false; }
};

}  // namespace

CSkullButton::CSkullButton(TXmlNode& element, CSkullGameView* view, std::unique_ptr<IVisual> visual)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view) {
    // Rebuilt from the definition's BUTTON element at every construction.
    saved_ = false;
    // Matches the initial glow_ of 0, so the button's picture starts fully transparent.
    if (CVisual* picture = GetCVisual()) picture->SetFloat("entity.trans", 0.0f);
}

bool CSkullButton::Click(const TPoint& point) {
    CVisual* picture = GetCVisual();
    if (disabled_ || picture == nullptr || !picture->HitTestPrecise(point)) return false;
    // The click counts as taken even when MoveLine ignores it, for example while another line is
    // still sliding.
    game_->MoveLine(this, false);
    return true;
}

bool CSkullButton::OnMouseMove(const TPoint&, const TPoint& point) {
    if (disabled_ || !game_->IsInitialized()) return false;
    CVisual* picture = GetCVisual();
    hovered_ = picture != nullptr && picture->HitTestPrecise(point);
    return hovered_;
}

void CSkullButton::Update(float seconds) {
    if (hovered_) {
        // At 5 a second a full rise or fall takes 0.2 s.
        glow_ += 5.0f * seconds;
        if (glow_ > 1.0f) {
            glow_ = 1.0f;
            if (soundArmed_) {
                game_->PlaySound(0, 0);
                soundArmed_ = false;
            }
        }
    } else {
        glow_ -= 5.0f * seconds;
        if (glow_ < 0.0f) {
            glow_ = 0.0f;
            // The sound is armed again only once the glow has faded out completely. A mouse that
            // leaves a fully lit button and returns before then does not trigger it a second time.
            soundArmed_ = true;
        }
    }
    if (CVisual* picture = GetCVisual()) picture->SetFloat("entity.trans", glow_);
    CEntity::Update(seconds);
}

void CSkullButton::Disable() {
    disabled_ = true;
    // OnMouseMove stops updating the hover on a disabled button, so it has to be cleared here;
    // otherwise Update would hold the glow at full.
    hovered_ = false;
}

// ---- CSkullEffect ----------------------------------------------------------------------------

CSkullEffect::CSkullEffect(CSkullGameView* view, CEntity* skull, const TVec2& step, int row, int column)
    : view_(view), skull_(skull) {
    // These calls belong in the body: row_ is declared before the flags, so in an initialiser list
    // the flags' default values would be applied afterwards and erase what the wrap rule set.
    row_ = WrapSkullIndex(row, wrapRow_, towardsZero_);
    column_ = WrapSkullIndex(column, wrapColumn_, towardsZero_);
    const CVisual* visual = VisualOf(skull);
    const TVec2 p = visual != nullptr ? visual->GetPosition() : TVec2();
    if (IsWrapping()) {
        skull->SetValue("draw", "false");
        // With a step of 100 and a skull at x = 500 in column 4, the slide ends at 500 + 100 - 500
        // = 100, the place of column 0, and starts one cell outside at 0. The offset of 500 then
        // carries the leaving copy from 500 to 600.
        const TVec2 end = p + step - step * static_cast<float>(CSkullBoard::kSize);
        const TVec2 start = end - step;
        wrapOffset_ = p - start;
        position_.AddKey(0.0f, start, 1.0f);
        position_.AddKey(kDuration, end, 0.0f);
    } else {
        position_.AddKey(0.0f, p, 1.0f);
        position_.AddKey(kDuration, p + step, 0.0f);
    }
    // The two tables mirror each other in time: the entering skull has 0.05 at 0.1 s, the leaving
    // copy 0.05 at 0.4 s. Their last keys lie at 0.5 s, so a change of kDuration needs new key
    // times here as well.
    const float in[][3] = {{0.0f, 0.0f, 1.0f},  {0.1f, 0.05f, 1.0f}, {0.2f, 0.1f, 0.5f}, {0.3f, 0.2f, 0.5f},
                           {0.4f, 0.4f, 0.5f}, {0.45f, 0.8f, 0.5f}, {0.5f, 1.0f, 0.0f}};
    const float out[][3] = {{0.0f, 1.0f, 1.0f},  {0.05f, 0.8f, 1.0f},  {0.1f, 0.4f, 0.5f}, {0.2f, 0.2f, 0.5f},
                            {0.3f, 0.1f, 0.5f}, {0.4f, 0.05f, 0.5f}, {0.5f, 0.0f, 0.0f}};
    for (const auto& key : in) fadeIn_.AddKey(key[0], key[1], key[2]);
    for (const auto& key : out) fadeOut_.AddKey(key[0], key[1], key[2]);
    // Puts the skull at the start of its slide at once, so a wrapping skull is already outside the
    // grid and transparent before any time has passed.
    Update(0.0f);
}

void CSkullEffect::Update(float dt) {
    if (IsFinished()) return;
    time_ += dt;
    const bool ended = time_ > kDuration;
    // The time is held at the end so that a long frame cannot evaluate the curves beyond their
    // last key.
    if (ended) time_ = kDuration;
    if (CVisual* visual = VisualOf(skull_.Get())) {
        visual->SetVector("entity.pos", position_.Evaluate(time_));
        if (IsWrapping()) visual->SetFloat("entity.trans", fadeIn_.Evaluate(time_));
        // The picture takes the values now, so that this frame draws it where it is.
        visual->Update(0.0f);
    }
    if (ended) OnFinish();
}

void CSkullEffect::Draw() {
    if (!IsWrapping() || IsFinished()) return;
    CVisual* visual = VisualOf(skull_.Get());
    TRenderer* renderer = GetRenderer();
    CSpriteAnimModel* model = visual != nullptr ? DynamicCast<CSpriteAnimModel>(visual->GetHandle("entity")) : nullptr;
    TSprite* sprite = model != nullptr ? model->GetSprite() : nullptr;
    if (renderer == nullptr || sprite == nullptr) return;
    renderer->PushState();
    renderer->PushState();
    TMatrix world = renderer->GetTransform(2);
    world.Translate(wrapOffset_.x, wrapOffset_.y);
    renderer->SetTransforms(renderer->GetTransform(0), renderer->GetTransform(1), world);
    // The copy is drawn with the skull's own sprite, so its opacity is borrowed for one draw and
    // put back; otherwise the entering skull would keep the leaving copy's fade.
    const float alpha = sprite->GetAlpha();
    sprite->SetAlpha(fadeOut_.Evaluate(time_));
    sprite->Draw();
    sprite->SetAlpha(alpha);
    renderer->PopState();
    renderer->PopState();
}

void CSkullEffect::OnFinish() {
    if (IsFinished()) return;
    // Marked first, so that a second call, or a later Update, returns early and the grid cannot be
    // shifted twice for one slide.
    SetFinished(true);
    // A flush of the view's effects (a save) can end the slide early: the skull is put where the
    // slide ends, so the pictures always match the grid.
    if (CVisual* visual = VisualOf(skull_.Get())) {
        visual->SetVector("entity.pos", position_.Evaluate(kDuration));
        if (IsWrapping()) visual->SetFloat("entity.trans", 1.0f);
        visual->Update(0.0f);
    }
    // A wrapped row index means the skull moved along a column, so the line is named by column_;
    // otherwise it is named by row_. One skull of the five wraps, so each move shifts the grid
    // once.
    if (IsWrapping() && view_ != nullptr) view_->ShiftGrid(wrapRow_, wrapRow_ ? column_ : row_, towardsZero_);
}

// ---- CSkullGameView --------------------------------------------------------------------------

CSkullGameView::CSkullGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("SKULLGAMEVIEW");
    // Both distances are cut to whole numbers. They must be read before the shuffle below, which
    // already moves the skulls by them.
    step_ = TVec2(static_cast<float>(static_cast<int>(StringToFloat(GetValue("sx")))),
                  static_cast<float>(static_cast<int>(StringToFloat(GetValue("sy")))));
    LoadChildren(definition);
    for (int r = 0; r < CSkullBoard::kSize; ++r) {
        for (int c = 0; c < CSkullBoard::kSize; ++c) {
            const std::string id = "ch" + std::to_string(r) + std::to_string(c);
            if (!RequireEntity(id, "the skull")) continue;
            grid_[r][c] = DynamicCast<CEntity>(FindEntity(id));
            if (grid_[r][c] == nullptr) {
                MarkMalformed("the skull \"" + id + "\" is not a plain entity");
                continue;
            }
            // The view draws the grid's skulls itself.
            grid_[r][c]->SetValue("draw", "false");
        }
    }
    // A completed game is exempt because LoadElement does not take its BUTTON elements, which
    // leaves buttons_ empty.
    if (!IsComplete() && buttons_.size() != static_cast<std::size_t>(CSkullBoard::kButtons))
        MarkMalformed("it has " + std::to_string(buttons_.size()) + " buttons instead of 20");
    if (!IsComplete() && !IsMalformed()) {
        // The presses are planned on a board of numbers, then played through the buttons at
        // once; a shuffle that leaves the board solved is shuffled again.
        std::vector<std::optional<CSkullBoard::SLine>> lines;
        // The lines keep the order of buttons_, so a planned press number picks the same button in
        // the replay.
        for (const CSkullButton* button : buttons_) lines.push_back(button->GetLine());
        CSkullBoard plan;
        for (const int press : plan.Shuffle(lines)) MoveLine(buttons_[press], true);
    }
    // MoveLine asks for sound 1 on immediate moves too, so this must stay below the shuffle.
    AddSound(0, "22_mi_mouse_over");
    AddSound(1, "22_mi_row_move");
}

CSkullGameView::~CSkullGameView() = default;

bool CSkullGameView::LoadElement(TXmlNode& element) {
    const bool skull = element.IsName("SKULL");
    const bool button = element.IsName("BUTTON");
    if (!skull && !(button && !IsComplete())) return false;
    const std::string id = element.GetAttribute("id");
    std::unique_ptr<CVisual> visual = MakeLayerVisual(PictureName(element));
    if (skull) {
        AddEntity(std::make_unique<CSkullPiece>(element, this, std::move(visual)));
    } else {
        auto piece = std::make_unique<CSkullButton>(element, this, std::move(visual));
        CSkullBoard::SLine line;
        switch (CSkullBoard::ReadLine(element.GetAttribute("i"), element.GetAttribute("j"), id, line)) {
        case CSkullBoard::ELineRead::Line: piece->SetLine(line); break;
        case CSkullBoard::ELineRead::None: break;
        case CSkullBoard::ELineRead::Bad: MarkMalformed("button \"" + id + "\" names a line outside 0 to 4"); break;
        }
        // The view keeps a plain pointer while AddEntity takes ownership, and the pointer has to
        // be read before the move empties piece. A button without a usable line is listed as well
        // and counts towards the twenty.
        buttons_.push_back(piece.get());
        AddEntity(std::move(piece));
    }
    return true;
}

void CSkullGameView::MoveLine(CSkullButton* button, bool immediate) {
    // A press during a slide is dropped, not queued: the grid still holds the old order until the
    // slide ends, so a crossing line would pick up the wrong skulls.
    if (IsComplete() || moving_ || IsLocked() || button == nullptr || !button->GetLine()) return;
    const CSkullBoard::SLine line = *button->GetLine();
    moving_ = true;
    PlaySound(1, 0);
    const int d = line.towardsZero ? -1 : 1;
    const TVec2 step = line.column ? TVec2(0.0f, step_.y * static_cast<float>(d)) : TVec2(step_.x * static_cast<float>(d), 0.0f);
    // The five skulls are taken before any moves: the one that goes round shifts the grid.
    std::array<CEntity*, CSkullBoard::kSize> skulls{};
    for (int k = 0; k < CSkullBoard::kSize; ++k) skulls[k] = line.column ? grid_[k][line.index] : grid_[line.index][k];
    for (int k = 0; k < CSkullBoard::kSize; ++k) {
        // One of the five targets falls outside the grid, -1 or 5, and that skull becomes the
        // wrapping one. Pushing row 2 to the right sends the skull at column 4 to column 5, which
        // wraps to 0.
        const int row = line.column ? k + d : line.index;
        const int column = line.column ? line.index : k + d;
        if (immediate) PlaceSkull(skulls[k], step, row, column);
        else AddEffect(std::make_unique<CSkullEffect>(this, skulls[k], step, row, column), true);
    }
}

void CSkullGameView::PlaceSkull(CEntity* skull, const TVec2& step, int row, int column) {
    bool wrapRow = false, wrapColumn = false, towardsZero = false;
    row = WrapSkullIndex(row, wrapRow, towardsZero);
    column = WrapSkullIndex(column, wrapColumn, towardsZero);
    if (CVisual* visual = skull != nullptr ? skull->GetCVisual() : nullptr) {
        const TVec2 p = visual->GetPosition();
        visual->SetVector("entity.pos", wrapRow || wrapColumn ? p + step - step * static_cast<float>(CSkullBoard::kSize)
                                                              : p + step);
        skull->Update(0.0f);
    }
    // Runs even when the skull has no picture, because this call also clears moving_; without it
    // no further move would be accepted.
    if (wrapRow || wrapColumn) ShiftGrid(wrapRow, wrapRow ? column : row, towardsZero);
}

void CSkullGameView::ShiftGrid(bool column, int index, bool towardsZero) {
    // Cleared before the range test so that a rejected index cannot leave the board blocked.
    moving_ = false;
    if (index < 0 || index >= CSkullBoard::kSize) return;
    auto at = [&](int k) -> CEntity*& { return column ? grid_[k][index] : grid_[index][k]; };
    if (towardsZero) {
        CEntity* first = at(0);
        for (int k = 0; k < CSkullBoard::kSize - 1; ++k) at(k) = at(k + 1);
        at(CSkullBoard::kSize - 1) = first;
    } else {
        CEntity* last = at(CSkullBoard::kSize - 1);
        for (int k = CSkullBoard::kSize - 1; k > 0; --k) at(k) = at(k - 1);
        at(0) = last;
    }
    CheckSolved();
}

void CSkullGameView::CheckSolved() {
    // Worked out afresh after every shift, so a solved state passed through during the shuffle is
    // overwritten by the next shift. An empty place has an empty name and counts as unsolved.
    solved_ = true;
    for (int r = 0; r < CSkullBoard::kSize; ++r)
        for (int c = 0; c < CSkullBoard::kSize; ++c) {
            // The third character of the id is the home row: "ch23" fits anywhere in row 2,
            // whatever its column.
            const std::string name = grid_[r][c] != nullptr ? grid_[r][c]->GetName() : std::string();
            if (name.size() < 3 || name[2] - '0' != r) solved_ = false;
        }
}

CSkullBoard CSkullGameView::GetBoard() const {
    CSkullBoard board;
    for (int r = 0; r < CSkullBoard::kSize; ++r)
        for (int c = 0; c < CSkullBoard::kSize; ++c) {
            const std::string name = grid_[r][c] != nullptr ? grid_[r][c]->GetName() : std::string();
            // "ch23" becomes 2 * 5 + 3 = 13. An empty place, or a name that is not four characters
            // long, is entered as -1.
            board.SetSkull(r, c, name.size() == 4 ? (name[2] - '0') * CSkullBoard::kSize + (name[3] - '0') : -1);
        }
    return board;
}

void CSkullGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (!solved_) return;
    // The flag is consumed here so that Complete runs once; the lock then makes MoveLine refuse
    // further shifts.
    solved_ = false;
    SetLocked();
    for (CSkullButton* button : buttons_) button->Disable();
    Complete();
}

// Unlike the solved path in Update, this does not call Complete itself.
bool CSkullGameView::Skip() {
    SetLocked();
    for (CSkullButton* button : buttons_) button->Disable();
    return true;
}

bool CSkullGameView::OnMouseDown(const TPoint& point) {
    if (IsInitialized()) return CMiniGame::OnMouseDown(point);
    // Looked up by id instead of through grid_[0][0], since the shuffle may have moved this skull
    // to another cell.
    auto* first = DynamicCast<CEntity>(FindEntity("ch00"));
    if (first == nullptr || !first->HitTest(point)) return false;
    const CBaseEntity* hand = GetHandEntity();
    RunScript("PutSkull", hand != nullptr ? hand->GetName() : std::string(), std::string());
    return true;
}

void CSkullGameView::Draw() {
    IView::Draw();
    for (CSkullButton* button : buttons_) button->Draw();
}

void CSkullGameView::DrawAfterChildren() {
    TRenderer* renderer = GetRenderer();
    if (renderer != nullptr) renderer->PushState();
    if (grid_[0][0] != nullptr) {
        for (const auto& row : grid_)
            for (CEntity* skull : row) {
                // The skull is recognised by name, so it stays hidden wherever the shuffle has put
                // it.
                if (skull == nullptr || (!IsInitialized() && skull->GetName() == "ch00")) continue;
                if (IVisual* visual = skull->GetVisual()) visual->Draw();
            }
    }
    if (renderer != nullptr) renderer->PopState();
    IView::DrawAfterChildren();
}
