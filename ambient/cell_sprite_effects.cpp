/*
 * Animates sprites through their point grids, by rewriting the alpha or the position of the
 * points, and cuts a frame picture into placed tiles. In the wiping classes both Brush and the
 * automatic finish in Update end in SetPointAlpha, which keeps alphaTotal_ and marks_ in step with
 * the bytes held by the points; IsDone and GetProgress work from such totals and never scan the
 * grid. The layered form overrides SetPointAlpha, so that single path also feeds its extra grids.
 * The wiping direction has to be known before Rebuild, which derives the start alphas from it and
 * stores the row and column that the layers are indexed with. The waving and shining classes need
 * their grid read first and stand still until playing_ is set.
 */
#include "ambient/cell_sprite_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "animation/animator.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/atlas.h"
#include "media/cell_sprite.h"

namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kPi = 3.14159265f;

// The point's current position := its rest position + offset, written to its vertices.
void MoveTo(TSpriteCell& cell, const TVec2& offset) {
    // The offset is added to the rest position, not to the current one, so repeated calls never
    // accumulate.
    cell.position = TVec2(cell.restPosition.x + offset.x, cell.restPosition.y + offset.y);
    cell.Refresh();
    cell.TransformPoints();
}

// The alpha byte of a 0..255 value.
std::uint8_t AlphaByte(float value) { return static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f)); }

// Changes the alpha only and drops its fraction: 99.7 is stored as 99. It leaves the sum and the
// marks alone, so wiping has to go through SetPointAlpha instead.
void SetAlphaOf(TSpriteCell& cell, float value) {
    TColor color = cell.GetColor();
    color.a = AlphaByte(value);
    cell.SetColor(color);
}

// Only a full 255 counts. A point at 254 still fades under the brush but stays out of visible_ and
// of the sum.
bool Visible(const TSpriteCell& cell) { return cell.alphaMapColor.a == 255; }

// The map's value of the name, or the fallback when it has none.
std::string Find(const std::map<std::string, std::string>& attributes, const char* name,
                 const std::string& fallback = std::string()) {
    const auto found = attributes.find(name);
    return found != attributes.end() ? found->second : fallback;
}

// Columns and rows of the grid the sprite holds, false before it has one.
bool HeldGrid(const CCellSpriteModel& model, int& columns, int& rows) {
    // On false the counts may be left unset, so callers must test the result. They count cells,
    // not points: a grid of 4 x 3 cells has 5 x 4 points, which is why the loops run to <= rows
    // and <= columns.
    if (model.GetPoints() == nullptr) return false;
    const TVec2 grid = model.GetCellSprite()->GetGridSize();
    columns = static_cast<int>(grid.x);
    rows = static_cast<int>(grid.y);
    return columns > 0 && rows > 0;
}

// The name of a texture without its folder and file extension: "glass" of "dirt\\glass.png".
std::string BaseName(const std::string& name) {
    const std::size_t slash = name.find_last_of("\\/");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    // The dot is looked for after the folder is cut off, so a dot in a folder name does no harm:
    // "a.b/glass" stays "glass".
    const std::size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    return base;
}

}  // namespace

// ---- CCleaner --------------------------------------------------------------------------------

CCleaner::CCleaner(CAnimator* animator, const std::string& id) : CCellSpriteModel(animator, id) {
    AddChild(&shine_);
}

CCleaner::~CCleaner() = default;

bool CCleaner::GridSize(int& columns, int& rows) const { return HeldGrid(*this, columns, rows); }

// The body stands in this source file, so only code here can call it with a new lambda. Points are
// visited row by row, an order Render relies on when it restores alphas.
template <typename F>
void CCleaner::ForEachPoint(F f) {
    int columns = 0;
    int rows = 0;
    if (!GridSize(columns, rows)) return;
    TSpriteCell** points = GetPoints();
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) f(points[i][j]);
}

// The texture name is stored before the base loads, because the layered form's Rebuild looks up
// its pictures by it.
void CCleaner::LoadXml(TXmlNode& node) {
    textureName_ = node.GetAttribute("texture");
    blendMode_ = node.GetAttribute("rend_type") == "add" ? 1 : 0;
    CCellSpriteModel::LoadXml(node);
}

void CCleaner::ReadCellsXml(TXmlNode& node) {
    const std::string prec = node.GetAttribute("prec");
    precision_ = prec.empty() ? 0.8f : StringToFloat(prec);
    const std::string radius = node.GetAttribute("radius");
    radius_ = radius.empty() ? 20.0f : StringToFloat(radius);
    if (node.GetAttribute("auto") == "true") auto_ = true;
    // Set before the base reads the grid, since Rebuild takes the start alpha from the direction.
    up_ = node.GetAttribute("up") == "true";
    CCellSpriteModel::ReadCellsXml(node);
}

void CCleaner::ReadCellsMap(const std::map<std::string, std::string>& attributes) {
    up_ = Find(attributes, "up") == "true";
    staged_ = Find(attributes, "staged") == "true";
    done_ = Find(attributes, "done") == "true";
    clear_ = Find(attributes, "clear") == "true";
    marked_ = Find(attributes, "marked") == "true";
    shining_ = Find(attributes, "shining") == "true";
    savedSum_ = Find(attributes, "sum");
    savedMark_ = Find(attributes, "mark");
    precision_ = StringToFloat(Find(attributes, "prec", "0.85"));
    taskTrans_ = StringToFloat(Find(attributes, "task_trans", "128"));
    const std::string taskPrec = Find(attributes, "task_prec");
    if (!taskPrec.empty()) {
        taskPrecision_ = StringToFloat(taskPrec);
    } else {
        // Without "task_prec" the precision is scaled by the share of the alpha range that lies
        // between the start value and task_trans. With the defaults 0.85 and 128 this gives 0.85 x
        // 128 / 255, about 0.427, for up and 0.85 x 127 / 255, about 0.423, for down.
        taskPrecision_ = up_ ? precision_ * taskTrans_ / 255.0f : precision_ * (255.0f - taskTrans_) / 255.0f;
    }
    radius_ = StringToFloat(Find(attributes, "radius", "20"));
    mode_ = Find(attributes, "mode", "circle");
    auto_ = Find(attributes, "auto") != "false";
    CCellSpriteModel::ReadCellsMap(attributes);
}

// An unknown name gives false. "up" and "auto" are not answered here; they have getters of their
// own.
bool CCleaner::HasFlag(const std::string& name) const {
    if (name == "staged") return staged_;
    if (name == "done") return done_;
    if (name == "clear") return clear_;
    if (name == "marked") return marked_;
    if (name == "shining") return shining_;
    return false;
}

void CCleaner::Rebuild() {
    CCellSpriteModel::Rebuild();
    // The totals are zeroed before the grid test, so a surface without a grid has visible_ 0 and
    // counts as done instead of keeping old numbers.
    alphaTotal_ = 0;
    visible_ = 0;
    marks_ = 0;
    int columns = 0;
    int rows = 0;
    if (!GridSize(columns, rows)) return;
    // Row and column of every point, for the layers that mirror it.
    TSpriteCell** points = GetPoints();
    const float start = 255.0f - EndValue();
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= columns; ++j) {
            TSpriteCell& point = points[i][j];
            // words[0] is the wiped mark that MarkPoint tests; words[1] and words[2] hold the row
            // and the column.
            point.words[0] = 0;
            point.words[1] = static_cast<std::uint32_t>(i);
            point.words[2] = static_cast<std::uint32_t>(j);
            SetAlphaOf(point, start);
            if (Visible(point)) {
                ++visible_;
                // For 100 visible points a downward surface starts with a total of 25500, so
                // GetSum gives 100; an upward one starts at 0.
                alphaTotal_ += static_cast<long long>(start);
            }
        }
    }
}

// Every change of a point's alpha during wiping has to pass here, or the totals no longer match
// the grid. The byte is read back after the write, so the sum takes the stored change and not the
// requested one: going from 200 to 150.6 adds -50, as 150 is stored. A point that reaches the end
// value is marked whether it is visible or not.
void CCleaner::SetPointAlpha(TSpriteCell& point, float alpha) {
    const int before = point.GetColor().a;
    SetAlphaOf(point, alpha);
    const int after = point.GetColor().a;
    if (Visible(point)) alphaTotal_ += after - before;
    if (static_cast<float>(after) == EndValue()) MarkPoint(point);
}

void CCleaner::MarkPoint(TSpriteCell& point) {
    // The flag keeps a point from being counted twice when SetPointAlpha is called on it again at
    // the end value.
    if (point.words[0] != 0) return;
    point.words[0] = 1;
    ++marks_;
}

void CCleaner::FadePoint(TSpriteCell& point, float step) {
    const float alpha = point.GetColor().a;
    const float moved = up_ ? std::min(255.0f, alpha + step) : std::max(0.0f, alpha - step);
    // A point already at the end value is skipped, which spares the virtual call and the layer
    // writes.
    if (moved != alpha) SetPointAlpha(point, moved);
}

// Solves for the two axis coordinates by Cramer's rule. With a scale of 2, no rotation and the
// origin at (100, 50), the determinant is 4 and the screen point (110, 60) gives (5, 5).
TVec2 CCleaner::ToLocal(const TVec2& point) const {
    // The sprite's transform as an origin and two axes, inverted.
    const TMatrix& m = GetSprite()->GetMatrix();
    const TVec4 o = m.Transform(TVec4(0.0f, 0.0f, 0.0f, 1.0f));
    const TVec4 ex = m.Transform(TVec4(1.0f, 0.0f, 0.0f, 1.0f));
    const TVec4 ey = m.Transform(TVec4(0.0f, 1.0f, 0.0f, 1.0f));
    const float ax = ex.x - o.x, ay = ex.y - o.y, bx = ey.x - o.x, by = ey.y - o.y;
    const float det = ax * by - bx * ay;
    // The axes collapse when a scale is 0; only the translation is taken off then, which avoids
    // dividing by zero.
    if (det == 0.0f) return TVec2(point.x - o.x, point.y - o.y);
    const float dx = point.x - o.x, dy = point.y - o.y;
    return TVec2((dx * by - bx * dy) / det, (ax * dy - dx * ay) / det);
}

void CCleaner::Brush(const TVec2& screenPoint, float strength) {
    int columns = 0;
    int rows = 0;
    // The radius must be positive because the falloff below divides by it.
    if (!GridSize(columns, rows) || radius_ <= 0.0f) return;
    const TVec2 at = ToLocal(screenPoint);
    TSpriteCell** points = GetPoints();
    const float end = EndValue();
    // In this mode the strength is not used. The rows are changed in place from top to bottom, so
    // a point wiped in one row already counts as "above" for the next: with row 2 wiped and rows 3
    // to 5 within the radius, one call wipes all three. Upward the wipe advances one row a call.
    if (mode_ == "flat") {
        for (int i = 0; i <= rows; ++i) {
            // The first point stands for its whole row, as the distance is measured along y alone.
            if (std::fabs(points[i][0].restPosition.y - at.y) > radius_) continue;
            for (int j = 0; j <= columns; ++j) {
                // The rows beyond the top and bottom edges count as wiped.
                const bool above = i == 0 || points[i - 1][j].GetColor().a == end;
                const bool below = i == rows || points[i + 1][j].GetColor().a == end;
                if ((above || below) && points[i][j].GetColor().a != end) SetPointAlpha(points[i][j], end);
            }
        }
    } else {
        for (int i = 0; i <= rows; ++i) {
            for (int j = 0; j <= columns; ++j) {
                TSpriteCell& point = points[i][j];
                const float dx = point.restPosition.x - at.x;
                const float dy = point.restPosition.y - at.y;
                const float distance = std::sqrt(dx * dx + dy * dy);
                if (distance > radius_) continue;
                // Squared below, so the effect fades quickly toward the rim: with a radius of 20,
                // a distance of 10 and a strength of 100 the point moves by 100 x 0.5 x 0.5 = 25.
                const float falloff = (radius_ - distance) / radius_;
                FadePoint(point, strength * falloff * falloff);
            }
        }
    }
    // done_ is tested first because IsDone returns true once it is set. It is raised before the
    // hook runs, so a Brush made from inside OnCleaned cannot call the hook again. A "done" flag
    // read from the map also keeps the hook from running.
    if (!done_ && IsDone()) {
        done_ = true;
        OnCleaned();
    }
}

void CCleaner::EndWiping() {
    // Without this guard a second call would halve the radius again and restart the timed finish.
    if (ended_) return;
    ended_ = true;
    radius_ /= 2.0f;
    endTime_ = GetTimeMs();
}

bool CCleaner::IsDone() const {
    // done_ latches the answer: once it is set, later alpha changes cannot make the surface
    // unfinished.
    if (done_ || visible_ == 0) return true;
    const float sum = GetSum();
    const float n = static_cast<float>(visible_);
    // With a precision of 0.8 and 100 visible points, up is done above a sum of 80 and down below
    // a sum of 20.
    return up_ ? sum > precision_ * n : sum < (1.0f - precision_) * n;
}

float CCleaner::GetProgress() const {
    // Nothing to wipe, or a precision of 0, counts as finished.
    const float n = static_cast<float>(visible_);
    // Both cases would make the divisors below zero.
    if (visible_ == 0 || precision_ == 0.0f) return 1.0f;
    const float sum = GetSum();
    if (up_) return 1.0f - (precision_ * n - sum) / (precision_ * n);
    // The distance covered over the distance needed. For 100 points, a precision of 0.8 and a sum
    // of 60 this is 1 - (60 - 20) / (100 - 20) = 0.5.
    return 1.0f - (sum - (1.0f - precision_) * n) / (n - (1.0f - precision_) * n);
}

// Writes the keys that ReadCellsMap takes back as plain text into savedMark_ and savedSum_; other
// entries of the map stay as they are.
void CCleaner::SaveToMap(std::map<std::string, std::string>& attributes) const {
    char text[64];
    std::snprintf(text, sizeof text, "%d", marks_);
    attributes["mark"] = text;
    std::snprintf(text, sizeof text, "%f", static_cast<double>(GetSum()));
    attributes["sum"] = text;
}

void CCleaner::Update(float dt) {
    CSpriteAnimModel::Update(dt);
    if (!ended_ || !auto_) return;
    // The unsigned difference stays right when the millisecond counter wraps around.
    const std::uint32_t elapsed = GetTimeMs() - endTime_;
    if (elapsed >= 1000) return;
    // The step grows with the total time since the end, not with the frame time, so the fade
    // speeds up. Frames at 100, 200 and 300 ms move a point by 50, 100 and 150, enough together
    // for the full range of 255.
    const float step = static_cast<float>(elapsed) / 2.0f;
    ForEachPoint([&](TSpriteCell& point) { FadePoint(point, step); });
}

// Draws the glow by lending the same grid other alphas for a second draw, then putting the old
// ones back. The colours are written directly and not through SetPointAlpha, so the sum, the marks
// and the layers do not notice.
void CCleaner::Render() {
    CSpriteAnimModel::Render();
    const float shine = shine_.Get();
    if (shine == 0.0f || !IsVisible()) return;
    TSprite* sprite = GetSprite();
    std::vector<std::uint8_t> kept;
    ForEachPoint([&](TSpriteCell& point) {
        const float alpha = point.GetColor().a;
        kept.push_back(point.GetColor().a);
        TColor color = point.GetColor();
        // At a shine of 1 an upward surface glows at an even 48, while a downward one uses its own
        // alpha but at least 160, so wiped points glow too.
        color.a = AlphaByte(up_ ? shine * 0.5f * 96.0f : shine * std::max(alpha, 160.0f));
        point.color = color;
        point.Refresh();
    });
    sprite->SetBlendMode(1);
    sprite->Draw();
    sprite->SetBlendMode(blendMode_);
    std::size_t k = 0;
    ForEachPoint([&](TSpriteCell& point) {
        // Relies on both passes visiting the points in the same order. Only the alpha needs
        // restoring, as the other channels were not touched.
        point.color.a = kept[k++];
        point.Refresh();
    });
}

// ---- CLayeredCleaner -------------------------------------------------------------------------

CLayeredCleaner::CLayeredCleaner(CAnimator* animator, const std::string& id) : CCleaner(animator, id) {}

CLayeredCleaner::~CLayeredCleaner() = default;

void CLayeredCleaner::Rebuild() {
    // Dropped first, so that an early return below cannot leave layers whose grids have the old
    // size.
    layers_.clear();
    CCleaner::Rebuild();
    int columns = 0;
    int rows = 0;
    CAnimator* animator = GetAnimator();
    TAtlas* atlas = animator != nullptr ? animator->GetAtlas() : nullptr;
    if (atlas == nullptr || !GridSize(columns, rows)) return;
    const std::string base = BaseName(textureName_);
    for (const char* suffix : {"_bubble", "_blur"}) {
        TAtlasItem* item = atlas->FindItem(base + suffix);
        // A missing picture just leaves its layer out, so layers_ may hold none, one or two, and
        // an index does not tell which suffix it belongs to.
        if (item == nullptr) continue;
        auto layer = std::make_unique<TCellSprite>();
        // The same cell counts as the main grid, since SetPointAlpha uses the row and column of a
        // main point as indexes into the layer.
        layer->SetGrid(columns, rows);
        layer->SetTexture(item->texture);
        layer->SetSourceRect(item->rect.left, item->rect.top, item->rect.right, item->rect.bottom);
        layer->RebuildQuad();
        layers_.push_back(std::move(layer));
    }
    // The layers start with the main grid's alphas.
    TSpriteCell** points = GetPoints();
    for (auto& layer : layers_) {
        TSpriteCell** mirror = layer->GetPoints();
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= columns; ++j) SetAlphaOf(mirror[i][j], points[i][j].GetColor().a);
    }
    PlaceLayers();
}

// Copies the transform of the main sprite, because the layers are separate sprites that do not
// follow it by themselves. Update repeats this after the base update, when the sprite has its new
// place.
void CLayeredCleaner::PlaceLayers() {
    const TSprite* sprite = GetSprite();
    for (auto& layer : layers_) {
        const TVec3 position = sprite->GetPosition();
        layer->SetPosition(position.x, position.y);
        layer->SetScale(sprite->GetScale().x, sprite->GetScale().y);
        layer->SetAngle(sprite->GetAngle());
        layer->UpdateVertices();
    }
}

void CLayeredCleaner::SetPointAlpha(TSpriteCell& point, float alpha) {
    CCleaner::SetPointAlpha(point, alpha);
    // Read back after the base call, so the layers get the clamped and truncated byte that the
    // main point really holds.
    const float value = point.GetColor().a;
    for (auto& layer : layers_) {
        TSpriteCell** mirror = layer->GetPoints();
        if (mirror == nullptr) continue;
        SetAlphaOf(mirror[point.words[1]][point.words[2]], value);
    }
}

void CLayeredCleaner::Update(float dt) {
    CCleaner::Update(dt);
    PlaceLayers();
}

void CLayeredCleaner::Render() {
    CCleaner::Render();
    if (!IsVisible()) return;
    for (auto& layer : layers_) {
        layer->SetBlendMode(1);
        layer->Draw();
    }
}

// ---- CPlant ----------------------------------------------------------------------------------

CPlant::CPlant(CAnimator* animator, const std::string& id) : CCellSpriteModel(animator, id) {
    GetSprite()->SetLinearFilter(1);
}

bool CPlant::GridSize(int& columns, int& rows) const { return HeldGrid(*this, columns, rows); }

void CPlant::StartFromGrid() {
    int columns = 0;
    int rows = 0;
    // A quarter of the rows a second makes one full wave last 4 seconds for any grid: 8 rows give
    // a speed of 2, and the phase covers 8 rows in 4 seconds.
    phaseSpeed_ = GridSize(columns, rows) ? static_cast<float>(rows) / 4.0f : 0.0f;
    if (IsAutoLoad()) {
        playing_ = true;
        strength_ = static_cast<float>(GetHeight()) / 250.0f;
    }
}

void CPlant::ReadCellsXml(TXmlNode& node) {
    // The grid has to be there before StartFromGrid, which takes the phase speed from its row
    // count.
    CCellSpriteModel::ReadCellsXml(node);
    StartFromGrid();
    replay_ = node.GetAttribute("replay") != "false";
}

void CPlant::ReadCellsMap(const std::map<std::string, std::string>& attributes) {
    CCellSpriteModel::ReadCellsMap(attributes);
    StartFromGrid();
    const auto found = attributes.find("replay");
    replay_ = found == attributes.end() || found->second == "true";
}

bool CPlant::TestAndClearReplay() {
    const bool replay = replay_;
    replay_ = false;
    return replay;
}

void CPlant::Update(float dt) {
    // While it is not playing, the sprite's own update is skipped as well.
    if (!playing_) return;
    CSpriteAnimModel::Update(dt);
    int columns = 0;
    int rows = 0;
    if (!GridSize(columns, rows)) return;
    phase_ += phaseSpeed_ * dt;
    TSpriteCell** points = GetPoints();
    const float height = static_cast<float>(rows);
    for (int i = 0; i <= rows; ++i) {
        const float below = static_cast<float>(rows - i);
        // The square of the height above the bottom row weights the shift, so the foot stays put.
        // With 8 rows, a strength of 2 and an amplitude of 10, the top row swings up to 20, row 4
        // up to 5 and row 8 not at all.
        const float shift = std::sin((phase_ + static_cast<float>(i)) * kTwoPi / height) * amplitude_ *
                            (below * below * strength_ / (height * height));
        for (int j = 0; j <= columns; ++j) MoveTo(points[i][j], TVec2(shift, 0.0f));
    }
}

// ---- CShineRay -------------------------------------------------------------------------------

CShineRay::CShineRay(CAnimator* animator, const std::string& id) : CPlant(animator, id) { amplitude_ = 255.0f; }

void CShineRay::SetUpRay(const std::string& speed) {
    // GetSpeed returns this value only until the first update that finds the ray playing and its
    // grid present.
    speed_ = StringToFloat(speed) * kBandWidth;
    int columns = 0;
    int rows = 0;
    if (GridSize(columns, rows)) {
        TSpriteCell** points = GetPoints();
        for (int i = 0; i <= rows; ++i)
            for (int j = 0; j <= columns; ++j) SetAlphaOf(points[i][j], 0.0f);
    }
    amplitude_ = 255.0f;
}

void CShineRay::ReadCellsXml(TXmlNode& node) {
    CPlant::ReadCellsXml(node);
    SetUpRay(node.GetAttribute("speed"));
}

void CShineRay::ReadCellsMap(const std::map<std::string, std::string>& attributes) {
    CPlant::ReadCellsMap(attributes);
    SetUpRay(Find(attributes, "speed"));
}

void CShineRay::Update(float dt) {
    if (!playing_) return;
    // Calls the sprite update directly and not the plant's, so the points keep their places and
    // only their alphas change.
    CSpriteAnimModel::Update(dt);
    int columns = 0;
    int rows = 0;
    if (!GridSize(columns, rows)) return;
    // The band always runs at 5 band widths a second, whatever "speed" said.
    speed_ = 5.0f * kBandWidth;
    position_ += speed_ * dt;
    // With 10 columns the band starts over once the position passes 19. Its centre is by then at
    // least five columns beyond the right edge, so no lit point vanishes at the jump.
    if (position_ > static_cast<float>(columns) + 2.0f * kBandWidth + 1.0f) position_ = 0.0f;
    TSpriteCell** points = GetPoints();
    // Here j counts the rows and i the columns, the other way round from the loops above.
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            // Zero at the centre of the band, which lies 3 / rows columns further right with each
            // row down; that makes the slant.
            const float o = kPi / kBandWidth *
                            (kBandWidth + static_cast<float>(i) - position_ -
                             static_cast<float>(j + 1) * kSlant / static_cast<float>(rows));
            // At the centre this is the full 255; one column away o is pi / 4 and the value about
            // 130. Two columns away the cosine has reached zero, and its later positive swings are
            // divided down far below the threshold of 10, so only one band shows.
            const float value = amplitude_ * std::cos(o) / std::fabs(o * o * o * o + 1.0f);
            // Outside the band a point goes back to its base alpha, 0.
            SetAlphaOf(points[j][i], value > 10.0f ? value : 0.0f);
        }
    }
}

// ---- CBorder ---------------------------------------------------------------------------------

void CBorder::LoadXml(TXmlNode& node) {
    CSpriteTransformModel::LoadXml(node);
    // Sizes beyond a million pixels are held there, so that sums of them stay in range.
    auto read = [&node](const char* name) {
        return std::clamp(StringToInt(node.GetAttribute(name)), -1000000, 1000000);
    };
    const int w = read("w"), h = read("h");
    const int tileW = read("border_w"), tileH = read("border_h");
    const int left = read("left"), top = read("top"), right = read("right"), bottom = read("bottom");
    const int bl = read("border_left"), bt = read("border_top");
    const int br = read("border_right"), bb = read("border_bottom");
    size_ = TPoint(w, h);
    textureName_ = node.GetAttribute("texture");

    auto at = [](long long x, long long y) { return TVec2(static_cast<float>(x), static_cast<float>(y)); };
    // Top left, top right, bottom left, bottom right. Places count from the frame's own corner:
    // with w 100 and a right border of 10 the right corners sit at x 90.
    corners_ = {{TRect(left, top, left + bl, top + bt), at(0, 0)},
                {TRect(right - br, top, right, top + bt), at(static_cast<long long>(w) - br, 0)},
                {TRect(left, bottom - bb, left + bl, bottom), at(0, static_cast<long long>(h) - bb)},
                {TRect(right - br, bottom - bb, right, bottom),
                 at(static_cast<long long>(w) - br, static_cast<long long>(h) - bb)}};

    // Tiles from start to end in steps of step (one tile for a step of 0 or less), each at most
    // a step long; make(offset, length) gives the tile.
    auto lay = [](std::vector<SBorderPart>& side, long long start, long long end, long long step, auto make) {
        side.clear();
        // With step 0, start 10 and end 90 the step becomes 80, a single tile. If end is not
        // beyond start, the loop below does not run and the side stays empty.
        if (step <= 0) step = end - start;
        // The cap bounds the work and the memory when a very long side is cut into tiny tiles.
        for (long long p = start; p < end && static_cast<int>(side.size()) < kMaxTiles; p += step) {
            // The last tile is cut, not squeezed: from 10 to 90 in steps of 30 the tiles start at
            // 10, 40 and 70 with lengths 30, 30 and 20. The callers shorten the source rectangle
            // by the same length.
            side.push_back(make(p, std::min(step, end - p)));
        }
    };
    // The far ends of the sides, where the right and bottom corners begin; they also place the
    // bottom and right tiles.
    const long long spanW = static_cast<long long>(w) - br;
    const long long spanH = static_cast<long long>(h) - bb;
    lay(top_, bl, spanW, tileW, [&](long long x, long long len) {
        return SBorderPart{TRect(left + bl, top, static_cast<int>(left + bl + len), top + bt), at(x, 0)};
    });
    lay(bottom_, bl, spanW, tileW, [&](long long x, long long len) {
        return SBorderPart{TRect(left + bl, bottom - bb, static_cast<int>(left + bl + len), bottom), at(x, spanH)};
    });
    lay(left_, bt, spanH, tileH, [&](long long y, long long len) {
        return SBorderPart{TRect(left, top + bt, left + bl, static_cast<int>(top + bt + len)), at(0, y)};
    });
    lay(right_, bt, spanH, tileH, [&](long long y, long long len) {
        return SBorderPart{TRect(right - br, top + bt, right, static_cast<int>(top + bt + len)), at(spanW, y)};
    });
}
