/*
 * Turns a sprite element into a grid of points over the picture, each marked opaque or clear. The
 * cell counts arrive from an element or a map, and both readers end in Rebuild, which builds the
 * grid before it refreshes the sprite's quad and vertices. Without "auto_load" nothing is built at
 * load: the copied element waits in kept_ until Reload uses it up.
 */
#include "animation/cell_sprite_models.h"

#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/cell_sprite.h"
#include "media/texture.h"

namespace {

constexpr int kDefaultCells = 2;

// The whole part of the text, or the default for an empty one.
int CellCount(const std::string& text) { return text.empty() ? kDefaultCells : StringToInt(text); }

}  // namespace

CCellSpriteModel::CCellSpriteModel(CAnimator* animator, const std::string& id)
    : CSpriteAnimModel(animator, id, false, false) {
    SetSprite(std::make_unique<TCellSprite>());
}

CCellSpriteModel::~CCellSpriteModel() = default;

// The cast is unchecked and relies on the constructor's SetSprite: the model's sprite must stay a
// TCellSprite.
TCellSprite* CCellSpriteModel::GetCellSprite() const { return static_cast<TCellSprite*>(GetSprite()); }

void CCellSpriteModel::LoadXml(TXmlNode& node) {
    CSpriteAnimModel::LoadXml(node);
    if (node.GetAttribute("auto_load") == "true") {
        autoLoad_ = true;
        ReadCellsXml(node);
        return;
    }
    kept_ = std::make_unique<TXmlNode>();
    CopyXmlNode(*kept_, node);
}

void CCellSpriteModel::ReadCellsXml(TXmlNode& node) {
    cellsX_ = CellCount(node.GetAttribute("cells_x"));
    cellsY_ = CellCount(node.GetAttribute("cells_y"));
    Rebuild();
}

// A missing "id" leaves the former id_, but a missing count goes back to 2 instead of keeping the
// former count.
void CCellSpriteModel::ReadCellsMap(const std::map<std::string, std::string>& attributes) {
    auto found = attributes.find("id");
    if (found != attributes.end()) id_ = found->second;
    found = attributes.find("cells_x");
    cellsX_ = CellCount(found != attributes.end() ? found->second : std::string());
    found = attributes.find("cells_y");
    cellsY_ = CellCount(found != attributes.end() ? found->second : std::string());
    Rebuild();
}

void CCellSpriteModel::Reload() {
    if (!kept_) return;
    // Released before the grid is read from it, so that a Reload from inside cannot use it twice.
    std::unique_ptr<TXmlNode> element = std::move(kept_);
    ReadCellsXml(*element);
}

void CCellSpriteModel::Rebuild() {
    BuildGrid();
    TCellSprite* sprite = GetCellSprite();
    sprite->RebuildQuad();
    sprite->UpdateVertices();
}

void CCellSpriteModel::BuildGrid() {
    TCellSprite* sprite = GetCellSprite();
    sprite->SetGrid(cellsX_, cellsY_);
    points_ = sprite->GetPoints();
    if (points_ == nullptr) return;
    // The grid the sprite holds: a size it refused leaves its former grid.
    const TVec2 grid = sprite->GetGridSize();
    const int columns = static_cast<int>(grid.x);
    const int rows = static_cast<int>(grid.y);

    TTexture* texture = sprite->GetTexture().Get();
    if (texture == nullptr) return;
    const TRect source = sprite->GetSourceRect();
    // Dividing by one more than the cell count keeps the samples short of the far edge: a width of
    // 90 with 2 columns gives a step of 30 and samples at 0, 30 and 60 from the left.
    const float stepX = static_cast<float>(source.Width() / (columns + 1));
    const float stepY = static_cast<float>(source.Height() / (rows + 1));
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= columns; ++j) {
            const bool opaque = sprite->GetTexture().Get()->IsOpaqueAt(static_cast<float>(source.left) + j * stepX,
                                                                        static_cast<float>(source.top) + i * stepY);
            points_[i][j].alphaMapColor = TColor(255, 255, 255, opaque ? 255 : 0);
        }
    }
}
