// Builds the demo's mesh character, a small vertex-animated figure, as a binary mesh descriptor
// (the loose ".dyn" form: a byte count, then the descriptor) that the engine's mesh model reads.
//
//   mesh_maker <out.dyn> <texture name> <feet x> <feet y>
//
// The figure is made of flat quads standing with its feet centre on (feet x, feet y), in the
// coordinates of the view it stands in (the model draws where it was authored):
//   "legs"       two quads, 60 x 62 across, below the body;
//   "body"       80 x 140;
//   "arm_left"   22 x 115, hanging at the body's left;
//   "arm_right"  22 x 115, hanging at the body's right, turning about its shoulder;
//   "head"       a 64 x 64 square above the body.
// The texture is read in quadrants: the head takes the top-left one (a round face on
// transparent texels, so that the square's corners are no part of the figure), the body and the
// arms the top-right one, the legs the bottom-left one.
//
// Animations (33 ms a frame at speed 1):
//   "idle"  frames 0..39, looping: everything above the legs bobs up to 6 pixels and back;
//   "wave"  frames 40..69, once: the right arm swings up over the head, waves twice and comes
//           down to hang again.
//
// Nothing is written unless the arguments read.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binary.h"

namespace {

constexpr int kIdleFrames = 40;
constexpr int kWaveFrames = 30;
constexpr float kPi = 3.14159265358979f;
// Half a texel of a 64-pixel texture and a little more, so that linear filtering never reaches
// into the neighbouring quadrant.
constexpr float kInset = 2.0f / 64.0f;

struct SVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
};

struct SQuad {
    float left, top, right, bottom;  // relative to the feet centre, y down
    float u0, v0, u1, v1;            // the texture rectangle
};

struct SObject {
    std::string name;
    float z = 0;
    std::vector<SQuad> quads;
    // Where a base vertex is in a frame of the scene.
    SVertex (*place)(const SVertex& base, int frame) = nullptr;
};

// The bob of the idle animation, 0 at its ends: the figure rises and sinks once a loop.
float Bob(int frame) {
    if (frame >= kIdleFrames) return 0.0f;
    return -3.0f * (1.0f - std::cos(2.0f * kPi * static_cast<float>(frame) / kIdleFrames));
}

// The right arm's turn in the wave animation, in radians outwards from hanging: up, two waves,
// down.
float ArmTurn(int frame) {
    const int k = frame - kIdleFrames;
    if (k < 0 || k >= kWaveFrames) return 0.0f;
    const float raised = 2.8f;
    if (k < 8) return raised * static_cast<float>(k) / 8.0f;
    if (k < 22) return raised - 0.35f * std::sin(2.0f * kPi * static_cast<float>(k - 8) / 7.0f);
    return raised * static_cast<float>(29 - k) / 7.0f;
}

constexpr float kShoulderX = 51.0f, kShoulderY = -190.0f;

SVertex Still(const SVertex& base, int) { return base; }

SVertex Bobbing(const SVertex& base, int frame) {
    SVertex v = base;
    v.y += Bob(frame);
    return v;
}

SVertex Swinging(const SVertex& base, int frame) {
    const float a = ArmTurn(frame);
    const float dx = base.x - kShoulderX, dy = base.y - kShoulderY;
    SVertex v = base;
    // Turning "outwards" for the right arm: a hanging arm (0, 1) goes to (1, 0), then up.
    v.x = kShoulderX + dx * std::cos(a) + dy * std::sin(a);
    v.y = kShoulderY - dx * std::sin(a) + dy * std::cos(a) + Bob(frame);
    return v;
}

std::vector<SObject> Figure() {
    const float h = 0.5f;
    const SQuad shirt{0, 0, 0, 0, h + kInset, kInset, 1.0f - kInset, h - kInset};
    auto with = [](SQuad texture, float l, float t, float r, float b) {
        texture.left = l;
        texture.top = t;
        texture.right = r;
        texture.bottom = b;
        return texture;
    };
    const SQuad trousers{0, 0, 0, 0, kInset, h + kInset, h - kInset, 1.0f - kInset};
    // The head's quadrant whole: its corners are transparent.
    const SQuad face{0, 0, 0, 0, 0.0f, 0.0f, h, h};
    return {
        {"legs", 4, {with(trousers, -30, -62, -4, 0), with(trousers, 4, -62, 30, 0)}, Still},
        {"body", 3, {with(shirt, -40, -200, 40, -60)}, Bobbing},
        {"arm_left", 2, {with(shirt, -62, -195, -40, -80)}, Bobbing},
        {"arm_right", 2, {with(shirt, 40, -195, 62, -80)}, Swinging},
        {"head", 1, {with(face, -32, -270, 32, -206)}, Bobbing},
    };
}

void WriteFloat(SBinary& out, float value) {
    std::uint8_t bytes[4];
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    out.Write(bytes, 4);
}

void WriteByte(SBinary& out, std::uint8_t value) { out.Write(&value, 1); }

void WriteTexCoord(SBinary& out, float value) {
    out.WriteWord(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 1000.0f))));
}

void WriteAnimation(SBinary& out, const char* name, int start, int end, bool loop) {
    out.WriteString(name);
    out.WriteInt(start);
    out.WriteInt(end);
    WriteByte(out, loop ? 1 : 0);
    out.WriteString("");
}

void WriteObject(SBinary& out, const SObject& object, float feetX, float feetY) {
    std::vector<SVertex> base;
    for (const SQuad& q : object.quads) {
        // Corners clockwise from the top left, with their texture corners.
        base.push_back({q.left, q.top, q.u0, q.v0});
        base.push_back({q.right, q.top, q.u1, q.v0});
        base.push_back({q.right, q.bottom, q.u1, q.v1});
        base.push_back({q.left, q.bottom, q.u0, q.v1});
    }
    float cx = 0, cy = 0;
    for (const SVertex& v : base) {
        cx += v.x;
        cy += v.y;
    }
    cx /= static_cast<float>(base.size());
    cy /= static_cast<float>(base.size());

    out.WriteString(object.name);
    out.WriteInt(1);  // the one material
    WriteFloat(out, feetX + cx);
    WriteFloat(out, feetY + cy);
    WriteFloat(out, object.z);

    out.WriteInt(static_cast<std::int32_t>(base.size()));
    for (const SVertex& v : base) {
        WriteFloat(out, feetX + v.x);
        WriteFloat(out, feetY + v.y);
        WriteTexCoord(out, v.u);
        WriteTexCoord(out, v.v);
    }
    out.WriteInt(static_cast<std::int32_t>(object.quads.size() * 2));
    for (std::size_t q = 0; q < object.quads.size(); ++q) {
        const auto first = static_cast<std::int32_t>(q * 4);
        for (std::int32_t index : {first, first + 1, first + 2, first, first + 2, first + 3}) out.WriteInt(index);
    }
    const int frames = kIdleFrames + kWaveFrames;
    out.WriteInt(frames);
    WriteByte(out, 1);  // the frames share the base list's texture coordinates
    for (int frame = 0; frame < frames; ++frame)
        for (const SVertex& v : base) {
            const SVertex placed = object.place(v, frame);
            WriteFloat(out, feetX + placed.x);
            WriteFloat(out, feetY + placed.y);
        }
}

bool ReadNumber(const char* text, float& value) {
    char* end = nullptr;
    value = std::strtof(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

}  // namespace

int main(int argc, char** argv) {
    float feetX = 0, feetY = 0;
    if (argc != 5 || !ReadNumber(argv[3], feetX) || !ReadNumber(argv[4], feetY) || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: mesh_maker <out.dyn> <texture name> <feet x> <feet y>\n");
        return 2;
    }
    const std::vector<SObject> figure = Figure();
    SBinary out;
    const int lastFrame = kIdleFrames + kWaveFrames - 1;
    out.WriteInt(0);
    out.WriteInt(lastFrame);
    out.WriteInt(2);  // animations
    out.WriteInt(1);  // materials
    out.WriteInt(static_cast<std::int32_t>(figure.size()));
    // The first animation is the one the model starts with.
    WriteAnimation(out, "idle", 0, kIdleFrames - 1, true);
    WriteAnimation(out, "wave", kIdleFrames, lastFrame, false);
    out.WriteInt(1);
    out.WriteString(argv[2]);
    out.WriteInt(0);  // no opacity track
    for (const SObject& object : figure) WriteObject(out, object, feetX, feetY);

    if (!out.SaveToFile(argv[1])) {
        std::fprintf(stderr, "mesh_maker: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
