/*
 * Builds 3D drawing on a vertex buffer held in graphics.d3d: Begin3DPrimitive sets the kind and
 * texture and empties the buffer, Add3DVertex appends, and End3DPrimitive trims the vertex count
 * to what the kind can use, lights each vertex when lighting is on, and hands the result to
 * DrawVertices. The solids only call those three functions, through a helper that gives every
 * vertex the current colour and turns texture repeat on for the duration. Models are lists of
 * records that DrawModel replays as those same calls, offset by a position, and that ModelText and
 * ReadModelText turn into and back from text.
 */
#include "graphics/Graphics_3D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "code/Variable_Class.h"
#include "graphics/Graphics_Device.h"

bool Set3DMode(RGraphics& graphics, bool on) {
    RRenderStates& s = graphics.states;
    // Asking for the mode already in force does nothing and succeeds, so the device is not reset
    // needlessly.
    if (s.mode3D == on) return true;
    // Depth buffer, perspective and hidden-surface removal always switch together with the mode.
    s.mode3D = s.perspective = s.hiddenSurface = on;
    // With no device the flags are simply kept for later; otherwise the reset must succeed for
    // them to stand.
    if (!DeviceExists(graphics) || DeviceReset(graphics)) return true;
    TellPlayer(graphics, "Failed to use 3D mode.");
    // On failure all three flags end false, whichever mode was asked for, and the device is reset
    // once more to match.
    s.mode3D = s.perspective = s.hiddenSurface = false;
    DeviceReset(graphics);
    return false;
}

void SetWorldTransform(RGraphics& graphics, const RMatrix& world) {
    R3DState& d = graphics.d3d;
    d.world = world;
    // The device always receives all three matrices, so changing one resends the other two as
    // stored.
    if (DeviceExists(graphics)) graphics.device->SetTransforms(d.world.m, d.view.m, d.projection.m);
}

void SetViewProjection(RGraphics& graphics, const RMatrix& view, const RMatrix& projection) {
    R3DState& d = graphics.d3d;
    d.view = view, d.projection = projection;
    if (DeviceExists(graphics)) graphics.device->SetTransforms(d.world.m, d.view.m, d.projection.m);
}

void Begin3DPrimitive(RGraphics& graphics, int32_t kind, int32_t texture) {
    R3DState& d = graphics.d3d;
    d.primitiveKind = kind, d.primitiveTexture = texture;
    // Vertices left over from an earlier primitive are discarded here, not at End3DPrimitive.
    d.vertices.clear();
}

void Add3DVertex(RGraphics& graphics, const R3DVertex& v) {
    R3DState& d = graphics.d3d;
    // Vertices past kMaxPrimitiveVertices are dropped silently and the primitive is drawn with the
    // first 32001.
    if (static_cast<int32_t>(d.vertices.size()) < kMaxPrimitiveVertices) d.vertices.push_back(v);
}

uint32_t LitColor(const R3DState& d, const R3DVertex& v) {
    const float* m = d.world.m;
    // The normal uses only the upper 3×3 of the world matrix, in row-vector order (m[0], m[4],
    // m[8] feed x), so translation does not affect it.
    float nx = v.nx * m[0] + v.ny * m[4] + v.nz * m[8];
    float ny = v.nx * m[1] + v.ny * m[5] + v.nz * m[9];
    float nz = v.nx * m[2] + v.ny * m[6] + v.nz * m[10];
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A zero normal stays zero, and every light then adds nothing to the vertex.
    if (length > 0) nx /= length, ny /= length, nz /= length;
    // The position does include the translation in m[12..14], because point lights need the world
    // position.
    const float px = v.x * m[0] + v.y * m[4] + v.z * m[8] + m[12];
    const float py = v.x * m[1] + v.y * m[5] + v.z * m[9] + m[13];
    const float pz = v.x * m[2] + v.y * m[6] + v.z * m[10] + m[14];
    float r = 0, g = 0, b = 0;
    for (const R3DLight& l : d.lights) {
        if (!l.defined || !l.enabled) continue;
        float lx, ly, lz, attenuation = 1;
        if (l.point) {
            lx = l.x - px, ly = l.y - py, lz = l.z - pz;
            const float distance = std::sqrt(lx * lx + ly * ly + lz * lz);
            // A point light lights nothing beyond its range or at zero distance; with a range of
            // zero or less, every vertex is skipped here.
            if (distance > l.range || distance == 0) continue;
            lx /= distance, ly /= distance, lz /= distance;
            // The light falls off linearly with distance: at range 100 and distance 50,
            // attenuation is 1 / (1 + 0.04 × 50) = 1/3, and at the edge of the range it is 1/5.
            attenuation = 1 / (1 + (l.range > 0 ? 4 / l.range : 0) * distance);
        } else {
            const float dl = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
            if (dl == 0) continue;
            // For a directional light, x, y, z is the way the light travels, so it is negated to
            // point from the surface to the light; a zero direction is skipped.
            lx = -l.x / dl, ly = -l.y / dl, lz = -l.z / dl;
        }
        // Surfaces turned away from the light get zero rather than negative light.
        const float facing = std::max(0.0f, nx * lx + ny * ly + nz * lz) * attenuation;
        r += l.red * facing, g += l.green * facing, b += l.blue * facing;
    }
    auto channel = [](uint32_t c, int shift, float light) {
        // Each channel is the vertex's own value scaled by the light, capped at full: red 200
        // under light 0.5 becomes 100, and under light 1.7 it stays 200.
        return static_cast<uint32_t>(std::lround((c >> shift & 255) * std::min(1.0f, light))) << shift;
    };
    // Alpha passes through unchanged; lights never affect it.
    return (v.color & 0xFF000000u) | channel(v.color, 16, r) | channel(v.color, 8, g) | channel(v.color, 0, b);
}

void End3DPrimitive(RGraphics& graphics) {
    R3DState& d = graphics.d3d;
    const int32_t n = static_cast<int32_t>(d.vertices.size());
    int32_t used = 0;
    Platform::EPrimitive kind = Platform::EPrimitive::kPoints;
    // Kinds 1–6 are points, lines, line strip, triangles, triangle strip and triangle fan; any
    // other kind draws nothing and leaves the buffer as it is.
    switch (d.primitiveKind) {
        case 1: used = n; break;
        // Incomplete trailing primitives are dropped: 7 vertices give 3 lines, or 2 triangles
        // under kind 4.
        case 2: kind = Platform::EPrimitive::kLines, used = n / 2 * 2; break;
        case 3: kind = Platform::EPrimitive::kLineStrip, used = n >= 2 ? n : 0; break;
        case 4: kind = Platform::EPrimitive::kTriangles, used = n / 3 * 3; break;
        case 5: kind = Platform::EPrimitive::kTriangleStrip, used = n >= 3 ? n : 0; break;
        case 6: kind = Platform::EPrimitive::kTriangleFan, used = n >= 3 ? n : 0; break;
        default: return;
    }
    // Too few vertices for the kind, or none at all, draws nothing.
    if (used < 1) return;
    std::vector<Platform::RVertex> out(static_cast<size_t>(used));
    const bool lit = graphics.states.lighting;
    for (int32_t i = 0; i < used; ++i) {
        const R3DVertex& v = d.vertices[i];
        // Lighting is worked out here on the CPU, once per vertex, before the device sees the
        // colours.
        out[i] = {v.x, v.y, v.z, lit ? LitColor(d, v) : v.color, v.u, v.v};
    }
    // Kinds 4, 5 and 6 are the triangle kinds; only they are affected by flat shading.
    const bool triangles = d.primitiveKind >= 4;
    if (!graphics.states.smoothShading && triangles) {
        // Flat shading: each triangle in the colour of its first vertex, as a list.
        std::vector<Platform::RVertex> flat;
        // A list of n vertices holds n/3 triangles, while a strip or fan holds n − 2 of them: a
        // fan of 5 gives (0,1,2), (0,2,3) and (0,3,4).
        const int32_t count = d.primitiveKind == 4 ? used / 3 : used - 2;
        flat.reserve(static_cast<size_t>(count) * 3);
        for (int32_t i = 0; i < count; ++i) {
            int32_t k[3];
            if (d.primitiveKind == 4) k[0] = 3 * i, k[1] = 3 * i + 1, k[2] = 3 * i + 2;
            else if (d.primitiveKind == 5) k[0] = i, k[1] = i + 1, k[2] = i + 2;
            else k[0] = 0, k[1] = i + 1, k[2] = i + 2;
            for (int32_t j : k) {
                flat.push_back(out[j]);
                // Every copy takes the colour of the triangle's first vertex, which for a fan is
                // always vertex 0.
                flat.back().color = out[k[0]].color;
            }
        }
        DrawVertices(graphics, Platform::EPrimitive::kTriangles, flat.data(), static_cast<int32_t>(flat.size()),
                     d.primitiveTexture, false);
        return;
    }
    DrawVertices(graphics, kind, out.data(), used, d.primitiveTexture, false);
}

// --- solids ------------------------------------------------------------------------------

namespace {

// Draws the primitives of a solid with texture repeat on, restoring the setting after.
struct CSolid {
    RGraphics& g;
    int32_t texture;
    uint32_t color;
    bool repeat;
    // The colour is read once, at construction, so every vertex of the solid shares it even if the
    // current colour changes while drawing.
    CSolid(RGraphics& graphics, int32_t tex) : g(graphics), texture(tex), color(CurrentColor(graphics)) {
        repeat = g.states.textureRepeat;
        SetTextureRepeat(g, true);
    }
    // Restoring the saved repeat flag in the destructor means early returns also leave the setting
    // as it was found.
    ~CSolid() { SetTextureRepeat(g, repeat); }
    void Begin(int32_t kind) { Begin3DPrimitive(g, kind, texture); }
    void V(double x, double y, double z, double nx, double ny, double nz, double u, double v) {
        Add3DVertex(g, {float(x), float(y), float(z), float(nx), float(ny), float(nz), color, float(u), float(v)});
    }
    void End() { End3DPrimitive(g); }
};

// These match the fan and strip cases of End3DPrimitive.
constexpr int32_t kFan = 6, kStrip = 5;

}  // namespace

void DrawBlock(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
               double hr, double vr) {
    CSolid s(g, texture);
    struct RFace {
        double p[4][3], n[3];
        bool first;  // the first face's texture corners run the other way
    };
    // Each face lists its four corners in fan order with its outward axis normal; the box spans
    // the two corner points given.
    const RFace faces[6] = {
        {{{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}, {0, 0, -1}, false},
        {{{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}, {0, 0, 1}, true},
        {{{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}, {0, 1, 0}, false},
        {{{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}, {1, 0, 0}, false},
        {{{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}, {0, -1, 0}, false},
        {{{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}, {-1, 0, 0}, false},
    };
    for (const RFace& f : faces) {
        // hr and vr are the number of texture repeats across and down a face; the first face walks
        // its corners the other way round, so its u and v are swapped at corners 1 and 3.
        const double uv[4][2] = {{0, 0}, {f.first ? hr : 0, f.first ? 0 : vr}, {hr, vr}, {f.first ? 0 : hr, f.first ? vr : 0}};
        s.Begin(kFan);
        for (int k = 0; k < 4; ++k) s.V(f.p[k][0], f.p[k][1], f.p[k][2], f.n[0], f.n[1], f.n[2], uv[k][0], uv[k][1]);
        s.End();
    }
}

namespace {

// Fewer than 3 or more than 128 segments are clamped, so 0 gives a triangle in section.
int32_t Steps(int32_t steps) { return std::clamp(steps, 3, 128); }

}  // namespace

void DrawCylinder(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
                  double hr, double vr, bool closed, int32_t steps, bool cone) {
    const int32_t s = Steps(steps);
    std::vector<double> c(s + 1), sn(s + 1);
    for (int32_t k = 0; k <= s; ++k) c[k] = std::cos(2 * k * M_PI / s), sn[k] = std::sin(2 * k * M_PI / s);
    // The last entry is forced equal to the first so the seam closes exactly despite rounding in
    // cos and sin.
    c[s] = c[0], sn[s] = sn[0];
    // The cylinder's axis runs along z through the centre of the x–y box, with separate radii, so
    // its section can be an ellipse.
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    CSolid d(g, texture);
    // A cone has no top cap, because its top ring collapses to the apex.
    if (closed && !cone) {
        d.Begin(kFan);
        d.V(cx, cy, z2, 0, 0, 1, 0, vr);
        for (int32_t k = 0; k <= s; ++k) d.V(cx + c[k] * rx, cy + sn[k] * ry, z2, 0, 0, 1, 0, vr);
        d.End();
    }
    d.Begin(kStrip);
    for (int32_t k = 0; k <= s; ++k) {
        const double u = k * hr / s;
        // For a cone every top vertex is the apex, with normal (0, 0, 1) rather than the side
        // normal.
        if (cone) d.V(cx, cy, z2, 0, 0, 1, u, vr);
        else d.V(cx + c[k] * rx, cy + sn[k] * ry, z2, c[k], sn[k], 0, u, vr);
        d.V(cx + c[k] * rx, cy + sn[k] * ry, z1, c[k], sn[k], 0, u, 0);
    }
    d.End();
    // The bottom cap is drawn for cones as well whenever closed is true.
    if (closed) {
        d.Begin(kFan);
        d.V(cx, cy, z1, 0, 0, -1, 0, 0);
        // The ring is walked in reverse here so the bottom cap winds the other way from the top
        // one and faces −z.
        for (int32_t k = s; k >= 0; --k) d.V(cx + c[k] * rx, cy + sn[k] * ry, z1, 0, 0, -1, 0, 0);
        d.End();
    }
}

void DrawEllipsoid(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
                   double hr, double vr, int32_t steps) {
    // The bands cover the angle from the +z pole to the −z pole in about half the steps used
    // around: 16 steps give 8 bands.
    const int32_t s = Steps(steps), bands = (s + 1) / 2;
    std::vector<double> c(s + 1), sn(s + 1);
    for (int32_t k = 0; k <= s; ++k) c[k] = std::cos(2 * k * M_PI / s), sn[k] = std::sin(2 * k * M_PI / s);
    c[s] = c[0], sn[s] = sn[0];
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, cz = (z1 + z2) / 2;
    const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2, rz = (z2 - z1) / 2;
    CSolid d(g, texture);
    for (int32_t j = 0; j < bands; ++j) {
        const double a0 = j * M_PI / bands, a1 = (j + 1) * M_PI / bands;
        d.Begin(kStrip);
        for (int32_t k = 0; k <= s; ++k) {
            const double u = k * hr / s;
            for (int half = 0; half < 2; ++half) {
                const double a = half ? a1 : a0;
                // The normal is the unit-sphere direction for these angles, and v runs from 0 at
                // the top (z2) to vr at the bottom.
                d.V(cx + rx * std::sin(a) * c[k], cy + ry * std::sin(a) * sn[k], cz + rz * std::cos(a),
                    std::sin(a) * c[k], std::sin(a) * sn[k], std::cos(a), u, (j + half) * vr / bands);
            }
        }
        d.End();
    }
}

void DrawWall(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
              double hr, double vr) {
    const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (length == 0) return;
    // The normal is the side direction (dy, −dx), normalized: a wall from (0,0) to (1,0) faces (0,
    // −1).
    const double nx = (y2 - y1) / length, ny = -(x2 - x1) / length;
    CSolid d(g, texture);
    d.Begin(kFan);
    d.V(x1, y1, z1, nx, ny, 0, 0, 0);
    d.V(x2, y2, z1, nx, ny, 0, hr, 0);
    d.V(x2, y2, z2, nx, ny, 0, hr, vr);
    d.V(x1, y1, z2, nx, ny, 0, 0, vr);
    d.End();
}

void DrawFloor(RGraphics& g, double x1, double y1, double z1, double x2, double y2, double z2, int32_t texture,
               double hr, double vr) {
    CSolid d(g, texture);
    d.Begin(kFan);
    d.V(x1, y1, z1, 0, 0, 1, 0, 0);
    d.V(x1, y2, z1, 0, 0, 1, 0, vr);
    // The x2 edge lies at height z2 and the x1 edge at z1, so the floor can slope along x while
    // its normal stays straight up.
    d.V(x2, y2, z2, 0, 0, 1, hr, vr);
    d.V(x2, y1, z2, 0, 0, 1, hr, 0);
    d.End();
}

// --- models --------------------------------------------------------------------------------

std::string ModelText(const C3DModel& m) {
    // Lines end in CR LF; the header is the version 100, then the record count.
    std::string out = "100\r\n" + std::to_string(m.records.size()) + "\r\n";
    char number[64];
    for (const RModelRecord& r : m.records) {
        out += std::to_string(r.kind);
        for (double v : r.values) {
            // Every record writes all ten values, used or not, rounded to four decimals, so a text
            // round trip may lose precision.
            std::snprintf(number, sizeof number, " %.4f", v);
            out += number;
        }
        out += "\r\n";
    }
    return out;
}

bool ReadModelText(const std::string& text, C3DModel& m) {
    m.records.clear();
    std::istringstream in(text);
    // The classic locale makes a dot the decimal point whatever the global locale is.
    in.imbue(std::locale::classic());
    double version = 0, count = 0;
    // The version must be exactly 100, and a negative or absurdly large count rejects the text
    // before anything is read.
    if (!(in >> version >> count) || version != 100 || count < 0 || count > 100000000) return false;
    std::vector<RModelRecord> records;
    // A fractional count is truncated: 2.7 reads two records.
    for (int64_t i = 0; i < static_cast<int64_t>(count); ++i) {
        RModelRecord r;
        double kind = 0;
        // A kind no whole 32-bit number can hold makes the text not a model.
        if (!(in >> kind) || !(kind >= INT32_MIN && kind <= INT32_MAX)) return false;
        // A fractional kind is truncated toward zero after the range check above, which also
        // rejects NaN.
        r.kind = static_cast<int32_t>(kind);
        for (double& v : r.values)
            if (!(in >> v)) return false;
        records.push_back(r);
    }
    // Records are collected apart and only moved in once the whole text has read, so a failure
    // leaves the model empty.
    m.records = std::move(records);
    return true;
}

// Each record replays one call with its positions offset by x, y, z; every call uses the single
// texture given here, not one stored in the model.
void DrawModel(RGraphics& g, const C3DModel& m, double x, double y, double z, int32_t texture) {
    for (const RModelRecord& r : m.records) {
        const auto& v = r.values;
        // The current colour is read again for each record, so it is what any vertex without a
        // colour of its own receives.
        const uint32_t current = CurrentColor(g);
        auto colorOf = [](double color, double alpha) {
            return DeviceColor(static_cast<int32_t>(RoundToInt64(color)), alpha);
        };
        R3DVertex p{float(x + v[0]), float(y + v[1]), float(z + v[2]), 0, 0, 0, current, 0, 0};
        switch (r.kind) {
            // The primitive kind comes from v[0], rounded; other values are ignored.
            case 0: Begin3DPrimitive(g, RoundToInt(v[0]), texture); break;
            case 1: End3DPrimitive(g); break;
            case 2: Add3DVertex(g, p); break;
            case 3: p.color = colorOf(v[3], v[4]), Add3DVertex(g, p); break;
            case 4: p.u = float(v[3]), p.v = float(v[4]), Add3DVertex(g, p); break;
            case 5: p.u = float(v[3]), p.v = float(v[4]), p.color = colorOf(v[5], v[6]), Add3DVertex(g, p); break;
            // Kinds 6–9 add a normal; 7 adds a colour, 8 texture coordinates, and 9 both, with the
            // colour after them.
            case 6: case 7: case 8: case 9:
                p.nx = float(v[3]), p.ny = float(v[4]), p.nz = float(v[5]);
                if (r.kind == 7) p.color = colorOf(v[6], v[7]);
                if (r.kind >= 8) p.u = float(v[6]), p.v = float(v[7]);
                if (r.kind == 9) p.color = colorOf(v[8], v[9]);
                Add3DVertex(g, p);
                break;
            case 10: DrawBlock(g, x + v[0], y + v[1], z + v[2], x + v[3], y + v[4], z + v[5], texture, v[6], v[7]); break;
            case 11: case 12:
                // The cylinder is closed when v[8] is at least 0.5, and kind 12 makes it a cone.
                DrawCylinder(g, x + v[0], y + v[1], z + v[2], x + v[3], y + v[4], z + v[5], texture, v[6], v[7],
                             v[8] >= 0.5, RoundToInt(v[9]), r.kind == 12);
                break;
            case 13:
                DrawEllipsoid(g, x + v[0], y + v[1], z + v[2], x + v[3], y + v[4], z + v[5], texture, v[6], v[7],
                              RoundToInt(v[8]));
                break;
            case 14: DrawWall(g, x + v[0], y + v[1], z + v[2], x + v[3], y + v[4], z + v[5], texture, v[6], v[7]); break;
            case 15: DrawFloor(g, x + v[0], y + v[1], z + v[2], x + v[3], y + v[4], z + v[5], texture, v[6], v[7]); break;
            // Unknown kinds are skipped silently rather than ending the replay.
            default: break;
        }
    }
}
