/*
 * Sways a picture by shifting the rows of its point grid sideways and carries leaves along with
 * it. Loading hangs each leaf from one grid point and remembers the gap between them on the
 * screen; each update moves the points first and then writes every leaf's position from its point
 * plus that gap. The bindings hold raw pointers into the grid and to the sprite's matrix, so a
 * rebuilt grid needs its leaves attached anew.
 */
#include "ambient/cell_tree.h"

#include <cmath>

#include "animation/anim_function.h"
#include "animation/animator.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/cell_sprite.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

// The point's current position := its rest position + offset, written to its vertices.
void MoveTo(TSpriteCell& cell, const TVec2& offset) {
    cell.position = TVec2(cell.restPosition.x + offset.x, cell.restPosition.y + offset.y);
    cell.Refresh();
    cell.TransformPoints();
}

float Distance(const TVec2& a, const TVec2& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// ---- SLeafBinding ----------------------------------------------------------------------------

TVec2 SLeafBinding::PointOnScreen(const TSpriteCell& cell) const {
    // Without a matrix the grid coordinates are used as they are. Otherwise the 1 in the last
    // component lets the translation take part.
    if (matrix == nullptr) return cell.position;
    const TVec4 p = matrix->Transform(TVec4(cell.position.x, cell.position.y, 0.0f, 1.0f));
    return TVec2(p.x, p.y);
}

// Freezes the gap as it is now, so attaching does not move the leaf: a leaf at (120, 80) on a
// point at (100, 75) keeps (20, 5). The cell must not be null.
void SLeafBinding::Attach(TSpriteCell* cell, const TVec2& leafPosition) {
    point = cell;
    const TVec2 at = PointOnScreen(*cell);
    offset = TVec2(leafPosition.x - at.x, leafPosition.y - at.y);
    Apply();
}

void SLeafBinding::Apply() {
    // A binding made without a grid has no point yet and leaves its handles alone.
    if (point == nullptr) return;
    const TVec2 at = PointOnScreen(*point);
    // The gap is added in screen space, so it keeps its length and direction when the sprite turns
    // or scales.
    positionHandle->SetValue(TVec2(at.x + offset.x, at.y + offset.y));
    if (phaseHandle != nullptr) phaseHandle->Set(phase);
}

// ---- CCellTree -------------------------------------------------------------------------------

CCellTree::CCellTree(CAnimator* animator, const std::string& id) : CCellSpriteModel(animator, id) {
    GetSprite()->SetLinearFilter(1);
}

CCellTree::~CCellTree() = default;

bool CCellTree::GridSize(int& columns, int& rows) const {
    if (GetPoints() == nullptr) return false;
    const TVec2 grid = GetCellSprite()->GetGridSize();
    columns = static_cast<int>(grid.x);
    rows = static_cast<int>(grid.y);
    return columns > 0 && rows > 0;
}

void CCellTree::ReadCellsXml(TXmlNode& node) {
    // Cleared before the base reads the grid, so that a Rebuild on the way does not attach leaves
    // of an earlier load.
    bindings_.clear();
    // The tree's own update skips dt 0, so the load's Update(0) left the sprite at the origin:
    // the handles go into the sprite now, so that the grid is drawn in place from the start and
    // leaves are measured against the points where they are on the screen.
    CSpriteAnimModel::Update(0.0f);
    CCellSpriteModel::ReadCellsXml(node);
    maxAmplitude_ = StringToFloat(node.GetAttribute("ampl"));
    amplitude_ = RandomFloat(maxAmplitude_ / 2.0f, maxAmplitude_);

    CAnimator* animator = GetAnimator();
    TXmlNode* child = nullptr;
    while (animator != nullptr && node.NextChild(child)) {
        if (child->IsName("LEAF")) {
            auto* position = DynamicCast<CVectorHandle>(animator->GetHandle(child->GetAttribute("name")));
            // A leaf without a position handle is skipped. A missing phase handle is accepted, as
            // Apply tests for it.
            if (position == nullptr) continue;
            auto* phase = DynamicCast<CFloatHandle>(animator->GetHandle(child->GetAttribute("angle")));
            auto binding = std::make_unique<SLeafBinding>(position, phase, &GetSprite()->GetMatrix());
            AttachLeaf(*binding);
            // Kept even when no grid was there to attach to; a later Rebuild tries again.
            bindings_.push_back(std::move(binding));
        } else if (child->IsName("FRONT")) {
            animator->MoveModelToBack(child->GetAttribute("name"));
        }
    }
    node.ReleaseChild();
    kept_.reset();
}

void CCellTree::Rebuild() {
    CCellSpriteModel::Rebuild();
    for (auto& binding : bindings_) {
        // Cleared first because AttachLeaf returns early without a grid, and the binding would
        // then still point into the old one.
        binding->point = nullptr;
        AttachLeaf(*binding);
    }
}

void CCellTree::AttachLeaf(SLeafBinding& binding) {
    int columns = 0;
    int rows = 0;
    if (!GridSize(columns, rows)) return;
    TSpriteCell** points = GetPoints();
    const TVec2 leaf = binding.positionHandle->GetValue();
    TSpriteCell* best = &points[0][0];
    float bestDistance = leaf.Length();
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= columns; ++j) {
            const float d = Distance(leaf, binding.PointOnScreen(points[i][j]));
            // A strict comparison: of several equally near points the first in row order is kept.
            if (d < bestDistance) {
                best = &points[i][j];
                bestDistance = d;
            }
        }
    }
    binding.Attach(best, leaf);
}

void CCellTree::Update(float dt) {
    if (dt <= 0.0f) return;
    CSpriteAnimModel::Update(dt);

    int columns = 0;
    int rows = 0;
    float phase = phase_.Get();
    if (GridSize(columns, rows)) {
        // Compares the number of whole turns before and after the step. From 6.2 to 6.3 it goes
        // from 0 to 1, and a new amplitude is drawn. The sine is close to zero there, so the
        // change causes no visible jump.
        const int k0 = static_cast<int>(phase / kTwoPi);
        phase += kPhaseSpeed * dt;
        phase_.Set(phase);
        const int k1 = static_cast<int>(phase / kTwoPi);
        if (k1 > k0) amplitude_ = RandomFloat(0.0f, maxAmplitude_);
        float s = -amplitude_ * std::sin(phase);
        // Makes the sway uneven: an amplitude of 30 reaches -30 to one side but only 20 to the
        // other.
        if (s > 0.0f) s /= 1.5f;
        TSpriteCell** points = GetPoints();
        const float height = static_cast<float>(rows);
        for (int i = 0; i <= rows; ++i) {
            // With 4 rows the weights run 1, 9/16, 1/4, 1/16 and 0, so the crown moves most and
            // the bottom row stays rooted.
            const float weight = std::pow(static_cast<float>(rows - i), 2.0f) / std::pow(height, 2.0f);
            for (int j = 0; j <= columns; ++j) MoveTo(points[i][j], TVec2(s * weight, 0.0f));
        }
    }
    // Has to follow the loop above, since Apply reads the moved positions; before it, the leaves
    // would trail one frame behind.
    for (auto& binding : bindings_) {
        binding->SetPhase(phase);
        binding->Apply();
    }
}
