// Helpers of the mesh model tests: binary descriptors written byte by byte, their XML twins, and
// models loaded from them on a real device with the resource manager in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ambient/dynamic_object.h"
#include "ambient/mesh_object.h"
#include "animation/animator.h"
#include "foundation/xml_node.h"
#include "tests/media/texture_fixture.h"

namespace mesh_test {

// Little-endian fields of the binary descriptor.
struct Bytes {
    std::string s;
    Bytes& I32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& I16(int v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& U8(int v) {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& F32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return I32(static_cast<std::int32_t>(bits));
    }
    // Length with the terminating zero, the text, the zero.
    Bytes& Str(const std::string& text) {
        I16(static_cast<int>(text.size() + 1));
        s += text;
        s.push_back('\0');
        return *this;
    }
    const std::uint8_t* Data() const { return reinterpret_cast<const std::uint8_t*>(s.data()); }
};

struct Anim {
    std::string name;
    int start, end;
    bool loop;
    std::string next;
};

// A square object of side `side` at model (x, y), two faces, frames 0..frames-1 in which the
// square moves right by `shift` per frame. Texture coordinates span 0..1 (u across, v down).
struct Square {
    std::string name;
    int material;
    float x, y, z;
    float side = 40.0f;
    int frames = 10;
    float shift = 10.0f;
};

inline void SquareVertex(int i, float side, float& vx, float& vy, float& u, float& v) {
    const int column = (i == 1 || i == 2) ? 1 : 0;
    const int row = (i >= 2) ? 1 : 0;
    vx = column * side;
    vy = row * side;
    u = static_cast<float>(column);
    v = static_cast<float>(row);
}

// The binary descriptor of the squares.
inline std::string Binary(int first, int last, const std::vector<Anim>& anims,
                          const std::vector<std::pair<int, std::string>>& materials,
                          const std::vector<Square>& squares, const std::string& trailing = "",
                          const std::vector<int>& opacity = {}) {
    Bytes b;
    b.I32(first).I32(last).I32(static_cast<int>(anims.size())).I32(static_cast<int>(materials.size()))
        .I32(static_cast<int>(squares.size()));
    for (const Anim& a : anims) b.Str(a.name).I32(a.start).I32(a.end).U8(a.loop ? 1 : 0).Str(a.next);
    for (const auto& [id, texture] : materials) {
        b.I32(id).Str(texture).I32(static_cast<int>(opacity.size()));
        for (int o : opacity) b.I16(o);
    }
    for (const Square& q : squares) {
        b.Str(q.name).I32(q.material).F32(q.x).F32(q.y).F32(q.z);
        b.I32(4);
        for (int i = 0; i < 4; ++i) {
            float vx, vy, u, v;
            SquareVertex(i, q.side, vx, vy, u, v);
            b.F32(q.x + vx).F32(q.y + vy).I16(static_cast<int>(u * 1000)).I16(static_cast<int>(v * 1000));
        }
        b.I32(2).I32(0).I32(1).I32(2).I32(0).I32(2).I32(3);
        b.I32(q.frames).U8(1);
        for (int k = 0; k < q.frames; ++k)
            for (int i = 0; i < 4; ++i) {
                float vx, vy, u, v;
                SquareVertex(i, q.side, vx, vy, u, v);
                b.F32(q.x + vx + k * q.shift).F32(q.y + vy);
            }
    }
    return b.s + trailing;
}

// The same squares in the XML form; u and v are written swapped, as the form stores them.
inline std::string Xml(int first, int last, const std::vector<Anim>& anims,
                       const std::vector<std::pair<int, std::string>>& materials,
                       const std::vector<Square>& squares, bool scene = true) {
    auto f = [](float v) { return std::to_string(v); };
    std::string x = "<DYNAMIC>";
    if (scene) x += "<SCENE first_frame=\"" + std::to_string(first) + "\" last_frame=\"" + std::to_string(last) +
                    "\" tick_per_frame=\"80\"/>";
    for (const Anim& a : anims)
        x += "<ANIMATION name=\"" + a.name + "\" start=\"" + std::to_string(a.start) + "\" end=\"" +
             std::to_string(a.end) + "\"" + (a.loop ? "" : " loop=\"false\"") + " next_anim=\"" + a.next + "\"/>";
    for (const auto& [id, texture] : materials)
        x += "<MATERIAL id=\"" + std::to_string(id) + "\" texture=\"" + texture + "\"/>";
    for (const Square& q : squares) {
        x += "<OBJECT id=\"" + q.name + "\" meterial_id=\"" + std::to_string(q.material) + "\" x=\"" + f(q.x) +
             "\" y=\"" + f(q.y) + "\" z=\"" + f(q.z) + "\"><OBJDEF>";
        x += "<FACE id=\"0\" a=\"0\" b=\"1\" c=\"2\"/><FACE id=\"1\" a=\"0\" b=\"2\" c=\"3\"/>";
        auto vertices = [&](int k) {
            std::string out;
            for (int i = 0; i < 4; ++i) {
                float vx, vy, u, v;
                SquareVertex(i, q.side, vx, vy, u, v);
                out += "<VERTEX id=\"" + std::to_string(i) + "\" x=\"" + f(q.x + vx + k * q.shift) + "\" y=\"" +
                       f(q.y + vy) + "\" z=\"0\" unwrap_x=\"" + f(v) + "\" unwrap_y=\"" + f(u) + "\"/>";
            }
            return out;
        };
        x += vertices(0) + "</OBJDEF>";
        for (int k = 0; k < q.frames; ++k)
            x += "<FRAME id=\"" + std::to_string(k) + "\" time_value=\"0\">" + vertices(k) + "</FRAME>";
        x += "</OBJECT>";
    }
    return x + "</DYNAMIC>";
}

}  // namespace mesh_test

// A device, the resource manager and a working folder with a 4 x 4 texture "images/mesh.png": its left
// half opaque red, its right half transparent.
class MeshTest : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        Pixels rgba;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) rgba.insert(rgba.end(), {255, 0, 0, static_cast<unsigned char>(x < 2 ? 255 : 0)});
        Write("assets/images/mesh.png", EncodePng(rgba, 4, 4));
    }
    void TearDown() override {
        animator_.Clear();
        TextureTest::TearDown();
    }

    // A model of the animator loaded from a MODEL element whose "script" is the file written
    // under that name (a binary file gets its byte count in front).
    CDynamicObject* Load(const std::string& script, const std::string& bytes,
                         std::vector<std::pair<std::string, std::string>> attributes = {}) {
        std::string file = bytes;
        if (script.find(".dyn") != std::string::npos) file = mesh_test::Bytes().I32(static_cast<int>(bytes.size())).s + bytes;
        Write(script, file);
        auto* model = animator_.AddModel(std::make_unique<CDynamicObject>(&animator_, "mesh" + std::to_string(++models_)));
        TXmlNode element("MODEL");
        element.SetAttribute("script", script);
        for (const auto& [name, value] : attributes) element.SetAttribute(name, value);
        element.Finalize();
        model->LoadXml(element);
        return model;
    }

    static const TVertex* Drawn(CDynamicObject* model, int object = 0) {
        return model->GetObjects()[static_cast<std::size_t>(object)]->GetVertices();
    }

    CAnimator animator_;
    int models_ = 0;
};
