/*
 * Loads, animates, draws and hit-tests vertex-animated mesh objects and their materials. Both mesh
 * loaders end in AfterLoad, which orders and filters the faces and builds the vertex array that
 * drawing and hit tests share. SetRange picks the frames to play, Step moves the position, and
 * CopyFrame or Interpolate brings vertices to screen space before WriteCorners hands them to the
 * face corners. Materials step an opacity track by the same rules, and Draw combines its value
 * with the model's own opacity. Hit tests read the corners last written, so they follow the latest
 * step or blend.
 */
#include "ambient/mesh_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ambient/dynamic_object.h"
#include "animation/animator.h"
#include "foundation/byte_reader.h"
#include "foundation/renderer.h"
#include "foundation/random.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/asset_map.h"
#include "media/atlas.h"
#include "media/resource_manager.h"
#include "media/texture.h"

namespace {

const TColor kWhite(255, 255, 255, 255);

int IntAttribute(const TXmlNode& node, const char* name) { return StringToInt(node.GetAttribute(name)); }
float FloatAttribute(const TXmlNode& node, const char* name) { return StringToFloat(node.GetAttribute(name)); }

// A VERTEX element: u is "unwrap_y" and v is "unwrap_x"; z is stored negated.
SDynVertex XmlVertex(const TXmlNode& node) {
    SDynVertex vertex;
    vertex.id = IntAttribute(node, "id");
    vertex.x = FloatAttribute(node, "x");
    vertex.y = FloatAttribute(node, "y");
    vertex.z = -FloatAttribute(node, "z");
    vertex.u = FloatAttribute(node, "unwrap_y");
    vertex.v = FloatAttribute(node, "unwrap_x");
    return vertex;
}

// Vertices are appended in document order, and that order is what the faces index; the "id"
// attribute never decides a vertex's place in the list.
void ReadXmlVertices(TXmlNode& element, SDynFrame& list) {
    TXmlNode* child = nullptr;
    while (element.NextChild(child))
        if (child->GetName() == "VERTEX") list.vertices.push_back(XmlVertex(*child));
}

// A line through two points, as slope and offset, or as the x of a vertical line.
struct SLine {
    bool vertical = false;
    float x = 0.0f;
    float slope = 0.0f;
    float offset = 0.0f;
};

SLine LineThrough(TVec2 p, TVec2 q) {
    SLine line;
    // The exact comparison keeps the slope's divisor from being zero. Two identical points also
    // land here and give the vertical line through them.
    if (p.x == q.x) {
        line.vertical = true;
        line.x = p.x;
    } else {
        line.slope = (q.y - p.y) / (q.x - p.x);
        line.offset = p.y - line.slope * p.x;
    }
    return line;
}

// Where two lines meet. Two vertical lines give the second one's x and the first one's offset
// (0); parallel lines, which a proper triangle never gives, answer the origin.
TVec2 Intersect(const SLine& first, const SLine& second) {
    if (first.vertical && second.vertical) return TVec2(second.x, first.offset);
    if (first.vertical) return TVec2(first.x, second.slope * first.x + second.offset);
    if (second.vertical) return TVec2(second.x, first.slope * second.x + first.offset);
    if (first.slope == second.slope) return TVec2(0.0f, 0.0f);
    const float x = (second.offset - first.offset) / (first.slope - second.slope);
    return TVec2(x, first.slope * x + first.offset);
}

float Distance(TVec2 p, TVec2 q) { return std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y)); }

TVec2 Lerp(TVec2 p, TVec2 q, float t) { return TVec2(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t); }

// The texture coordinate under q inside the triangle p[0..2] whose corners carry t[0..2]: the
// point's position along two edges, seen from the opposite corners, carried into texture space.
TVec2 TexCoordAt(const TVec2 p[3], const TVec2 t[3], TVec2 q) {
    // Worked example: corners (0,0), (10,0), (0,10) carry (0,0), (1,0), (0,1), and q is (2,2). The
    // line from p[2] through q meets the first edge at (2.5,0), so s is 0.25; the line from p[0]
    // through q meets the second edge at (5,5), so r is 0.5. In texture space the same two lines
    // run from (0,1) through (0.25,0) and from (0,0) through (0.5,0.5), and they cross at
    // (0.2,0.2).
    const TVec2 r1 = Intersect(LineThrough(p[2], q), LineThrough(p[0], p[1]));
    const TVec2 r2 = Intersect(LineThrough(p[0], q), LineThrough(p[1], p[2]));
    const float edge1 = Distance(p[0], p[1]);
    const float edge2 = Distance(p[1], p[2]);
    const float s = edge1 > 0.0f ? Distance(r1, p[0]) / edge1 : 0.0f;
    const float r = edge2 > 0.0f ? Distance(r2, p[1]) / edge2 : 0.0f;
    const TVec2 u1 = Lerp(t[0], t[1], s);
    const TVec2 u2 = Lerp(t[1], t[2], r);
    return Intersect(LineThrough(t[2], u1), LineThrough(t[0], u2));
}

// Even-odd crossings over the triangle's three edges.
bool TriangleContains(const TVec2 p[3], float x, float y) {
    bool inside = false;
    for (int i = 0, j = 2; i < 3; j = i++) {
        // Each edge includes its lower y and excludes its upper one, so a corner shared by two
        // edges is not counted twice. A horizontal edge never spans, which keeps the division
        // below from having a zero divisor. For (0,0), (10,0), (0,10) and the point (2,2), only
        // the edge at x = 0 lies to the left: one crossing, so inside.
        const bool spans = (p[i].y <= y && y < p[j].y) || (p[j].y <= y && y < p[i].y);
        if (spans && x > p[i].x + (y - p[i].y) * (p[j].x - p[i].x) / (p[j].y - p[i].y)) inside = !inside;
    }
    return inside;
}

}  // namespace

// ---- CDynMeshObject --------------------------------------------------------------------------

CDynMeshObject::CDynMeshObject(const std::string& name, const TVec3& position, int materialId, CDynamicObject* owner)
    : materialId_(materialId), name_(name), position_(position), owner_(owner) {
    // All positions start at the end of the empty map. Inserting into a std::map leaves its end
    // iterator valid, so the comparisons with frames_.end() hold before any range is set.
    current_ = next_ = rangeBegin_ = rangeEnd_ = frames_.end();
}

CDynMeshObject::~CDynMeshObject() = default;

// Reads the record front to back and checks every count against the bytes left before allocating
// for it. AfterLoad runs only once the whole record has been read, so after a failure the faces
// are unchecked and no corners or vertex array have been built.
bool CDynMeshObject::LoadMeshBinary(SByteReader& reader) {
    std::uint32_t count = 0;
    if (!reader.Dword(count)) return false;
    // A count above 2147483647 turns negative here and is refused by the test below.
    const std::int32_t vertexCount = static_cast<std::int32_t>(count);
    // Each base vertex takes 12 bytes: a count the bytes left cannot hold is damage.
    if (vertexCount < 0 || static_cast<std::size_t>(vertexCount) > reader.Left() / 12) return false;
    base_.vertices.resize(static_cast<std::size_t>(vertexCount));
    for (SDynVertex& vertex : base_.vertices) {
        std::uint16_t u = 0, v = 0;
        if (!reader.Float(vertex.x) || !reader.Float(vertex.y) || !reader.Word(u) || !reader.Word(v)) return false;
        // Texture coordinates are signed 16-bit thousandths: 500 gives 0.5, and 0xFFFF is read as
        // -1 and gives -0.001.
        vertex.u = static_cast<float>(static_cast<std::int16_t>(u)) / 1000.0f;
        vertex.v = static_cast<float>(static_cast<std::int16_t>(v)) / 1000.0f;
    }

    if (!reader.Dword(count)) return false;
    const std::int32_t faceCount = static_cast<std::int32_t>(count);
    // A face is three 32-bit indices, hence 12 bytes. Whether the indices fit the vertex list is
    // checked later, in DropBrokenFaces.
    if (faceCount < 0 || static_cast<std::size_t>(faceCount) > reader.Left() / 12) return false;
    faces_.reserve(static_cast<std::size_t>(faceCount));
    for (std::int32_t i = 0; i < faceCount; ++i) {
        std::uint32_t a = 0, b = 0, c = 0;
        if (!reader.Dword(a) || !reader.Dword(b) || !reader.Dword(c)) return false;
        faces_.push_back(SDynFace{i, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b), static_cast<std::int32_t>(c)});
    }

    std::uint32_t frameCount = 0;
    std::uint8_t shared = 0;
    if (!reader.Dword(frameCount) || !reader.Byte(shared)) return false;
    // With the shared flag set, a frame stores only x and y per vertex (8 bytes) and takes its
    // texture coordinates from the base list; otherwise two 16-bit coordinates follow (12 bytes).
    // Ten vertices without sharing need 120 bytes a frame, so 1000 bytes left allow at most 8
    // frames.
    const std::size_t perVertex = shared != 0 ? 8 : 12;
    const std::size_t frameBytes = perVertex * base_.vertices.size();
    // An object without vertices has frames of no bytes, so the count alone bounds the work: no
    // real object has more frames than the longest animation may have.
    constexpr std::uint32_t kMaxFrames = 65536;
    if (frameCount > kMaxFrames || (frameBytes > 0 && frameCount > reader.Left() / frameBytes)) return false;
    for (std::uint32_t k = 0; k < frameCount; ++k) {
        auto frame = std::make_unique<SDynFrame>();
        frame->number = static_cast<int>(k);
        frame->vertices.resize(base_.vertices.size());
        for (std::size_t i = 0; i < frame->vertices.size(); ++i) {
            SDynVertex& vertex = frame->vertices[i];
            vertex.id = static_cast<int>(i);
            if (!reader.Float(vertex.x) || !reader.Float(vertex.y)) return false;
            if (shared != 0) {
                vertex.u = base_.vertices[i].u;
                vertex.v = base_.vertices[i].v;
            } else {
                std::uint16_t u = 0, v = 0;
                if (!reader.Word(u) || !reader.Word(v)) return false;
                vertex.u = static_cast<float>(static_cast<std::int16_t>(u)) / 1000.0f;
                vertex.v = static_cast<float>(static_cast<std::int16_t>(v)) / 1000.0f;
            }
        }
        frames_[frame->number] = std::move(frame);
    }
    for (std::size_t i = 0; i < base_.vertices.size(); ++i) base_.vertices[i].id = static_cast<int>(i);
    AfterLoad();
    return true;
}

// FACE and VERTEX elements may come in any order, because indices are checked only in AfterLoad
// when both lists are complete. A FRAME may hold fewer or more vertices than the base list;
// CopyFrame and Interpolate use just the part that both have.
void CDynMeshObject::LoadMeshXml(TXmlNode& element) {
    TXmlNode* child = nullptr;
    while (element.NextChild(child)) {
        if (child->GetName() == "OBJDEF") {
            TXmlNode* item = nullptr;
            while (child->NextChild(item)) {
                if (item->GetName() == "FACE") {
                    const int id = IntAttribute(*item, "id");
                    faces_.push_back(SDynFace{id, IntAttribute(*item, "a"), IntAttribute(*item, "b"), IntAttribute(*item, "c")});
                } else if (item->GetName() == "VERTEX") {
                    base_.vertices.push_back(XmlVertex(*item));
                }
            }
        } else if (child->GetName() == "FRAME") {
            auto frame = std::make_unique<SDynFrame>();
            frame->number = IntAttribute(*child, "id");
            ReadXmlVertices(*child, *frame);
            // Of two frames with the same number the first stays.
            frames_.emplace(frame->number, std::move(frame));
        }
    }
    AfterLoad();
}

// The order of steps matters: faces must be final before corners_ is made from them, and Build
// needs both, since it sizes the vertex array from the faces and fills it through corners_. Ids 3,
// 1, 3 sort to 1, 3, 3, and the stable sort keeps the second definition of 3 last, so that it
// overwrites the first.
void CDynMeshObject::AfterLoad() {
    // Faces in id order; of two with the same id the later definition stays.
    std::stable_sort(faces_.begin(), faces_.end(), [](const SDynFace& l, const SDynFace& r) { return l.id < r.id; });
    std::vector<SDynFace> unique;
    unique.reserve(faces_.size());
    for (const SDynFace& face : faces_) {
        if (!unique.empty() && unique.back().id == face.id)
            unique.back() = face;
        else
            unique.push_back(face);
    }
    faces_ = std::move(unique);
    DropBrokenFaces();
    corners_.clear();
    corners_.reserve(3 * faces_.size());
    for (const SDynFace& face : faces_) corners_.insert(corners_.end(), {face.b, face.a, face.c});
    Build(base_);
    current_ = frames_.begin();
    next_ = current_;
    // With a single frame next_ stays equal to current_, which Interpolate takes as nothing to
    // blend.
    if (next_ != frames_.end() && std::next(next_) != frames_.end()) ++next_;
    rangeBegin_ = rangeEnd_ = frames_.end();
    hasRange_ = false;
}

// WriteCorners uses face indices without a check for negative values, so none may get past this
// point. With 4 vertices the valid indices are 0 to 3, and a face (0, 1, 4) is dropped whole.
// Running after duplicates are merged, it judges only the definition that stayed.
void CDynMeshObject::DropBrokenFaces() {
    const int size = static_cast<int>(base_.vertices.size());
    auto fits = [size](int index) { return index >= 0 && index < size; };
    std::erase_if(faces_, [&](const SDynFace& face) { return !fits(face.a) || !fits(face.b) || !fits(face.c); });
}

void CDynMeshObject::Build(const SDynFrame& list) {
    angle_ = owner_->GetAngle().Get();
    scale_ = owner_->GetScale().Get();
    // The matrix must be current before CopyFrame below, which sends every vertex through it.
    UpdateMatrix();
    const int count = GetVertexCount();
    vertexBuffer_.reset();
    spare_.clear();
    // vertices_ points into either the vertex buffer or spare_, both just released. Without faces
    // it stays null, and the methods that read it test for that or for a zero vertex count.
    vertices_ = nullptr;
    if (count > 0) {
        vertexBuffer_ = std::make_unique<TVertexBuffer>(count);
        vertices_ = vertexBuffer_->GetVertices();
        if (vertices_ == nullptr) {
            spare_.assign(static_cast<std::size_t>(count), TVertex(0, 0, 0, kWhite, 0, 0));
            vertices_ = spare_.data();
        }
        for (int i = 0; i < count; ++i) vertices_[i].color = kWhite;
        CopyFrame(list);
    }
    lastOpacity_ = 1.0f;
    TakeMaterialTexture();
}

void CDynMeshObject::TakeMaterialTexture() {
    // Without a material of this id an empty pointer replaces the previous texture, so nothing of
    // the old material is kept.
    const CDynMaterial* material = owner_->FindMaterial(materialId_);
    texture_ = material != nullptr ? material->GetTexture() : TSafePointer<TTexture*>();
}

void CDynMeshObject::UpdateMatrix() {
    matrix_ = TMatrix();
    const TVec2 pos = owner_->GetPos().GetValue();
    matrix_.SetTransformUniform(scale_, angle_, pos.x, pos.y);
}

TVec2 CDynMeshObject::ToScreen(float x, float y) const {
    const TVec2 centre = owner_->GetCentre();
    // The centre is subtracted first, so the model scales and turns around its centre instead of
    // the mesh origin.
    const TVec4 out = matrix_.Transform(TVec4(x - centre.x, y - centre.y, 0.0f, 1.0f));
    return TVec2(out.x, out.y);
}

// Changes only the matrix; the drawn vertices follow at the next CopyFrame or Interpolate. An
// unchanged value returns early and so does not pick up a new model position either: that takes a
// call of UpdateMatrix.
void CDynMeshObject::SetAngle(float value) {
    if (value == angle_) return;
    angle_ = value;
    UpdateMatrix();
}

void CDynMeshObject::SetScale(float value) {
    if (value == scale_) return;
    scale_ = value;
    UpdateMatrix();
}

void CDynMeshObject::CopyFrame(const SDynFrame& list) {
    if (vertices_ == nullptr) return;
    // A shorter list leaves the corners of its missing vertices where they are.
    const std::size_t count = std::min(list.vertices.size(), base_.vertices.size());
    // Each vertex is transformed once here, however many faces share it; WriteCorners then copies
    // the result to each corner that uses it.
    drawn_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const SDynVertex& vertex = list.vertices[i];
        const TVec2 screen = ToScreen(vertex.x, vertex.y);
        drawn_[i] = SDrawnVertex{screen.x, screen.y, vertex.u, vertex.v};
    }
    WriteCorners(count);
}

void CDynMeshObject::WriteCorners(std::size_t count) {
    const SDrawnVertex* drawn = drawn_.data();
    TVertex* out = vertices_;
    for (const int index : corners_) {
        if (static_cast<std::size_t>(index) < count) {
            const SDrawnVertex& vertex = drawn[index];
            out->x = vertex.x;
            out->y = vertex.y;
            out->z = 0.0f;
            out->u = vertex.u;
            out->v = vertex.v;
        }
        // The slot advances even when its vertex was skipped, because slot n belongs to
        // corners_[n]. Otherwise every later corner would receive another corner's values.
        ++out;
    }
}

void CDynMeshObject::SetAlpha(int value) {
    // Only the low eight bits are kept, so 256 would come out as 0 and -1 as 255.
    for (int i = 0; i < GetVertexCount(); ++i) vertices_[i].color = TColor(255, 255, 255, static_cast<std::uint8_t>(value & 0xFF));
}

void CDynMeshObject::SetRange(int start, int end) {
    rangeBegin_ = frames_.find(start);
    rangeEnd_ = frames_.find(end);
    hasRange_ = rangeBegin_ != frames_.end() && rangeEnd_ != frames_.end();
    if (hasRange_) current_ = rangeBegin_;
}

// The position must be a real frame, not the end of the map; Step ensures this by returning when
// no range is set. In a range of 2 to 4 played forward, 4 is followed by 2 when looping and by 4
// itself otherwise. Reversed, 2 is followed by 4 or stays.
void CDynMeshObject::Advance(Frames::iterator& position) {
    const bool loops = owner_->IsCurrentLooping();
    if (!reverse_) {
        if (position == rangeEnd_) {
            if (loops) position = rangeBegin_;
        } else if (std::next(position) != frames_.end()) {
            ++position;
        }
    } else {
        if (position == rangeBegin_) {
            if (loops) position = rangeEnd_;
        } else if (position != frames_.begin()) {
            --position;
        }
    }
}

void CDynMeshObject::Step() {
    if (frames_.empty() || !hasRange_) return;
    // Without blending the current frame is copied before the position moves: after SetRange
    // starts at frame 0, the first Step shows 0 and leaves current_ at 1. With blending nothing is
    // copied here; the position moves first, next_ is set one frame beyond it, and Interpolate
    // writes the vertices between the two.
    if (!interpolate_) CopyFrame(*current_->second);
    Advance(current_);
    if (interpolate_) {
        next_ = current_;
        Advance(next_);
    }
}

void CDynMeshObject::Interpolate(float t) {
    // At the end of a range that does not loop both positions rest on the same frame, and the
    // vertices stay as last written. In a looping range they differ at the wrap, so the last frame
    // blends into the first.
    if (frames_.empty() || current_ == frames_.end() || next_ == frames_.end() || current_ == next_) return;
    if (vertices_ == nullptr) return;
    const SDynFrame& from = *current_->second;
    const SDynFrame& to = *next_->second;
    // The blend is done in screen space: both key positions transformed, then lerped. Corners
    // of a vertex that either list lacks stay where they are.
    const std::size_t count = std::min({from.vertices.size(), to.vertices.size(), base_.vertices.size()});
    drawn_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const SDynVertex& p = from.vertices[i];
        const SDynVertex& q = to.vertices[i];
        const TVec2 screen = Lerp(ToScreen(p.x, p.y), ToScreen(q.x, q.y), t);
        drawn_[i] = SDrawnVertex{screen.x, screen.y, p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t};
    }
    WriteCorners(count);
}

int CDynMeshObject::GetCurrentFrame() const { return current_ != frames_.end() ? current_->first : -1; }
int CDynMeshObject::GetNextFrame() const { return next_ != frames_.end() ? next_->first : -1; }

void CDynMeshObject::Draw() {
    if (!visible_) return;
    // Fetched on every draw, so that a new material id or a texture changed in the material takes
    // effect without another Build.
    TakeMaterialTexture();
    const CDynMaterial* material = owner_->FindMaterial(materialId_);
    const float opacity = owner_->GetTrans().Get();
    // An opacity track can change while the model's opacity stays the same, so its alpha is
    // rewritten on every draw: track value 128 at model opacity 0.5 gives 64. Without a track the
    // alpha is written only when the model's opacity changes, and 0.5 gives 127, since 127.5 is
    // truncated.
    if (material != nullptr && material->HasOpacityTrack()) {
        SetAlpha(TruncToInt(static_cast<float>(material->GetOpacity()) * opacity));
    } else if (opacity != lastOpacity_) {
        SetAlpha(TruncToInt(opacity * 255.0f));
    }
    lastOpacity_ = opacity;

    TRenderer* renderer = GetRenderer();
    TTexture* texture = texture_.Get();
    // The alpha is already written at this point, so a hit test that skips faded faces sees the
    // current value even when nothing can be drawn.
    if (renderer == nullptr || texture == nullptr || !vertexBuffer_) return;
    renderer->SetFilter(1);
    renderer->SetBlend(0);
    texture->Bind();
    if (texture->HasFlags(TTexture::kLoaded)) vertexBuffer_->Draw(0, 0, GetFaceCount());
}

// Tests in screen space against the corners last written and does not look at the visible flag, so
// a hidden object can still be hit.
bool CDynMeshObject::HitTest(TPoint point, bool skipFaded) {
    if (vertices_ == nullptr) return false;
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    for (int face = 0; face < GetFaceCount(); ++face) {
        const TVertex* v = vertices_ + 3 * face;
        const TVec2 corners[3] = {TVec2(v[0].x, v[0].y), TVec2(v[1].x, v[1].y), TVec2(v[2].x, v[2].y)};
        if (!TriangleContains(corners, x, y)) continue;
        // The first face under the point decides.
        TTexture* texture = texture_.Get();
        if (texture == nullptr) return false;
        const TVec2 coords[3] = {TVec2(v[0].u, v[0].v), TVec2(v[1].u, v[1].v), TVec2(v[2].u, v[2].v)};
        const TVec2 uv = TexCoordAt(corners, coords, TVec2(x, y));
        // A very thin triangle can push the line arithmetic to infinity or NaN; such a result
        // counts as a miss and never reaches the texture lookup.
        if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return false;
        if (!texture->IsOpaqueAt(uv.x, uv.y)) return false;
        // One corner is enough, because SetAlpha gives all vertices the same alpha.
        return !(skipFaded && v[2].color.a == 0);
    }
    return false;
}

TVec2 CDynMeshObject::GetRandomPoint() {
    const int count = GetVertexCount();
    if (count == 0) return TVec2(-1.0f, -1.0f);
    // The bounds come from the drawn corners, so the point follows the current pose, position and
    // scale. Random points in that box are kept only if they hit, which leaves out gaps and
    // transparent texels.
    float minX = vertices_[0].x, maxX = minX, minY = vertices_[0].y, maxY = minY;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, vertices_[i].x);
        maxX = std::max(maxX, vertices_[i].x);
        minY = std::min(minY, vertices_[i].y);
        maxY = std::max(maxY, vertices_[i].y);
    }
    for (int attempt = 0; attempt < 50; ++attempt) {
        const float px = minX + RandomUnit() * (maxX - minX);
        const float py = minY + RandomUnit() * (maxY - minY);
        // The test uses whole pixels, but the untruncated point is returned: (12.8, 7.3) is tested
        // at (12, 7). Since faded faces are skipped, a fully transparent object gives no point.
        if (HitTest(TPoint(TruncToInt(px), TruncToInt(py)), true)) return TVec2(px, py);
    }
    return TVec2(-1.0f, -1.0f);
}

// ---- CDynMaterial ----------------------------------------------------------------------------

CDynMaterial::CDynMaterial(int id, const std::string& textureName, CDynamicObject* owner)
    : id_(id), textureName_(textureName), owner_(owner) {
    current_ = next_ = rangeBegin_ = rangeEnd_ = track_.end();
    CAnimator* animator = owner_ != nullptr ? owner_->GetAnimator() : nullptr;
    TAtlas* atlas = animator != nullptr ? animator->GetAtlas() : nullptr;
    // The animator's own map comes first, so its texture wins over one of the same name in the
    // main map. The main map is asked only when that gave nothing, a resource manager exists and
    // the name is not empty.
    if (atlas != nullptr && atlas->GetAssetMap() != nullptr) texture_ = atlas->GetAssetMap()->GetTexture(textureName_);
    if (texture_.Get() == nullptr && TResourceManager::Get() != nullptr && !textureName_.empty())
        texture_ = GetAssetMap()->GetTexture(textureName_);
}

CDynMaterial::~CDynMaterial() = default;

// AfterRead runs even after a short read, so the values that did arrive form a usable track: with
// a count of 5 and only three values left, frames 0 to 2 are kept and the result is false.
bool CDynMaterial::ReadOpacityBinary(SByteReader& reader, int count) {
    bool whole = true;
    for (int frame = 0; frame < count; ++frame) {
        std::uint16_t value = 0;
        if (!reader.Word(value)) {
            whole = false;
            break;
        }
        track_[frame] = value;
    }
    AfterRead();
    return whole;
}

void CDynMaterial::ReadOpacityXml(TXmlNode& element) {
    TXmlNode* child = nullptr;
    // Of two frames with the same id the later value stays, unlike mesh frames, where the first
    // does.
    while (element.NextChild(child))
        if (child->GetName() == "FRAME") track_[StringToInt(child->GetAttribute("id"))] = StringToInt(child->GetAttribute("trans"));
    AfterRead();
}

void CDynMaterial::AfterRead() {
    // An empty track leaves hasOpacityTrack_ false, so stepping and blending do nothing and Draw
    // uses the model's opacity alone.
    if (track_.empty()) return;
    hasOpacityTrack_ = true;
    current_ = next_ = track_.begin();
    opacity_ = current_->second;
}

void CDynMaterial::SetRange(int start, int end) {
    if (!hasOpacityTrack_) return;
    rangeBegin_ = track_.find(start);
    rangeEnd_ = track_.find(end);
    hasRange_ = rangeBegin_ != track_.end() && rangeEnd_ != track_.end();
    if (!hasRange_) return;
    current_ = rangeBegin_;
    // A frame with no successor becomes its own neighbour, so LerpOpacity always has a valid pair
    // and simply holds the value.
    next_ = std::next(current_) != track_.end() ? std::next(current_) : current_;
}

void CDynMaterial::Advance(Track::iterator& position) {
    const bool loops = owner_ != nullptr && owner_->IsCurrentLooping();
    if (!reverse_) {
        if (position == rangeEnd_) {
            if (loops) position = rangeBegin_;
        } else if (std::next(position) != track_.end()) {
            ++position;
        }
    } else {
        if (position == rangeBegin_) {
            if (loops) position = rangeEnd_;
        } else if (position != track_.begin()) {
            --position;
        }
    }
}

// The value is taken before the position moves, as in an unblended mesh step. next_ is always set,
// so LerpOpacity can follow whether or not the mesh blends.
void CDynMaterial::StepOpacity() {
    if (!hasOpacityTrack_ || !hasRange_) return;
    opacity_ = current_->second;
    Advance(current_);
    next_ = current_;
    Advance(next_);
}

void CDynMaterial::LerpOpacity(float t) {
    if (!hasOpacityTrack_ || current_ == track_.end() || next_ == track_.end()) return;
    const float c = static_cast<float>(current_->second);
    const float n = static_cast<float>(next_->second);
    // For example, from 200 to 100 at t = 0.25 the opacity is 175.
    opacity_ = TruncToInt(c + (n - c) * t);
}
