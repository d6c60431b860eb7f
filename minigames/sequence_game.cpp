/*
 * Runs a memory game in three phases: 0 shows a sequence of symbols, 1 takes the player's clicks,
 * 2 plays out success or failure. A click starts a one-symbol effect, and the symbol reaches the
 * rules through OnSymbolEntered when that effect ends. The view's Update polls for the end of a
 * phase: no effect left, a star at full opacity, or idle eyes. The pointer currentSymbolEffect
 * both blocks clicks and holds phase 0 open. The rules know symbols only as indexes into the
 * view's symbols_.
 */
#include "minigames/sequence_game.h"

#include <algorithm>

#include "animation/anim_function.h"
#include "animation/handle.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "minigames/piece_readers.h"
#include "quest/quest.h"
#include "scene/visual.h"

namespace {

// At 5 per second a full fade takes 0.2 s; a shown symbol then holds for just over 0.75 s before
// it fades out.
constexpr float kSymbolFadeSpeed = 5.0f;
constexpr float kSymbolHold = 0.75f;
const char kEyesFile[] = "assets/effects/froze.xml";

// Not owned: the newest effect's constructor sets it and that effect's destructor clears it.
CSymbolEffect* currentSymbolEffect = nullptr;

}  // namespace

// ---- CSymbolSequences --------------------------------------------------------------------------

void CSymbolSequences::SetPhase(int phase) {
    // Phase 2 keeps the count, because there a nonzero count marks a completed sequence and zero a
    // failed one.
    if (phase == 0) count_ = 0;
    phase_ = phase;
}

bool CSymbolSequences::IsExpected(int symbol) const {
    if (!HasCurrent()) return false;
    const std::vector<int>& sequence = sequences_[current_];
    return count_ >= 0 && count_ < static_cast<int>(sequence.size()) && sequence[count_] == symbol;
}

// The count goes up first, so the symbol is compared with sequence[count_ - 1]. For the sequence
// {3, 1}, entering 3 gives count 1 and Wait, then 1 gives count 2 and Entered; entering 2 at
// either place clears the count and gives Failure.
CSymbolSequences::EEntry CSymbolSequences::Entered(int symbol) {
    ++count_;
    if (!HasCurrent()) {
        count_ = 0;
        phase_ = 2;
        return EEntry::Failure;
    }
    const std::vector<int>& sequence = sequences_[current_];
    if (count_ - 1 >= static_cast<int>(sequence.size()) || sequence[count_ - 1] != symbol) {
        count_ = 0;
        phase_ = 2;
        return EEntry::Failure;
    }
    if (count_ == static_cast<int>(sequence.size())) {
        phase_ = 2;
        return EEntry::Entered;
    }
    return EEntry::Wait;
}

// True means no sequence is left. The count stays as it was; phase 0 clears it for the next
// sequence.
bool CSymbolSequences::Advance() {
    if (HasCurrent()) ++current_;
    return !HasCurrent();
}

// ---- CSymbol -----------------------------------------------------------------------------------

CSymbol::CSymbol(TXmlNode& element, CDragonGameView* view, std::unique_ptr<CVisual> visual, bool isStar)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), isStar_(isStar) {
    saved_ = false;  // rebuilt from the game's own elements
    light_ = std::make_unique<TSpriteLight>(0.25f, 0.1f, 0.1f);
    // Symbols pulse out of step with each other; stars all alike.
    light_->SetSpeed(isStar ? 0.08f : 0.025f + RandomFloat(0.0f, 2.5f) / 100.0f);
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual())) sprite->SetLight(light_.get());
    CSymbol::Update(0.0f);
}

CSymbol::~CSymbol() {
    // The sprite model keeps a pointer to the light: it is taken back before the light goes.
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual()); sprite != nullptr && sprite->GetLight() == light_.get())
        sprite->SetLight(nullptr);
}

bool CSymbol::Click(const TPoint& point) {
    if (!HitTest(point) || game_ == nullptr || !game_->IsInitialized()) return false;
    game_->OnSymbolClick(this);
    return true;
}

void CSymbol::Update(float seconds) {
    CEntity::Update(seconds);
    light_->Update(seconds);
    // The clamps land opacity exactly on 1.0 or 0.0, and the equality tests in CSymbolEffect and
    // in the view's Update depend on that to move on.
    if (fadingIn_) opacity_ = std::min(1.0f, opacity_ + seconds * kSymbolFadeSpeed);
    if (fadingOut_) opacity_ = std::max(0.0f, opacity_ - seconds * kSymbolFadeSpeed);
    if (CVisual* visual = GetCVisual()) visual->SetFloat("entity.trans", opacity_);
}

// Only one fade flag may be set at a time: Update applies both, and they would work against each
// other. The pulse stops too, while lit_ keeps its value.
void CSymbol::FadeIn() {
    fadingIn_ = true;
    fadingOut_ = false;
    light_->SetPulse(false);
}

void CSymbol::FadeOut() {
    fadingIn_ = false;
    fadingOut_ = true;
}

void CSymbol::SetLit(bool on) {
    light_->SetPulse(on);
    lit_ = on;
}

// ---- CDragonEyes -------------------------------------------------------------------------------

CDragonEyes::CDragonEyes(TXmlNode& element, CDragonGameView* view, std::unique_ptr<CVisual> visual)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view) {
    saved_ = false;
    CVisual* picture = GetCVisual();
    if (picture != nullptr) picture->SetFloat("entity.trans", 0.0f);
    if (TResourceManager::Get() != nullptr) animator_.SetAssetMap(GetAssetMap());
    animator_.SetAtlas(view != nullptr ? view->GetAtlas() : nullptr);
    animator_.LoadFromFile(kEyesFile, true);
    // Places the animation where the picture stands; when the cast yields no vector handle, this
    // step is skipped.
    if (auto* position = DynamicCast<CVectorHandle>(animator_.GetHandle("pos.h")))
        position->SetValue(picture != nullptr ? picture->GetVector("entity.pos") : TVec2());
}

CDragonEyes::~CDragonEyes() = default;

void CDragonEyes::Draw() {
    CEntity::Draw();
    animator_.Render();
}

// Once active, the eyes follow one timer: fade in until 0.5 s (0.25 s gives opacity 0.5), then the
// sound and "froze", "stop" after 2 s, fade out from 2.5 s to 3 s. The two Started flags make each
// animation change happen once per run. The animator advances even while the eyes are inactive.
void CDragonEyes::Update(float seconds) {
    CEntity::Update(seconds);
    animator_.Update(seconds);
    if (!active_) return;
    CVisual* visual = GetCVisual();
    timer_ += seconds;
    if (timer_ <= 0.5f && visual != nullptr) visual->SetFloat("entity.trans", timer_ * 2.0f);
    if (timer_ > 0.5f && !frozeStarted_) {
        frozeStarted_ = true;
        if (game_ != nullptr) game_->PlaySound(CDragonGameView::kSoundFire, 0);
        animator_.SetAnimation("froze");
    }
    if (timer_ > 2.0f && !stopStarted_) {
        stopStarted_ = true;
        animator_.SetAnimation("stop");
    }
    if (timer_ > 2.5f) {
        // The cap keeps a long frame from driving opacity below zero: 2.75 s gives 0.5 and 3 s
        // gives 0, where the timer and flags reset for another run.
        timer_ = std::min(timer_, 3.0f);
        if (visual != nullptr) visual->SetFloat("entity.trans", (3.0f - timer_) * 2.0f);
        if (timer_ >= 3.0f) {
            timer_ = 0.0f;
            active_ = frozeStarted_ = stopStarted_ = false;
        }
    }
}

// ---- CSymbolEffect -----------------------------------------------------------------------------

CSymbolEffect::CSymbolEffect(CDragonGameView* view, std::vector<CSymbol*> symbols, CSymbol* star)
    : view_(view), symbols_(std::move(symbols)), star_(star) {
    // The listed symbols stop pulsing while they are shown. A player's click passes no star, so
    // the star pulses only during a sequence showing.
    for (CSymbol* symbol : symbols_) symbol->SetLit(false);
    if (star_ != nullptr) star_->SetLit(true);
    currentSymbolEffect = this;
}

CSymbolEffect::~CSymbolEffect() {
    // A newer effect may already have taken the pointer, and destroying this one must not clear
    // it.
    if (currentSymbolEffect == this) currentSymbolEffect = nullptr;
}

CSymbolEffect* CSymbolEffect::GetCurrent() { return currentSymbolEffect; }

// Handles one step per call: start the fade in, wait for full opacity, hold, wait for zero
// opacity, then take the next symbol. The symbol's own Update does the fading, so this effect
// advances only if the symbols are updated as well.
void CSymbolEffect::Update(float seconds) {
    if (position_ >= symbols_.size()) position_ = 0;
    if (symbols_.empty() || IsFinished()) return;
    CSymbol* symbol = symbols_[position_];
    switch (step_) {
    case 0:
        symbol->FadeIn();
        step_ = 1;
        break;
    case 1:
        if (symbol->GetOpacity() == 1.0f) step_ = 2;
        break;
    case 2:
        timer_ += seconds;
        if (timer_ > kSymbolHold) {
            timer_ = 0.0f;
            step_ = 3;
            symbol->FadeOut();
        }
        break;
    default:
        if (symbol->GetOpacity() == 0.0f) {
            step_ = 0;
            if (++position_ >= symbols_.size()) OnFinish();
        }
        break;
    }
}

void CSymbolEffect::OnFinish() {
    // A flush of the view's effects calls it again on an effect that has ended.
    if (IsFinished()) return;
    // Set before the callback, so a repeated call returns at the check above. The symbols are also
    // lit before it, because OnSymbolEntered may start phase 2, which must leave them unlit.
    SetFinished(true);
    for (CSymbol* symbol : symbols_) symbol->SetLit(true);
    if (star_ != nullptr) star_->SetLit(false);
    // A shown list of one symbol is a symbol the player entered.
    if (symbols_.size() == 1 && view_ != nullptr) view_->OnSymbolEntered(symbols_.front());
}

// ---- CDragonGameView ---------------------------------------------------------------------------

CDragonGameView::CDragonGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas)
    : CMiniGame(definition, quest, atlas) {
    SetKind("DRAGONGAMEVIEW");
    // Fills eyes_ and rules_ through LoadElement, so it has to precede both checks and Init.
    LoadChildren(definition);
    if (eyes_ == nullptr) MarkMalformed("it has no EYE element");
    if (rules_.GetSequenceCount() == 0) MarkMalformed("it has no SEQUENCE element");
    if (IsInitialized() && !IsMalformed()) Init();
    for (const auto& [index, file] : {std::pair<int, const char*>{kSoundRight, "07_mi_gud_click"}, {kSoundFire, "07_mi_fire_ball"},
                                      {kSoundSequence, "level_complette"}, {kSoundShow, "08_mi_light_on"}})
        AddSound(index, file);
}

CDragonGameView::~CDragonGameView() = default;

bool CDragonGameView::LoadElement(TXmlNode& element) {
    const bool symbol = element.IsName("SYMBOL");
    const bool star = element.IsName("STAR");
    const bool eye = element.IsName("EYE");
    if (symbol || star || eye) {
        std::string item = element.GetAttribute("defModel");
        if (item.empty()) item = element.GetAttribute("id");
        std::unique_ptr<CVisual> visual = MakeLayerVisual(item);
        if (eye) {
            auto eyes = std::make_unique<CDragonEyes>(element, this, std::move(visual));
            eyes_ = eyes.get();
            AddEntity(std::move(eyes));
            return true;
        }
        auto piece = std::make_unique<CSymbol>(element, this, std::move(visual), star);
        // A star is a CSymbol too but stays out of this list, so IndexOf gives -1 for it and a
        // click on it has no effect.
        if (symbol) symbols_.push_back(piece.get());
        AddEntity(std::move(piece));
        return true;
    }
    if (!element.IsName("SEQUENCE")) return false;
    // The symbols and the star a sequence names come before it in the definition.
    const std::string id = element.GetAttribute("id");
    std::vector<int> units;
    TXmlNode* unit = nullptr;
    while (element.NextChild(unit)) {
        if (!unit->IsName("UNIT")) continue;
        // A UNIT with id "3" names the entity "symbol3"; the rules store its index in symbols_,
        // not its id.
        const std::string name = "symbol" + unit->GetAttribute("id");
        const int index = IndexOf(DynamicCast<CSymbol>(FindEntity(name)));
        if (index < 0) MarkMalformed("sequence \"" + id + "\" names the symbol \"" + name + "\", which is missing");
        else units.push_back(index);
    }
    if (units.empty()) MarkMalformed("sequence \"" + id + "\" has no symbol");
    auto* starPiece = DynamicCast<CSymbol>(FindEntity("star" + id));
    if (starPiece == nullptr) MarkMalformed("the star \"star" + id + "\" of sequence \"" + id + "\" is missing");
    if (units.empty() || starPiece == nullptr) return true;
    // Sequence and star are added together or not at all, which keeps the two lists in the same
    // order.
    rules_.AddSequence(std::move(units));
    stars_.push_back(starPiece);
    return true;
}

int CDragonGameView::IndexOf(const CSymbol* symbol) const {
    if (symbol == nullptr) return -1;
    const auto found = std::find(symbols_.begin(), symbols_.end(), symbol);
    return found != symbols_.end() ? static_cast<int>(found - symbols_.begin()) : -1;
}

std::vector<CSymbol*> CDragonGameView::GetSequenceSymbols(int sequence) const {
    std::vector<CSymbol*> list;
    if (sequence < 0 || sequence >= rules_.GetSequenceCount()) return list;
    for (int index : rules_.GetSequence(sequence)) list.push_back(symbols_[index]);
    return list;
}

void CDragonGameView::Init() {
    CMiniGame::Init();
    if (!IsMalformed()) SetPhase(0);
}

// Phase 1 has no branch of its own: only the rules change, and clicks are then accepted.
void CDragonGameView::SetPhase(int phase) {
    const int current = rules_.GetCurrent();
    if (phase == 0) {
        rules_.SetPhase(0);
        AddEffect(std::make_unique<CSymbolEffect>(this, GetSequenceSymbols(current), GetStar(current)), true);
        PlaySound(kSoundShow, 0);
    } else if (phase == 2) {
        // A wrong symbol has already cleared the count in Entered, so nonzero here means the
        // sequence was completed.
        if (rules_.GetCount() != 0) {
            GetStar(current)->FadeIn();
            PlaySound(kSoundSequence, 0);
        } else if (eyes_ != nullptr) {
            eyes_->Start();
        }
        for (CSymbol* symbol : symbols_) symbol->SetLit(false);
    }
    rules_.SetPhase(phase);
}

void CDragonGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (!solved_ && !IsLocked()) {
        const int phase = rules_.GetPhase();
        // Waits until the effect object is destroyed, not merely finished, before clicks are
        // taken.
        if (phase == 0 && CSymbolEffect::GetCurrent() == nullptr) {
            SetPhase(1);
        } else if (phase == 2 && rules_.GetCount() != 0) {
            if (GetStar(rules_.GetCurrent())->GetOpacity() == 1.0f) {
                if (rules_.Advance()) solved_ = true;
                else SetPhase(0);
            }
        } else if (phase == 2 && (eyes_ == nullptr || !eyes_->IsActive())) {
            // A failure leaves the current sequence unchanged, so the same one is shown again from
            // its first symbol.
            SetPhase(0);
        }
    }
    if (solved_) {
        // Cleared, and the game locked, before Complete, so a later Update does not complete it
        // twice.
        solved_ = false;
        SetLocked();
        Complete();
    }
}

void CDragonGameView::OnSymbolClick(CSymbol* symbol) {
    if (!IsInitialized() || IsLocked() || solved_ || CSymbolEffect::GetCurrent() != nullptr || rules_.GetPhase() != 1) return;
    const int index = IndexOf(symbol);
    if (index < 0) return;
    // The sound answers the click at once, but the rules count the symbol only when its effect
    // ends. A wrong symbol is shown as well, without this sound.
    if (rules_.IsExpected(index)) PlaySound(kSoundRight, 0);
    AddEffect(std::make_unique<CSymbolEffect>(this, std::vector<CSymbol*>{symbol}, nullptr), true);
}

void CDragonGameView::OnSymbolEntered(CSymbol* symbol) {
    const int index = IndexOf(symbol);
    // Also reached at the end of the game's own showing of a one-symbol sequence, which then
    // counts as entered.
    if (rules_.Entered(index) != CSymbolSequences::EEntry::Wait) SetPhase(2);
}

void CDragonGameView::Draw() {
    CMiniGame::Draw();
    // Comes after the base drawing, so the eyes and their animation lie on top.
    if (eyes_ != nullptr) eyes_->Draw();
}

bool CDragonGameView::OnMouseDown(const TPoint& point) {
    CMiniGame::OnMouseDown(point);
    // The base handles the press, but its answer is dropped and the caller gets false whatever was
    // hit.
    return false;
}

bool CDragonGameView::OnMouseMove(const TPoint& point) {
    CMiniGame::OnMouseMove(point);
    return true;
}
