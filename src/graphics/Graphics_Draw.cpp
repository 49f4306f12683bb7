/*
 * Provides colour arithmetic and the drawing of simple shapes, and exposes both to scripts.
 * Colours are whole numbers with red in the low byte, green in the next and blue in the third; the
 * HSV and merge helpers convert between that form and its channels. Each shape builder turns
 * coordinates into an array of vertices stamped with the current depth and passes it to
 * DrawVertices without a texture. The script functions read their reals from the argument array
 * and round colours. Unless a vertex function takes its own alpha, they combine colours with the
 * alpha kept in graphics.draw, which also holds the colour, circle precision, cached circle table
 * and the primitive being built. A custom primitive needs draw_primitive_begin, then its vertices,
 * then draw_primitive_end.
 */
#include "graphics/Graphics_Draw.h"

#include <algorithm>
#include <cmath>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Texture.h"
#include "resources/Path_Class.h"
#include "resources/Resource_List.h"
#include "resources/Resource_Tables.h"

// Example: (255, 128, 0) gives 255 + 32768 = 33023.
int64_t MakeColorRgb(double r, double g, double b) {
    // Whole numbers without cutting: a channel out of 0..255 carries into its neighbour.
    return RoundToInt64(r) + RoundToInt64(g) * 256 + RoundToInt64(b) * 65536;
}

// Each input is rounded and masked to 0..255, so 256 becomes 0 and -1 becomes 255. Hue 255 maps to
// 360 degrees, which wraps to 0, the same as hue 0.
int32_t MakeColorHsv(double hue, double saturation, double value) {
    auto byte = [](double x) { return static_cast<int32_t>(RoundToInt64(x) & 255); };
    double h = byte(hue) * 360.0 / 255.0;
    if (h == 360) h = 0;
    const double s = byte(saturation) / 255.0, v = byte(value) / 255.0;
    double r = v, g = v, b = v;
    if (s != 0) {
        // h lies in [0, 360), so i is 0 to 5 and the default case is sector 5. Example: hue 0,
        // saturation 255, value 255 gives i 0 and f 0, so r is 1 and g and b are 0, which packs to
        // 255.
        const int i = static_cast<int>(std::trunc(h / 60));
        const double f = h / 60 - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (i) {
            case 0: r = v, g = t, b = p; break;
            case 1: r = q, g = v, b = p; break;
            case 2: r = p, g = v, b = t; break;
            case 3: r = p, g = q, b = v; break;
            case 4: r = t, g = p, b = v; break;
            default: r = v, g = p, b = q; break;
        }
    }
    // Channels are truncated, not rounded.
    auto channel = [](double c) { return static_cast<int32_t>(std::trunc(c * 255)); };
    return channel(r) | channel(g) << 8 | channel(b) << 16;
}

// The inverse of MakeColorHsv, with each result on the 0..255 scale. Example: green, 65280, has g
// as the maximum, giving a hue of 120 degrees and h = trunc(120 * 255 / 360) = 85, with s and v
// both 255. A grey has saturation 0, and its hue stays 0.
void ColorToHsv(int64_t color, int32_t& h, int32_t& s, int32_t& v) {
    const double r = (color & 255) / 255.0, g = ((color >> 8) & 255) / 255.0, b = ((color >> 16) & 255) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    const double sat = mx != 0 ? d / mx : 0;
    double hue = 0;
    if (sat != 0) {
        if (r == mx) hue = (g - b) * 60 / d;
        else if (g == mx) hue = (b - r) * 60 / d + 120;
        else hue = (r - g) * 60 / d + 240;
        // Only the red branch can go negative, when b is above g; adding 360 keeps the hue within
        // one turn.
        if (hue < 0) hue += 360;
    }
    v = static_cast<int32_t>(std::trunc(mx * 255));
    s = static_cast<int32_t>(std::trunc(sat * 255));
    h = static_cast<int32_t>(std::trunc(hue * 255 / 360));
}

// Blends each of the three channels linearly: amount 0 gives c1, and amount 1 gives c2. Example:
// red channels 0 and 200 at 0.25 give 50. Bits above the third byte of either colour are ignored.
int32_t MergeColor(int64_t c1, int64_t c2, double amount) {
    int32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = (c1 >> shift) & 255, b = (c2 >> shift) & 255;
        // An amount outside 0..1 can overshoot a channel: it stays a channel.
        out |= static_cast<int32_t>(std::clamp<int64_t>(RoundToInt64((1 - amount) * a + amount * b), 0, 255)) << shift;
    }
    return out;
}

// Combines the current draw colour with the current draw alpha.
uint32_t CurrentColor(const RGraphics& graphics) { return DeviceColor(graphics.draw.color, graphics.draw.alpha); }
uint32_t ColorWithAlpha(const RGraphics& graphics, int64_t color) {
    // Only the low 32 bits of the colour reach DeviceColor, and the current draw alpha is always
    // used.
    return DeviceColor(static_cast<int32_t>(color), graphics.draw.alpha);
}

namespace {

using Platform::EPrimitive;
using Platform::RVertex;

RVertex Vertex(const RGraphics& graphics, double x, double y, uint32_t color) {
    // u and v are zero; only AddVertex fills them in.
    return {static_cast<float>(x), static_cast<float>(y), CurrentZ(graphics), color, 0, 0};
}

void Send(RGraphics& graphics, EPrimitive kind, const RVertex* v, size_t count) {
    // -1 draws without a texture.
    DrawVertices(graphics, kind, v, static_cast<int32_t>(count), -1, false);
}
template <size_t N>
void Send(RGraphics& graphics, EPrimitive kind, const RVertex (&v)[N]) {
    Send(graphics, kind, v, N);
}
void Send(RGraphics& graphics, EPrimitive kind, const std::vector<RVertex>& v) { Send(graphics, kind, v.data(), v.size()); }

// The circle table of the current precision: cos and sin of 2πk/n for k = 0 to n, made
// again only when the precision changes.
const RDrawState& CircleTable(RGraphics& graphics) {
    RDrawState& d = graphics.draw;
    // The table is rebuilt only when the precision differs from the one it was built for. Its n +
    // 1 entries repeat the angle 0 point at k = n, which closes a loop.
    if (d.circleTableFor != d.circlePrecision) {
        const int32_t n = d.circlePrecision;
        d.circleCos.resize(static_cast<size_t>(n) + 1);
        d.circleSin.resize(static_cast<size_t>(n) + 1);
        for (int32_t k = 0; k <= n; ++k) {
            d.circleCos[k] = std::cos(2 * M_PI * k / n);
            d.circleSin[k] = std::sin(2 * M_PI * k / n);
        }
        d.circleTableFor = n;
    }
    return d;
}

// Room for the longest primitive: a rounded rectangle of the highest precision.
constexpr size_t kMaxShapeVertices = 64 + 6;

// A coordinate that is a whole number moves 0.01 on, so that the far edge of a rectangle
// covers its last pixel.
double FarEdge(double v) { return v == std::floor(v) ? v + 0.01 : v; }

}  // namespace

void DrawRectangle(RGraphics& graphics, double x1, double y1, double x2, double y2, const uint32_t colors[4], bool outline) {
    // Sorting the corners first lets either pair of opposite corners be passed in.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x2 = FarEdge(x2), y2 = FarEdge(y2);
    // The fifth vertex repeats the first, so the outline closes. The fill uses only the first four
    // as a fan. Example: (10, 10, 20, 20) runs to 20.01 on both axes.
    const RVertex v[5] = {Vertex(graphics, x1, y1, colors[0]), Vertex(graphics, x2, y1, colors[1]), Vertex(graphics, x2, y2, colors[2]),
                          Vertex(graphics, x1, y2, colors[3]), Vertex(graphics, x1, y1, colors[0])};
    if (outline) Send(graphics, EPrimitive::kLineStrip, v, 5);
    else Send(graphics, EPrimitive::kTriangleFan, v, 4);
}

void DrawTriangle(RGraphics& graphics, const double xy[6], const uint32_t colors[3], bool outline) {
    // The fourth vertex repeats the first to close the outline; the fill sends only three.
    const RVertex v[4] = {Vertex(graphics, xy[0], xy[1], colors[0]), Vertex(graphics, xy[2], xy[3], colors[1]),
                          Vertex(graphics, xy[4], xy[5], colors[2]), Vertex(graphics, xy[0], xy[1], colors[0])};
    if (outline) Send(graphics, EPrimitive::kLineStrip, v, 4);
    else Send(graphics, EPrimitive::kTriangles, v, 3);
}

// The corners need not be ordered, because the radii use absolute differences. v[0] is the centre
// and v[1..n+1] are the edge points for k = 0 to n, so the fill fan uses n + 2 vertices: at most
// 66 for precision 64.
void DrawEllipse(RGraphics& graphics, double x1, double y1, double x2, double y2, uint32_t centre, uint32_t edge, bool outline) {
    const RDrawState& t = CircleTable(graphics);
    const int32_t n = t.circlePrecision;
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
    RVertex v[kMaxShapeVertices];
    v[0] = Vertex(graphics, cx, cy, centre);
    for (int32_t k = 0; k <= n; ++k) v[k + 1] = Vertex(graphics, cx + rx * t.circleCos[k], cy + ry * t.circleSin[k], edge);
    if (outline) {
        // The strip then runs from point n - 1 through points 0 to n - 1 and closes the loop
        // without using the duplicate at k = n.
        v[0] = v[n];  // the point for k = n - 1 starts a strip of n lines
        Send(graphics, EPrimitive::kLineStrip, v, static_cast<size_t>(n) + 1);
    } else {
        Send(graphics, EPrimitive::kTriangleFan, v, static_cast<size_t>(n) + 2);
    }
}

void DrawRoundRect(RGraphics& graphics, double x1, double y1, double x2, double y2, uint32_t centre, uint32_t edge,
                   bool outline) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x2 = FarEdge(x2), y2 = FarEdge(y2);
    // The corner radius is capped at 10, or at the side when the side is shorter. Because the arcs
    // use half of it, the corners have a radius of at most 5.
    const double rx = std::min(10.0, x2 - x1), ry = std::min(10.0, y2 - y1);
    // G and H are the offsets of the corner circles' centres from the middle. Example: (0, 0, 100,
    // 50) runs to 100.01 by 50.01, giving G 45.005 and cx 50.005. The right corner centre is then
    // at 95.01, and its radius of 5 reaches the far edge.
    const double G = (x2 - x1) / 2 - rx / 2, H = (y2 - y1) / 2 - ry / 2, cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const RDrawState& t = CircleTable(graphics);
    // Precision is kept at a multiple of 4, so the table splits into four equal arcs.
    const int32_t quarter = t.circlePrecision / 4;
    const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    RVertex v[kMaxShapeVertices];
    size_t count = 0;
    v[count++] = Vertex(graphics, cx, cy, centre);
    // Each quarter of the table is placed around the corner whose signs match its cos and sin, and
    // the straight sides join the arcs. The count is 1 + 4 * (quarter + 1) + 1, which is precision
    // + 6; this is why kMaxShapeVertices is 64 + 6.
    for (int q = 0; q < 4; ++q)
        for (int32_t k = q * quarter; k <= (q + 1) * quarter; ++k)
            v[count++] = Vertex(graphics, cx + signs[q][0] * G + rx * t.circleCos[k] / 2,
                                cy + signs[q][1] * H + ry * t.circleSin[k] / 2, edge);
    // Repeating the first edge point closes the fan.
    v[count++] = v[1];
    if (outline) {
        v[0] = v[count - 2];  // the last edge point starts the strip
        Send(graphics, EPrimitive::kLineStrip, v, count);
    } else {
        Send(graphics, EPrimitive::kTriangleFan, v, count);
    }
}

void DrawLineColor(RGraphics& graphics, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2) {
    const RVertex v[2] = {Vertex(graphics, x1, y1, c1), Vertex(graphics, x2, y2, c2)};
    Send(graphics, EPrimitive::kLines, v);
}

// Nothing is drawn for a zero-length arrow. The head is s long, at most the whole line, and (t, u)
// is the line's direction scaled to s. The two base corners sit s back from the tip, each a third
// of s off the line. Example: from (0, 0) to (100, 0) with size 12, the head is (88, 4), (100, 0)
// and (88, -4).
void DrawArrow(RGraphics& graphics, double x1, double y1, double x2, double y2, double size, uint32_t color) {
    const double L = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (L == 0) return;
    const double s = std::min(size, L), t = (x2 - x1) * s / L, u = (y2 - y1) * s / L;
    const uint32_t colors[3] = {color, color, color};
    DrawLineColor(graphics, x1, y1, x2, y2, color, color);
    const double xy[6] = {x2 - t - u / 3, y2 - u + t / 3, x2, y2, x2 - t + u / 3, y2 - u - t / 3};
    DrawTriangle(graphics, xy, colors, false);
}

void DrawHealthbar(RGraphics& graphics, double x1, double y1, double x2, double y2, double amount, int64_t backColor,
                   int64_t minColor, int64_t maxColor, int64_t direction, bool showBack, bool showBorder) {
    // Amount is a percentage; values outside 0..100 are treated as the nearest end.
    amount = std::clamp(amount, 0.0, 100.0);
    const double f = amount / 100;
    // The border is black with the current alpha. The border around the back is drawn only when
    // the back is shown.
    const uint32_t black = ColorWithAlpha(graphics, 0), black4[4] = {black, black, black, black};
    if (showBack) {
        const uint32_t c = ColorWithAlpha(graphics, backColor), colors[4] = {c, c, c, c};
        DrawRectangle(graphics, x1, y1, x2, y2, colors, false);
        if (showBorder) DrawRectangle(graphics, x1, y1, x2, y2, black4, true);
    }
    double bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
    // Direction 1 fills from the right, 2 from the top and 3 from the bottom; any other value
    // fills from the left.
    switch (direction) {
        case 1: bx1 = x2 - (x2 - x1) * f; break;
        case 2: by2 = y1 + (y2 - y1) * f; break;
        case 3: by1 = y2 - (y2 - y1) * f; break;
        default: bx2 = x1 + (x2 - x1) * f; break;
    }
    // The colour runs through three stops: minColor at 0, the halfway blend at 50 and maxColor at
    // 100. Example: amount 75 gives MergeColor(mid, maxColor, 0.5).
    const int32_t mid = MergeColor(minColor, maxColor, 0.5);
    const int32_t color =
        amount > 50 ? MergeColor(mid, maxColor, (amount - 50) / 50) : MergeColor(minColor, mid, amount / 50);
    const uint32_t c = ColorWithAlpha(graphics, color), colors[4] = {c, c, c, c};
    DrawRectangle(graphics, bx1, by1, bx2, by2, colors, false);
    if (showBorder) DrawRectangle(graphics, bx1, by1, bx2, by2, black4, true);
}

namespace {

#define FN(name) void name(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

// A real above 0.5 means outline.
bool Outline(const RValue& v) { return v.real > 0.5; }

void Point(RGraphics& graphics, double x, double y, uint32_t color) {
    const RVertex v[1] = {Vertex(graphics, x, y, color)};
    Send(graphics, EPrimitive::kPoints, v);
}
FN(F_draw_point) { Point(g.graphics, a[0].real, a[1].real, CurrentColor(g.graphics)); }
FN(F_draw_point_color) { Point(g.graphics, a[0].real, a[1].real, ColorWithAlpha(g.graphics, RoundToInt64(a[2].real))); }

FN(F_draw_line) { DrawLineColor(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, CurrentColor(g.graphics), CurrentColor(g.graphics)); }
FN(F_draw_line_color) {
    DrawLineColor(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, ColorWithAlpha(g.graphics, RoundToInt64(a[4].real)),
                  ColorWithAlpha(g.graphics, RoundToInt64(a[5].real)));
}

// Arguments are x1, y1, x2, y2 and width. (A, C) is the perpendicular to the line at half the
// width, so a quad is built around it; nothing is drawn at zero length. Example: (0, 0) to (10, 0)
// with width 4 gives corners at y = 2 and y = -2. c1 colours the start and c2 the end.
void LineWidth(RGraphics& graphics, RValue* a, uint32_t c1, uint32_t c2) {
    const double x1 = a[0].real, y1 = a[1].real, x2 = a[2].real, y2 = a[3].real, w = a[4].real;
    const double L = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (L == 0) return;
    const double A = (y2 - y1) * (w / 2) / L, C = (x2 - x1) * (w / 2) / L;
    const RVertex v[4] = {Vertex(graphics, x1 - A, y1 + C, c1), Vertex(graphics, x2 - A, y2 + C, c2), Vertex(graphics, x2 + A, y2 - C, c2),
                          Vertex(graphics, x1 + A, y1 - C, c1)};
    Send(graphics, EPrimitive::kTriangleFan, v);
}
FN(F_draw_line_width) { LineWidth(g.graphics, a, CurrentColor(g.graphics), CurrentColor(g.graphics)); }
FN(F_draw_line_width_color) {
    LineWidth(g.graphics, a, ColorWithAlpha(g.graphics, RoundToInt64(a[5].real)), ColorWithAlpha(g.graphics, RoundToInt64(a[6].real)));
}

FN(F_draw_rectangle) {
    const uint32_t c = CurrentColor(g.graphics), colors[4] = {c, c, c, c};
    DrawRectangle(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, colors, Outline(a[4]));
}
FN(F_draw_rectangle_color) {
    const uint32_t colors[4] = {ColorWithAlpha(g.graphics, RoundToInt64(a[4].real)), ColorWithAlpha(g.graphics, RoundToInt64(a[5].real)),
                                ColorWithAlpha(g.graphics, RoundToInt64(a[6].real)), ColorWithAlpha(g.graphics, RoundToInt64(a[7].real))};
    DrawRectangle(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, colors, Outline(a[8]));
}

FN(F_draw_triangle) {
    const double xy[6] = {a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real};
    const uint32_t c = CurrentColor(g.graphics), colors[3] = {c, c, c};
    DrawTriangle(g.graphics, xy, colors, Outline(a[6]));
}
FN(F_draw_triangle_color) {
    const double xy[6] = {a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real};
    const uint32_t colors[3] = {ColorWithAlpha(g.graphics, RoundToInt64(a[6].real)), ColorWithAlpha(g.graphics, RoundToInt64(a[7].real)),
                                ColorWithAlpha(g.graphics, RoundToInt64(a[8].real))};
    DrawTriangle(g.graphics, xy, colors, Outline(a[9]));
}

FN(F_draw_circle) {
    const double x = a[0].real, y = a[1].real, rr = a[2].real;
    DrawEllipse(g.graphics, x - rr, y - rr, x + rr, y + rr, CurrentColor(g.graphics), CurrentColor(g.graphics), Outline(a[3]));
}
FN(F_draw_circle_color) {
    const double x = a[0].real, y = a[1].real, rr = a[2].real;
    DrawEllipse(g.graphics, x - rr, y - rr, x + rr, y + rr, ColorWithAlpha(g.graphics, RoundToInt64(a[3].real)),
                ColorWithAlpha(g.graphics, RoundToInt64(a[4].real)), Outline(a[5]));
}
FN(F_draw_ellipse) {
    DrawEllipse(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, CurrentColor(g.graphics), CurrentColor(g.graphics), Outline(a[4]));
}
FN(F_draw_ellipse_color) {
    DrawEllipse(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, ColorWithAlpha(g.graphics, RoundToInt64(a[4].real)),
                ColorWithAlpha(g.graphics, RoundToInt64(a[5].real)), Outline(a[6]));
}
FN(F_draw_roundrect) {
    DrawRoundRect(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, CurrentColor(g.graphics), CurrentColor(g.graphics), Outline(a[4]));
}
FN(F_draw_roundrect_color) {
    DrawRoundRect(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, ColorWithAlpha(g.graphics, RoundToInt64(a[4].real)),
                  ColorWithAlpha(g.graphics, RoundToInt64(a[5].real)), Outline(a[6]));
}

FN(F_draw_arrow) { DrawArrow(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, CurrentColor(g.graphics)); }

FN(F_draw_button) {
    const double x1 = a[0].real, y1 = a[1].real, x2 = a[2].real, y2 = a[3].real;
    const bool up = a[4].real > 0.5;
    // The two colours are white and mid grey.
    const uint32_t light = ColorWithAlpha(g.graphics, 16777215), dark = ColorWithAlpha(g.graphics, 8421504);
    const uint32_t first = up ? light : dark, second = up ? dark : light;
    const uint32_t c1[3] = {first, first, first}, c2[3] = {second, second, second};
    // The two triangles split the rectangle along the diagonal from (x2, y1) to (x1, y2). When up,
    // the top-left half is light and the bottom-right half dark, and the reverse when down. The
    // inner rectangle in the current colour, inset by 2, leaves a 2-pixel bevel.
    const double t1[6] = {x1, y1, x2, y1, x1, y2}, t2[6] = {x1, y2, x2, y1, x2, y2};
    DrawTriangle(g.graphics, t1, c1, false);
    DrawTriangle(g.graphics, t2, c2, false);
    const uint32_t c = CurrentColor(g.graphics), colors[4] = {c, c, c, c};
    DrawRectangle(g.graphics, x1 + 2, y1 + 2, x2 - 2, y2 - 2, colors, false);
}

FN(F_draw_healthbar) {
    DrawHealthbar(g.graphics, a[0].real, a[1].real, a[2].real, a[3].real, a[4].real, RoundToInt64(a[5].real),
                  RoundToInt64(a[6].real), RoundToInt64(a[7].real), RoundToInt64(a[8].real), a[9].real > 0.5,
                  a[10].real > 0.5);
}

// Discards any vertices left from an earlier primitive. A texture of -1 means none.
void PrimitiveBegin(RGraphics& graphics, int64_t kind, int64_t texture) {
    RDrawState& d = graphics.draw;
    d.primitiveKind = static_cast<int32_t>(kind);
    d.primitiveTexture = static_cast<int32_t>(texture);
    d.primitive.clear();
}
FN(F_draw_primitive_begin) { PrimitiveBegin(g.graphics, RoundToInt64(a[0].real), -1); }
FN(F_draw_primitive_begin_texture) { PrimitiveBegin(g.graphics, RoundToInt64(a[0].real), RoundToInt64(a[1].real)); }

void AddVertex(RGraphics& graphics, double x, double y, uint32_t color, double u, double v) {
    std::vector<RVertex>& p = graphics.draw.primitive;
    // After 1001 vertices, further vertices are dropped without notice.
    if (p.size() >= 1001) return;
    RVertex vertex = Vertex(graphics, x, y, color);
    vertex.u = static_cast<float>(u), vertex.v = static_cast<float>(v);
    p.push_back(vertex);
}
FN(F_draw_vertex) { AddVertex(g.graphics, a[0].real, a[1].real, CurrentColor(g.graphics), 0, 0); }
FN(F_draw_vertex_color) {
    // The alpha comes from the argument, not from the draw state, and it is not clamped here.
    AddVertex(g.graphics, a[0].real, a[1].real, DeviceColor(static_cast<int32_t>(RoundToInt64(a[2].real)), a[3].real), 0, 0);
}
FN(F_draw_vertex_texture) { AddVertex(g.graphics, a[0].real, a[1].real, CurrentColor(g.graphics), a[2].real, a[3].real); }
FN(F_draw_vertex_texture_color) {
    AddVertex(g.graphics, a[0].real, a[1].real, DeviceColor(static_cast<int32_t>(RoundToInt64(a[4].real)), a[5].real),
              a[2].real, a[3].real);
}

FN(F_draw_primitive_end) {
    const RDrawState& d = g.graphics.draw;
    const int32_t n = static_cast<int32_t>(d.primitive.size());
    // The vertices the primitive count takes, by kind.
    static constexpr EPrimitive kKinds[] = {EPrimitive::kPoints,    EPrimitive::kLines,         EPrimitive::kLineStrip,
                                            EPrimitive::kTriangles, EPrimitive::kTriangleStrip, EPrimitive::kTriangleFan};
    int32_t used = 0;
    // Kinds 1 to 6 index kKinds at kind - 1. Lists are trimmed to whole primitives, so 5 line
    // vertices draw 4 and 7 triangle vertices draw 6. Strips and fans below their minimum draw
    // nothing, and an unknown kind returns without drawing.
    switch (d.primitiveKind) {
        case 1: used = n; break;
        case 2: used = n / 2 * 2; break;
        case 3: used = n >= 2 ? n : 0; break;
        case 4: used = n / 3 * 3; break;
        case 5:
        case 6: used = n >= 3 ? n : 0; break;
        default: return;
    }
    if (used > 0)
        DrawVertices(g.graphics, kKinds[d.primitiveKind - 1], d.primitive.data(), used,
                     TextureExists(g.graphics, d.primitiveTexture) ? d.primitiveTexture : -1, false);
}

// The path's points as one line strip in the current colour: where they are when absolute,
// else moved so that the first lies at (x, y).
FN(F_draw_path) {
    const CPath* path = GetResource<kPaths>(g.resources, RoundToInt64(a[0].real));
    // A missing path reports a runtime error and draws nothing.
    if (!path) return RuntimeError(g.language, "Trying to drawn non-existing path.", false);
    // A path with fewer than two points draws nothing.
    if (path->computed.size() < 2) return;
    const bool absolute = a[3].real >= 0.5;
    // Example: a first point at (10, 20), drawn relatively at (100, 100), moves every point by
    // (90, 80).
    const double dx = absolute ? 0 : a[1].real - path->computed[0].x;
    const double dy = absolute ? 0 : a[2].real - path->computed[0].y;
    const uint32_t c = CurrentColor(g.graphics);
    std::vector<RVertex> v;
    v.reserve(path->computed.size());
    for (const RComputedPoint& p : path->computed) v.push_back(Vertex(g.graphics, p.x + dx, p.y + dy, c));
    Send(g.graphics, EPrimitive::kLineStrip, v);
}

FN(F_draw_set_circle_precision) {
    // The value is clamped to 4..64, then rounded down to a multiple of 4 for DrawRoundRect's
    // quarters. Example: 30 gives 28, 2 gives 4 and 100 gives 64.
    const int64_t p = std::clamp<int64_t>(RoundToInt64(a[0].real), 4, 64);
    g.graphics.draw.circlePrecision = static_cast<int32_t>(p / 4 * 4);
}

int64_t Int(const RValue& v) { return RoundToInt64(v.real); }
RDrawState& State(RGraphics& graphics) { return graphics.draw; }

FN(F_draw_set_color) { State(g.graphics).color = static_cast<int32_t>(Int(a[0])); }
// Alpha is kept within 0..1.
FN(F_draw_set_alpha) { State(g.graphics).alpha = std::clamp(a[0].real, 0.0, 1.0); }
FN(F_draw_get_color) { r.SetReal(State(g.graphics).color); }
FN(F_draw_get_alpha) { r.SetReal(State(g.graphics).alpha); }

void Clear(RGraphics& graphics, int64_t color, double alpha) {
    // Without a device, clearing does nothing.
    if (DeviceExists(graphics)) graphics.device->Clear(DeviceColor(static_cast<int32_t>(color), alpha), true, false);
}
FN(F_draw_clear) { Clear(g.graphics, Int(a[0]), 1); }
FN(F_draw_clear_alpha) { Clear(g.graphics, Int(a[0]), a[1].real); }
FN(F_draw_set_blend_mode) { SetBlendMode(g.graphics, static_cast<int32_t>(Int(a[0]))); }
FN(F_draw_set_blend_mode_ext) { SetBlendFactors(g.graphics, static_cast<int32_t>(Int(a[0])), static_cast<int32_t>(Int(a[1]))); }

// Registered under two script names, make_color_rgb and make_color.
FN(F_MakeColorRgb) { r.SetReal(static_cast<double>(MakeColorRgb(a[0].real, a[1].real, a[2].real))); }
FN(F_make_color_hsv) { r.SetReal(MakeColorHsv(a[0].real, a[1].real, a[2].real)); }
// Integer division and remainder as the language has them (toward zero).
FN(F_color_get_red) { r.SetReal(static_cast<double>(Int(a[0]) % 256)); }
FN(F_color_get_green) { r.SetReal(static_cast<double>(Int(a[0]) / 256 % 256)); }
FN(F_color_get_blue) { r.SetReal(static_cast<double>(Int(a[0]) / 65536 % 256)); }

// Which selects 0 for hue, 1 for saturation and 2 for value.
template <int Which>
FN(F_ColorGetHsv) {
    int32_t hsv[3];
    ColorToHsv(Int(a[0]), hsv[0], hsv[1], hsv[2]);
    r.SetReal(hsv[Which]);
}

FN(F_merge_color) { r.SetReal(MergeColor(Int(a[0]), Int(a[1]), a[2].real)); }

#undef FN

// Each entry gives the script name, the function and the number of arguments it reads from a.
const RFunctionDefinition<RGraphicsCalls> kFunctions[] = {
    {"draw_set_color", Fn<F_draw_set_color>, 1},
    {"draw_set_alpha", Fn<F_draw_set_alpha>, 1},
    {"draw_get_color", Fn<F_draw_get_color>, 0},
    {"draw_get_alpha", Fn<F_draw_get_alpha>, 0},
    {"draw_clear", Fn<F_draw_clear>, 1},
    {"draw_clear_alpha", Fn<F_draw_clear_alpha>, 2},
    {"draw_set_blend_mode", Fn<F_draw_set_blend_mode>, 1},
    {"draw_set_blend_mode_ext", Fn<F_draw_set_blend_mode_ext>, 2},
    {"make_color_rgb", Fn<F_MakeColorRgb>, 3},
    {"make_color", Fn<F_MakeColorRgb>, 3},
    {"make_color_hsv", Fn<F_make_color_hsv>, 3},
    {"color_get_red", Fn<F_color_get_red>, 1},
    {"color_get_green", Fn<F_color_get_green>, 1},
    {"color_get_blue", Fn<F_color_get_blue>, 1},
    {"color_get_hue", Fn<F_ColorGetHsv<0>>, 1},
    {"color_get_saturation", Fn<F_ColorGetHsv<1>>, 1},
    {"color_get_value", Fn<F_ColorGetHsv<2>>, 1},
    {"merge_color", Fn<F_merge_color>, 3},
    {"draw_point", Fn<F_draw_point>, 2},
    {"draw_point_color", Fn<F_draw_point_color>, 3},
    {"draw_line", Fn<F_draw_line>, 4},
    {"draw_line_color", Fn<F_draw_line_color>, 6},
    {"draw_line_width", Fn<F_draw_line_width>, 5},
    {"draw_line_width_color", Fn<F_draw_line_width_color>, 7},
    {"draw_rectangle", Fn<F_draw_rectangle>, 5},
    {"draw_rectangle_color", Fn<F_draw_rectangle_color>, 9},
    {"draw_roundrect", Fn<F_draw_roundrect>, 5},
    {"draw_roundrect_color", Fn<F_draw_roundrect_color>, 7},
    {"draw_triangle", Fn<F_draw_triangle>, 7},
    {"draw_triangle_color", Fn<F_draw_triangle_color>, 10},
    {"draw_circle", Fn<F_draw_circle>, 4},
    {"draw_circle_color", Fn<F_draw_circle_color>, 6},
    {"draw_ellipse", Fn<F_draw_ellipse>, 5},
    {"draw_ellipse_color", Fn<F_draw_ellipse_color>, 7},
    {"draw_arrow", Fn<F_draw_arrow>, 5},
    {"draw_button", Fn<F_draw_button>, 5},
    {"draw_healthbar", Fn<F_draw_healthbar>, 11},
    {"draw_path", Fn<F_draw_path>, 4},
    {"draw_set_circle_precision", Fn<F_draw_set_circle_precision>, 1},
    {"draw_primitive_begin", Fn<F_draw_primitive_begin>, 1},
    {"draw_primitive_begin_texture", Fn<F_draw_primitive_begin_texture>, 2},
    {"draw_vertex", Fn<F_draw_vertex>, 2},
    {"draw_vertex_color", Fn<F_draw_vertex_color>, 4},
    {"draw_vertex_texture", Fn<F_draw_vertex_texture>, 4},
    {"draw_vertex_texture_color", Fn<F_draw_vertex_texture_color>, 6},
    {"draw_primitive_end", Fn<F_draw_primitive_end>, 0},
};

}  // namespace

void RegisterDrawFunctions(RLanguage& language, RGraphicsCalls& calls) { RegisterFunctions(language.functions, calls, kFunctions); }
