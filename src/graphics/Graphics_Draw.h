// The drawing colour and alpha, the colour functions and the blend modes of game code.
// Primitives and user-built primitive lists draw with this state.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Platform_Device.h"

struct RGame;

// The drawing state of game code.
struct RDrawState {
    int32_t color = 0;     // red in the low byte
    double alpha = 1.0;    // always in [0, 1]
    int32_t circlePrecision = 24;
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

// Primitives in device colours (0xAARRGGBB); outlines are line strips.
void DrawRectangle(RGame& game, double x1, double y1, double x2, double y2, const uint32_t colors[4], bool outline);
void DrawTriangle(RGame& game, const double xy[6], const uint32_t colors[3], bool outline);
void DrawEllipse(RGame& game, double x1, double y1, double x2, double y2, uint32_t centre, uint32_t edge,
                 bool outline);
void DrawRoundRect(RGame& game, double x1, double y1, double x2, double y2, uint32_t centre, uint32_t edge,
                   bool outline);

void RegisterDrawFunctions();
