/*
 * Runs a puzzle in which stones are turned through numbered pictures and exchanged between places
 * until each place holds its own stone with the right picture. The board holds the state, and
 * stones and places refer to it by index, a stone sharing its index with the place it starts on. A
 * click on a place turns its stone in two cross-fades; a click on a button starts an effect that
 * moves two stones and exchanges them on the board halfway. Both paths call CheckSolved, which
 * lights signs and raises a flag that the view's Update turns into completion.
 */
#include "minigames/stone_game.h"

#include <algorithm>
#include <cmath>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/sprite.h"
#include "minigames/piece_readers.h"
#include "scene/visual.h"

namespace {

constexpr float kPi = 3.14159265f;
// Rates are per second: a cross-fade at 2 lasts 0.5 s, and a button's glow at 4 reaches 1.0 in
// 0.25 s. A sign stops at 0.5 after 0.125 s.
constexpr float kFadeRate = 2.0f;
constexpr float kGlowRate = 4.0f;
constexpr float kSignGlow = 0.5f;
constexpr float kButtonGlow = 1.0f;
constexpr float kClickGlow = 0.2f;

std::string PictureName(const std::string& number, int k) {
    return "fruad_star_minigame_anim_kamen_" + number + "_" + std::to_string(k);
}

}  // namespace

// ---- CStoneBoard -------------------------------------------------------------------------------

int CStoneBoard::AddStone(const std::string& id, const std::string& number, int correct) {
    SStone stone;
    stone.id = id;
    stone.number = number;
    stone.correct = correct;
    stones_.push_back(stone);
    // The place takes the stone's number as its id and starts with that stone on it, so a new
    // board has each stone on its own place.
    places_.push_back(SPlace{number, GetCount() - 1});
    return GetCount() - 1;
}

int CStoneBoard::FindPlace(const std::string& id) const {
    for (int place = 0; place < static_cast<int>(places_.size()); ++place)
        if (places_[place].id == id) return place;
    return -1;
}

bool CStoneBoard::StartTurn(int stone) {
    SStone& s = stones_[stone];
    if (s.next != 0) return false;
    s.phase = 0;
    s.next = NextPicture(s.picture);
    return true;
}

CStoneBoard::EStep CStoneBoard::EndTransition(int stone) {
    SStone& s = stones_[stone];
    if (s.next == 0) return EStep::None;
    s.picture = s.next;
    // A turn is two transitions. The first end makes the coming picture current and at once names
    // another one; only the second end brings the stone to rest.
    if (s.phase == 0) {
        s.phase = 1;
        s.next = NextPicture(s.picture);
        return EStep::Middle;
    }
    s.next = 0;
    s.phase = 0;
    return EStep::End;
}

bool CStoneBoard::IsRight(int stone) const {
    const SStone& s = stones_[stone];
    // The coming picture counts as much as the current one, so with correct = 3 a stone fading
    // from picture 2 to 3 is already right.
    return s.picture == s.correct || (s.next != 0 && s.next == s.correct);
}

bool CStoneBoard::IsCorrect(int place) const {
    const int stone = places_[place].stone;
    // An empty place has stone -1 and is not correct; the test on the sign comes before the index
    // is used.
    return stone >= 0 && stones_[stone].number == places_[place].id && IsRight(stone);
}

bool CStoneBoard::IsSolved() const {
    for (int place = 0; place < static_cast<int>(places_.size()); ++place)
        if (!IsCorrect(place)) return false;
    return true;
}

bool CStoneBoard::CanSwap(int a, int b) const {
    const int count = static_cast<int>(places_.size());
    if (a < 0 || b < 0 || a >= count || b >= count) return false;
    for (const int place : {a, b})
        if (places_[place].stone >= 0 && IsTurning(places_[place].stone)) return false;
    return true;
}

void CStoneBoard::Swap(int a, int b) { std::swap(places_[a].stone, places_[b].stone); }

int CStoneBoard::AngleFor(const std::string& stone, const std::string& place) {
    // Rows are stones, columns are places, in degrees. A stone on its own place has 0; stone1 on
    // place 2 has 110 and stone2 on place 1 the opposite, -110. Names outside the tables end in 0.
    static const int kAngles[4][4] = {
        {0, 110, -70, 180},
        {-110, 0, 180, 70},
        {70, 180, 0, -110},
        {180, -70, 110, 0},
    };
    static const char* const kStones[] = {"stone1", "stone2", "stone3", "stone4"};
    static const char* const kPlaces[] = {"1", "2", "3", "4"};
    for (int s = 0; s < 4; ++s) {
        if (stone != kStones[s]) continue;
        for (int p = 0; p < 4; ++p)
            if (place == kPlaces[p]) return kAngles[s][p];
    }
    return 0;
}

float CStoneBoard::AngleRadians(const std::string& stone, const std::string& place) {
    return static_cast<float>(AngleFor(stone, place)) / 180.0f * kPi;
}

// ---- CStone ------------------------------------------------------------------------------------

CStone::CStone(TXmlNode& element, CStoneGameView* view, int index)
    : CMiniGameEntity(element, view, nullptr), game_(view), index_(index) {
    // The view writes the definition's own STONE element back instead.
    saved_ = false;
}

CStone::~CStone() = default;

void CStone::AddPicture(std::unique_ptr<CVisual> picture) { pictures_.push_back(std::move(picture)); }

CVisual* CStone::GetPicture(int number) const {
    // Picture numbers start at 1, so number 3 is pictures_[2]. The 0 of a stone at rest gives
    // null, which is why callers of GetNext test it.
    return number >= 1 && number <= static_cast<int>(pictures_.size()) ? pictures_[number - 1].get() : nullptr;
}

CVisual* CStone::GetCurrent() const { return GetPicture(game_->GetBoard().GetStone(index_).picture); }

CVisual* CStone::GetNext() const { return GetPicture(game_->GetBoard().GetStone(index_).next); }

bool CStone::IsTurning() const { return game_->GetBoard().IsTurning(index_); }

bool CStone::IsRight() const { return game_->GetBoard().IsRight(index_); }

int CStone::GetLevel() const {
    const CVisual* current = GetCurrent();
    return current != nullptr ? current->GetLevel() : 0;
}

int CStone::GetSubLevel() const {
    const CVisual* current = GetCurrent();
    return current != nullptr ? current->GetSubLevel() : 0;
}

void CStone::StartTurn() {
    if (IsTurning()) return;
    game_->PlaySound(CStoneGameView::kSoundTurn, 0);
    // The board has to start first: only then does GetNext find the coming picture, which must be
    // transparent before the fade begins.
    game_->GetBoard().StartTurn(index_);
    if (CVisual* next = GetNext()) next->SetFloat("entity.trans", 0.0f);
}

void CStone::Update(float seconds) {
    CEntity::Update(seconds);
    if (CVisual* current = GetCurrent()) current->Update(seconds);
    if (CVisual* next = GetNext()) next->Update(seconds);
    if (!IsTurning()) return;
    // crossFade_ runs from 1 down to 0 for each of the two transitions, so a full turn lasts about
    // 1 s.
    crossFade_ -= kFadeRate * seconds;
    const bool ended = crossFade_ <= 0.0f;
    // Clamped, or the square root below would give an opacity above 1.
    if (ended) crossFade_ = 0.0f;
    if (CVisual* current = GetCurrent()) current->SetFloat("entity.trans", crossFade_);
    // The square root lets the new picture come in faster than the old one goes: at crossFade_
    // 0.75 the old one has 0.75 and the new one already 0.5.
    if (CVisual* next = GetNext()) next->SetFloat("entity.trans", std::sqrt(1.0f - crossFade_));
    if (!ended) return;
    crossFade_ = 1.0f;
    if (game_->GetBoard().EndTransition(index_) == CStoneBoard::EStep::Middle) {
        if (CVisual* next = GetNext()) {
            next->SetFloat("entity.trans", 0.0f);
            next->Update(0.0f);
        }
        // Asked at the middle, not at the end: the picture the stone will rest on is then already
        // its next one, and IsRight counts it.
        game_->CheckSolved();
    }
}

void CStone::Draw() {
    if (!IsDrawn()) return;
    if (CVisual* current = GetCurrent()) current->Draw();
    if (CVisual* next = GetNext()) next->Draw();
}

void CStone::SetAngle(float radians) {
    // Every picture is set, not just the shown one, since a turn brings up others that must lie at
    // the same angle.
    for (const auto& picture : pictures_) picture->SetFloat("entity.angle", radians);
}

void CStone::SetPosition(const TVec2& position) {
    for (const auto& picture : pictures_) picture->SetVector("entity.pos", position);
}

void CStone::SetFlip(bool flipX, bool flipY) {
    if (flipX) flipX_ = !flipX_;
    if (flipY) flipY_ = !flipY_;
    for (const auto& picture : pictures_)
        if (CSpriteAnimModel* model = EntitySprite(picture.get()))
            if (TSprite* sprite = model->GetSprite()) sprite->SetFlip(flipX_, flipY_);
}

// ---- CStonePlace -------------------------------------------------------------------------------

CStonePlace::CStonePlace(const std::string& id, CStoneGameView* view, std::unique_ptr<CVisual> visual, int index)
    : CMiniGameEntity(id, view, std::move(visual)), game_(view), index_(index) {
    saved_ = false;
    // A place is not drawn; its picture serves as the click outline and as a fixed position for
    // the stones to move between.
    SetValue("draw", "false");
    SetValue("pick", "false");
}

bool CStonePlace::Click(const TPoint& point) {
    CVisual* visual = GetCVisual();
    if (visual == nullptr || !visual->HitTestPrecise(point) || !game_->CanPlay()) return false;
    CStone* stone = GetStone();
    if (stone == nullptr) return true;
    if (IsCorrect())
        if (CStoneHelper* sign = game_->GetSign(GetName())) sign->Hide();
    stone->StartTurn();
    return true;
}

bool CStonePlace::IsCorrect() const { return game_->GetBoard().IsCorrect(index_); }

CStone* CStonePlace::GetStone() const {
    const int stone = game_->GetBoard().GetStoneOn(index_);
    return stone >= 0 ? game_->GetStone(stone) : nullptr;
}

TVec2 CStonePlace::GetPosition() const {
    const CVisual* visual = GetCVisual();
    return visual != nullptr ? visual->GetPosition() : TVec2();
}

// ---- CStoneHelper and CStoneButton ---------------------------------------------------------------

CStoneHelper::CStoneHelper(TXmlNode& element, CStoneGameView* view, std::unique_ptr<CVisual> visual, float maximum)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), maximum_(maximum) {
    saved_ = false;
    SetValue("pick", "false");
    SetValue("click_mode", "full");
}

void CStoneHelper::Update(float seconds) {
    CEntity::Update(seconds);
    if (showing_) {
        glow_ += kGlowRate * seconds;
        if (glow_ > maximum_) {
            glow_ = maximum_;
            showing_ = false;
            // The sound comes when a rise ends, and only if the glow had fallen to nothing before;
            // leaving a button and coming back in mid-fall stays silent.
            if (button_ && fadedOut_) game_->PlaySound(CStoneGameView::kSoundHover, 0);
            fadedOut_ = false;
        }
    }
    if (hiding_) {
        glow_ -= kGlowRate * seconds;
        if (glow_ < 0.0f) {
            glow_ = 0.0f;
            fadedOut_ = true;
            hiding_ = false;
        }
    }
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.trans", glow_);
}

void CStoneHelper::Show() {
    // Setting one flag and clearing the other keeps rise and fall from running together. The glow
    // itself is left alone, so a reversal goes on from the level reached.
    showing_ = true;
    hiding_ = false;
}

void CStoneHelper::Hide() {
    hiding_ = true;
    showing_ = false;
}

CStoneButton::CStoneButton(TXmlNode& element, CStoneGameView* view, std::unique_ptr<CVisual> visual)
    : CStoneHelper(element, view, std::move(visual), kButtonGlow),
      first_(element.GetAttribute("stone1")),
      second_(element.GetAttribute("stone2")) {
    button_ = true;
}

bool CStoneButton::Click(const TPoint& point) {
    // The button has to have risen above 0.2 first, which takes about 0.05 s of hovering from
    // dark.
    if (!HitTest(point) || !game_->CanPlay() || GetGlow() <= kClickGlow) return false;
    game_->SwapStones(first_, second_);
    return true;
}

bool CStoneButton::OnMouseMove(const TPoint&, const TPoint& point) {
    if (HitTest(point) && game_->CanPlay()) {
        Show();
        return true;
    }
    Hide();
    return false;
}

// ---- CStoneEffect ------------------------------------------------------------------------------

CStoneEffect::CStoneEffect(CStoneGameView* view, CStonePlace* first, CStonePlace* second)
    : game_(view), first_(first), second_(second) {
    // Both paths are fixed at the start from the places' positions, which do not move as the
    // stones do.
    forward_.AddKey(0.0f, first->GetPosition(), 1.0f);
    forward_.AddKey(kDuration, second->GetPosition(), 0.0f);
    back_.AddKey(0.0f, second->GetPosition(), 1.0f);
    back_.AddKey(kDuration, first->GetPosition(), 0.0f);
    game_->PlaySound(CStoneGameView::kSoundSwap, 0);
}

void CStoneEffect::Update(float dt) {
    if (IsFinished()) return;
    time_ = std::min(time_ + dt, kDuration);
    Apply();
    if (time_ >= kDuration) OnFinish();
}

void CStoneEffect::Apply() {
    const float t = time_;
    float scale = 0.0f;
    float trans = 0.0f;
    // Size shrinks from 1 to 0.5 and grows back, while opacity follows a cube: at t = 0.25 the
    // scale is 0.75 and the opacity 0.125, the same as at t = 0.75.
    if (t <= 0.5f) {
        scale = (1.0f - 2.0f * t) * 0.5f + 0.5f;
        trans = std::pow(1.0f - 2.0f * t, 3.0f);
    } else {
        // Done once, in the first step past the half, when the stones are almost invisible and a
        // change of angle shows least.
        if (!exchanged_) Exchange();
        scale = (t - 0.5f) * 2.0f * 0.5f + 0.5f;
        trans = std::pow((t - 0.5f) * 2.0f, 3.0f);
    }
    // Before the exchange the stone of the first place travels forward; after it, that stone
    // lies on the second place and keeps travelling forward.
    CStone* forward = exchanged_ ? second_->GetStone() : first_->GetStone();
    CStone* back = exchanged_ ? first_->GetStone() : second_->GetStone();
    for (CStone* stone : {forward, back}) {
        if (stone == nullptr) continue;
        // The current picture is enough here: CanSwap refuses turning stones, and CanPlay refuses
        // new turns while an effect runs.
        if (CVisual* current = stone->GetCurrent()) {
            current->SetFloat("entity.scale", scale);
            current->SetFloat("entity.trans", trans);
        }
    }
    if (forward != nullptr) forward->SetPosition(forward_.Evaluate(t));
    if (back != nullptr) back->SetPosition(back_.Evaluate(t));
}

void CStoneEffect::Exchange() {
    exchanged_ = true;
    CStone* s1 = first_->GetStone();
    CStone* s2 = second_->GetStone();
    // Each stone gets the angle for the place it is going to, so the stones are fetched before the
    // board swaps them.
    if (s1 != nullptr) s1->SetAngle(CStoneBoard::AngleRadians(s1->GetName(), second_->GetName()));
    if (s2 != nullptr) s2->SetAngle(CStoneBoard::AngleRadians(s2->GetName(), first_->GetName()));
    game_->GetBoard().Swap(first_->GetIndex(), second_->GetIndex());
}

void CStoneEffect::OnFinish() {
    if (IsFinished()) return;
    SetFinished(true);
    // When ended early, the effect jumps to its end; Apply then still does the exchange if the
    // half had not been passed.
    if (time_ < kDuration) {
        time_ = kDuration;
        Apply();
    }
    game_->CheckSolved();
}

// ---- CStoneGameView ----------------------------------------------------------------------------

CStoneGameView::CStoneGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    solved_ = false;
    SetKind("STONEGAMEVIEW");
    LoadChildren(definition);
    solved_ = false;
    for (const char* id : {"stone1", "stone2", "stone3", "stone4"}) RequireEntity(id, "the stone");
    for (int place = 0; place < static_cast<int>(places_.size()); ++place)
        if (GetSign(board_.GetPlaceId(place)) == nullptr)
            MarkMalformed("the sign \"sign" + board_.GetPlaceId(place) + "\" of place \"" + board_.GetPlaceId(place) + "\" is missing");
    if (IsInitialized()) Init();
    AddSound(kSoundTurn, "mi_stones_3d_click_stone");
    AddSound(kSoundSwap, "mi_stones_3d_swap_stone");
    AddSound(kSoundHover, "mi_stones_3d_mouse_over");
}

CStoneGameView::~CStoneGameView() = default;

bool CStoneGameView::LoadElement(TXmlNode& element) {
    const std::string id = element.GetAttribute("id");
    if (element.IsName("STONE")) {
        const std::string number = element.GetAttribute("number");
        const int correct = static_cast<int>(StringToFloat(element.GetAttribute("correct")));
        if (correct < 1 || correct > CStoneBoard::kPictures)
            MarkMalformed("stone \"" + id + "\" has no right picture from 1 to 8");
        // This index must also be the position in places_ and stones_; both get their entry in
        // this same branch.
        const int index = board_.AddStone(id, number, correct);
        auto stone = std::make_unique<CStone>(element, this, index);
        for (int k = 1; k <= CStoneBoard::kPictures; ++k) {
            const std::string item = PictureName(number, k);
            std::unique_ptr<CVisual> picture = MakeLayerVisual(item);
            if (k == CStoneBoard::kRestPicture) {
                // The place gets a second visual of the same item, so the stone can move away
                // without taking the click outline with it.
                auto place = std::make_unique<CStonePlace>(number, this, MakeLayerVisual(item), index);
                places_.push_back(place.get());
                AddEntity(std::move(place));
            }
            stone->AddPicture(std::move(picture));
        }
        stones_.push_back(stone.get());
        AddEntity(std::move(stone));
    } else if (element.IsName("BUTTON") || element.IsName("SIGN")) {
        std::unique_ptr<CVisual> owned = MakeLayerVisual(AttributeOr(element, "defModel", id));
        CVisual* visual = owned.get();
        if (element.IsName("BUTTON")) {
            AddEntity(std::make_unique<CStoneButton>(element, this, std::move(owned)));
        } else {
            AddEntity(std::make_unique<CStoneHelper>(element, this, std::move(owned), kSignGlow));
            if (CSpriteAnimModel* model = EntitySprite(visual))
                if (TSprite* sprite = model->GetSprite()) sprite->SetBlendMode(1);
        }
    } else {
        return false;
    }
    return true;
}

void CStoneGameView::Init() {
    CMiniGame::Init();
    for (const char* id : {"stone1", "stone2", "stone3", "stone4"})
        if (CBaseEntity* stone = FindEntity(id)) stone->SetValue("draw", "true");
}

bool CStoneGameView::CanPlay() {
    // A running swap blocks clicks, but a turning stone does not, so several stones can turn at
    // once.
    return IsInitialized() && !IsComplete() && !IsLocked() && !solved_ && GetEffects().empty();
}

CStonePlace* CStoneGameView::FindPlace(const std::string& id) const {
    const int place = board_.FindPlace(id);
    return place >= 0 ? places_[place] : nullptr;
}

CStoneHelper* CStoneGameView::GetSign(const std::string& placeId) const {
    return DynamicCast<CStoneHelper>(FindEntity("sign" + placeId));
}

void CStoneGameView::HideSign(const std::string& placeId) {
    if (CStoneHelper* sign = GetSign(placeId)) sign->Hide();
}

void CStoneGameView::CheckSolved() {
    bool failed = false;
    for (int place = 0; place < static_cast<int>(places_.size()); ++place) {
        if (board_.IsCorrect(place)) {
            // Signs are only lit here; they are put out when a click turns a stone or a swap
            // begins.
            if (CStoneHelper* sign = GetSign(board_.GetPlaceId(place))) sign->Show();
        } else {
            failed = true;
        }
    }
    if (!failed) solved_ = true;
}

void CStoneGameView::SwapStones(const std::string& first, const std::string& second) {
    CStonePlace* a = FindPlace(first);
    CStonePlace* b = FindPlace(second);
    // Both ids name places here, although they come from the button's stone1 and stone2
    // attributes.
    if (!CanPlay() || a == nullptr || b == nullptr || !board_.CanSwap(a->GetIndex(), b->GetIndex())) return;
    for (CStonePlace* place : {a, b})
        if (place->IsCorrect()) HideSign(place->GetName());
    AddEffect(std::make_unique<CStoneEffect>(this, a, b), true);
}

void CStoneGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    // Until this step solved_ itself blocks play through CanPlay; from here the lock does.
    if (!solved_) return;
    solved_ = false;
    SetLocked();
    Complete();
}
