// CCellTree: vegetation that sways in the wind (model type "cell_tree"). A cell sprite whose grid
// points are pushed sideways by a sine motion, strongest at the top row and nothing at the
// bottom row, with a new random strength at every full swing. Leaves named by LEAF children
// are bound to their nearest grid point and carried along, and receive the tree's phase.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "animation/cell_sprite_models.h"
#include "foundation/matrix.h"
#include "foundation/vector.h"

struct TSpriteCell;

// A leaf carried by a tree: its position handle follows one grid point, and its phase handle
// (when there is one) gets the tree's phase.
struct SLeafBinding {
    SLeafBinding(CVectorHandle* position, CFloatHandle* phaseHandle, const TMatrix* matrix)
        : positionHandle(position), phaseHandle(phaseHandle), matrix(matrix) {}

    // Binds to the point, keeping the leaf where it is: offset := leaf position - the point's
    // screen position. Then Apply.
    void Attach(TSpriteCell* point, const TVec2& leafPosition);
    // The leaf's position := the point's screen position + offset; its phase handle := phase.
    void Apply();
    void SetPhase(float value) { phase = value; }
    // The point's current position carried to the screen by the tree sprite's matrix.
    TVec2 PointOnScreen(const TSpriteCell& cell) const;

    CVectorHandle* positionHandle;
    CFloatHandle* phaseHandle;
    const TMatrix* matrix;
    TSpriteCell* point = nullptr;
    TVec2 offset;
    float phase = 0.0f;
};

class CCellTree : public CCellSpriteModel {
    ENGINE_TYPE(CCellTree, CCellSpriteModel)
    static constexpr float kPhaseSpeed = 2.0f;

    CCellTree(CAnimator* animator, const std::string& id);
    ~CCellTree() override;

    // The cell grid, "ampl" (the maximum sway in pixels; the first strength is a random value
    // between half of it and all of it), then the children: LEAF binds the vector handle of its
    // "name" (and the float handle of its "angle", when that resolves); FRONT moves the model of
    // its "name" to the end of the animator's list so that it draws over the tree.
    void ReadCellsXml(TXmlNode& node) override;
    // The tree's grid does not come from attribute maps.
    void ReadCellsMap(const std::map<std::string, std::string>&) override {}
    // Nothing for dt <= 0. Otherwise the sprite update; the phase advances by 2 radians a
    // second, a new strength is drawn each time it passes a multiple of 2 pi, and every grid
    // row i moves sideways by s x ((cells_y - i) / cells_y)^2, where s = -strength x sin(phase)
    // (two thirds of that towards the right). Then every leaf follows its point.
    void Update(float dt) override;
    // Binds to the nearest grid point (on the screen); ties keep the first point in row order.
    void AttachLeaf(SLeafBinding& binding);
    // A new grid replaces the points the leaves were bound to: each leaf binds again, where it
    // stands, to its nearest point of the new grid.
    void Rebuild() override;

    float GetPhase() const { return phase_.Get(); }
    float GetAmplitude() const { return amplitude_; }
    float GetMaxAmplitude() const { return maxAmplitude_; }
    const std::vector<std::unique_ptr<SLeafBinding>>& GetBindings() const { return bindings_; }

private:
    // Rows and columns of the grid the sprite actually holds (it may have refused a size).
    bool GridSize(int& columns, int& rows) const;

    CFloatHandle phase_{"arg"};  // not a child: only the tree advances it
    float maxAmplitude_ = 0.0f;
    float amplitude_ = 0.0f;
    std::vector<std::unique_ptr<SLeafBinding>> bindings_;
};
