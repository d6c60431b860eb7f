// CFog: drifting mist (model type "fog"). A rectangle of a repeating fog texture whose border
// fades to nothing, drawn as one or more layers that scroll the texture in one direction at
// their own speeds and with halving opacity.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/anim_model.h"
#include "foundation/rect.h"
#include "media/texture_ref.h"

class TVertexBuffer;

// One scrolling layer: ten triangles and the texture-coordinate change per second.
struct SFogLayer {
    static constexpr int kVertices = 30;

    // "up" scrolls (0, s), "down" (0, -s), "left" (s, 0), "right" (-s, 0); any other word
    // gives a layer that does not scroll.
    SFogLayer(const std::string& dir, float s);
    ~SFogLayer();
    SFogLayer(const SFogLayer&) = delete;
    SFogLayer& operator=(const SFogLayer&) = delete;

    // Moves the texture coordinates of every vertex by (du, dv) x dt.
    void Update(float dt);

    std::unique_ptr<TVertexBuffer> buffer;
    float du = 0.0f;
    float dv = 0.0f;
};

class CFog : public CAnimModel {
    ENGINE_TYPE(CFog, CAnimModel)
    CFog(CAnimator* animator, const std::string& id);
    ~CFog() override;

    // "texture", "dir", "x", "y" (centre), "w", "h", "speed" (texture units per second x 10000),
    // "layers", "border_x", "border_y" (border fractions), "trans" (inner opacity), "r", "g",
    // "b"; a missing number reads as 0. Builds the layers.
    void LoadXml(TXmlNode& node) override;
    // Linear filtering, normal blending, the texture, then every layer in order; nothing
    // without a texture.
    void Render() override;
    void Update(float dt) override;

    // The rectangle (left, top, size) and texture that LoadXmlWithDefaults starts from.
    void SetRect(const TRect& rect);
    void SetTexture(const std::string& name);
    // The loader of a fog placed by rectangle: "texture" only when present ("fog.png" when the
    // reference then has none), "dir" "right" by default, a 0 "speed" becomes 85, "layers" 2,
    // "border_x" and "border_y" 0.35, "trans" 1 and "r", "g", "b" 255. The rectangle runs from
    // its left-top corner instead of being centred.
    void LoadXmlWithDefaults(TXmlNode& node);

    const std::vector<std::unique_ptr<SFogLayer>>& GetLayers() const { return layers_; }

private:
    // The eight corners and ten triangles of every layer over the rectangle (x0, y0)-(x1, y1).
    void BuildLayers(const std::string& dir, float x0, float y0, float x1, float y1, int red, int green, int blue);

    std::vector<std::unique_ptr<SFogLayer>> layers_;
    TTextureRef texture_;
    float w_ = 0.0f;
    float h_ = 0.0f;
    float x_ = 0.0f;
    float y_ = 0.0f;
    std::int16_t layerCount_ = 0;
    float speed_ = 0.0f;
    float borderX_ = 0.0f;
    float borderY_ = 0.0f;
    float trans_ = 0.0f;
};
