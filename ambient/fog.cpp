/*
 * Builds and draws scrolling fog as stacked copies of one textured rectangle with transparent
 * edges. Two loaders feed BuildLayers: LoadXml takes a centre and plain attribute values,
 * LoadXmlWithDefaults a rectangle set beforehand and fallbacks for zeros. BuildLayers fixes the
 * geometry and colours of every layer; from then on Update changes only texture coordinates, and
 * Render draws the buffers in build order. A rectangle changed later has no effect on existing
 * layers until they are built again.
 */
#include "ambient/fog.h"

#include "foundation/renderer.h"
#include "foundation/utilities.h"
#include "foundation/vertex_buffer.h"
#include "foundation/xml_node.h"

namespace {

constexpr int kTriangleList = 0;
// Three vertices each must fill exactly SFogLayer::kVertices, 10 x 3 = 30, so the two constants
// change together.
constexpr int kTriangles = 10;

// Corner indexes.
enum { kOuterTL, kOuterTR, kInnerTL, kInnerTR, kInnerBL, kInnerBR, kOuterBL, kOuterBR, kCorners };

// The ten triangles over the eight corners: the four border bands, two triangles each, around
// the inner area's two.
constexpr int kTriangleCorners[kTriangles][3] = {
    {kOuterTL, kOuterTR, kInnerTL}, {kInnerTL, kOuterTR, kInnerTR}, {kOuterTL, kInnerTL, kOuterBL},
    {kOuterBL, kInnerTL, kInnerBL}, {kInnerTL, kInnerTR, kInnerBL}, {kInnerBL, kInnerTR, kInnerBR},
    {kInnerTR, kOuterTR, kInnerBR}, {kInnerBR, kOuterTR, kOuterBR}, {kOuterBL, kInnerBL, kInnerBR},
    {kOuterBL, kInnerBR, kOuterBR},
};

float Number(const TXmlNode& node, const char* name) { return StringToFloat(node.GetAttribute(name)); }

}  // namespace

// ---- SFogLayer -------------------------------------------------------------------------------

SFogLayer::SFogLayer(const std::string& dir, float s) : buffer(std::make_unique<TVertexBuffer>(kVertices)) {
    // The picture moves against the coordinate change: v grows from y0 to y1, so raising it at a
    // fixed vertex brings in what lay further on, and the fog drifts towards y0.
    if (dir == "up") {
        dv = s;
    } else if (dir == "down") {
        dv = -s;
    } else if (dir == "left") {
        du = s;
    } else if (dir == "right") {
        du = -s;
    }
}

SFogLayer::~SFogLayer() = default;

void SFogLayer::Update(float dt) {
    TVertex* vertices = buffer->GetVertices();
    if (vertices == nullptr) return;
    for (int i = 0; i < kVertices; ++i) {
        // The coordinates leave 0..1 and are not wrapped back, so the drift relies on the texture
        // repeating.
        if (du != 0.0f) vertices[i].u += du * dt;
        if (dv != 0.0f) vertices[i].v += dv * dt;
    }
}

// ---- CFog ------------------------------------------------------------------------------------

CFog::CFog(CAnimator* animator, const std::string& id) : CAnimModel(animator, id) {}

CFog::~CFog() = default;

void CFog::LoadXml(TXmlNode& node) {
    texture_.SetByName(node.GetAttribute("texture"));
    x_ = Number(node, "x");
    y_ = Number(node, "y");
    w_ = Number(node, "w");
    h_ = Number(node, "h");
    speed_ = Number(node, "speed");
    layerCount_ = static_cast<std::int16_t>(StringToInt(node.GetAttribute("layers")));
    borderX_ = Number(node, "border_x");
    borderY_ = Number(node, "border_y");
    trans_ = Number(node, "trans");
    // Here x_ and y_ are the centre: x = 400 with w = 200 spans 300 to 500. A layer count of 0
    // builds nothing.
    BuildLayers(node.GetAttribute("dir"), x_ - w_ / 2.0f, y_ - h_ / 2.0f, x_ + w_ / 2.0f, y_ + h_ / 2.0f,
                StringToInt(node.GetAttribute("r")), StringToInt(node.GetAttribute("g")),
                StringToInt(node.GetAttribute("b")));
}

// Here x_ and y_ hold the left-top corner, as LoadXmlWithDefaults expects. Call this before that
// loader, since nothing is rebuilt here.
void CFog::SetRect(const TRect& rect) {
    x_ = static_cast<float>(rect.left);
    y_ = static_cast<float>(rect.top);
    w_ = static_cast<float>(rect.Width());
    h_ = static_cast<float>(rect.Height());
}

void CFog::SetTexture(const std::string& name) { texture_.SetByName(name); }

void CFog::LoadXmlWithDefaults(TXmlNode& node) {
    const std::string texture = node.GetAttribute("texture");
    if (!texture.empty()) texture_.SetByName(texture);
    if (texture_.GetTexture().Get() == nullptr) texture_.SetByName("fog.png");
    std::string dir = node.GetAttribute("dir");
    if (dir.empty()) dir = "right";
    // A written 0 cannot be told from a missing attribute, so it gets the fallback too; with
    // channel below, r, g and b of 0 give white, not black.
    auto orDefault = [](float value, float fallback) { return value == 0.0f ? fallback : value; };
    speed_ = orDefault(Number(node, "speed"), 85.0f);
    layerCount_ = static_cast<std::int16_t>(StringToInt(node.GetAttribute("layers")));
    if (layerCount_ == 0) layerCount_ = 2;
    borderX_ = orDefault(Number(node, "border_x"), 0.35f);
    borderY_ = orDefault(Number(node, "border_y"), 0.35f);
    trans_ = orDefault(Number(node, "trans"), 1.0f);
    auto channel = [&node](const char* name) {
        const int value = StringToInt(node.GetAttribute(name));
        return value == 0 ? 255 : value;
    };
    BuildLayers(dir, x_, y_, x_ + w_, y_ + h_, channel("r"), channel("g"), channel("b"));
}

void CFog::BuildLayers(const std::string& dir, float x0, float y0, float x1, float y1, int red, int green,
                       int blue) {
    layers_.clear();
    const float bw = (x1 - x0) * borderX_;
    const float bh = (y1 - y0) * borderY_;
    int alpha = static_cast<int>(trans_ * 255.0f);
    float s = speed_ / 10000.0f;

    // The outer corners keep this alpha of 0 and the inner ones get the layer's alpha in the loop,
    // so interpolation between them fades the border.
    const TColor edge(static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                      static_cast<std::uint8_t>(blue), 0);
    // Texture coordinates follow the position: with a width of 600 and a borderX_ of 0.35 the
    // inner corner sits 210 in, at u = 0.35, so the border bands show the texture at the same
    // scale as the middle.
    TVertex corners[kCorners] = {
        {x0, y0, 0.0f, edge, 0.0f, 0.0f},
        {x1, y0, 0.0f, edge, 1.0f, 0.0f},
        {x0 + bw, y0 + bh, 0.0f, edge, borderX_, borderY_},
        {x1 - bw, y0 + bh, 0.0f, edge, 1.0f - borderX_, borderY_},
        {x0 + bw, y1 - bh, 0.0f, edge, borderX_, 1.0f - borderY_},
        {x1 - bw, y1 - bh, 0.0f, edge, 1.0f - borderX_, 1.0f - borderY_},
        {x0, y1, 0.0f, edge, 0.0f, 1.0f},
        {x1, y1, 0.0f, edge, 1.0f, 1.0f},
    };

    for (int k = 0; k < layerCount_; ++k) {
        auto layer = std::make_unique<SFogLayer>(dir, s);
        for (int corner : {kInnerTL, kInnerTR, kInnerBL, kInnerBR})
            corners[corner].color.a = static_cast<std::uint8_t>(alpha);
        // Two layers drift at s and 7s, three at s, 3s and 9s; other counts all at s.
        if (layerCount_ == 2) s *= 7.0f;
        if (layerCount_ == 3) s *= 3.0f;
        // Halved after use, so the first layer has the full value: a trans_ of 1 gives 255, 127,
        // 63.
        alpha /= 2;
        if (TVertex* vertices = layer->buffer->GetVertices()) {
            // The triangles are drawn without an index list, so shared corners are copied into
            // each one.
            for (int t = 0; t < kTriangles; ++t)
                for (int c = 0; c < 3; ++c) vertices[t * 3 + c] = corners[kTriangleCorners[t][c]];
        }
        layers_.push_back(std::move(layer));
    }
}

void CFog::Update(float dt) {
    for (auto& layer : layers_) layer->Update(dt);
}

void CFog::Render() {
    TTexture* texture = texture_.GetTexture().Get();
    TRenderer* renderer = GetRenderer();
    if (texture == nullptr || renderer == nullptr) return;
    renderer->SetFilter(1);
    renderer->SetBlend(0);
    texture->Bind();
    for (auto& layer : layers_) layer->buffer->Draw(kTriangleList, 0, kTriangles);
}
