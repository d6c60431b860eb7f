// The mask game ("MASKGAMEVIEW"): right masks stand fixed on rays around a common centre,
// thirteen holders and two buffers; each holder carries one left mask. The board is built
// shuffled so that no holder carries the left mask of its own number. The player selects a
// holder and moves its left mask, in a one-second flight, into an empty holder; every move
// starts or ends in a buffer. With every holder carrying its own left mask the game locks and
// completes. Photos show or hide groups of pieces when clicked.
//
// CMaskBoard: the rules alone, on slots 0 to 12 (the holders) and 13, 14 (the left and right
// buffer): which left mask each slot carries, the selection and the moves it allows, the
// exchange through the buffers, the shuffle and the solved test. CMaskGameView is the view;
// CMaskBase (right masks), CMaskActive (left masks) and CMaskAvatar (photos) its pieces; CMaskFly
// the flight of a left mask.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "animation/spline_func.h"
#include "minigames/mini_game.h"
#include "media/base_effect.h"
#include "scene/mini_game_entity.h"

class CMaskBoard {
public:
    static constexpr int kHolders = 13;
    static constexpr int kLeftBuffer = 13;
    static constexpr int kRightBuffer = 14;
    static constexpr int kSlots = 15;
    static constexpr int kShufflePasses = 30;

    // A move of the left mask of one slot into another.
    using TMove = std::pair<int, int>;
    enum class ESelect { Refused, Selected, Move };

    // A left mask of that number; its index.
    int AddMask(const std::string& number);
    // The slot's own number and the left mask it carries (-1 for none).
    void SetSlot(int slot, const std::string& number, int mask);
    int GetMask(int slot) const { return slots_[slot].mask; }
    const std::string& GetNumber(int slot) const { return slots_[slot].number; }
    const std::string& GetMaskNumber(int mask) const { return masks_[mask]; }
    static bool IsBuffer(int slot) { return slot == kLeftBuffer || slot == kRightBuffer; }
    // The slot carries the left mask of its own number.
    bool IsHome(int slot) const;
    // Every holder carries its own left mask.
    bool IsSolved() const;

    // The left mask of from goes to to; from is empty afterwards.
    void Move(int from, int to);
    // Holders a and b exchange their left masks through the buffers; the four moves made.
    std::vector<TMove> Exchange(int a, int b);
    // A holder index of the shuffle: the whole part of RandomFloat (0, 12.99).
    static int PickHolder();
    // Thirty passes of random exchanges, then, while some holder carries its own left mask, an
    // exchange of the first such holder with another random one; the moves made, in order.
    std::vector<TMove> Shuffle();

    // A click on a slot (with the game in play). A slot with a left mask becomes the selection
    // (also the selected one again); an empty slot, with a selection and one of the two a
    // buffer, is the end of a move from the selection (returned in move), and nothing is
    // selected any more; everything else is refused and the selection stays.
    ESelect Select(int slot, TMove& move);
    int GetSelected() const { return selected_; }
    void Deselect() { selected_ = -1; }

private:
    struct SSlot {
        std::string number;
        int mask = -1;
    };
    SSlot slots_[kSlots];
    std::vector<std::string> masks_;
    int selected_ = -1;
};

class CMaskGameView;
class CVisual;
class TSpriteLight;

// A right mask (a holder or a buffer), and the base of the left masks. Linked pieces are
// partners: a holder and the left mask it carries.
class CMaskBase : public CMiniGameEntity {
    ENGINE_TYPE(CMaskBase, CMiniGameEntity)
    // position: the centre of the piece's position item; the ray angle follows from it.
    CMaskBase(TXmlNode& element, CMaskGameView* view, std::unique_ptr<CVisual> visual, const TVec2& position);

    // While shown, on the picture or its mirror image about the picture's position: selects
    // this holder; true when the game is initialised.
    bool Click(const TPoint& point) override;
    // The picture; while selected, shown and linked, the partner's picture once more, at half
    // opacity and additive.
    void Draw() override;
    // The picture, then the fade at 5 per second ("entity.trans" follows it).
    void Update(float seconds) override;
    // The picture's pivot moves to the point (x, y) without moving the picture.
    void SetCenter(float x, float y) override;

    // Partners both ways; null unlinks this piece only.
    void Link(CMaskBase* partner);
    CMaskBase* GetPartner() const { return partner_; }
    // Turns the picture about the ray centre from its own ray onto the target's (angle) and
    // puts its position point at the target point.
    void PlaceAt(const TVec2& position, float angle);
    // Fades in or out, and the partner with it.
    void Show();
    void Hide();
    // A buffer: on the vertical ray whatever its position.
    void MakeBuffer();
    bool IsBuffer() const { return buffer_; }
    void SetSelected(bool selected) { selected_ = selected; }
    bool IsSelected() const { return selected_; }
    bool IsShown() const { return shown_; }
    float GetFade() const { return fade_; }
    float GetAngle() const { return angle_; }
    TVec2 GetPos() const { return position_; }
    int GetNumber() const { return number_; }
    // The board slot of a right mask (-1 for a left mask).
    int GetSlot() const { return slot_; }
    void SetSlot(int slot) { slot_ = slot; }

protected:
    CMaskGameView* game_;

private:
    CMaskBase* partner_ = nullptr;
    int number_ = 0;
    TVec2 position_;
    float angle_ = 0.0f;
    bool buffer_ = false;
    bool shown_ = true;
    bool showing_ = false;
    bool hiding_ = false;
    bool selected_ = false;
    float fade_ = 1.0f;
    int slot_ = -1;
};

// A left mask: carried by a holder, never clicked itself.
class CMaskActive : public CMaskBase {
    ENGINE_TYPE(CMaskActive, CMaskBase)
    using CMaskBase::CMaskBase;
    bool Click(const TPoint&) override { return false; }
};

// A photo: a click hides its group of pieces when it is fully shown and shows them when it is
// fully hidden; it glows under the mouse while the game can be played.
class CMaskAvatar : public CMiniGameEntity {
    ENGINE_TYPE(CMaskAvatar, CMiniGameEntity)
    CMaskAvatar(TXmlNode& element, CMaskGameView* view, std::unique_ptr<CVisual> visual);
    ~CMaskAvatar() override;

    bool Click(const TPoint& point) override;
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    void Update(float seconds) override;

    void AddMask(CMaskBase* mask) { masks_.push_back(mask); }
    void ShowAll();
    void HideAll();
    float GetFade() const { return fade_; }
    const std::vector<CMaskBase*>& GetMasks() const { return masks_; }
    const TSpriteLight& GetLight() const { return *light_; }

private:
    CMaskGameView* game_;
    std::vector<CMaskBase*> masks_;
    bool showing_ = false;
    bool hiding_ = false;
    float fade_ = 1.0f;
    std::unique_ptr<TSpriteLight> light_;
};

// The flight of a left mask from one holder to another over one second, turning about the ray
// centre from the source's ray to the target's.
class CMaskFly : public CBaseEffect {
    ENGINE_TYPE(CMaskFly, CBaseEffect)
    CMaskFly(CMaskGameView* view, CMaskBase* source, CMaskBase* target);

    // The flying mask, over the board.
    void Draw() override;
    void Update(float dt) override;
    // The target carries the mask (placed at the target, also when the flight was cut short by
    // a flush of the view's effects); the board is checked.
    void OnFinish() override;

    static constexpr float kDuration = 1.0f;

private:
    CMaskGameView* game_;
    CMaskBase* source_;
    CMaskBase* target_;
    CMaskBase* mask_;
    float time_ = 0.0f;
    TSplineFunc<TVec2> path_;
    TSplineFunc<float> turn_;
};

class CMaskGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CMaskGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CMaskGameView::TypeId || CMiniGame::IsKindOf(id); }

    // The framework's constructor, the kind "MASKGAMEVIEW", the pieces of the definition, the
    // shuffle (no holder keeps its own left mask), the photo "ava2" with its group hidden at
    // once, then the sounds. A definition without thirteen holders with their left masks, both
    // buffers, the photo "ava2", or whose pictures and position items are missing from the
    // layout, is malformed and is not shuffled.
    CMaskGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CMaskGameView() override;

    // The view; then every holder's left mask and the holder, the same for the left and the
    // right buffer; a complete game draws the view once more over them.
    void Draw() override;
    // The view, then a solved board shows every holder, locks the game and completes it once.
    void Update(float seconds) override;

    // A click on a right mask: selection, or the start of a flight.
    void Select(CMaskBase* holder);
    void Deselect();
    // No flight running; initialised, not locked, not solved, not complete.
    bool CanPlay();
    // The solved flag := every holder carries its own left mask.
    void CheckSolved();
    // Immediate: A's left mask is placed on B and linked to it.
    void MoveMask(CMaskBase* from, CMaskBase* to);
    // A flight has ended: the board follows.
    void OnFlightDone(CMaskBase* from, CMaskBase* to);
    CMaskBase* GetPartner(CMaskBase* piece) const { return piece != nullptr ? piece->GetPartner() : nullptr; }
    TVec2 GetRayCentre() const { return rayCentre_; }

    const CMaskBoard& GetBoard() const { return board_; }
    CMaskBase* GetSlot(int slot) const;
    CMaskBase* GetSelected() const { return GetSlot(board_.GetSelected()); }
    const std::vector<CMaskBase*>& GetHolders() const { return holders_; }
    bool IsSolved() const { return solved_; }

    enum { kSoundMove, kSoundHideGroup, kSoundShowGroup, kSoundSelect };

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    // The centre of a piece's position item (the rule of the piece's number and id).
    TVec2 PositionOf(const std::string& id, const std::string& number, bool buffers);
    // The piece's picture: the layout item named by "defModel", else by the id.
    std::unique_ptr<CVisual> MakeVisual(TXmlNode& element);

    bool solved_ = false;
    TVec2 rayCentre_;
    CMaskBase* leftBuffer_ = nullptr;
    CMaskBase* rightBuffer_ = nullptr;
    std::vector<CMaskBase*> holders_;
    std::vector<CMaskBase*> leftMasks_;
    CMaskBoard board_;
};
