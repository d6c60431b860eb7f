// The laser-mirror mini-game ("LASERGAMEVIEW"): a 6 x 6 board of cells holding mirrors, with
// emitters and collectors around it. Clicking an emitter fires a beam (CLaserLine) that runs
// cell by cell and is turned by each mirror it meets; clicking a mirror flips it between its two
// diagonals and puts out every beam through it. The board is solved when every collector is hit
// and every mirror is touched by a beam; half a second later the game completes. The game takes
// input from its construction on and never locks itself.
//
// CLaserGameView is the view; CLaserEmit, CLaserMirror and CLaserCollector are its pieces. The
// walk of a beam over the board is TLaserBeam's (minigames/laser_beam.h).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "minigames/laser_beam.h"
#include "minigames/laser_line.h"
#include "minigames/mini_game.h"
#include "scene/mini_game_entity.h"

class CLaserGameView;
class CVisual;
class TSpriteLight;

// An emitter: the cell and direction its beam starts in, and an offset added to the beam's
// first point. Its draw flag is its fired state: only the hover glow shows until it fires.
class CLaserEmit : public CMiniGameEntity {
    ENGINE_TYPE(CLaserEmit, CMiniGameEntity)
    CLaserEmit(TXmlNode& element, CLaserGameView* view, std::unique_ptr<IVisual> visual);
    ~CLaserEmit() override;

    // Centred on the picture's rectangle, sized by the values "width" and "height" (the
    // rectangle's own size where a value is below 1).
    TRect GetClickRect() const;
    // Fires the beam when the point is in the click area and the emitter is not fired.
    bool Click(const TPoint& point) override;
    // The hover glow follows the pointer while not fired; true when the pointer is on it.
    bool OnMouseMove(const TPoint& previous, const TPoint& point) override;
    void Draw() override;
    void Update(float seconds) override;
    void ShowFired() { SetValue("draw", "true"); }
    void HideFired() { SetValue("draw", "false"); }
    bool IsFired() const { return IsDrawn(); }

    int GetDir() const { return dir_; }
    SLaserCell GetCell() const { return cell_; }
    TVec2 GetOffset() const { return offset_; }
    const TSpriteLight& GetLight() const { return *light_; }

private:
    CLaserGameView* game_;
    int dir_ = kLaserLeft;
    SLaserCell cell_;
    TVec2 offset_;
    std::unique_ptr<TSpriteLight> light_;
};

// A mirror on a cell of the board: its diagonal, the beams through it and a glow that shows
// while a beam has reached it.
class CLaserMirror : public CMiniGameEntity {
    ENGINE_TYPE(CLaserMirror, CMiniGameEntity)
    // The glow is the view's layout item "08_toystore_miniigra_peremichca_light".
    CLaserMirror(TXmlNode& element, CLaserGameView* view, std::unique_ptr<IVisual> visual);
    ~CLaserMirror() override;

    // Flips the mirror when the point is in its picture's bounds.
    bool Click(const TPoint& point) override;
    void Update(float seconds) override;
    // The other diagonal (the picture and the glow mirrored), every live beam through the mirror
    // put out, and the flip sound.
    void Flip();
    void AddBeam(CLaserLine* beam);
    // A beam has reached the mirror: the glow moves onto it and the hits count one more.
    void OnBeamHit();
    void OnBeamGone();
    void DrawGlow();
    bool IsHit() const { return hits_ != 0; }
    int GetHits() const { return hits_; }
    bool IsFlipped() const { return flipped_; }
    std::size_t GetBeamCount() const { return beams_.size(); }
    CVisual* GetGlow() const { return glow_.get(); }

private:
    CLaserGameView* game_;
    bool flipped_ = false;
    std::vector<TSafePointer<CLaserLine*>> beams_;
    std::unique_ptr<CVisual> glow_;
    int hits_ = 0;
};

// A collector on a cell just outside the board, visible only while a beam ends on it.
class CLaserCollector : public CMiniGameEntity {
    ENGINE_TYPE(CLaserCollector, CMiniGameEntity)
    CLaserCollector(TXmlNode& element, CLaserGameView* view, std::unique_ptr<IVisual> visual);

    void SetHit();
    void ClearHit();
    bool IsHit() const { return hit_; }
    SLaserCell GetCell() const { return cell_; }
    TVec2 GetOffset() const { return offset_; }

private:
    SLaserCell cell_;
    TVec2 offset_;
    bool hit_ = false;
};

class CLaserGameView : public CMiniGame {
public:
    static const void* TypeId() { return reinterpret_cast<const void*>(&CLaserGameView::TypeId); }
    bool IsKindOf(TTypeId id) const override { return id == &CLaserGameView::TypeId || CMiniGame::IsKindOf(id); }

    // Sound indices.
    enum { kSoundLightOn, kSoundLightOff, kSoundRotate, kSoundHitMirror, kSoundHitTarget };
    static constexpr float kCompleteDelay = 0.5f;

    // The framework's constructor, the board geometry ("off_x", "off_y", "cell_x", "cell_y"),
    // the kind "LASERGAMEVIEW", the game initialised at once, the pieces, then the sounds. A
    // definition with a mirror off the board, two mirrors on one cell, no collector, or pictures
    // missing from the layout is malformed.
    CLaserGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas);
    ~CLaserGameView() override;

    // The entities, then the beams, then the collectors again above the beams.
    void Draw() override;
    // The view, the beams (at most one put-out beam deleted per frame), then the win check: a
    // solved board completes the game half a second later.
    void Update(float seconds) override;
    // False when solved, else the view's mouse-down answer.
    bool OnMouseDownUnlessSolved(const TPoint& point);

    // The game takes moves (it is not locked by a skip or a malformed definition).
    bool CanPlay() const { return IsInitialized() && !IsLocked(); }
    // Traces the emitter's beam over the board, builds its segments and starts it.
    void FireBeam(CLaserEmit* emitter, const TVec2& offset);
    // The first collector in document order on exactly that cell (its offset, else (0, 0)).
    CLaserCollector* FindCollector(SLaserCell cell, TVec2* offset) const;
    // solved := every collector hit and every mirror reached (never with no collector).
    void CheckSolved();

    // The middle of the side through which a beam moving in dir enters or leaves the cell; with
    // centre, the cell's centre.
    TVec2 GetEntryPoint(SLaserCell cell, int dir, bool centre) const;
    TVec2 GetExitPoint(SLaserCell cell, int dir, bool centre) const;
    // The top-left corner of the cell.
    TVec2 GetCellCorner(SLaserCell cell) const;

    bool IsSolved() const { return solved_; }
    float GetSolveTimer() const { return solveTimer_; }
    TVec2 GetOffset() const { return off_; }
    TVec2 GetCellSize() const { return cell_; }
    const std::vector<std::unique_ptr<CLaserLine>>& GetBeams() const { return beams_; }
    const std::vector<CLaserCollector*>& GetCollectors() const { return collectors_; }
    CLaserMirror* GetMirror(SLaserCell cell) const;
    // The board's mirrors as the rules see them.
    TLaserBeam::TMirrorTable GetMirrorTable() const;

protected:
    bool LoadElement(TXmlNode& element) override;

private:
    // A piece's picture: a fresh "entity" sprite with the layout item "defModel" (else "id").
    std::unique_ptr<CVisual> MakePieceVisual(TXmlNode& element);

    TVec2 off_;
    TVec2 cell_;
    std::vector<std::unique_ptr<CLaserLine>> beams_;
    std::vector<CLaserCollector*> collectors_;
    std::unique_ptr<std::array<std::array<CLaserMirror*, TLaserBeam::kSize>, TLaserBeam::kSize>> grid_;
    bool solved_ = false;
    float solveTimer_ = 0.0f;
};
