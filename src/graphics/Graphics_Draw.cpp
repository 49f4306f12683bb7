#include "graphics/Graphics_Draw.h"

#include <algorithm>
#include <cmath>

#include "code/Code_Function.h"
#include "graphics/Graphics_D3D.h"
#include "run/Run_Global.h"

int64_t MakeColorRgb(double r, double g, double b) {
    // Whole numbers without cutting: a channel out of 0..255 carries into its neighbour.
    return RoundToInt64(r) + RoundToInt64(g) * 256 + RoundToInt64(b) * 65536;
}

int32_t MakeColorHsv(double hue, double saturation, double value) {
    auto byte = [](double x) { return static_cast<int32_t>(RoundToInt64(x) & 255); };
    double h = byte(hue) * 360.0 / 255.0;
    if (h == 360) h = 0;
    const double s = byte(saturation) / 255.0, v = byte(value) / 255.0;
    double r = v, g = v, b = v;
    if (s != 0) {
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
    auto channel = [](double c) { return static_cast<int32_t>(std::trunc(c * 255)); };
    return channel(r) | channel(g) << 8 | channel(b) << 16;
}

void ColorToHsv(int64_t color, int32_t& h, int32_t& s, int32_t& v) {
    const double r = (color & 255) / 255.0, g = ((color >> 8) & 255) / 255.0, b = ((color >> 16) & 255) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
    const double sat = mx != 0 ? d / mx : 0;
    double hue = 0;
    if (sat != 0) {
        if (r == mx) hue = (g - b) * 60 / d;
        else if (g == mx) hue = (b - r) * 60 / d + 120;
        else hue = (r - g) * 60 / d + 240;
        if (hue < 0) hue += 360;
    }
    v = static_cast<int32_t>(std::trunc(mx * 255));
    s = static_cast<int32_t>(std::trunc(sat * 255));
    h = static_cast<int32_t>(std::trunc(hue * 255 / 360));
}

int32_t MergeColor(int64_t c1, int64_t c2, double amount) {
    int32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = (c1 >> shift) & 255, b = (c2 >> shift) & 255;
        // An amount outside 0..1 can overshoot a channel: it stays a channel.
        out |= static_cast<int32_t>(std::clamp<int64_t>(RoundToInt64((1 - amount) * a + amount * b), 0, 255)) << shift;
    }
    return out;
}

namespace {

#define FN(name) void name(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

int64_t Int(const RValue& v) { return RoundToInt64(v.real); }
RDrawState& State(RGame& g) { return g.graphics.draw; }

FN(FnDrawSetColor) { State(g).color = static_cast<int32_t>(Int(a[0])); }
FN(FnDrawSetAlpha) { State(g).alpha = std::clamp(a[0].real, 0.0, 1.0); }
FN(FnDrawGetColor) { r.SetReal(State(g).color); }
FN(FnDrawGetAlpha) { r.SetReal(State(g).alpha); }

void Clear(RGame& g, int64_t color, double alpha) {
    if (DeviceExists(g)) g.graphics.device->Clear(DeviceColor(static_cast<int32_t>(color), alpha), true, false);
}
FN(FnDrawClear) { Clear(g, Int(a[0]), 1); }
FN(FnDrawClearAlpha) { Clear(g, Int(a[0]), a[1].real); }
FN(FnDrawSetBlendMode) { SetBlendMode(g, static_cast<int32_t>(Int(a[0]))); }
FN(FnDrawSetBlendModeExt) { SetBlendFactors(g, static_cast<int32_t>(Int(a[0])), static_cast<int32_t>(Int(a[1]))); }

FN(FnMakeColorRgb) { r.SetReal(static_cast<double>(MakeColorRgb(a[0].real, a[1].real, a[2].real))); }
FN(FnMakeColorHsv) { r.SetReal(MakeColorHsv(a[0].real, a[1].real, a[2].real)); }
// Integer division and remainder as the language has them (toward zero).
FN(FnColorGetRed) { r.SetReal(static_cast<double>(Int(a[0]) % 256)); }
FN(FnColorGetGreen) { r.SetReal(static_cast<double>(Int(a[0]) / 256 % 256)); }
FN(FnColorGetBlue) { r.SetReal(static_cast<double>(Int(a[0]) / 65536 % 256)); }

template <int Which>
FN(FnColorGetHsv) {
    int32_t hsv[3];
    ColorToHsv(Int(a[0]), hsv[0], hsv[1], hsv[2]);
    r.SetReal(hsv[Which]);
}

FN(FnMergeColor) { r.SetReal(MergeColor(Int(a[0]), Int(a[1]), a[2].real)); }

#undef FN

const RFunctionDefinition kFunctions[] = {
    {"draw_set_color", FnDrawSetColor, 1},
    {"draw_set_alpha", FnDrawSetAlpha, 1},
    {"draw_get_color", FnDrawGetColor, 0},
    {"draw_get_alpha", FnDrawGetAlpha, 0},
    {"draw_clear", FnDrawClear, 1},
    {"draw_clear_alpha", FnDrawClearAlpha, 2},
    {"draw_set_blend_mode", FnDrawSetBlendMode, 1},
    {"draw_set_blend_mode_ext", FnDrawSetBlendModeExt, 2},
    {"make_color_rgb", FnMakeColorRgb, 3},
    {"make_color", FnMakeColorRgb, 3},
    {"make_color_hsv", FnMakeColorHsv, 3},
    {"color_get_red", FnColorGetRed, 1},
    {"color_get_green", FnColorGetGreen, 1},
    {"color_get_blue", FnColorGetBlue, 1},
    {"color_get_hue", FnColorGetHsv<0>, 1},
    {"color_get_saturation", FnColorGetHsv<1>, 1},
    {"color_get_value", FnColorGetHsv<2>, 1},
    {"merge_color", FnMergeColor, 3},
};

}  // namespace

void RegisterDrawFunctions() { RegisterFunctions(kFunctions); }
