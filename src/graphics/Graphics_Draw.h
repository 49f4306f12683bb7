// The drawing colour and alpha, the colour functions and the blend modes of game code.
// Primitives and user-built primitive lists draw with this state.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Platform_Device.h"

struct RGraphicsCalls;
struct RGraphics;
struct RLanguage;

// The drawing state of game code.
struct RDrawState {
    int32_t color = 0;     // red in the low byte
    double alpha = 1.0;    // always in [0, 1]
    int32_t circlePrecision = 24;
    std::vector<double> circleCos, circleSin;  // the circle table, made for circleTableFor
    int32_t circleTableFor = 0;
    int32_t font = -1;
    int32_t halign = 0, valign = 0;
    // The user-built primitive: its kind (1 to 6), texture id and vertices (at most 1001).
    int32_t primitiveKind = 0, primitiveTexture = -1;
    std::vector<Platform::RVertex> primitive;
};

// Colours have red in the low byte.
int64_t MakeColorRgb(double r, double g, double b);
int32_t MakeColorHsv(double h, double s, double v);
void ColorToHsv(int64_t color, int32_t& h, int32_t& s, int32_t& v);
int32_t MergeColor(int64_t c1, int64_t c2, double amount);

// The current drawing colour, or a given colour (red in the low byte), with the current
// alpha, in device colour (0xAARRGGBB).
uint32_t CurrentColor(const RGraphics& graphics);
uint32_t ColorWithAlpha(const RGraphics& graphics, int64_t color);

// Primitives in device colours (0xAARRGGBB); outlines are line strips.
void DrawLineColor(RGraphics& graphics, double x1, double y1, double x2, double y2, uint32_t c1, uint32_t c2);
// A line with a filled head of `size` at (x2, y2); nothing for a zero length.
void DrawArrow(RGraphics& graphics, double x1, double y1, double x2, double y2, double size, uint32_t color);
void DrawRectangle(RGraphics& graphics, double x1, double y1, double x2, double y2, const uint32_t colors[4], bool outline);
void DrawTriangle(RGraphics& graphics, const double xy[6], const uint32_t colors[3], bool outline);
void DrawEllipse(RGraphics& graphics, double x1, double y1, double x2, double y2, uint32_t centre, uint32_t edge,
                 bool outline);
void DrawRoundRect(RGraphics& graphics, double x1, double y1, double x2, double y2, uint32_t centre, uint32_t edge,
                   bool outline);

// A bar filled to `amount` percent (0 to 100) in a colour between minColor and maxColor,
// over an optional back and with an optional black border; colours have red in the low
// byte and take the current alpha. Direction 1 fills from the right, 2 from the top, 3
// from the bottom, anything else from the left.
void DrawHealthbar(RGraphics& graphics, double x1, double y1, double x2, double y2, double amount, int64_t backColor,
                   int64_t minColor, int64_t maxColor, int64_t direction, bool showBack, bool showBorder);

void RegisterDrawFunctions(RLanguage& language, RGraphicsCalls& calls);
