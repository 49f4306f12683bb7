// 3D mode: the world transformation and its stack, the view and projection, lights worked
// out per vertex in the classic way (vertex colour as the diffuse colour, no ambient and
// no specular light), primitives built vertex by vertex, the simple solids, and models
// that record such drawing to draw it again and keep it in a text file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Graphics_Matrix.h"

struct RGraphics;

struct R3DVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
    uint32_t color = 0xFFFFFFFFu;  // 0xAARRGGBB
    float u = 0, v = 0;
};

struct R3DLight {
    bool defined = false, enabled = false, point = false;
    float x = 0, y = 0, z = 0;  // the direction, or the position of a point light
    float range = 0;
    float red = 0, green = 0, blue = 0;
};

// One recorded drawing call of a model: a kind and ten values.
struct RModelRecord {
    int32_t kind = 0;
    std::array<double, 10> values{};
    bool operator==(const RModelRecord&) const = default;
};
struct C3DModel {
    std::vector<RModelRecord> records;
};

constexpr int32_t kMaxPrimitiveVertices = 32001;
constexpr int32_t kTransformStackSize = 1001;

struct R3DState {
    RMatrix world = MatrixIdentity(), view = MatrixIdentity(), projection = MatrixIdentity();
    std::vector<RMatrix> stack;  // the saved world transformations, top last
    int32_t primitiveKind = 0, primitiveTexture = -1;
    std::vector<R3DVertex> vertices;
    std::vector<R3DLight> lights;
    std::vector<std::unique_ptr<C3DModel>> models;  // a free slot holds none
};

// Switches 3D mode (with depth buffer, perspective and hidden-surface removal) on or off;
// false when the device refuses, after the message "Failed to use 3D mode.".
bool Set3DMode(RGraphics& graphics, bool on);
// The transformations; each takes effect at once when there is a device.
void SetWorldTransform(RGraphics& graphics, const RMatrix& world);
void SetViewProjection(RGraphics& graphics, const RMatrix& view, const RMatrix& projection);

void Begin3DPrimitive(RGraphics& graphics, int32_t kind, int32_t texture);
// Adds a vertex (dropped beyond 32001).
void Add3DVertex(RGraphics& graphics, const R3DVertex& v);
// Draws the primitive, lit when lighting is on.
void End3DPrimitive(RGraphics& graphics);

// The colour of a lit vertex: the light falling on it times its own colour.
uint32_t LitColor(const R3DState& d, const R3DVertex& v);

// The solids, in the current colour and alpha, with texture repeat on while drawn.
void DrawBlock(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
               double hr, double vr);
void DrawCylinder(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
                  double hr, double vr, bool closed, int32_t steps, bool cone);
void DrawEllipsoid(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
                   double hr, double vr, int32_t steps);
void DrawWall(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
              double hr, double vr);
void DrawFloor(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
               double hr, double vr);

// Models: the text form ("100", the count, one line per record with four decimals).
std::string ModelText(const C3DModel& m);
// False, leaving the model empty, for a text not of that form.
bool ReadModelText(const std::string& text, C3DModel& m);
void DrawModel(RGraphics& g, const C3DModel& m, double x, double y, double z, int32_t texture);
