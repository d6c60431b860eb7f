// The parts a vertex-animated mesh is made of: vertex lists (SDynFrame), triangles (SDynFace),
// mesh objects that step and blend their vertices from frame to frame and answer pixel-exact hit
// tests (CDynMeshObject), and materials that give a texture and an optional per-frame opacity
// track (CDynMaterial). All mesh coordinates are model space; drawn vertices are screen space.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/matrix.h"
#include "foundation/rect.h"
#include "foundation/safe_pointer.h"
#include "foundation/vector.h"
#include "foundation/vertex_buffer.h"

class CDynamicObject;
class SByteReader;
class TTexture;
class TXmlNode;

struct SDynVertex {
    int id = 0;  // stored only; faces address vertices by position
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float u = 0.0f, v = 0.0f;
};

struct SDynFace {
    int id = 0;
    int a = 0, b = 0, c = 0;  // positions in every vertex list of the object
};

// One vertex list: the base list (number -1) or the vertices of one frame.
struct SDynFrame {
    std::vector<SDynVertex> vertices;
    int number = -1;
};

class CDynMeshObject {
public:
    CDynMeshObject(const std::string& name, const TVec3& position, int materialId, CDynamicObject* owner);
    ~CDynMeshObject();
    CDynMeshObject(const CDynMeshObject&) = delete;
    CDynMeshObject& operator=(const CDynMeshObject&) = delete;

    // The mesh record of the binary descriptor: base list, faces, frames. False when the record
    // is cut short or damaged; the object then keeps nothing of it and must be dropped.
    bool LoadMeshBinary(SByteReader& reader);
    // The OBJDEF and FRAME children of an OBJECT element.
    void LoadMeshXml(TXmlNode& element);

    // Copies the model's angle and scale, rebuilds the matrix, makes the vertex buffer and fills
    // it from the list (vertices b, a, c of each face, white), then takes the material's texture.
    void Build(const SDynFrame& list);
    // Scale, rotation and the model's current "pos".
    void UpdateMatrix();
    TVec2 ToScreen(float x, float y) const;
    void SetAngle(float value);
    void SetScale(float value);

    // The animation's frame range. A frame number the object lacks leaves the range unset: the
    // object then does not move until a range it has is given.
    void SetRange(int start, int end);
    void Step();
    void Interpolate(float t);
    // Positions and texture coordinates of the list; colours stay.
    void CopyFrame(const SDynFrame& list);
    void SetAlpha(int value);
    void Draw();
    bool HitTest(TPoint point, bool skipFaded);
    // A random point of the drawn object that hits; (-1, -1) after 50 misses.
    TVec2 GetRandomPoint();

    const std::string& GetName() const { return name_; }
    const TVec3& GetPosition() const { return position_; }
    int GetMaterialId() const { return materialId_; }
    void SetVisible(bool flag) { visible_ = flag; }
    bool IsVisible() const { return visible_; }
    void SetInterpolate(bool flag) { interpolate_ = flag; }
    void SetReverse(bool flag) { reverse_ = flag; }
    void SetMaterialId(int id) { materialId_ = id; }

    int GetFaceCount() const { return static_cast<int>(faces_.size()); }
    // The drawn vertices: three per face in face-id order (null without faces).
    const TVertex* GetVertices() const { return vertices_; }
    int GetVertexCount() const { return 3 * GetFaceCount(); }
    TVertexBuffer* GetVertexBuffer() const { return vertexBuffer_.get(); }
    const TSafePointer<TTexture*>& GetTexture() const { return texture_; }
    const SDynFrame& GetBase() const { return base_; }
    std::size_t GetFrameCount() const { return frames_.size(); }
    // The frame number shown by the current position, or -1 without frames.
    int GetCurrentFrame() const;
    int GetNextFrame() const;

private:
    using Frames = std::map<int, std::unique_ptr<SDynFrame>>;

    // Moves a frame position one frame on (back when reversed), wrapping from the range's last
    // frame to its first when the animation loops; never past the ends of the frame list.
    void Advance(Frames::iterator& position);
    void TakeMaterialTexture();
    // Drops the faces that address a vertex the base list does not have.
    void DropBrokenFaces();
    void AfterLoad();
    // The drawn vertices from per-vertex values: each corner slot takes its vertex's entry;
    // corners whose vertex has none (index at or past the count) stay as they are.
    struct SDrawnVertex {
        float x, y, u, v;
    };
    void WriteCorners(std::size_t count);

    int materialId_;
    std::string name_;
    TVec3 position_;
    CDynamicObject* owner_;
    TSafePointer<TTexture*> texture_;
    SDynFrame base_;
    TVertex* vertices_ = nullptr;
    TMatrix matrix_;
    std::unique_ptr<TVertexBuffer> vertexBuffer_;
    // Without a device the buffer has no storage; the drawn vertices are then kept here, so
    // that stepping, bounds and hit tests still work.
    std::vector<TVertex> spare_;
    Frames::iterator current_, next_, rangeBegin_, rangeEnd_;
    bool hasRange_ = false;
    // Ascending face ids, each once; this order is the vertex order in the buffer.
    std::vector<SDynFace> faces_;
    // The vertex index of every drawn corner (b, a, c of each face), in buffer order.
    std::vector<int> corners_;
    // Each vertex transformed (and blended) once per frame, before the corners take them.
    std::vector<SDrawnVertex> drawn_;
    Frames frames_;
    float angle_ = 0.0f;
    float scale_ = 1.0f;
    float lastOpacity_ = 1.0f;
    bool interpolate_ = false;
    bool visible_ = true;
    bool reverse_ = false;
};

class CDynMaterial {
public:
    // Looks the texture up in the owner animator's atlas map, then in the main asset map.
    CDynMaterial(int id, const std::string& textureName, CDynamicObject* owner);
    ~CDynMaterial();
    CDynMaterial(const CDynMaterial&) = delete;
    CDynMaterial& operator=(const CDynMaterial&) = delete;

    // count u16 opacity values of frames 0, 1, 2 ...; false when the reader ends first (the
    // values read before stay).
    bool ReadOpacityBinary(SByteReader& reader, int count);
    // The FRAME children ("id", "trans") of a MATERIAL element.
    void ReadOpacityXml(TXmlNode& element);

    // Only with a track; frame numbers the track lacks leave the opacity where it is.
    void SetRange(int start, int end);
    void StepOpacity();
    void LerpOpacity(float t);
    void SetReverse(bool flag) { reverse_ = flag; }

    int GetId() const { return id_; }
    const std::string& GetTextureName() const { return textureName_; }
    const TSafePointer<TTexture*>& GetTexture() const { return texture_; }
    bool HasOpacityTrack() const { return hasOpacityTrack_; }
    int GetOpacity() const { return opacity_; }
    const std::map<int, int>& GetTrack() const { return track_; }

private:
    using Track = std::map<int, int>;
    void Advance(Track::iterator& position);
    void AfterRead();

    int id_;
    std::string textureName_;
    TSafePointer<TTexture*> texture_;
    bool hasOpacityTrack_ = false;
    int opacity_ = 1;
    Track track_;
    Track::iterator current_, next_, rangeBegin_, rangeEnd_;
    bool hasRange_ = false;
    CDynamicObject* owner_;
    bool reverse_ = false;
};
