/*
 * Runs a two-stage drag puzzle in which a chain of lamps is lit one neighbour at a time. Mouse
 * events reach a CLamp, which checks the hit and passes itself to CLampGameView; the view asks
 * CLampBoard for a verdict by index, then applies it to pictures, sounds and wires. The board's
 * list and the view's list share that index, so both must grow together and in the same order. The
 * stage is held twice, in the view's "game" value and in the board, and OnOpen brings the board
 * into line after a change. Update drives what happens later: the fades, the wait after a finished
 * stage and the release of the mouse button.
 */
#include "minigames/lamp_game.h"

#include "animation/animator.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/xml_node.h"
#include "minigames/piece_readers.h"
#include "quest/quest.h"
#include "scene/visual.h"
#include "ui/window_manager.h"

namespace {

constexpr float kFadeRate = 10.0f;
// The end lamp is brought to full light at once before the stage is judged.
constexpr float kEndLampStep = 0.11f;
constexpr float kStageWait = 1.0f;

}  // namespace

// ---- CLampBoard ------------------------------------------------------------------------------

int CLampBoard::AddLamp(const SLamp& lamp) {
    lamps_.push_back(lamp);
    return GetLampCount() - 1;
}

// Any refusal leaves the board untouched. The range test comes first because the later tests index
// the list.
bool CLampBoard::Press(int lamp) {
    if (lamp < 0 || lamp >= GetLampCount() || !lamps_[lamp].start || !InStage(lamp)) return false;
    current_ = lamp;
    lamps_[lamp].on = true;
    return true;
}

CLampBoard::EEnter CLampBoard::Enter(int lamp) {
    if (current_ < 0 || lamp == current_ || lamp < 0 || lamp >= GetLampCount() || !InStage(lamp)) return EEnter::Ignored;
    SLamp& entered = lamps_[lamp];
    if (entered.on) return EEnter::Ignored;
    // The reach depends on the width of the lamp being entered, not of the one being left. With a
    // width of 40 the limit is 44: a distance of 44 still connects, 45 does not. TooFar keeps the
    // chain and its end, so the player can go on dragging.
    if ((entered.pos - lamps_[current_].pos).Length() > entered.width + kReach) return EEnter::TooFar;
    entered.on = true;
    current_ = lamp;
    if (!entered.end) return EEnter::Lit;
    // The end lamp was marked on above, so it counts itself here. With five lamps in the stage and
    // only four lit, this one included, the answer is Failed.
    return AllOn() ? EEnter::Finished : EEnter::Failed;
}

void CLampBoard::PutOut() {
    for (int lamp = 0; lamp < GetLampCount(); ++lamp)
        if (InStage(lamp)) lamps_[lamp].on = false;
    current_ = -1;
}

std::vector<int> CLampBoard::LightAll() {
    std::vector<int> lit;
    for (int lamp = 0; lamp < GetLampCount(); ++lamp) {
        if (!InStage(lamp) || lamps_[lamp].on) continue;
        lamps_[lamp].on = true;
        lit.push_back(lamp);
    }
    return lit;
}

// A stage without lamps would count as fully lit; the view's constructor rules this out by
// demanding start and end lamps.
bool CLampBoard::AllOn() const {
    for (int lamp = 0; lamp < GetLampCount(); ++lamp)
        if (InStage(lamp) && !lamps_[lamp].on) return false;
    return true;
}

// One lamp carrying both flags satisfies the test.
bool CLampBoard::HasStartAndEnd(const std::string& stage) const {
    bool start = false;
    bool end = false;
    for (const SLamp& lamp : lamps_) {
        if (lamp.stage != stage) continue;
        start = start || lamp.start;
        end = end || lamp.end;
    }
    return start && end;
}

// ---- CLamp -----------------------------------------------------------------------------------

CLamp::CLamp(TXmlNode& element, CLampGameView* view, std::unique_ptr<CVisual> visual,
             std::unique_ptr<CVisual> onVisual, int index)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), onVisual_(std::move(onVisual)),
      light_(std::make_unique<TSpriteLight>(0.7f, 0.1f, 0.1f)), index_(index) {
    // The view writes the definition's own element back instead.
    saved_ = false;
    SetValue("pick", "false");
    if (CSpriteAnimModel* sprite = EntitySprite(onVisual_.get())) sprite->SetLight(light_.get());
    if (onVisual_ != nullptr) onVisual_->SetFloat("entity.trans", 0.0f);
}

// Members are destroyed in reverse order of declaration, so the light would go before the lit
// picture that points to it. The comparison leaves alone a light that was set by someone else
// since.
CLamp::~CLamp() {
    // The sprite model keeps a pointer to the light: it is taken back before the light goes.
    if (CSpriteAnimModel* sprite = EntitySprite(onVisual_.get()); sprite != nullptr && sprite->GetLight() == light_.get())
        sprite->SetLight(nullptr);
}

// Lamps of both stages are entities of the view, so the stage comparison is what keeps the hidden
// stage's lamps from taking input.
bool CLamp::Playable(const TPoint& point) {
    CVisual* visual = GetCVisual();
    return visual != nullptr && visual->HitTestPrecise(point) && game_ != nullptr &&
           GetValue("game") == game_->GetStage() && game_->CanPlay();
}

bool CLamp::Click(const TPoint& point) {
    if (!Playable(point)) return false;
    game_->OnLampPress(this);
    return true;
}

// This runs for each move over the lamp, not just the first. The board filters the repeats: a lamp
// already lit gives Ignored.
bool CLamp::OnMouseMove(const TPoint&, const TPoint& point) {
    if (!Playable(point)) return false;
    game_->OnLampEnter(this);
    return true;
}

void CLamp::Draw() {
    if (!IsDrawn()) return;
    CEntity::Draw();
    if (onVisual_ != nullptr) onVisual_->Draw();
}

void CLamp::Update(float seconds) {
    CEntity::Update(seconds);
    if (onVisual_ != nullptr) {
        // The opacity is written before it advances below, so the picture shows a step's result
        // one update later.
        onVisual_->SetFloat("entity.trans", opacity_);
        onVisual_->Update(seconds);
    }
    light_->Update(seconds);
    if (fadingIn_) {
        opacity_ += seconds * kFadeRate;
        if (opacity_ > 1.0f) opacity_ = 1.0f;
    } else if (fadingOut_) {
        opacity_ -= seconds * kFadeRate;
        if (opacity_ < 0.0f) opacity_ = 0.0f;
    }
}

// A fade starts from the current opacity, so a reversal does not jump: from 0.4, full light takes
// 0.06 s.
void CLamp::TurnOn() {
    fadingIn_ = true;
    fadingOut_ = false;
    on_ = true;
}

void CLamp::TurnOff() {
    fadingIn_ = false;
    fadingOut_ = true;
    on_ = false;
    light_->Start(false);
}

void CLamp::SetSelected(bool on) { light_->Start(on); }

// ---- CLampGameView ---------------------------------------------------------------------------

CLampGameView::CLampGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas) : CMiniGame(definition, quest, atlas) {
    SetKind("LAMPGAMEVIEW");
    // The game takes input without InitMiniGame.
    CMiniGame::Init();
    // The default must be set before the stage check below, which would reject an empty value.
    if (GetStage().empty()) SetValue("game", "1");
    if (GetStage() != "1" && GetStage() != "2") MarkMalformed("its stage \"" + GetStage() + "\" is neither 1 nor 2");
    board_.SetStage(GetStage());
    LoadChildren(definition);
    // Both stages are checked at load, whichever one is shown first, because their lamps are all
    // loaded together.
    for (const char* stage : {"1", "2"})
        if (!board_.HasStartAndEnd(stage)) MarkMalformed(std::string("stage ") + stage + " has no start lamp or no end lamp");
    for (const char* wire : {kLeftWire1, kLeftWire2, kBlueWire1, kBlueWire2, kRightWire2, kRightWire2b, kGreenLight, kLightTube})
        RequireEntity(wire, "the wire");
    ShowStage();
    AddSound(kSoundOn, "08_mi_light_on");
    AddSound(kSoundOff, "08_mi_light_off");
    AddSound(kSoundFar, "07_mi_gud_click");
    AddSound(kSoundStage, "level_complette");
}

CLampGameView::~CLampGameView() = default;

bool CLampGameView::LoadElement(TXmlNode& element) {
    const bool lamp = element.IsName("LAMP");
    if (!lamp && !element.IsName("SIMPLE")) return false;
    const std::string id = element.GetAttribute("id");
    std::unique_ptr<CVisual> owned = MakeLayerVisual(AttributeOr(element, "defModel", id));
    // The raw pointer is kept because ownership moves into the piece before the position and size
    // are read.
    CVisual* visual = owned.get();
    if (!lamp) {
        AddEntity(std::make_unique<CMiniGameDecoration>(id, this, std::move(owned)));
        return true;
    }
    // The lit picture has no default: a lamp without one is malformed.
    auto piece = std::make_unique<CLamp>(element, this, std::move(owned), MakeLayerVisual(element.GetAttribute("on")),
                                         board_.GetLampCount());
    CLampBoard::SLamp rules;
    // Position and width are copied once here; the neighbour test does not follow a picture that
    // moves later.
    rules.pos = visual->GetPosition();
    rules.width = visual->GetSize().x;
    rules.stage = piece->GetValue("game");
    rules.start = piece->GetValue("start") == "true";
    rules.end = piece->GetValue("end") == "true";
    board_.AddLamp(rules);
    lamps_.push_back(piece.get());
    AddEntity(std::move(piece));
    return true;
}

bool CLampGameView::CanPlay() const {
    // The timer is compared exactly with 0 because that value is assigned, never reached by
    // counting. Both a running wait and the final -1 therefore refuse play.
    return IsInitialized() && !IsLocked() && stageTimer_ == 0.0f && !IsComplete();
}

CLamp* CLampGameView::GetCurrent() const {
    const int current = board_.GetCurrent();
    return current >= 0 && current < static_cast<int>(lamps_.size()) ? lamps_[current] : nullptr;
}

void CLampGameView::SetDrawn(const char* entity, bool drawn) {
    if (CBaseEntity* found = FindEntity(entity)) found->SetValue("draw", drawn ? "true" : "false");
}

void CLampGameView::ShowStage() {
    for (CLamp* lamp : lamps_) lamp->SetValue("draw", lamp->GetValue("game") == GetStage() ? "true" : "false");
}

void CLampGameView::OnOpen() {
    CMiniGame::OnOpen();
    reopening_ = false;
    // After a skip the lock and the timer survive an opening, so the pending win still arrives.
    if (!skipped_) {
        stageTimer_ = 0.0f;
        Unlock();
    }
    board_.SetStage(GetStage());
    ShowStage();
    const bool first = GetStage() == "1";
    SetDrawn(kLeftWire1, first);
    SetDrawn(kBlueWire1, first);
    SetDrawn(kLeftWire2, !first);
    SetDrawn(kBlueWire2, !first);
    for (const char* hidden : {kRightWire2, kRightWire2b, kGreenLight, kLightTube}) SetDrawn(hidden, false);
}

void CLampGameView::OnLampPress(CLamp* lamp) {
    if (!board_.Press(lamp->GetIndex())) return;
    lamp->TurnOn();
    PlaySound(kSoundOn, 0);
    lamp->SetSelected(true);
}

void CLampGameView::OnLampEnter(CLamp* lamp) {
    // The old end must be read before Enter, which moves the chain's end to the new lamp.
    CLamp* previous = GetCurrent();
    switch (board_.Enter(lamp->GetIndex())) {
    case CLampBoard::EEnter::Ignored: return;
    case CLampBoard::EEnter::TooFar: PlaySound(kSoundFar, lamp->GetSoundTag()); return;
    default: break;
    }
    lamp->TurnOn();
    PlaySound(kSoundOn, 0);
    if (previous != nullptr) previous->SetSelected(false);
    lamp->SetSelected(true);
    if (lamp->GetValue("end") != "true") return;
    // 0.11 s at a rate of 10 gives 1.1, clamped to 1. If the stage fails, the lamp thus fades out
    // from full light instead of from near darkness.
    lamp->Update(kEndLampStep);
    if (board_.AllOn()) {
        // The lock starts the stage timer in Update and also stops the button's release from
        // putting the lit lamps out.
        SetLocked();
        FinishStage();
    } else {
        PutOut();
    }
}

void CLampGameView::PutOut() {
    for (CLamp* lamp : lamps_)
        if (board_.InStage(lamp->GetIndex())) lamp->TurnOff();
    board_.PutOut();
    PlaySound(kSoundOff, 0);
}

void CLampGameView::FinishStage() {
    const bool first = GetStage() == "1";
    if (first) SetDrawn(kRightWire2b, true);
    SetDrawn(kGreenLight, true);
    SetDrawn(kLightTube, true);
    if (quest_ == nullptr) return;
    quest_->SetAnimation(first ? kRightWire2b : kRightWire2, "done");
    quest_->SetAnimation(kGreenLight, "done");
    quest_->SetAnimation(kLightTube, "done");
}

bool CLampGameView::Skip() {
    SetLocked();
    skipped_ = true;
    reopening_ = false;
    // The board still holds the stage it was opened with, so the lamps of that stage light even
    // though "game" changes next.
    for (const int lamp : board_.LightAll()) lamps_[lamp]->TurnOn();
    // This must come before FinishStage, which then takes the second-stage branch, and it makes
    // Update complete the game instead of opening stage 2.
    SetValue("game", "2");
    FinishStage();
    return false;
}

void CLampGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    // A malformed game is locked without a finished stage: its timer never runs.
    if (IsLocked() && !IsMalformed() && !reopening_ && stageTimer_ >= 0.0f) {
        stageTimer_ += seconds;
        if (stageTimer_ >= kStageWait) {
            if (GetStage() == "1") {
                SetValue("game", "2");
                PlaySound(kSoundStage, 0);
                // The finished stage is not counted again before the view has opened anew.
                stageTimer_ = 0.0f;
                // The flag is set before OpenView because OnOpen clears it; set afterwards, it
                // would stay on if the view opened during the call, and stage 2's timer would
                // never run.
                reopening_ = true;
                if (quest_ != nullptr) quest_->OpenView(GetName(), std::string());
            } else {
                // The negative value closes the timer's condition, so Complete is called once
                // although the game stays locked.
                stageTimer_ = -1.0f;
                Complete();
            }
        }
    }
    const TWindowManager* windows = GetWindowManager();
    // Without a window manager the button counts as released, so a chain is put out at the next
    // update.
    if (GetCurrent() != nullptr && (windows == nullptr || !windows->IsLeftButtonDown()) && !IsLocked()) PutOut();
}

bool CLampGameView::OnMouseDown(const TPoint& point) {
    // The base handles the click first; a game in play then takes it even where no lamp was hit.
    const bool result = CMiniGame::OnMouseDown(point);
    if (!IsInitialized() || IsLocked() || stageTimer_ != 0.0f) return result;
    return true;
}
