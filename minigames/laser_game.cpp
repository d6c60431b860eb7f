/*
 * Builds the laser board from its XML definition, turns clicks into beams and decides when the
 * board is won. LoadElement enters mirrors in grid_ and collectors in collectors_; FireBeam turns
 * the grid into a mirror table, has TLaserBeam trace it and converts the result into the segments
 * of a CLaserLine. The view owns those lines in beams_, while mirrors keep safe pointers to them,
 * so that a flip can stop the lines through it. Update then removes stopped lines and runs the win
 * check on the hit states of collectors and mirrors.
 */
#include "minigames/laser_game.h"

#include <algorithm>

#include "animation/animator.h"
#include "animation/sprite_light.h"
#include "animation/sprite_models.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "minigames/piece_readers.h"
#include "quest/script.h"
#include "scene/visual.h"

namespace {

constexpr const char* kLinePicture = "08_toystore_miniigra_lych2";
constexpr const char* kGlowPicture = "08_toystore_miniigra_peremichca_light";

SLaserCell CellOf(const TXmlNode& element) {
    return SLaserCell{StringToInt(element.GetAttribute("i")), StringToInt(element.GetAttribute("j"))};
}

TVec2 OffsetOf(const TXmlNode& element) {
    return TVec2(static_cast<float>(StringToInt(element.GetAttribute("offs_x"))),
                 static_cast<float>(StringToInt(element.GetAttribute("offs_y"))));
}

// "right", "top", "left", "bottom"; anything else is left.
int DirOf(const std::string& text) {
    if (text == "right") return kLaserRight;
    if (text == "top") return kLaserUp;
    if (text == "bottom") return kLaserDown;
    return kLaserLeft;
}

float WholeNumber(const TXmlNode& element, const char* name) {
    // The cast through int drops the fraction towards zero, so 64.9 becomes 64 and the board
    // geometry stays on whole pixels.
    return static_cast<float>(static_cast<int>(StringToFloat(element.GetAttribute(name))));
}

std::string PictureName(const TXmlNode& element) {
    const std::string defModel = element.GetAttribute("defModel");
    return defModel.empty() ? element.GetAttribute("id") : defModel;
}

}  // namespace

// ---- CLaserEmit ------------------------------------------------------------------------------

CLaserEmit::CLaserEmit(TXmlNode& element, CLaserGameView* view, std::unique_ptr<IVisual> visual)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), dir_(DirOf(element.GetAttribute("dir"))),
      cell_(CellOf(element)), offset_(OffsetOf(element)), light_(std::make_unique<TSpriteLight>(0.8f, 0.1f, 0.1f)) {
    // The view writes the definition's own element back instead.
    saved_ = false;
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual())) sprite->SetLight(light_.get());
    // The draw value doubles as the fired state, so this makes the emitter start unfired whatever
    // the element says.
    HideFired();
}

// Another light set on the sprite in the meantime is left in place.
CLaserEmit::~CLaserEmit() {
    // The sprite model keeps a pointer to the light: it is taken back before the light goes.
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual()); sprite != nullptr && sprite->GetLight() == light_.get())
        sprite->SetLight(nullptr);
}

TRect CLaserEmit::GetClickRect() const {
    const CVisual* visual = GetCVisual();
    const TRect rect = visual != nullptr ? visual->GetRect() : TRect();
    const int cx = rect.left + rect.Width() / 2;
    const int cy = rect.top + rect.Height() / 2;
    int width = StringToInt(GetValue("width"));
    int height = StringToInt(GetValue("height"));
    if (width < 1) width = rect.Width();
    if (height < 1) height = rect.Height();
    // The far edges are the near edges plus the full size, so an odd size loses nothing to the
    // halving: centre 50 and width 25 give 38 to 63.
    return TRect(cx - width / 2, cy - height / 2, cx - width / 2 + width, cy - height / 2 + height);
}

bool CLaserEmit::Click(const TPoint& point) {
    if (game_ == nullptr || !game_->CanPlay() || IsFired() || !GetClickRect().Contains(point.x, point.y)) return false;
    game_->FireBeam(this, offset_);
    // OnMouseMove no longer touches the glow once the emitter is fired, so the glow is put out
    // here.
    light_->Start(false);
    return true;
}

bool CLaserEmit::OnMouseMove(const TPoint&, const TPoint& point) {
    if (IsFired()) return false;
    const bool in = game_ != nullptr && game_->CanPlay() && GetClickRect().Contains(point.x, point.y);
    // Runs with false too, which puts the glow out when the pointer leaves the area or the game
    // stops taking moves.
    light_->Start(in);
    return in;
}

void CLaserEmit::Draw() {
    CEntity::Draw();
    if (!IsFired()) light_->Draw();
}

void CLaserEmit::Update(float seconds) {
    CEntity::Update(seconds);
    light_->Update(seconds);
}

// ---- CLaserMirror ----------------------------------------------------------------------------

CLaserMirror::CLaserMirror(TXmlNode& element, CLaserGameView* view, std::unique_ptr<IVisual> visual)
    : CMiniGameEntity(element, view, std::move(visual)), game_(view), glow_(std::make_unique<CVisual>()) {
    saved_ = false;
    glow_->SetAtlas(view != nullptr ? view->GetAtlas() : nullptr);
    glow_->CreateEntitySprite();
    // The layout picture is attached only while the glow has no textures of its own and its
    // "entity" handle exists.
    if (view != nullptr && !glow_->HasTextures() && glow_->GetHandle("entity") != nullptr)
        view->AttachEntityTo(kGlowPicture, glow_.get(), std::string());
}

CLaserMirror::~CLaserMirror() = default;

bool CLaserMirror::Click(const TPoint& point) {
    CVisual* visual = GetCVisual();
    if (game_ == nullptr || !game_->CanPlay() || visual == nullptr || !visual->HitTestBounds(point)) return false;
    Flip();
    return true;
}

void CLaserMirror::Update(float seconds) {
    CEntity::Update(seconds);
    // The glow is the mirror's own visual and not an entity added by LoadElement, so its time is
    // advanced from here.
    glow_->Update(seconds);
}

void CLaserMirror::Flip() {
    flipped_ = !flipped_;
    if (CSpriteAnimModel* sprite = EntitySprite(GetVisual())) sprite->SetFlip(flipped_);
    if (CSpriteAnimModel* sprite = EntitySprite(glow_.get())) sprite->SetFlip(flipped_);
    // Stopping a beam may reach this mirror again (a beam through it twice): the list is taken
    // out first.
    std::vector<TSafePointer<CLaserLine*>> beams;
    beams.swap(beams_);
    // The view may have deleted a beam since it was listed, hence the test on Get(). Stop does not
    // remove the line from the view: CLaserGameView::Update erases it once it reports itself
    // stopped.
    for (const auto& beam : beams)
        if (CLaserLine* live = beam.Get()) live->Stop();
    if (game_ != nullptr) game_->PlaySound(CLaserGameView::kSoundRotate, 0);
}

// Called once per crossing, so a beam that meets the mirror from two sides is listed twice.
// Entries stay until the next Flip, even if the beam was put out through another mirror, so the
// list can be longer than the number of live beams.
void CLaserMirror::AddBeam(CLaserLine* beam) { beams_.emplace_back(beam); }

void CLaserMirror::OnBeamHit() {
    if (const CVisual* visual = GetCVisual()) {
        const TVec2 at = visual->GetPosition();
        glow_->SetPos(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    // A count and not a flag, because several beams, or one beam twice, can reach the mirror: with
    // two hits, the glow survives the first OnBeamGone.
    ++hits_;
}

void CLaserMirror::OnBeamGone() {
    // The count must not fall below zero: IsHit tests for non-zero, so -1 would pass as a hit in
    // the win check.
    if (hits_ > 0) --hits_;
}

void CLaserMirror::DrawGlow() {
    if (hits_ > 0) glow_->Draw();
}

// ---- CLaserCollector -------------------------------------------------------------------------

CLaserCollector::CLaserCollector(TXmlNode& element, CLaserGameView* view, std::unique_ptr<IVisual> visual)
    : CMiniGameEntity(element, view, std::move(visual)), cell_(CellOf(element)), offset_(OffsetOf(element)) {
    saved_ = false;
    ClearHit();
}

void CLaserCollector::SetHit() {
    // The flag feeds CheckSolved and the draw value controls visibility; the two have to change
    // together, here and in ClearHit.
    hit_ = true;
    SetValue("draw", "true");
}

void CLaserCollector::ClearHit() {
    hit_ = false;
    SetValue("draw", "false");
}

// ---- CLaserGameView --------------------------------------------------------------------------

CLaserGameView::CLaserGameView(TXmlNode& definition, CQuest* quest, TAtlas* atlas)
    : CMiniGame(definition, quest, atlas),
      off_(WholeNumber(definition, "off_x"), WholeNumber(definition, "off_y")),
      cell_(WholeNumber(definition, "cell_x"), WholeNumber(definition, "cell_y")),
      grid_(std::make_unique<std::array<std::array<CLaserMirror*, TLaserBeam::kSize>, TLaserBeam::kSize>>()) {
    SetKind("LASERGAMEVIEW");
    // The board takes input without the script's InitMiniGame.
    CMiniGame::Init();
    for (auto& row : *grid_) row.fill(nullptr);
    // LoadElement places mirrors with off_ and cell_ and tests grid_ for occupied cells, so all
    // three must be ready before this call. The collector check has to follow it, as the list is
    // filled by the loading.
    LoadChildren(definition);
    if (collectors_.empty()) MarkMalformed("it has no COLLECT element");
    if (GetAtlas() == nullptr || GetAtlas()->FindItem(kLinePicture) == nullptr)
        MarkMalformed(std::string("the beam picture \"") + kLinePicture + "\" is not in the layout");
    AddSound(kSoundLightOn, "08_mi_light_on");
    AddSound(kSoundLightOff, "08_mi_light_off");
    AddSound(kSoundRotate, "08_mi_rotate_mirror");
    AddSound(kSoundHitMirror, "08_mi_hit_mirror");
    AddSound(kSoundHitTarget, "08_mi_hit_thetarget");
}

CLaserGameView::~CLaserGameView() {
    // The beams go while the mirrors that refer to them still exist.
    beams_.clear();
}

std::unique_ptr<CVisual> CLaserGameView::MakePieceVisual(TXmlNode& element) {
    return MakeLayerVisual(PictureName(element), "the picture of \"" + element.GetAttribute("id") + "\"");
}

bool CLaserGameView::LoadElement(TXmlNode& element) {
    std::unique_ptr<CMiniGameEntity> piece;
    if (element.IsName("EMIT")) {
        piece = std::make_unique<CLaserEmit>(element, this, MakePieceVisual(element));
    } else if (element.IsName("COLLECT")) {
        auto collector = std::make_unique<CLaserCollector>(element, this, MakePieceVisual(element));
        // collectors_ and grid_ hold bare pointers; ownership of the piece passes to AddEntity
        // below. Document order is kept, which settles which collector FindCollector returns when
        // two share a cell.
        collectors_.push_back(collector.get());
        piece = std::move(collector);
    } else if (element.IsName("MIRROR")) {
        // Asked for per mirror, so a board without mirrors does not need the glow picture.
        RequireLayer(kGlowPicture, "the mirror glow");
        auto mirror = std::make_unique<CLaserMirror>(element, this, MakePieceVisual(element));
        const SLaserCell cell = CellOf(element);
        const std::string id = element.GetAttribute("id");
        // The board test must come first, since the next branch indexes grid_ with the cell. A
        // refused mirror is still added as an entity but stays out of grid_, so beams pass it by
        // and CheckSolved does not count it.
        if (!TLaserBeam::IsOnBoard(cell)) {
            MarkMalformed("mirror \"" + id + "\" lies off the board");
        } else if ((*grid_)[cell.row][cell.col] != nullptr) {
            MarkMalformed("mirror \"" + id + "\" shares its cell with another mirror");
        } else {
            if (CVisual* visual = mirror->GetCVisual()) {
                // With centre set the direction is ignored, so kLaserRight is just a filler. For
                // off_x 10, cell_x 60 and column 2 the picture lands at x = 10 + 120 + 30 = 160.
                const TVec2 centre = GetEntryPoint(cell, kLaserRight, true);
                visual->SetPos(static_cast<int>(centre.x), static_cast<int>(centre.y));
            }
            (*grid_)[cell.row][cell.col] = mirror.get();
        }
        // No sound yet: the sounds are registered after the pieces.
        if (element.GetAttribute("to_right") == "true") mirror->Flip();
        piece = std::move(mirror);
    } else {
        return false;
    }
    piece->SetScript(nullptr, nullptr);
    AddEntity(std::move(piece));
    return true;
}

void CLaserGameView::Draw() {
    IView::Draw();
    for (const auto& beam : beams_) beam->Draw();
    for (CLaserCollector* collector : collectors_) collector->Draw();
}

void CLaserGameView::Update(float seconds) {
    CMiniGame::Update(seconds);
    // The loop is left right after an erase, so the index is not used on the shifted vector. Beams
    // behind the erased one get their next Update in the following frame.
    for (std::size_t i = 0; i < beams_.size(); ++i) {
        beams_[i]->Update(seconds);
        if (beams_[i]->IsStopped()) {
            beams_.erase(beams_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (solved_) {
        // Counting starts in the frame after the board was found solved. With frames of 0.2 s the
        // timer reads 0.2, 0.4, 0.6 and the third one completes the game. The value -1 then marks
        // it as done: it fails both tests, so Complete is not called again.
        if (solveTimer_ >= 0.0f) solveTimer_ += seconds;
        if (solveTimer_ > kCompleteDelay) {
            solveTimer_ = -1.0f;
            Complete();
        }
    } else {
        // Checked only until the first success, so beams put out during the delay do not take the
        // win back.
        CheckSolved();
    }
}

bool CLaserGameView::OnMouseDownUnlessSolved(const TPoint& point) { return !solved_ && OnMouseDown(point); }

CLaserMirror* CLaserGameView::GetMirror(SLaserCell cell) const {
    return TLaserBeam::IsOnBoard(cell) ? (*grid_)[cell.row][cell.col] : nullptr;
}

TLaserBeam::TMirrorTable CLaserGameView::GetMirrorTable() const {
    TLaserBeam::TMirrorTable table = TLaserBeam::EmptyTable();
    for (int row = 0; row < TLaserBeam::kSize; ++row)
        for (int col = 0; col < TLaserBeam::kSize; ++col)
            if (const CLaserMirror* mirror = (*grid_)[row][col])
                table[row][col] = mirror->IsFlipped() ? TLaserBeam::kFlippedMirror : TLaserBeam::kMirror;
    return table;
}

TVec2 CLaserGameView::GetCellCorner(SLaserCell cell) const {
    // Columns move x and rows move y: with off_ (10, 20) and cell_ (60, 50), row 1, column 2 has
    // its corner at (130, 70).
    return TVec2(off_.x + cell_.x * static_cast<float>(cell.col), off_.y + cell_.y * static_cast<float>(cell.row));
}

// A beam enters through the side opposite to its motion. Since y grows downwards, one moving up
// comes in at the bottom edge, c.y + h.
TVec2 CLaserGameView::GetEntryPoint(SLaserCell cell, int dir, bool centre) const {
    const TVec2 c = GetCellCorner(cell);
    const float w = cell_.x;
    const float h = cell_.y;
    if (centre) return TVec2(c.x + w / 2.0f, c.y + h / 2.0f);
    switch (dir) {
    case kLaserRight: return TVec2(c.x, c.y + h / 2.0f);
    case kLaserUp: return TVec2(c.x + w / 2.0f, c.y + h);
    case kLaserLeft: return TVec2(c.x + w, c.y + h / 2.0f);
    default: return TVec2(c.x + w / 2.0f, c.y);
    }
}

// Mirrors GetEntryPoint, so that the exit of one cell is the entry of the next in the same
// direction. With off_.y 20 and cell_.y 50, a beam moving up leaves row 1 at y = 70, which is the
// bottom edge of row 0.
TVec2 CLaserGameView::GetExitPoint(SLaserCell cell, int dir, bool centre) const {
    const TVec2 c = GetCellCorner(cell);
    const float w = cell_.x;
    const float h = cell_.y;
    if (centre) return TVec2(c.x + w / 2.0f, c.y + h / 2.0f);
    switch (dir) {
    case kLaserRight: return TVec2(c.x + w, c.y + h / 2.0f);
    case kLaserUp: return TVec2(c.x + w / 2.0f, c.y);
    case kLaserLeft: return TVec2(c.x, c.y + h / 2.0f);
    default: return TVec2(c.x + w / 2.0f, c.y + h);
    }
}

CLaserCollector* CLaserGameView::FindCollector(SLaserCell cell, TVec2* offset) const {
    for (CLaserCollector* collector : collectors_) {
        if (collector->GetCell() == cell) {
            if (offset != nullptr) *offset = collector->GetOffset();
            return collector;
        }
    }
    if (offset != nullptr) *offset = TVec2();
    return nullptr;
}

// Adds one segment per mirror met plus a final one. For example, an emitter at row 2, column 0
// firing right at a plain mirror in column 3 gives a segment from the left side of its cell to the
// mirror's centre. The beam then turns down, and the second segment runs from there past row 5, to
// a collector at row 6, column 3 or to the view's bottom edge.
void CLaserGameView::FireBeam(CLaserEmit* emitter, const TVec2& offset) {
    if (emitter == nullptr) return;
    auto beam = std::make_unique<CLaserLine>(this, emitter);
    // The path is fixed by the mirrors as they stand now. A later flip of a mirror on it stops the
    // beam and does not reroute it.
    const TLaserBeam path = TLaserBeam::Trace(GetMirrorTable(), emitter->GetCell(), emitter->GetDir());
    SLaserCell prev = emitter->GetCell();
    int dir = emitter->GetDir();
    bool hasPrev = false;
    // Captures by reference, so each call reads the current prev and dir: the first segment starts
    // at the side of the emitter's cell, shifted by the offset, and later ones at the centre of
    // the previous mirror.
    const auto startPoint = [&] {
        TVec2 start = GetEntryPoint(prev, dir, hasPrev);
        if (!hasPrev) start = start + offset;
        return start;
    };
    for (const SLaserCell& cell : path.GetMirrors()) {
        // Not null: the traced table was made from the same grid_, which nothing has changed
        // since.
        CLaserMirror* mirror = GetMirror(cell);
        beam->AddSegment(mirror, startPoint(), GetExitPoint(cell, dir, true));
        mirror->AddBeam(beam.get());
        prev = cell;
        hasPrev = true;
        // The trace returns cells without directions, so the turns are repeated here. After the
        // loop dir equals the trace's exit direction, which the choice of the end point below
        // depends on.
        dir = TLaserBeam::Reflect(dir, mirror->IsFlipped());
    }
    // Off the board, or cut on a closed ring: the last segment runs to a collector on the exit
    // cell, else to the view's edge.
    TVec2 collectorOffset;
    // A looped walk ends on a board cell, so it is not matched with a collector.
    CLaserCollector* collector = path.IsLooped() ? nullptr : FindCollector(path.GetExitCell(), &collectorOffset);
    TVec2 end = GetExitPoint(path.GetLastCell(), dir, false) + collectorOffset;
    if (collector == nullptr) {
        const TVec2 size = GetSize();
        // Only the coordinate along the beam is replaced, which keeps the segment straight: a beam
        // going down keeps its column's x and ends at y = size.y.
        switch (dir) {
        case kLaserRight: end.x = size.x; break;
        case kLaserUp: end.y = 0.0f; break;
        case kLaserLeft: end.x = 0.0f; break;
        default: end.y = size.y; break;
        }
    }
    beam->SetCollector(collector);
    beam->AddSegment(nullptr, startPoint(), end);
    beam->Start();
    // Moving the unique_ptr leaves the line at the same address, so the pointers given to the
    // mirrors above stay valid.
    beams_.push_back(std::move(beam));
}

void CLaserGameView::CheckSolved() {
    // all_of is true for an empty list, so without this test a board lacking collectors could
    // count as solved.
    if (collectors_.empty()) {
        solved_ = false;
        return;
    }
    bool solved = std::all_of(collectors_.begin(), collectors_.end(), [](const CLaserCollector* c) { return c->IsHit(); });
    // Mirrors must be hit as well, so lighting the collectors by a path that skips a mirror is not
    // enough. Empty cells are null and ignored.
    for (const auto& row : *grid_)
        for (const CLaserMirror* mirror : row)
            if (mirror != nullptr && !mirror->IsHit()) solved = false;
    solved_ = solved;
}
