// CCellSpriteModel: a sprite model whose picture is a TCellSprite, cut into a grid of cells whose
// corner points other code moves and recolours. It reads the grid size from its element, builds
// the grid (at load with "auto_load", else at Reload) and records for every grid point whether
// the picture is opaque there. CFlexSprite: a cell sprite whose handles never reach its sprite.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "animation/sprite_models.h"

class TCellSprite;
struct TSpriteCell;

class CCellSpriteModel : public CSpriteAnimModel {
    ENGINE_TYPE(CCellSpriteModel, CSpriteAnimModel)
    CCellSpriteModel(CAnimator* animator, const std::string& id);
    ~CCellSpriteModel() override;

    // The sprite attributes; with "auto_load" = "true" the grid is built now, otherwise a copy
    // of the element is kept for Reload.
    void LoadXml(TXmlNode& node) override;

    // The grid of the current size, and the alpha map of its points sampled from the picture at
    // (cells + 1)-based spacing.
    virtual void BuildGrid();
    // BuildGrid, then the quad and the screen vertices.
    virtual void Rebuild();
    // Builds the grid from the kept element copy and forgets the copy; nothing without one.
    virtual void Reload();
    // "id", "cells_x" and "cells_y" (2 when empty) from the map, then Rebuild.
    virtual void ReadCellsMap(const std::map<std::string, std::string>& attributes);
    // "cells_x" and "cells_y" (whole parts; 2 when empty) from the element, then Rebuild.
    virtual void ReadCellsXml(TXmlNode& node);

    TCellSprite* GetCellSprite() const;
    // The sprite's point rows as of the last BuildGrid; null before.
    TSpriteCell** GetPoints() const { return points_; }
    int GetCellsX() const { return cellsX_; }
    int GetCellsY() const { return cellsY_; }
    bool IsAutoLoad() const { return autoLoad_; }
    const std::string& GetCellsId() const { return id_; }

protected:
    std::unique_ptr<TXmlNode> kept_;
    std::string id_;
    int cellsX_ = 0;
    int cellsY_ = 0;
    TSpriteCell** points_ = nullptr;
    bool autoLoad_ = false;
};

// Draws at the sprite's initial place (the origin, unscaled, unturned, opaque) with the grid
// built at load: its Update does nothing.
class CFlexSprite : public CCellSpriteModel {
    ENGINE_TYPE(CFlexSprite, CCellSpriteModel)
    CFlexSprite(CAnimator* animator, const std::string& id) : CCellSpriteModel(animator, id) {}

    void LoadXml(TXmlNode& node) override { CCellSpriteModel::LoadXml(node); }
    void Update(float) override {}
};
