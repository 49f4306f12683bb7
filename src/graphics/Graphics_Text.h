// Text layout, measuring and drawing: line breaks, word wrapping, alignment, plain, coloured
// and transformed text in the current font (or the default font), and the default font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/Font_Class.h"

struct RGraphicsCalls;
struct RResources;
struct RGraphics;
struct RLanguage;
struct RValue;
struct TBitmap32;

struct RTextState {
    CFont defaultFont;  // made on first use and kept
    bool defaultFontMade = false;
};

// The text of a value given where text is expected: strings as they are, whole reals as
// integers, other reals with two decimals.
std::string TextOfValue(const RValue& v);

// The font text is measured and drawn with: the current font when it exists, else the
// default font, made on first use. Its glyph sheet gets a texture when it has none.
const CFont& CurrentFont(RGraphics& graphics, RResources& resources);
void CreateFontTexture(RGraphics& graphics, CFont& font);
void FreeFontTexture(RGraphics& graphics, CFont& font);

// The lines of a text: "#" and line feeds break lines ("\#" is a "#"); with a width limit
// of 0 or more, lines are wrapped at spaces and hyphens.
std::vector<std::string> TextLines(const std::string& text, const CFont& font, int32_t widthLimit);
// A negative separation is the height of the font's first glyph.
int32_t LineSeparation(const CFont& font, int32_t separation);
int32_t TextBlockWidth(const CFont& font, const std::string& text, int32_t widthLimit);
int32_t TextBlockHeight(const CFont& font, const std::string& text, int32_t separation, int32_t widthLimit);

// Text in the current font and alignment; colours (red in the low byte) belong to the
// corners of each line's box: top-left, top-right, bottom-right, bottom-left.
void DrawText(RGraphics& graphics, RResources& resources, double x, double y, const std::string& text, int32_t separation, int32_t widthLimit,
              const int32_t colors[4], double alpha);
// Scaled and turned text (angle in degrees).
void DrawTextTransformed(RGraphics& graphics, RResources& resources, double x, double y, const std::string& text, int32_t separation,
                         int32_t widthLimit, double xscale, double yscale, double angle, const int32_t colors[4],
                         double alpha);
// Text in the current colour and alpha.
void DrawTextPlain(RGraphics& graphics, RResources& resources, double x, double y, const std::string& text);

// One line of a system font's glyphs drawn onto a picture, left aligned with its top at y,
// blended in `rgb` (0xRRGGBB) by each glyph's coverage. For windows that compose their
// picture without a device.
void DrawTextOnBitmap(TBitmap32& picture, const CFont& font, int32_t x, int32_t y, const std::string& text,
                      uint32_t rgb);

void RegisterTextFunctions(RLanguage& language, RGraphicsCalls& calls);
