/*
 * Runs a puzzle where two rows of eight colours must match, with one set of colours in the rules
 * object and a parallel set of pointers to pieces in the view. A click reaches the lever or a
 * crystal, which asks the view, which asks the rules; pictures move only after the rules accept.
 * The lever reports back when its pull ends, and that advances the phase and picks the curve the
 * panel follows. The view's Update then moves the panel, shuffles the pattern while it is hidden
 * and declares the win once the panel has returned. Any swap must be made in both the colours and
 * the pointers, or the judgement no longer fits the picture.
 */
#include "minigames/memory_game.h"

#include <cmath>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "minigames/piece_readers.h"
#include "quest/quest.h"
#include "scene/visual.h"
#include "ui/cursor_manager.h"

namespace {

constexpr float kPanelRise = -170.0f;
constexpr float kFlipAngle = 3.14159274f;
constexpr float kFlipDistance = 10.0f;
// Flight time of a crystal. StartMove has a literal middle key at 0.375, half of this, so the two
// must change together.
constexpr float kMoveTime = 0.75f;
// Equals the time of the last opacity key in the CCrystalLever constructor, so the lever is fully
// faded back when the pull ends.
constexpr float kLeverTime = 0.7f;

// The casts drop the fraction towards zero. Null is accepted because a piece may lack one of its
// two pictures.
void PlaceVisual(CVisual* visual, const TVec2& point) {
    if (visual == nullptr) return;
    visual->SetPos(static_cast<int>(point.x), static_cast<int>(point.y));
}

}  // namespace

// ---- CCrystalMemory ----------------------------------------------------------------------------

bool CCrystalMemory::IsSolved() const {
    // Colours are compared, not pieces, so two crystals of the same colour are interchangeable and
    // several arrangements can count as solved.
    for (int place = 0; place < kPlaces; ++place)
        if (crystals_[place] != triangles_[place]) return false;
    return true;
}

CCrystalMemory::ESelect CCrystalMemory::Select(int place, bool initialised) {
    // The place test also catches the -1 that IndexOf gives for an unknown crystal. A refusal
    // leaves the current selection as it was.
    if (!initialised || phase_ != 1 || place < 0 || place >= kPlaces) return ESelect::Refused;
    if (selected_ < 0) {
        selected_ = place;
        return ESelect::Selected;
    }
    if (selected_ == place) return ESelect::Refused;
    std::swap(crystals_[place], crystals_[selected_]);
    selected_ = -1;
    return ESelect::Swapped;
}

std::vector<CCrystalMemory::EEyes> CCrystalMemory::NextPhase(bool redShown) {
    std::vector<EEyes> eyes;
    switch (phase_) {
    case 0:
        eyes.push_back(EEyes::BlueHide);
        phase_ = 1;
        break;
    case 1:
        // The answer is judged here, as the panel starts back. Select refuses outside phase 1, so
        // the colours stay fixed until the view tests them again at the end of the slide.
        eyes.push_back(IsSolved() ? EEyes::BlueShow : EEyes::RedShow);
        phase_ = 2;
        break;
    default:
        // The red eyes go out after a wrong answer; the blue ones light whenever the red ones
        // are not showing.
        if (!IsSolved() && redShown) {
            eyes.push_back(EEyes::RedHide);
            redShown = false;
        }
        // After a wrong answer with the red eyes showing, the result is RedHide then BlueShow,
        // because the flag was cleared above. With no red eyes showing it is BlueShow alone.
        if (!redShown) eyes.push_back(EEyes::BlueShow);
        phase_ = 0;
        break;
    }
    return eyes;
}

std::pair<int, int> CCrystalMemory::PickSwap() {
    // The upper bound stays under 8 so that the cast gives 0 to 7, for example 7.6 becomes 7. Both
    // draws may give the same place, which makes that swap a harmless no-op.
    const int a = static_cast<int>(RandomFloat(0.0f, 7.999f));
    const int b = static_cast<int>(RandomFloat(0.0f, 7.999f));
    return {a, b};
}

std::vector<std::pair<int, int>> CCrystalMemory::Shuffle() {
    std::vector<std::pair<int, int>> swaps;
    // The first round runs even if the pattern does not match yet. A further round follows only
    // while it still matches, which can happen when swaps cancel out or exchange equal colours.
    // The limit ends the loop when all colours are the same, after 100 rounds or 1600 swaps.
    for (int round = 0; round < kShuffleRounds && (round == 0 || IsSolved()); ++round) {
        for (int i = 0; i < kShuffleSwaps; ++i) {
            const auto swap = PickSwap();
            SwapTriangles(swap.first, swap.second);
            // Swaps that change nothing are recorded too; the view replays the list in order to
            // bring its pieces to the same arrangement.
            swaps.push_back(swap);
        }
    }
    return swaps;
}

// ---- CCrystal ----------------------------------------------------------------------------------

CCrystal::CCrystal(const std::string& id, CCrystalGameView* view, std::unique_ptr<CVisual> visual,
                   std::unique_ptr<CVisual> second)
    : CMiniGameEntity(id, view, std::move(visual)), game_(view), second_(std::move(second)) {
    saved_ = false;  // rebuilt from the game's own elements
    const CVisual* first = GetCVisual();
    // Measured once from the starting layout and kept for later moves. A missing picture counts as
    // standing at the origin.
    offset_ = (second_ != nullptr ? second_->GetPosition() : TVec2()) - (first != nullptr ? first->GetPosition() : TVec2());
    SetValue("pick", "false");
}

CCrystal::~CCrystal() = default;

TVec2 CCrystal::GetPicturePos() const {
    CVisual* visual = GetCVisual();
    return visual != nullptr ? visual->GetPosition() : TVec2();
}

void CCrystal::Draw() {
    if (second_ == nullptr || game_ == nullptr) return;
    // Push and pop must stay paired around the drawing, or the panel's shift would carry over to
    // whatever is drawn next.
    game_->PushPanelTransform();
    second_->Draw();
    game_->PopPanelTransform();
}

// A pending move is a single jump, whatever the time step. Update(0.0f) is therefore enough to
// apply it, and Shuffle relies on that.
void CCrystal::Update(float seconds) {
    CEntity::Update(seconds);
    if (second_ != nullptr) second_->Update(seconds);
    if (!movePending_) return;
    movePending_ = false;
    const float angle = flipped_ ? kFlipAngle : 0.0f;
    CVisual* visual = GetCVisual();
    if (visual != nullptr) visual->SetFloat("entity.angle", angle);
    if (second_ != nullptr) second_->SetFloat("entity.angle", angle);
    // A turned piece has its second picture on the other side.
    const TVec2 offset = flipped_ ? TVec2() - offset_ : offset_;
    // Truncated before the offset is added, so both pictures start from the same whole pixel. A
    // flipped piece with offset (4, -10) gets its second picture at (-4, 10) from the target.
    const TVec2 target(std::trunc(target_.x), std::trunc(target_.y));
    PlaceVisual(visual, target);
    PlaceVisual(second_.get(), target + offset);
}

void CCrystal::SetTarget(const CCrystal& other) {
    target_ = other.GetPicturePos();
    // The height is compared with where the picture stands now, so an earlier move must be applied
    // first. From y 300 to 340 the piece turns over; from 300 to 306 it keeps its side. A second
    // such move turns it back.
    if (std::fabs(GetPicturePos().y - target_.y) > kFlipDistance) flipped_ = !flipped_;
    movePending_ = true;
}

// ---- CCrystalBall ------------------------------------------------------------------------------

CCrystalBall::CCrystalBall(const std::string& id, CCrystalGameView* view, std::unique_ptr<CVisual> visual,
                           std::unique_ptr<CVisual> second)
    : CCrystal(id, view, std::move(visual), std::move(second)), highlight_(std::make_unique<TSpriteLight>(0.15f, 0.1f, 0.1f)) {
    highlight_->SetCallBack(this);
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual())) sprite->SetLight(highlight_.get());
}

// The picture belongs to the base class and outlives highlight_, which is destroyed first. A light
// set by someone else is left in place.
CCrystalBall::~CCrystalBall() {
    // The sprite model keeps a pointer to the light: it is taken back before the light goes.
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual()); sprite != nullptr && sprite->GetLight() == highlight_.get())
        sprite->SetLight(nullptr);
}

bool CCrystalBall::Click(const TPoint& point) {
    CVisual* visual = GetCVisual();
    // A crystal in flight or already selected ignores clicks, so a path is not restarted halfway.
    if (visual == nullptr || !visual->HitTestPrecise(point) || selected_ || IsMoving()) return false;
    if (game_ == nullptr || !game_->SelectCrystal(this)) return false;
    // Set after the second click of a pair as well, so both crystals show their light picture
    // during the flight and lose it on landing.
    selected_ = true;
    highlight_->Start(false);
    return true;
}

bool CCrystalBall::OnMouseMove(const TPoint&, const TPoint& point) {
    CVisual* visual = GetCVisual();
    const bool lit = visual != nullptr && visual->HitTestPrecise(point) && game_ != nullptr && game_->GetPhase() == 1 &&
                     !selected_ && !IsMoving();
    highlight_->Start(lit);
    return false;
}

void CCrystalBall::Draw() {
    // Drawn before the main picture, so the light lies beneath it.
    if (selected_ && second_ != nullptr) second_->Draw();
    CEntity::Draw();
}

void CCrystalBall::Update(float seconds) {
    // Skips CCrystal::Update on purpose: there movePending_ means one jump to target_, while here
    // it stays set for the whole flight along path_.
    CEntity::Update(seconds);
    if (second_ != nullptr) second_->Update(seconds);
    highlight_->Update(seconds);
    if (!movePending_) return;
    moveTime_ += seconds;
    const TVec2 point = path_.Evaluate(moveTime_);
    const TVec2 whole(std::trunc(point.x), std::trunc(point.y));
    PlaceVisual(GetCVisual(), whole);
    PlaceVisual(second_.get(), whole + offset_);
    // Tested after placing the pictures, so the last placement uses a time past the final key.
    // Resetting moveTime_ here is what lets the next StartMove begin at zero.
    if (moveTime_ > kMoveTime) {
        movePending_ = false;
        selected_ = false;
        if (arrivalSound_ && game_ != nullptr) game_->PlaySound(CCrystalGameView::kSoundArrive, 0);
        arrivalSound_ = false;
        moveTime_ = 0.0f;
    }
}

void CCrystalBall::OnCallBack(std::intptr_t) {
    if (game_ != nullptr) game_->PlaySound(CCrystalGameView::kSoundHighlight, 0);
}

void CCrystalBall::StartMove(const CCrystalBall& other, bool arrivalSound) {
    path_.Clear();
    const TVec2 from = GetPicturePos();
    const TVec2 to = other.GetPicturePos();
    // Negative y is up. Flying from (100, 200) to (300, 200), the crystal passes through (200,
    // 150) halfway.
    const TVec2 middle = (from + to) * 0.5f + TVec2(0.0f, -50.0f);
    path_.AddKey(0.0f, from, 1.0f);
    path_.AddKey(0.375f, middle, 0.5f);
    path_.AddKey(kMoveTime, to, 0.0f);
    arrivalSound_ = arrivalSound;
    movePending_ = true;
}

// ---- CCrystalLever -----------------------------------------------------------------------------

CCrystalLever::CCrystalLever(const std::string& id, CCrystalGameView* view, std::unique_ptr<CVisual> visual,
                             std::unique_ptr<CVisual> second)
    : CMiniGameEntity(id, view, std::move(visual)), game_(view), second_(std::move(second)) {
    saved_ = false;
    // The main picture fades out by 0.2 s, stays hidden until 0.5 s and is back at 0.7 s. The
    // second picture gets one minus this value, so it is opaque while the first is hidden.
    opacity_.AddKey(0.0f, 1.0f, 1.0f);
    opacity_.AddKey(0.2f, 0.0f, 0.0f);
    opacity_.AddKey(0.5f, 0.0f, 0.0f);
    opacity_.AddKey(0.7f, 1.0f, 0.5f);
    if (second_ != nullptr) second_->SetFloat("entity.trans", 0.0f);
}

CCrystalLever::~CCrystalLever() = default;

bool CCrystalLever::Click(const TPoint& point) {
    CVisual* visual = GetCVisual();
    if (pulling_ || visual == nullptr || !visual->HitTestPrecise(point)) return false;
    // The view refuses while the panel moves, before the game is initialised and once it is
    // locked, so a pull cannot interrupt a slide.
    if (game_ == nullptr || !game_->CanPullLever()) return false;
    pulling_ = true;
    game_->PlaySound(CCrystalGameView::kSoundLever, 0);
    time_ = 0.0f;
    return true;
}

void CCrystalLever::Draw() {
    CEntity::Draw();
    // The second picture is drawn by hand, so it needs its own check to vanish when "draw" is
    // turned off.
    if (second_ != nullptr && IsDrawn()) second_->Draw();
}

void CCrystalLever::Update(float seconds) {
    CEntity::Update(seconds);
    if (second_ != nullptr) second_->Update(seconds);
    if (!pulling_) return;
    time_ += seconds;
    const float v = opacity_.Evaluate(time_);
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.trans", v);
    if (second_ != nullptr) second_->SetFloat("entity.trans", 1.0f - v);
    if (time_ > kLeverTime) {
        pulling_ = false;
        // The phase changes when the pull ends, not at the click, so the answer is judged on the
        // crystals as they are at this moment.
        if (game_ != nullptr) game_->NextPhase();
    }
}

// ---- CCrystalFront -----------------------------------------------------------------------------

CCrystalFront::CCrystalFront(const std::string& id, CCrystalGameView* view, std::unique_ptr<CVisual> visual)
    : CMiniGameEntity(id, view, std::move(visual)), game_(view) {
    saved_ = false;
    SetValue("pick", "false");
}

void CCrystalFront::Draw() {
    if (game_ == nullptr) return;
    game_->PushPanelTransform();
    CEntity::Draw();
    game_->PopPanelTransform();
}

// ---- CCrystalGameView --------------------------------------------------------------------------

CCrystalGameView::CCrystalGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas)
    : CMiniGame(definition, quest, atlas) {
    SetKind("CRYSTALGAMEVIEW");
    // Loading happens in this constructor's body, where the lists and rules_ already exist and the
    // virtual LoadElement resolves to this class.
    LoadChildren(definition);
    if (crystals_.size() != CCrystalMemory::kPlaces)
        MarkMalformed("it has " + std::to_string(crystals_.size()) + " CRYSTAL elements instead of 8");
    if (triangles_.size() != CCrystalMemory::kPlaces)
        MarkMalformed("it has " + std::to_string(triangles_.size()) + " TRIANGLE elements instead of 8");
    if (lever_ == nullptr) MarkMalformed("it has no LEVER element");

    // Away in 1 s, hidden until 1.5 s, back at 2.5 s. Update shuffles just after 1.0 s, so moving
    // the second key means changing that test too.
    cycle_.AddKey(0.0f, TVec2(0.0f, 0.0f), 1.0f);
    cycle_.AddKey(1.0f, TVec2(0.0f, kPanelRise), 0.5f);
    cycle_.AddKey(1.5f, TVec2(0.0f, kPanelRise), 0.0f);
    cycle_.AddKey(2.5f, TVec2(0.0f, 0.0f), 0.5f);
    hide_.AddKey(0.0f, TVec2(0.0f, 0.0f), 1.0f);
    hide_.AddKey(1.0f, TVec2(0.0f, kPanelRise), 0.0f);
    show_.AddKey(0.0f, TVec2(0.0f, kPanelRise), 1.0f);
    show_.AddKey(1.0f, TVec2(0.0f, 0.0f), 0.0f);
    curve_ = &cycle_;

    // Shuffling indexes eight triangles directly, so it must not run on a definition with the
    // wrong number of them.
    if (!IsMalformed()) {
        // The first check cycle runs to the point where the panel is out of sight and the
        // pattern shuffled; it goes on once the game is initialised. No sound is registered yet.
        rules_.SetPhase(2);
        NextPhase();
        warmup_ = true;
        Update(0.5f);
        // The two steps add up to 1.1 s, past the 1.0 s shuffle point and inside the hidden
        // stretch. With warmup_ cleared, Update holds the panel there until the game is
        // initialised.
        Update(0.6f);
        warmup_ = false;
    }
    if (IsInitialized()) {
        Init();
    } else {
        if (lever_ != nullptr) {
            lever_->SetValue("draw", "false");
            lever_->SetValue("pick", "false");
        }
        if (quest_ != nullptr) quest_->SetValue("yellow_ball", "draw", "false");
    }
    for (const auto& [index, file] :
         {std::pair<int, const char*>{kSoundSwap, "15_mi_ball_move"}, {kSoundSelect, "set_in4"},
          {kSoundArrive, "15_mi_mouse_over"}, {kSoundHighlight, "10_mi_mouse_over"}, {kSoundLever, "07_mi_set_key"},
          {kSoundPanel, "panel_move"}, {kSoundWrong, "15_mi_red_yes"}})
        AddSound(index, file);
}

CCrystalGameView::~CCrystalGameView() = default;

bool CCrystalGameView::LoadElement(TXmlNode& element) {
    const std::string id = element.GetAttribute("id");
    if (element.IsName("CRYSTAL")) {
        const std::string defModel = element.GetAttribute("defModel");
        std::unique_ptr<CVisual> first = MakeLayerVisual(defModel.empty() ? id : defModel);
        std::unique_ptr<CVisual> second = MakeLayerVisual(defModel + "_light");
        auto crystal = std::make_unique<CCrystalBall>(id, this, std::move(first), std::move(second));
        crystal->SetColor(WholeAttribute(element, "color"));
        // The order of the elements gives the place numbers. A raw pointer is kept while AddEntity
        // takes the ownership.
        crystals_.push_back(crystal.get());
        // The rules hold eight colours, so a ninth piece is not written there; it still counts in
        // the list, and the constructor then marks the definition malformed.
        if (crystals_.size() <= CCrystalMemory::kPlaces)
            rules_.SetCrystalColor(static_cast<int>(crystals_.size()) - 1, crystal->GetColor());
        AddEntity(std::move(crystal));
    } else if (element.IsName("TRIANGLE")) {
        // The first picture gives the triangle's position and is not drawn; the second, from
        // "model", is the one shown.
        std::unique_ptr<CVisual> first = MakeLayerVisual(AttributeOr(element, "place", id));
        std::unique_ptr<CVisual> second = MakeLayerVisual(element.GetAttribute("model"));
        auto triangle = std::make_unique<CCrystal>(id, this, std::move(first), std::move(second));
        triangle->SetColor(WholeAttribute(element, "color"));
        triangles_.push_back(triangle.get());
        if (triangles_.size() <= CCrystalMemory::kPlaces)
            rules_.SetTriangleColor(static_cast<int>(triangles_.size()) - 1, triangle->GetColor());
        AddEntity(std::move(triangle));
    } else if (element.IsName("FRONT")) {
        AddEntity(std::make_unique<CCrystalFront>(id, this, MakeLayerVisual(AttributeOr(element, "defModel", id))));
    } else if (element.IsName("LEVER")) {
        std::unique_ptr<CVisual> first = MakeLayerVisual(AttributeOr(element, "def", id));
        std::unique_ptr<CVisual> second = MakeLayerVisual(element.GetAttribute("fire"));
        auto lever = std::make_unique<CCrystalLever>(id, this, std::move(first), std::move(second));
        lever_ = lever.get();
        AddEntity(std::move(lever));
    } else {
        return false;
    }
    return true;
}

void CCrystalGameView::Init() {
    CMiniGame::Init();
    if (lever_ != nullptr) {
        lever_->SetValue("draw", "true");
        lever_->SetValue("pick", "true");
    }
    if (quest_ != nullptr) quest_->SetValue("yellow_ball", "draw", "true");
    PlaySound(kSoundPanel, 0);
}

int CCrystalGameView::IndexOf(const CCrystalBall* crystal) const {
    for (int place = 0; place < static_cast<int>(crystals_.size()) && place < CCrystalMemory::kPlaces; ++place)
        if (crystals_[place] == crystal) return place;
    return -1;
}

bool CCrystalGameView::SelectCrystal(CCrystalBall* crystal) {
    if (IsLocked()) return false;
    const int place = IndexOf(crystal);
    // Read before Select, which resets the selection to -1 when it swaps.
    const int previous = rules_.GetSelected();
    switch (rules_.Select(place, IsInitialized())) {
    case CCrystalMemory::ESelect::Refused:
        return false;
    case CCrystalMemory::ESelect::Selected:
        selected_ = crystal;
        PlaySound(kSoundSelect, 0);
        return true;
    case CCrystalMemory::ESelect::Swapped:
        break;
    }
    PlaySound(kSoundSwap, 0);
    CCrystalBall* other = crystals_[previous];
    // StartMove only records a path and moves nothing, so the second call still reads the original
    // position of the first crystal. The pointers are swapped last, matching the colours the rules
    // have already exchanged.
    crystal->StartMove(*other, true);
    other->StartMove(*crystal, false);
    std::swap(crystals_[place], crystals_[previous]);
    selected_ = nullptr;
    return true;
}

void CCrystalGameView::NextPhase() {
    panelTime_ = 0.0f;
    panelMoving_ = true;
    PlaySound(kSoundPanel, 0);
    // Kept because rules_.NextPhase overwrites it, while the curve below depends on the phase
    // being left: 0 hides the panel, 1 brings it back, 2 runs the full shuffle cycle.
    const int phase = rules_.GetPhase();
    const bool redShown = quest_ != nullptr && phase == 2 && quest_->GetValue("eyes_red", "animation") == "show";
    for (CCrystalMemory::EEyes eyes : rules_.NextPhase(redShown)) {
        // Without a quest there are no eyes to animate, but the rules have already advanced and
        // the panel still moves.
        if (quest_ == nullptr) break;
        switch (eyes) {
        case CCrystalMemory::EEyes::BlueHide: quest_->SetAnimation("eyes_blue", "hide"); break;
        case CCrystalMemory::EEyes::BlueShow: quest_->SetAnimation("eyes_blue", "show"); break;
        case CCrystalMemory::EEyes::RedShow:
            quest_->SetAnimation("eyes_red", "show");
            PlaySound(kSoundWrong, 0);
            break;
        case CCrystalMemory::EEyes::RedHide: quest_->SetAnimation("eyes_red", "hide"); break;
        case CCrystalMemory::EEyes::None: break;
        }
    }
    curve_ = phase == 0 ? &hide_ : (phase == 1 ? &show_ : &cycle_);
}

void CCrystalGameView::Shuffle() {
    for (const auto& [a, b] : rules_.Shuffle()) {
        CCrystal* first = triangles_[a];
        CCrystal* second = triangles_[b];
        // Both targets are taken before either piece moves; otherwise the second would read the
        // first one's new position and stay where it is. Both updates then run at once, because a
        // later swap may use the same triangle and reads its position from the picture.
        first->SetTarget(*second);
        second->SetTarget(*first);
        first->Update(0.0f);
        second->Update(0.0f);
        std::swap(triangles_[a], triangles_[b]);
    }
    shuffled_ = true;
}

void CCrystalGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (panelMoving_ && (IsInitialized() || warmup_)) {
        panelTime_ += seconds;
        // shuffled_ limits this to one shuffle per cycle, and it is cleared when a judged panel
        // comes to rest. The test stands before the end check, so one long time step cannot skip
        // the shuffle.
        if (rules_.GetPhase() == 0 && !shuffled_ && panelTime_ > 1.0f) {
            Shuffle();
            PlaySound(kSoundPanel, 0);
        }
        if (panelTime_ > curve_->GetEndTime()) {
            // Clamped so that the panel rests exactly on the curve's last key, however far the
            // step overshot.
            panelTime_ = curve_->GetEndTime();
            panelMoving_ = false;
            if (rules_.GetPhase() == 2) {
                shuffled_ = false;
                if (rules_.IsSolved()) solved_ = true;
            }
        }
        panelOffset_ = curve_->Evaluate(panelTime_);
    }
    if (solved_) {
        // Cleared first so that completion runs once. The lock comes before Complete and makes
        // crystals and lever refuse further clicks.
        solved_ = false;
        SetLocked();
        Complete();
    }
}

bool CCrystalGameView::OnMouseDown(const TPoint& point) {
    if (IsInitialized()) {
        if (panelMoving_) return false;
        // Outside phase 1 the click goes straight to the lever, so crystals and pattern do not
        // receive it.
        if (rules_.GetPhase() != 1) return lever_ != nullptr && lever_->Click(point);
    }
    return CMiniGame::OnMouseDown(point);
}

bool CCrystalGameView::OnMouseMove(const TPoint& point) {
    if (panelMoving_ || !IsInitialized()) return true;
    if (rules_.GetPhase() == 1) return CMiniGame::OnMouseMove(point);
    // The base result is dropped here, and the lever alone decides the return value. Its cursor is
    // set after the base call, so it is the last one chosen.
    CMiniGame::OnMouseMove(point);
    if (lever_ != nullptr && lever_->HitTest(point)) {
        SetCursorByName("hand");
        return true;
    }
    return false;
}

void CCrystalGameView::PushPanelTransform() {
    TRenderer* renderer = GetRenderer();
    if (renderer == nullptr) return;
    renderer->PushState();
    TMatrix world = renderer->GetTransform(2);
    TMatrix shift;
    shift.Translate(panelOffset_.x, panelOffset_.y);
    // Transforms 0 and 1 are passed back unchanged because the call sets all three; only the world
    // matrix gets the panel's shift.
    renderer->SetTransforms(renderer->GetTransform(0), renderer->GetTransform(1), world.Multiply(shift));
}

void CCrystalGameView::PopPanelTransform() {
    // Does nothing without a renderer, just like the push, so the pair stays balanced.
    if (TRenderer* renderer = GetRenderer()) renderer->PopState();
}
