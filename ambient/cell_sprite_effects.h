// Cell-sprite effects beside the swaying tree that no animator file names: a surface the player
// wipes clean (CCleaner) and its form with extra glow layers (CLayeredCleaner), a plant that
// waves along its rows (CPlant), a band of light that runs across a picture (CShineRay) and a
// nine-part frame (CBorder). The model factory has no type for any of them; code that wants one
// constructs it and feeds it an element or an attribute map.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/cell_sprite_models.h"
#include "foundation/rect.h"
#include "foundation/vector.h"

class TCellSprite;
struct TSpriteCell;

// A wiping surface. Every grid point carries an alpha that brushing moves toward the end value
// of the direction (255 when "up", else 0); the surface is done once the points on the visible
// picture have come far enough ("prec"). Points start at the other end of the direction.
class CCleaner : public CCellSpriteModel {
    ENGINE_TYPE(CCleaner, CCellSpriteModel)
    CCleaner(CAnimator* animator, const std::string& id);
    ~CCleaner() override;

    // The sprite attributes, keeping the name of "texture"; then the cell sprite's loading.
    void LoadXml(TXmlNode& node) override;
    // "prec" (0.8), "radius" (20), "auto" (already on), "up"; then the grid.
    void ReadCellsXml(TXmlNode& node) override;
    // The flags "up", "staged", "done", "clear", "marked", "shining"; "sum" and "mark" as text;
    // "prec" (0.85), "task_trans" (128), "task_prec" (derived from the two when absent),
    // "radius" (20), "mode" ("circle"), "auto" (on unless "false"); then the grid.
    void ReadCellsMap(const std::map<std::string, std::string>& attributes) override;
    // The grid, then every point at the start value of the direction, unmarked, and the sum.
    void Rebuild() override;
    // The sprite update; after EndWiping with "auto" on, every point moves toward the end value
    // by (milliseconds since the end) / 2 for one second.
    void Update(float dt) override;
    // The sprite; with a non-zero "shine" once more, added, with the glow alphas.
    void Render() override;

    // Brushes at the screen point. "circle": every grid point within the radius moves toward
    // the end value by strength x ((radius - distance) / radius)^2. "flat": every point of a row
    // within the radius takes the end value where the point above or below it already has it;
    // the top and bottom rows start the spread.
    void Brush(const TVec2& point, float strength);
    // Halves the radius once and starts the automatic finish.
    void EndWiping();

    // Done when the sum passes prec x n (up) or falls below (1 - prec) x n (down), n being the
    // number of points on the visible picture. A surface with no such points is done.
    bool IsDone() const;
    // 0 at the start, 1 at done (beyond 1 past it).
    float GetProgress() const;
    // "mark" (the number of marked points, "%d") and "sum" ("%f").
    void SaveToMap(std::map<std::string, std::string>& attributes) const;

    float GetSum() const { return static_cast<float>(alphaTotal_) / 255.0f; }
    int GetVisibleCount() const { return visible_; }
    int GetMarkCount() const { return marks_; }
    float GetRadius() const { return radius_; }
    float GetPrecision() const { return precision_; }
    float GetTaskPrecision() const { return taskPrecision_; }
    float GetTaskTrans() const { return taskTrans_; }
    const std::string& GetMode() const { return mode_; }
    bool IsUp() const { return up_; }
    bool IsAuto() const { return auto_; }
    bool HasFlag(const std::string& name) const;
    const std::string& GetSavedSum() const { return savedSum_; }
    const std::string& GetSavedMark() const { return savedMark_; }
    CFloatHandle& GetShine() { return shine_; }

protected:
    // Moves the point's alpha toward the end value by step (clamped to 0..255).
    virtual void FadePoint(TSpriteCell& point, float step);
    // Records the point as wiped, once.
    virtual void MarkPoint(TSpriteCell& point);
    // Gives the point the alpha, keeping the sum and the marks up to date.
    virtual void SetPointAlpha(TSpriteCell& point, float alpha);
    // Called once when the surface becomes done; nothing here.
    virtual void OnCleaned() {}

    float EndValue() const { return up_ ? 255.0f : 0.0f; }
    // The screen point in the grid's local pixels.
    TVec2 ToLocal(const TVec2& point) const;
    // Calls f(point) for every grid point the sprite holds.
    template <typename F>
    void ForEachPoint(F f);
    bool GridSize(int& columns, int& rows) const;

    std::string textureName_;
    // The sprite's own blend mode ("rend_type" "add" is 1), restored after the glow.
    int blendMode_ = 0;
    CFloatHandle shine_{"shine"};
    float radius_ = 20.0f;
    float precision_ = 0.8f;
    float taskTrans_ = 128.0f;
    float taskPrecision_ = 0.0f;
    std::string mode_ = "circle";
    bool up_ = false;
    bool auto_ = true;
    bool staged_ = false;
    bool done_ = false;
    bool clear_ = false;
    bool marked_ = false;
    bool shining_ = false;
    std::string savedSum_;
    std::string savedMark_;
    // The sum of the visible points' alpha bytes: kept whole, so that it never drifts.
    long long alphaTotal_ = 0;
    int visible_ = 0;
    int marks_ = 0;
    bool ended_ = false;
    std::uint32_t endTime_ = 0;
};

// A wiping surface with up to two glow layers: the atlas pictures named after its texture with
// "_bubble" and "_blur" appended. Each layer is a grid of the same size at the model's place whose
// points follow the alpha of the main grid's points; the layers are drawn added, after the surface.
class CLayeredCleaner : public CCleaner {
    ENGINE_TYPE(CLayeredCleaner, CCleaner)
    CLayeredCleaner(CAnimator* animator, const std::string& id);
    ~CLayeredCleaner() override;

    void Rebuild() override;
    void Update(float dt) override;
    void Render() override;

    // The layer grids built at the last Rebuild: "_bubble" first, then "_blur".
    const std::vector<std::unique_ptr<TCellSprite>>& GetLayers() const { return layers_; }

protected:
    void SetPointAlpha(TSpriteCell& point, float alpha) override;

private:
    void PlaceLayers();

    std::vector<std::unique_ptr<TCellSprite>> layers_;
};

// A plant waving in the wind: a wave that runs along the rows of its grid, strongest at the top.
// It plays once its grid was read at load ("auto_load"), with a strength of its height / 250.
class CPlant : public CCellSpriteModel {
    ENGINE_TYPE(CPlant, CCellSpriteModel)
    CPlant(CAnimator* animator, const std::string& id);

    // The grid; phase speed := cells_y / 4; "replay" (on unless "false").
    void ReadCellsXml(TXmlNode& node) override;
    // The grid; phase speed := cells_y / 4; "replay" (on when absent or "true").
    void ReadCellsMap(const std::map<std::string, std::string>& attributes) override;
    // While playing: the sprite update, phase += speed x dt, and every point of row i moves
    // sideways from its rest by sin((phase + i) x 2 pi / cells_y) x amplitude x
    // (cells_y - i)^2 x strength / cells_y^2.
    void Update(float dt) override;

    // The replay flag, cleared by the asking.
    bool TestAndClearReplay();

    bool IsPlaying() const { return playing_; }
    float GetPhase() const { return phase_; }
    float GetPhaseSpeed() const { return phaseSpeed_; }
    float GetStrength() const { return strength_; }
    float GetAmplitude() const { return amplitude_; }

protected:
    // Speed, and playing when the grid was read at load.
    void StartFromGrid();
    bool GridSize(int& columns, int& rows) const;

    bool playing_ = false;
    bool replay_ = false;
    float phase_ = 0.0f;
    float phaseSpeed_ = 0.0f;
    float strength_ = 0.0f;
    float amplitude_ = 10.0f;
};

// A band of light running across the picture from left to right, slanted down its rows: the grid
// points are transparent except where the band lights them.
class CShineRay : public CPlant {
    ENGINE_TYPE(CShineRay, CPlant)
    static constexpr float kBandWidth = 4.0f;
    static constexpr float kSlant = 3.0f;

    CShineRay(CAnimator* animator, const std::string& id);

    // As the plant, then "speed" (kept times the band width), every point transparent.
    void ReadCellsXml(TXmlNode& node) override;
    void ReadCellsMap(const std::map<std::string, std::string>& attributes) override;
    // While playing: the band moves 5 band widths (20 columns) a second, starting over past
    // cells_x + 2 x band width + 1; point (column i, row j) takes the alpha
    // brightness x cos(o) / |o^4 + 1| where that exceeds 10, else 0, with
    // o = pi / band width x (band width + i - position - (j + 1) x slant / cells_y).
    void Update(float dt) override;

    float GetPosition() const { return position_; }
    float GetSpeed() const { return speed_; }

private:
    void SetUpRay(const std::string& speed);

    float speed_ = 0.0f;
    float position_ = 0.0f;
};

// A nine-part frame laid out from its element into five tables of picture rectangles and their
// places: the corners and the tiles of the top, bottom, left and right sides. It neither draws
// nor changes.
struct SBorderPart {
    TRect source;
    TVec2 position;
};

class CBorder : public CSpriteTransformModel {
    ENGINE_TYPE(CBorder, CSpriteTransformModel)
    // Tiles laid along one side at most; a longer side keeps its first tiles.
    static constexpr int kMaxTiles = 4096;

    CBorder(CAnimator* animator, const std::string& id) : CSpriteTransformModel(animator, id) {}

    // The transform attributes; "w", "h" (the frame's size), "left", "top", "right", "bottom"
    // (the frame picture in the texture), "border_left", "border_top", "border_right",
    // "border_bottom" (the thickness of each side), "border_w", "border_h" (the length of one
    // tile of the horizontal and the vertical sides; 0 for one tile over the whole side) and
    // "texture".
    void LoadXml(TXmlNode& node) override;

    const std::vector<SBorderPart>& GetCorners() const { return corners_; }
    const std::vector<SBorderPart>& GetTop() const { return top_; }
    const std::vector<SBorderPart>& GetBottom() const { return bottom_; }
    const std::vector<SBorderPart>& GetLeft() const { return left_; }
    const std::vector<SBorderPart>& GetRight() const { return right_; }
    TPoint GetSize() const { return size_; }
    const std::string& GetTextureName() const { return textureName_; }

private:
    std::vector<SBorderPart> corners_;
    std::vector<SBorderPart> top_;
    std::vector<SBorderPart> bottom_;
    std::vector<SBorderPart> left_;
    std::vector<SBorderPart> right_;
    TPoint size_;
    std::string textureName_;
};
