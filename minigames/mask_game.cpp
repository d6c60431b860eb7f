/*
 * Runs a puzzle in which the left masks carried by thirteen holders are moved about until each
 * holder has the one of its own number. The state is kept twice: the board holds slot and mask
 * indices, the pieces hold partner pointers, and each move has to change both. The constructor
 * loads the pieces, copies their links into the board and replays a shuffle on them. After that a
 * click reaches the view's Select, the board rules on it, and an allowed move becomes a flight
 * that changes links and board when it lands. Landing refreshes the solved flag, which the view's
 * Update turns into completion.
 */
#include "minigames/mask_game.h"

#include <algorithm>
#include <cmath>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/sprite.h"
#include "minigames/piece_readers.h"
#include "scene/visual.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
// Opacity per second: a full fade from 0 to 1 or back takes 0.2 seconds.
constexpr float kFadeRate = 5.0f;
const char* const kRayCentre = "21_basement_mg2_luch_center";
const char* const kLeftBufferId = "left_buffer";
const char* const kRightBufferId = "right_buffer";

// The angle of the ray from the centre through the point, y upwards.
float RayAngle(const TVec2& point, const TVec2& centre) {
    const float dx = point.x - centre.x;
    // Screen y grows downwards, so the sign is turned to make angles grow counterclockwise.
    const float dy = -(point.y - centre.y);
    // Within one pixel of the vertical the quotient would blow up or divide by zero, so the angle
    // is fixed at a right angle.
    if (std::fabs(dx) < 1.0f) return kHalfPi;
    if (dx > 0.0f) return std::atan(dy / dx);
    // Left of the centre the angle is counted back from pi: dx = -10 and dy = 10 give pi - pi/4 =
    // 3pi/4.
    return kPi - std::atan(std::fabs(dy / dx));
}

}  // namespace

// ---- CMaskBoard --------------------------------------------------------------------------------

int CMaskBoard::AddMask(const std::string& number) {
    masks_.push_back(number);
    // The index equals the piece's index in the view's leftMasks_, because LoadElement appends to
    // both lists together.
    return static_cast<int>(masks_.size()) - 1;
}

void CMaskBoard::SetSlot(int slot, const std::string& number, int mask) {
    slots_[slot].number = number;
    slots_[slot].mask = mask;
}

bool CMaskBoard::IsHome(int slot) const {
    const int mask = slots_[slot].mask;
    // The test for -1 has to come first, since an empty slot has no entry in masks_. Numbers are
    // compared as text, so "7" and "07" differ.
    return mask >= 0 && masks_[mask] == slots_[slot].number;
}

bool CMaskBoard::IsSolved() const {
    // The two buffers are left out: they have no mask of their own to wait for.
    for (int slot = 0; slot < kHolders; ++slot)
        if (!IsHome(slot)) return false;
    return true;
}

void CMaskBoard::Move(int from, int to) {
    // The target's old content is overwritten, so callers pass an empty target. The two slots must
    // also differ, or the second line would erase the mask just written.
    slots_[to].mask = slots_[from].mask;
    slots_[from].mask = -1;
}

std::vector<CMaskBoard::TMove> CMaskBoard::Exchange(int a, int b) {
    // Both buffers must be empty and a must differ from b. With slot 2 holding mask 5 and slot 7
    // holding mask 1, mask 5 goes to slot 13, 1 to 14, 5 to 7 and 1 to 2. With a equal to b the
    // last move would write -1 over the mask.
    const std::vector<TMove> moves = {{a, kLeftBuffer}, {b, kRightBuffer}, {kLeftBuffer, b}, {kRightBuffer, a}};
    for (const TMove& move : moves) Move(move.first, move.second);
    return moves;
}

// The upper bound stays below 13, so the truncated result is at most 12, the last holder.
int CMaskBoard::PickHolder() { return static_cast<int>(RandomFloat(0.0f, 12.99f)); }

std::vector<CMaskBoard::TMove> CMaskBoard::Shuffle() {
    std::vector<TMove> moves;
    auto exchange = [&](int a, int b) {
        const std::vector<TMove> made = Exchange(a, b);
        moves.insert(moves.end(), made.begin(), made.end());
    };
    for (int pass = 0; pass < kShufflePasses; ++pass) {
        const int a = PickHolder();
        const int b = PickHolder();
        // Equal picks are skipped, because Exchange would lose the mask; such a pass makes no
        // moves.
        if (a != b) exchange(a, b);
    }
    // No holder may keep its own left mask: the first that does changes with another one, and
    // the scan starts over.
    for (int slot = 0; slot < kHolders;) {
        if (!IsHome(slot)) {
            ++slot;
            continue;
        }
        int other = PickHolder();
        while (other == slot) other = PickHolder();
        // With distinct numbers neither holder is home after this exchange: each now has the mask
        // the other one had. The number of holders at home therefore falls with each exchange, and
        // the loop ends.
        exchange(slot, other);
        slot = 0;
    }
    return moves;
}

CMaskBoard::ESelect CMaskBoard::Select(int slot, TMove& move) {
    if (slot < 0 || slot >= kSlots) return ESelect::Refused;
    // An occupied slot is tested first, so the lines below deal with empty slots and a move can't
    // land on another mask.
    if (slots_[slot].mask >= 0) {
        selected_ = slot;
        return ESelect::Selected;
    }
    // With holder 3 selected, an empty holder 8 is refused while an empty buffer 13 is accepted;
    // from buffer 13, holder 8 is accepted.
    if (selected_ < 0 || (!IsBuffer(selected_) && !IsBuffer(slot))) return ESelect::Refused;
    // The move is reported, not made: the board keeps the mask in the old slot until the flight
    // lands and OnFlightDone calls Move.
    move = {selected_, slot};
    selected_ = -1;
    return ESelect::Move;
}

// ---- CMaskBase ---------------------------------------------------------------------------------

CMaskBase::CMaskBase(TXmlNode& element, CMaskGameView* view, std::unique_ptr<CVisual> visual, const TVec2& position)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), position_(position) {
    // The view writes the definition's own element back instead.
    saved_ = false;
    number_ = static_cast<int>(StringToFloat(GetValue("number")));
    // Reads the view's ray centre, so the view has to know it before it builds any piece. The
    // angle stays that of the piece's own ray, even after PlaceAt has moved it.
    angle_ = RayAngle(position_, view->GetRayCentre());
    SetValue("pick", "false");
}

void CMaskBase::MakeBuffer() {
    buffer_ = true;
    angle_ = kHalfPi;
}

void CMaskBase::Link(CMaskBase* partner) {
    partner_ = partner;
    // The check ends the mutual recursion: the partner's call finds this piece already pointing
    // back. A former partner isn't told, so whoever moves a mask must also unlink its old holder.
    if (partner != nullptr && partner->partner_ != this) partner->Link(this);
}

void CMaskBase::SetCenter(float x, float y) {
    CVisual* visual = GetCVisual();
    if (visual == nullptr) return;
    const TVec2 p = visual->GetPosition();
    const TVec2 d = TVec2(x, y) - p;
    CSpriteAnimModel* model = EntitySprite(visual);
    const bool centreSet = model != nullptr && model->GetSprite() != nullptr && model->GetSprite()->HasFlags(TSprite::kCenterSet);
    // Until a pivot has been set on the sprite, half the picture's size stands in for it.
    const TVec2 centre = centreSet ? visual->GetVector("entity.center") : visual->GetSize() * 0.5f;
    // Pivot and position shift by the same amount, so the two cancel out. With position (100,
    // 100), pivot (20, 20) and target (130, 100), the shift is (30, 0): the pivot becomes (50, 20)
    // and the position (130, 100).
    visual->SetVector("entity.center", centre + d);
    visual->SetVector("entity.pos", p + d);
    // Zero seconds pass the new values on without advancing the fade. The qualified name keeps the
    // call to this class's own Update.
    CMaskBase::Update(0.0f);
}

void CMaskBase::PlaceAt(const TVec2& position, float angle) {
    CVisual* visual = GetCVisual();
    if (visual == nullptr) return;
    const TVec2 centre = game_->GetRayCentre();
    SetCenter(centre.x, centre.y);
    // The angle is absolute, measured from the piece's own ray, so repeated moves don't add up. A
    // mask with its own ray at pi/2 gets pi/4 on a ray at pi/4, whatever it had before, and 0 back
    // on its own ray.
    visual->SetFloat("entity.angle", angle_ - angle);
    // Brings the pivot back to the picture's point that belongs to the old position_, which the
    // next line then puts on the target. position_ may change only after this, since the shift is
    // computed from its old value.
    SetCenter(position_.x, position_.y);
    visual->SetVector("entity.pos", position);
    position_ = position;
}

bool CMaskBase::Click(const TPoint& point) {
    if (!shown_) return false;
    CVisual* visual = GetCVisual();
    if (visual == nullptr) return false;
    const TVec2 p = visual->GetPosition();
    // The click reflected through the picture's position: with position (100, 100), a click at
    // (110, 95) is also tested at (90, 105).
    const TPoint mirrored(static_cast<int>(p.x - (static_cast<float>(point.x) - p.x)),
                          static_cast<int>(p.y - (static_cast<float>(point.y) - p.y)));
    if (!visual->HitTestPrecise(point) && !visual->HitTestPrecise(mirrored)) return false;
    game_->Select(this);
    return game_->IsInitialized();
}

void CMaskBase::Draw() {
    CEntity::Draw();
    if (!selected_ || !shown_ || partner_ == nullptr) return;
    CSpriteAnimModel* model = EntitySprite(partner_->GetCVisual());
    TSprite* sprite = model != nullptr ? model->GetSprite() : nullptr;
    if (sprite == nullptr) return;
    // The sprite belongs to the partner and is used for its normal drawing too, so its opacity and
    // blend mode are put back afterwards.
    const float alpha = sprite->GetAlpha();
    sprite->SetAlpha(0.5f);
    sprite->SetBlendMode(1);
    sprite->Draw();
    sprite->SetAlpha(alpha);
    sprite->SetBlendMode(0);
}

void CMaskBase::Update(float seconds) {
    CEntity::Update(seconds);
    if (showing_) {
        fade_ += kFadeRate * seconds;
        if (fade_ > 1.0f) {
            fade_ = 1.0f;
            // The piece takes clicks again once it is fully opaque, not while it is still fading
            // in.
            shown_ = true;
            showing_ = false;
        }
    }
    if (hiding_) {
        fade_ -= kFadeRate * seconds;
        if (fade_ < 0.0f) {
            fade_ = 0.0f;
            hiding_ = false;
        }
    }
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.trans", fade_);
}

void CMaskBase::Show() {
    if (showing_) return;
    // The flags are set before the partner is called, because the partner calls back here and the
    // guard above must stop it.
    showing_ = true;
    hiding_ = false;
    if (partner_ != nullptr) partner_->Show();
}

void CMaskBase::Hide() {
    if (hiding_) return;
    // Cleared at the start of the fade, so a piece that is fading out no longer takes clicks.
    shown_ = false;
    showing_ = false;
    hiding_ = true;
    if (partner_ != nullptr) partner_->Hide();
}

// ---- CMaskAvatar -------------------------------------------------------------------------------

CMaskAvatar::CMaskAvatar(TXmlNode& element, CMaskGameView* view, std::unique_ptr<CVisual> visual)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), light_(std::make_unique<TSpriteLight>(0.25f, 0.1f, 0.1f)) {
    saved_ = false;
    SetValue("pick", "false");
    // The model gets a bare pointer while this object keeps ownership, which is why the destructor
    // has to detach it.
    if (CSpriteAnimModel* model = EntitySprite(GetVisual())) model->SetLight(light_.get());
}

CMaskAvatar::~CMaskAvatar() {
    // The sprite model keeps a pointer to the light: it is taken back before the light goes.
    if (CSpriteAnimModel* model = EntitySprite(GetVisual()); model != nullptr && model->GetLight() == light_.get())
        model->SetLight(nullptr);
}

bool CMaskAvatar::Click(const TPoint& point) {
    CVisual* visual = GetCVisual();
    if (visual == nullptr || !visual->HitTestPrecise(point) || !game_->CanPlay()) return false;
    // Exact comparison works because Update clamps to exactly 1 and 0 at the ends of a fade. A
    // click during a fade changes no group but still drops the selection below.
    if (fade_ == 1.0f) {
        game_->PlaySound(CMaskGameView::kSoundHideGroup, 0);
        HideAll();
    } else if (fade_ == 0.0f) {
        game_->PlaySound(CMaskGameView::kSoundShowGroup, 0);
        ShowAll();
    }
    game_->Deselect();
    return false;
}

bool CMaskAvatar::OnMouseMove(const TPoint&, const TPoint& point) {
    if (HitTest(point)) {
        // Over the photo the light is started only in a playable game and not during a fade-out;
        // leaving the photo turns it off in every case.
        if (game_->CanPlay() && !hiding_) light_->Start(true);
    } else {
        light_->Start(false);
    }
    return true;
}

void CMaskAvatar::Update(float seconds) {
    CEntity::Update(seconds);
    light_->Update(seconds);
    if (showing_) {
        fade_ += kFadeRate * seconds;
        if (fade_ > 1.0f) {
            fade_ = 1.0f;
            showing_ = false;
        }
    }
    if (hiding_) {
        fade_ -= kFadeRate * seconds;
        if (fade_ < 0.0f) {
            fade_ = 0.0f;
            hiding_ = false;
        }
    }
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.trans", fade_);
}

void CMaskAvatar::ShowAll() {
    // A fade that is running is left to finish, so the photo and its group don't drift apart
    // through quick repeated calls.
    if (hiding_ || showing_) return;
    showing_ = true;
    for (CMaskBase* mask : masks_) mask->Show();
}

void CMaskAvatar::HideAll() {
    if (showing_ || hiding_) return;
    hiding_ = true;
    for (CMaskBase* mask : masks_) mask->Hide();
}

// ---- CMaskFly ----------------------------------------------------------------------------------

CMaskFly::CMaskFly(CMaskGameView* view, CMaskBase* source, CMaskBase* target)
    : game_(view), source_(source), target_(target), mask_(source->GetPartner()) {
    // The mask is captured above and both curves are fixed here, so the flight doesn't follow
    // later changes to the holders. Until it lands, the source stays linked to the mask.
    path_.AddKey(0.0f, source->GetPos(), 1.0f);
    path_.AddKey(kDuration, target->GetPos(), 0.0f);
    turn_.AddKey(0.0f, source->GetAngle(), 1.0f);
    turn_.AddKey(kDuration, target->GetAngle(), 0.0f);
}

void CMaskFly::Draw() {
    if (mask_ != nullptr) mask_->Draw();
}

void CMaskFly::Update(float dt) {
    if (IsFinished()) return;
    time_ += dt;
    if (mask_ != nullptr) mask_->PlaceAt(path_.Evaluate(time_), turn_.Evaluate(time_));
    if (time_ > kDuration) OnFinish();
}

void CMaskFly::OnFinish() {
    if (IsFinished()) return;
    // Marked first so that the landing runs once: a second Move on the board would copy the
    // emptied source slot over the target and lose the mask.
    SetFinished(true);
    // A flight that ran its full time has just been placed by Update; one ended early, say at 0.4
    // seconds, is put at its target here.
    if (mask_ != nullptr && time_ <= kDuration) mask_->PlaceAt(target_->GetPos(), target_->GetAngle());
    target_->Link(mask_);
    // The mask already points to the target, but the source still points to the mask and would go
    // on drawing and fading it.
    source_->Link(nullptr);
    // The board must take the move before CheckSolved reads it.
    game_->OnFlightDone(source_, target_);
    game_->CheckSolved();
}

// ---- CMaskGameView -----------------------------------------------------------------------------

CMaskGameView::CMaskGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    solved_ = false;
    SetKind("MASKGAMEVIEW");
    // Must precede LoadChildren, as each mask computes its ray angle from this point while it is
    // built.
    if (RequireLayer(kRayCentre, "the ray centre"))
        rayCentre_ = GetAtlas()->FindLayer(kRayCentre)->GetCenter();
    LoadChildren(definition);
    solved_ = false;

    if (holders_.size() != CMaskBoard::kHolders)
        MarkMalformed("it has " + std::to_string(holders_.size()) + " holders instead of 13");
    if (leftBuffer_ == nullptr) MarkMalformed("it has no RIGHTMASK \"left_buffer\"");
    if (rightBuffer_ == nullptr) MarkMalformed("it has no RIGHTMASK \"right_buffer\"");
    // Two holders of one number would share one left mask, and no shuffle could move every
    // mask off its own holder.
    for (std::size_t i = 0; i < holders_.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (holders_[i]->GetValue("number") == holders_[j]->GetValue("number"))
                MarkMalformed("the holders \"" + holders_[j]->GetName() + "\" and \"" + holders_[i]->GetName() +
                              "\" have the same number");
    CMaskAvatar* hidden = nullptr;
    if (RequireEntity("ava2", "the photo")) {
        hidden = DynamicCast<CMaskAvatar>(FindEntity("ava2"));
        if (hidden == nullptr) MarkMalformed("the photo \"ava2\" is not an AVATAR");
    }
    // The checks above guarantee all 15 slots have a piece, so GetSlot can't return null in this
    // block.
    if (!IsMalformed()) {
        for (int slot = 0; slot < CMaskBoard::kSlots; ++slot) {
            CMaskBase* piece = GetSlot(slot);
            const auto found = std::find(leftMasks_.begin(), leftMasks_.end(), piece->GetPartner());
            // A buffer without a partner isn't found in the list and gets -1, the empty state that
            // the exchanges of the shuffle rely on.
            const int mask = found != leftMasks_.end() ? static_cast<int>(found - leftMasks_.begin()) : -1;
            board_.SetSlot(slot, piece->GetValue("number"), mask);
            piece->SetSlot(slot);
        }
        // The moves are planned on a copy of the board and made on the pieces.
        CMaskBoard plan = board_;
        // MoveMask also applies each move to board_, so shuffling board_ itself would count every
        // move twice; this way it ends up equal to the plan.
        for (const auto& [from, to] : plan.Shuffle()) MoveMask(GetSlot(from), GetSlot(to));
    }
    if (hidden != nullptr) hidden->HideAll();
    // Two steps of 0.15 seconds outlast the 0.2 second fade: opacity goes from 1 to 0.25, then
    // below 0, where it is clamped and the fade ends. The photo's first click can then show the
    // group.
    Update(0.15f);
    Update(0.15f);
    AddSound(kSoundMove, "mi_masks_swap_mask");
    AddSound(kSoundHideGroup, "mi_masks_swap_foto2");
    AddSound(kSoundShowGroup, "mi_masks_swap_foto");
    AddSound(kSoundSelect, "set_in3");
}

CMaskGameView::~CMaskGameView() = default;

TVec2 CMaskGameView::PositionOf(const std::string& id, const std::string& number, bool buffers) {
    // A holder and the left mask of the same number get the same item, hence the same position and
    // ray, so a mask at home stands unturned. Number "3" gives "21_basement_mg2_center_place3";
    // "7" has an item name of its own.
    std::string item = number == "7" ? "21_basement_mg2_mask_placecenter" : "21_basement_mg2_center_place" + number;
    if (buffers && id == kLeftBufferId) item = "21_basement_mg2_center_left_mask_left";
    if (buffers && id == kRightBufferId) item = "21_basement_mg2_center_right_mask_left";
    if (!RequireLayer(item, "the position of \"" + id + "\"")) return TVec2();
    return GetAtlas()->FindLayer(item)->GetCenter();
}

std::unique_ptr<CVisual> CMaskGameView::MakeVisual(TXmlNode& element) {
    return MakeLayerVisual(AttributeOr(element, "defModel", element.GetAttribute("id")));
}

bool CMaskGameView::LoadElement(TXmlNode& element) {
    const std::string id = element.GetAttribute("id");
    const std::string number = element.GetAttribute("number");
    if (element.IsName("RIGHTMASK")) {
        const TVec2 position = PositionOf(id, number, true);
        auto piece = std::make_unique<CMaskBase>(element, this, MakeVisual(element), position);
        const bool buffer = id == kLeftBufferId || id == kRightBufferId;
        // The lookup finds pieces already added, so a left mask has to stand before its holder in
        // the definition. A buffer may do without one.
        if (auto* left = DynamicCast<CMaskBase>(FindEntity("left_" + number)))
            piece->Link(left);
        else if (!buffer)
            MarkMalformed("the left mask \"left_" + number + "\" of holder \"" + id + "\" is missing");
        if (id == kLeftBufferId) {
            piece->MakeBuffer();
            leftBuffer_ = piece.get();
        } else if (id == kRightBufferId) {
            piece->MakeBuffer();
            rightBuffer_ = piece.get();
        } else {
            // The order of the holders in the definition becomes their slot order on the board.
            holders_.push_back(piece.get());
        }
        // The entity list takes ownership; the pointers stored above stay valid because the object
        // itself doesn't move.
        AddEntity(std::move(piece));
    } else if (element.IsName("LEFTMASK")) {
        const TVec2 position = PositionOf(id, number, false);
        auto piece = std::make_unique<CMaskActive>(element, this, MakeVisual(element), position);
        leftMasks_.push_back(piece.get());
        // Must stay paired with the push to leftMasks_ above: the constructor uses an index into
        // that list as the board's mask index.
        board_.AddMask(number);
        AddEntity(std::move(piece));
    } else if (element.IsName("AVATAR")) {
        auto photo = std::make_unique<CMaskAvatar>(element, this, MakeVisual(element));
        TXmlNode* child = nullptr;
        while (element.NextChild(child)) {
            if (!child->IsName("MASK")) continue;
            const std::string name = child->GetAttribute("id");
            // The pieces of a group have to be loaded before the photo that names them.
            CBaseEntity* piece = FindEntity(name);
            if (piece == nullptr) MarkMalformed("the piece \"" + name + "\" of photo \"" + id + "\" is missing");
            else if (auto* mask = DynamicCast<CMaskBase>(piece)) photo->AddMask(mask);
            else MarkMalformed("the piece \"" + name + "\" of photo \"" + id + "\" is not a mask");
        }
        AddEntity(std::move(photo));
    } else if (element.IsName("SIMPLE")) {
        // A decoration: its picture is not a part of the game, so a missing one is no fault.
        auto piece = std::make_unique<CMiniGameDecoration>(element, this,
                                                           MakeLayerVisual(AttributeOr(element, "defModel", id), std::string()));
        piece->SetValue("pick", "false");
        AddEntity(std::move(piece));
    } else if (element.IsName("CRYSTAL")) {
        // Two pictures and no piece owns them: nothing is built.
        return false;
    } else {
        return false;
    }
    return true;
}

CMaskBase* CMaskGameView::GetSlot(int slot) const {
    // Slot 13 is a buffer even if a definition brings more holders. A slot of -1 falls through to
    // null, which is how GetSelected reports that nothing is selected.
    if (slot >= 0 && slot < static_cast<int>(holders_.size()) && slot < CMaskBoard::kHolders) return holders_[slot];
    if (slot == CMaskBoard::kLeftBuffer) return leftBuffer_;
    if (slot == CMaskBoard::kRightBuffer) return rightBuffer_;
    return nullptr;
}

bool CMaskGameView::CanPlay() {
    // A running flight blocks play because the board doesn't yet know of its move; a second move
    // planned then would start from stale slots.
    return GetEffects().empty() && IsInitialized() && !IsLocked() && !solved_ && !IsComplete();
}

void CMaskGameView::Select(CMaskBase* holder) {
    if (!CanPlay() || holder == nullptr) return;
    // Read before the board is asked, because an accepted move clears the board's selection.
    CMaskBase* previous = GetSelected();
    CMaskBoard::TMove move{-1, -1};
    switch (board_.Select(holder->GetSlot(), move)) {
    case CMaskBoard::ESelect::Refused:
        return;
    case CMaskBoard::ESelect::Selected:
        // Clearing comes before setting, so clicking the selected holder again leaves it selected.
        if (previous != nullptr) previous->SetSelected(false);
        holder->SetSelected(true);
        PlaySound(kSoundSelect, 0);
        return;
    case CMaskBoard::ESelect::Move:
        break;
    }
    if (previous != nullptr) previous->SetSelected(false);
    AddEffect(std::make_unique<CMaskFly>(this, GetSlot(move.first), GetSlot(move.second)), true);
    PlaySound(kSoundMove, 0);
}

void CMaskGameView::Deselect() {
    // The piece is found through the board's selection, so its flag has to be cleared before the
    // board forgets the slot.
    if (CMaskBase* selected = GetSelected()) selected->SetSelected(false);
    board_.Deselect();
}

void CMaskGameView::MoveMask(CMaskBase* from, CMaskBase* to) {
    CMaskBase* mask = from->GetPartner();
    // An empty source is allowed: nothing is placed, and the target ends up without a partner.
    if (mask != nullptr) mask->PlaceAt(to->GetPos(), to->GetAngle());
    from->Update(0.0f);
    to->Link(mask);
    from->Link(nullptr);
    board_.Move(from->GetSlot(), to->GetSlot());
}

void CMaskGameView::OnFlightDone(CMaskBase* from, CMaskBase* to) { board_.Move(from->GetSlot(), to->GetSlot()); }

// Only the flag changes here; the view's Update acts on it.
void CMaskGameView::CheckSolved() { solved_ = board_.IsSolved(); }

void CMaskGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (!solved_) return;
    // Reset so that completion runs once; from here on the lock and the completed state keep
    // CanPlay false.
    solved_ = false;
    // Brings back holders that a photo has hidden, and through Show their left masks as well.
    for (CMaskBase* holder : holders_) holder->Show();
    SetLocked();
    Complete();
}

void CMaskGameView::Draw() {
    IView::Draw();
    auto draw = [](CMaskBase* piece) {
        if (piece == nullptr) return;
        // The left mask is drawn first, so the holder's picture lies over it.
        if (CMaskBase* partner = piece->GetPartner()) partner->Draw();
        piece->Draw();
    };
    for (CMaskBase* holder : holders_) draw(holder);
    draw(leftBuffer_);
    draw(rightBuffer_);
    if (IsComplete()) IView::Draw();
}
