/*
 * Turns clicks on legs into switches of whole rows and ends the game when no first pose is left. A
 * leg that is hit asks the view, which refuses while any leg is still fading, looks up the row in
 * the board's table and calls Switch on each leg of it. Each leg then fades by itself in Update
 * and reports back through CheckSolved, which only raises a flag; the view's own Update acts on
 * that flag. The view reads the poses from the legs themselves and uses the board just for its
 * table and id lookup.
 */
#include "minigames/spider_game.h"

#include <algorithm>

#include "animation/animator.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/xml_node.h"
#include "minigames/piece_readers.h"
#include "scene/visual.h"
#include "ui/cursor_manager.h"

namespace {

// The legs each click switches, in order, by the clicked leg's index.
const std::vector<int> kSwitchTable[CSpiderBoard::kLegs] = {
    {0, 1, 6},  // leg_a: leg_a, leg_b, leg_g
    {0, 1},     // leg_b: leg_a, leg_b
    {2, 4},     // leg_c: leg_c, leg_e
    {3, 4, 5},  // leg_d: leg_d, leg_e, leg_f
    {4, 7},     // leg_e: leg_e, leg_h
    {5, 3, 7},  // leg_f: leg_f, leg_d, leg_h
    {6, 0, 2},  // leg_g: leg_g, leg_a, leg_c
    {5, 2, 7},  // leg_h: leg_f, leg_c, leg_h
};

void SetOpacity(CVisual* visual, float opacity) {
    if (visual != nullptr) visual->SetFloat("entity.trans", opacity);
}

}  // namespace

// ---- CSpiderBoard ------------------------------------------------------------------------------

int CSpiderBoard::LegIndex(const std::string& id) {
    // The length test comes first, so id[4] exists when it is read. With eight legs the upper
    // bound is 'i', so "leg_h" gives 7 and "leg_i" gives -1.
    if (id.size() != 5 || id.compare(0, 4, "leg_") != 0 || id[4] < 'a' || id[4] >= 'a' + kLegs) return -1;
    return id[4] - 'a';
}

const std::vector<int>& CSpiderBoard::SwitchedBy(int leg) {
    static const std::vector<int> none;
    return leg >= 0 && leg < kLegs ? kSwitchTable[leg] : none;
}

bool CSpiderBoard::Click(int leg) {
    if (leg < 0 || leg >= kLegs) return false;
    // Flipping is its own inverse, so a second click on the same leg undoes the first, and a row
    // must not hold a leg twice. From the start, a click on leg 2 leaves only legs 2 and 4 in
    // their second pose.
    for (const int switched : kSwitchTable[leg]) firstPose_[switched] = !firstPose_[switched];
    return true;
}

bool CSpiderBoard::IsSolved() const {
    return std::none_of(firstPose_.begin(), firstPose_.end(), [](bool first) { return first; });
}

// ---- CSpiderLeg --------------------------------------------------------------------------------

CSpiderLeg::CSpiderLeg(const std::string& id, CSpiderGameView* view, std::unique_ptr<CVisual> first,
                       std::unique_ptr<CVisual> second)
    : CMiniGameEntity(id, view, std::move(first)), game_(view), second_(std::move(second)),
      firstLight_(std::make_unique<TSpriteLight>(0.4f, 0.1f, 0.1f)),
      secondLight_(std::make_unique<TSpriteLight>(0.4f, 0.1f, 0.1f)), light_(firstLight_.get()) {
    // The view writes its own LEG elements back instead.
    saved_ = false;
    SetValue("pick", "false");
    // Both curves give the opacity of the first picture, falling from 1 to 0 or rising from 0 to
    // 1; the second picture gets the complement in Update.
    toSecond_.AddKey(0.0f, 1.0f, 1.0f);
    toSecond_.AddKey(kSwitchTime, 0.0f, 0.0f);
    toFirst_.AddKey(0.0f, 0.0f, 1.0f);
    toFirst_.AddKey(kSwitchTime, 1.0f, 0.0f);
    SetOpacity(second_.get(), 0.0f);
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual())) sprite->SetLight(firstLight_.get());
    if (CSpriteAnimModel* sprite = EntitySprite(second_.get())) sprite->SetLight(secondLight_.get());
}

CSpiderLeg::~CSpiderLeg() {
    // The sprite models keep pointers to the lights: they are taken back before the lights go.
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual()); sprite != nullptr && sprite->GetLight() == firstLight_.get())
        sprite->SetLight(nullptr);
    if (CSpriteAnimModel* sprite = EntitySprite(second_.get()); sprite != nullptr && sprite->GetLight() == secondLight_.get())
        sprite->SetLight(nullptr);
}

bool CSpiderLeg::Click(const TPoint& point) {
    // The first pose's outline is the leg's outline in both poses.
    CVisual* first = GetCVisual();
    if (switching_ || first == nullptr || !first->HitTestPrecise(point)) return false;
    // When the view agrees, it has already called Switch on this leg, as each row holds the
    // clicked leg, so light_ is now the light of the coming pose.
    if (game_ != nullptr && game_->OnLegClicked(this)) light_->Start(false);
    return true;
}

bool CSpiderLeg::OnMouseMove(const TPoint&, const TPoint& point) {
    if (game_ != nullptr && game_->CanHover()) {
        CVisual* shown = firstPose_ ? GetCVisual() : second_.get();
        light_->Start(shown != nullptr && shown->HitTestPrecise(point));
    }
    return true;
}

void CSpiderLeg::Draw() {
    CEntity::Draw();
    if (second_ != nullptr && IsDrawn()) second_->Draw();
}

void CSpiderLeg::Update(float seconds) {
    CEntity::Update(seconds);
    if (second_ != nullptr) second_->Update(seconds);
    light_->Update(seconds);
    if (!switching_) return;
    time_ += seconds;
    const float v = curve_->Evaluate(time_);
    // The two opacities add up to 1: when the first picture is at 0.3, the second is at 0.7.
    SetOpacity(GetCVisual(), v);
    SetOpacity(second_.get(), 1.0f - v);
    if (time_ > kSwitchTime) {
        switching_ = false;
        // The time goes back to 0 here because Switch does not reset it; the next fade would
        // otherwise be over in its first step.
        time_ = 0.0f;
        if (game_ != nullptr) game_->CheckSolved();
    }
}

void CSpiderLeg::Switch() {
    if (firstPose_) {
        curve_ = &toSecond_;
        light_ = secondLight_.get();
    } else {
        curve_ = &toFirst_;
        light_ = firstLight_.get();
    }
    firstPose_ = !firstPose_;
    switching_ = true;
}

// ---- CSpiderGameView ---------------------------------------------------------------------------

CSpiderGameView::CSpiderGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas)
    : CMiniGame(definition, quest, atlas), legs_(CSpiderBoard::kLegs, nullptr) {
    SetKind("SPIDERGAMEVIEW");
    // LoadElement stores into legs_, so the eight null slots have to exist before LoadChildren
    // runs.
    LoadChildren(definition);
    for (int index = 0; index < CSpiderBoard::kLegs; ++index)
        if (legs_[index] == nullptr) MarkMalformed(std::string("it has no LEG \"leg_") + static_cast<char>('a' + index) + "\"");
    AddSound(kSoundMove, "mi_pauk_lapki_move");
}

CSpiderGameView::~CSpiderGameView() = default;

bool CSpiderGameView::LoadElement(TXmlNode& element) {
    if (!element.IsName("LEG")) return false;

    const std::string id = element.GetAttribute("id");
    const int index = LegIndex(id);
    if (index < 0) {
        // A leg without a place in the leg list is not built.
        MarkMalformed("the LEG \"" + id + "\" is none of leg_a to leg_h");
        return true;
    }
    if (legs_[index] != nullptr) {
        MarkMalformed("the LEG \"" + id + "\" is given twice");
        return true;
    }
    const std::string defModel = element.GetAttribute("defModel");
    const std::string firstItem = defModel.empty() ? id : defModel;
    const std::string secondItem = element.GetAttribute("close");
    std::unique_ptr<CVisual> first = MakeLayerVisual(firstItem, "the first pose of \"" + id + "\"");
    std::unique_ptr<CVisual> second = MakeLayerVisual(secondItem, "the second pose of \"" + id + "\"");
    auto leg = std::make_unique<CSpiderLeg>(id, this, std::move(first), std::move(second));
    // The plain pointer is kept before ownership moves to the entity list; legs_ owns nothing.
    legs_[index] = leg.get();
    AddEntity(std::move(leg));
    return true;
}

bool CSpiderGameView::IsAnySwitching() const {
    return std::any_of(legs_.begin(), legs_.end(), [](const CSpiderLeg* leg) { return leg != nullptr && leg->IsSwitching(); });
}

bool CSpiderGameView::OnLegClicked(CSpiderLeg* leg) {
    // Refusing during a fade keeps a leg from being switched halfway, where its time would carry
    // over into the other curve.
    if (leg == nullptr || !IsInitialized() || IsLocked() || IsAnySwitching()) return false;
    PlaySound(kSoundMove, 0);
    for (const int index : CSpiderBoard::SwitchedBy(LegIndex(leg->GetName())))
        if (legs_[index] != nullptr) legs_[index]->Switch();
    return true;
}

void CSpiderGameView::CheckSolved() {
    // The pose flags flip when a fade starts, so they are already final when the first leg of a
    // row reports its end.
    if (std::all_of(legs_.begin(), legs_.end(), [](const CSpiderLeg* leg) { return leg != nullptr && !leg->IsFirstPose(); }))
        solved_ = true;
}

void CSpiderGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    if (!solved_) return;
    // Cleared before Complete so that one win is handled once.
    solved_ = false;
    SetLocked();
    Complete();
}

bool CSpiderGameView::OnMouseDown(const TPoint& point) {
    if (IsInitialized() && IsAnySwitching()) return false;
    return CMiniGame::OnMouseDown(point);
}

bool CSpiderGameView::OnMouseMove(const TPoint& point) {
    if (!IsAnySwitching()) return CMiniGame::OnMouseMove(point);
    if (GetCursorName() != "apply") SetCursorByName("default");
    return false;
}
