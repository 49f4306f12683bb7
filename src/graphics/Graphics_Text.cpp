/*
 * Lays out and draws text for game code in the draw state's font, falling back to a default system
 * font built on first use. TextLines splits a string at its break characters and optionally wraps
 * it. The measuring functions and both drawing paths use the same lines, so measured and drawn
 * blocks agree. Drawing aligns each line from halign and valign, then DrawLine walks the glyphs
 * with a pen, taking each from a sprite image or from the font's atlas texture and blending four
 * corner colours across the line. DrawTextOnBitmap instead blends atlas coverage straight into a
 * CPU bitmap.
 */
#include "graphics/Graphics_Text.h"

#include <algorithm>
#include <cmath>

#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Draw.h"
#include "graphics/Graphics_Texture.h"
#include "resources/BM32_Bitmap.h"
#include "resources/Resource_List.h"
#include "resources/Resource_Tables.h"

// Non-string values are drawn in their RealToString form.
std::string TextOfValue(const RValue& v) { return v.IsString() ? std::string(v.str.view()) : RealToString(v.real); }

// Any old texture is freed first, so calling this again replaces it. A texture is made only for a
// font with no sprite, a font name and a non-empty atlas.
void CreateFontTexture(RGraphics& graphics, CFont& font) {
    FreeFontTexture(graphics, font);
    if (font.sprite < 0 && !font.fontName.empty() && !font.atlas.empty())
        font.texture = TextureFromCoverage(graphics, font.atlasWidth, font.atlasHeight, font.atlas.data());
}

void FreeFontTexture(RGraphics& graphics, CFont& font) {
    if (font.texture >= 0) TextureFree(graphics, font.texture);
    font.texture = -1;
}

// An id with no font resource selects the default font, which is built only once. The texture is
// made on demand, so a font whose texture was freed gets it back on next use.
const CFont& CurrentFont(RGraphics& graphics, RResources& resources) {
    RGraphics& gr = graphics;
    CFont* font = GetResource<kFonts>(resources, gr.draw.font);
    if (!font) {
        RTextState& t = gr.text;
        if (!t.defaultFontMade) {
            t.defaultFontMade = true;
            // Without any system font the default font stays empty: text measures 1 and draws nothing.
            t.defaultFont.CreateFromSystemFont("Arial", 12, false, false, 32, 127);
        }
        font = &t.defaultFont;
    }
    if (font->texture < 0) CreateFontTexture(graphics, *font);
    return *font;
}

namespace {

// Where a word ends: after the first space or hyphen from `from`, else at the end.
size_t WordEnd(const std::string& line, size_t from) {
    // Example: in "ab-cd ef" the word from 0 ends at 3 ("ab-"), from 3 at 6 ("cd "), and from 6 at
    // 8 ("ef").
    const size_t p = line.find_first_of(" -", from);
    return p == std::string::npos ? line.size() : p + 1;
}

// Greedy wrap: each line takes at least one word even when that word is wider than limit, then
// adds words while the total stays within it. Separators stay with the word before them. If every
// character were 10 wide with limit 60, "ab cd ef" would give "ab cd " and "ef".
void WrapLine(const std::string& line, const CFont& font, int32_t limit, std::vector<std::string>& out) {
    const std::string_view text = line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = WordEnd(line, start);
        int64_t taken = font.StringWidth(text.substr(start, end - start));
        while (taken < limit && end < text.size()) {
            const size_t next = WordEnd(line, end);
            const int64_t word = font.StringWidth(text.substr(end, next - end));
            if (taken + word > limit) break;
            taken += word;
            end = next;
        }
        out.emplace_back(text.substr(start, end - start));
        start = end;
    }
}

}  // namespace

std::vector<std::string> TextLines(const std::string& text, const CFont& font, int32_t widthLimit) {
    // "#" breaks a line unless a backslash comes before it, which is dropped; a line feed
    // alone or after a carriage return is one break.
    std::string flat;
    flat.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '#') {
            // The backslash already copied becomes the '#', so "a\#b" stays one line "a#b", while
            // "a#b" gives two lines.
            if (!flat.empty() && flat.back() == '\\' && i > 0 && text[i - 1] == '\\') flat.back() = '#';
            else flat += '\r';
        } else if (c == '\n') {
            // In "\r\n" the '\r' is copied as the break and the '\n' is dropped; a lone '\r' or
            // '\n' is also one break.
            if (i == 0 || text[i - 1] != '\r') flat += '\r';
        } else {
            flat += c;
        }
    }
    // Split at the breaks; a break at the very end opens no further line.
    std::vector<std::string> lines;
    // Example: "a##b#" flattens to "a\r\rb\r" and yields "a", "" and "b". An empty string yields
    // no lines at all.
    for (size_t start = 0; start < flat.size();) {
        const size_t cr = flat.find('\r', start);
        const size_t end = cr == std::string::npos ? flat.size() : cr;
        std::string line = flat.substr(start, end - start);
        // A negative limit turns wrapping off, and empty lines are kept as they are.
        if (widthLimit >= 0 && !line.empty()) WrapLine(line, font, widthLimit, lines);
        else lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// A negative separation means the font's own line height, measured as the height of an empty
// string.
int32_t LineSeparation(const CFont& font, int32_t separation) {
    return separation < 0 ? font.StringHeight(std::string()) : separation;
}

int32_t TextBlockWidth(const CFont& font, const std::string& text, int32_t widthLimit) {
    // Starts at 1, so empty text still measures at least 1 wide.
    int32_t w = 1;
    for (const std::string& line : TextLines(text, font, widthLimit)) w = std::max(w, font.StringWidth(line));
    return w;
}

int32_t TextBlockHeight(const CFont& font, const std::string& text, int32_t separation, int32_t widthLimit) {
    const size_t k = TextLines(text, font, widthLimit).size();
    if (k == 0) return 1;
    // The font's height of the full text plus one separation per extra line. If that height were
    // 16, three lines with separation 20 would give 16 + 2 × 20 = 56.
    return font.StringHeight(text) + LineSeparation(font, separation) * static_cast<int32_t>(k - 1);
}

namespace {

// One glyph with its corner colours (top-left, top-right, bottom-right, bottom-left), the
// top-left of its cell at (x, y).
void DrawGlyph(RGraphics& graphics, RResources& resources, const CFont& font, uint8_t c, double x, double y, double xscale, double yscale,
               double angle, const int32_t corners[4], double alpha) {
    // Codes outside the font's range draw nothing. In a sprite font, image i holds code first + i
    // and is drawn whole; otherwise the glyph's rectangle is cut from the atlas texture.
    if (c < font.first || c > font.last) return;
    if (font.sprite >= 0) {
        const CSprite* spr = GetResource<kSprites>(resources, font.sprite);
        const size_t image = static_cast<size_t>(c - font.first);
        if (!spr || image >= spr->textures.size()) return;
        const RTexture* t = TextureAt(graphics, spr->textures[image]);
        if (!t) return;
        DrawTextureGeneral(graphics, spr->textures[image], corners[0], corners[1], corners[2], corners[3], 0, 0,
                           t->imageWidth, t->imageHeight, x, y, xscale, yscale, angle, alpha);
        return;
    }
    const RGlyph& g = font.glyphs[c];
    DrawTextureGeneral(graphics, font.texture, corners[0], corners[1], corners[2], corners[3], g.x, g.y, g.width,
                       g.height, x, y, xscale, yscale, angle, alpha);
}

// The colours of a glyph's corners: the line's colours blended across the line's width.
void GlyphCorners(const int32_t colors[4], int64_t lineWidth, int64_t pen, int64_t advance, int32_t out[4]) {
    // Fractions of the line width at the glyph's left and right edges give the blend amounts. With
    // line width 100, pen 25 and advance 10 they are 0.25 and 0.35. The top corners blend
    // colors[0] toward colors[1], the bottom ones colors[3] toward colors[2]. A zero-width line
    // uses amount 0 throughout.
    const double l = lineWidth > 0 ? static_cast<double>(pen) / lineWidth : 0;
    const double r = lineWidth > 0 ? static_cast<double>(pen + advance) / lineWidth : 0;
    out[0] = MergeColor(colors[0], colors[1], l);
    out[1] = MergeColor(colors[0], colors[1], r);
    out[2] = MergeColor(colors[3], colors[2], r);
    out[3] = MergeColor(colors[3], colors[2], l);
}

bool SameColors(const int32_t c[4]) { return c[0] == c[1] && c[1] == c[2] && c[2] == c[3]; }

// One line along the baseline direction (cos, -sin) from (x, y), glyph offsets and advances
// scaled by xscale.
void DrawLine(RGraphics& graphics, RResources& resources, const CFont& font, const std::string& line, double x, double y, double xscale,
              double yscale, double angleDegrees, const int32_t colors[4], double alpha) {
    const double a = angleDegrees * M_PI / 180, s = std::sin(a), c = std::cos(a);
    // With one colour the line width is never measured, and every corner takes colors[0].
    const bool uniform = SameColors(colors);
    const int64_t width = uniform ? 0 : font.StringWidth(line);
    int64_t pen = 0;
    for (char ch : line) {
        const uint8_t code = static_cast<uint8_t>(ch);
        const int32_t advance = font.CharAdvance(code);
        if (code >= font.first && code <= font.last) {
            int32_t corners[4] = {colors[0], colors[0], colors[0], colors[0]};
            if (!uniform) GlyphCorners(colors, width, pen, advance, corners);
            // The offset and pen are scaled and laid along the rotated baseline. With angle 30°,
            // xscale 2, pen 10 and offset 0, the glyph sits at x + cos 30° × 20 and y − 10. The
            // pen still advances for codes the font lacks.
            const double along = (pen + font.glyphs[code].offset) * xscale;
            DrawGlyph(graphics, resources, font, code, x + c * along, y - s * along, xscale, yscale, a, corners, alpha);
        }
        pen += advance;
    }
}

}  // namespace

// Lines start at y and step by the separation. valign 1 lifts the block by half of k × sep in
// integer division, and valign 2 by all of it: three lines with separation 20 and valign 1 start
// at y − 30. halign 1 and 2 move each line left by half or all of its width.
void DrawText(RGraphics& graphics, RResources& resources, double x, double y, const std::string& text, int32_t separation, int32_t widthLimit,
              const int32_t colors[4], double alpha) {
    const CFont& font = CurrentFont(graphics, resources);
    const RDrawState& d = graphics.draw;
    const std::vector<std::string> lines = TextLines(text, font, widthLimit);
    const int64_t sep = LineSeparation(font, separation), k = static_cast<int64_t>(lines.size());
    if (d.valign == 1) y -= (k * sep) / 2;
    else if (d.valign == 2) y -= k * sep;
    for (const std::string& line : lines) {
        const int64_t w = font.StringWidth(line);
        const double left = d.halign == 1 ? x - w / 2 : d.halign == 2 ? x - w : x;
        DrawLine(graphics, resources, font, line, left, y, 1, 1, 0, colors, alpha);
        y += sep;
    }
}

// Lines step along the rotated vertical (sin a, cos a) scaled by yscale, and the alignment shifts
// are rounded half to even. At angle 0, yscale 2 and separation 16, each line moves 32 down, and
// valign 2 with two lines starts 64 higher.
void DrawTextTransformed(RGraphics& graphics, RResources& resources, double x, double y, const std::string& text, int32_t separation,
                         int32_t widthLimit, double xscale, double yscale, double angle, const int32_t colors[4],
                         double alpha) {
    const CFont& font = CurrentFont(graphics, resources);
    const RDrawState& d = graphics.draw;
    const std::vector<std::string> lines = TextLines(text, font, widthLimit);
    const double sep = LineSeparation(font, separation), k = static_cast<double>(lines.size());
    const double a = angle * M_PI / 180, s = std::sin(a), c = std::cos(a);
    const double stepX = s * yscale * sep, stepY = c * yscale * sep;
    if (d.valign == 1) x -= RoundHalfEven(k * stepX / 2), y -= RoundHalfEven(k * stepY / 2);
    else if (d.valign == 2) x -= RoundHalfEven(k * stepX), y -= RoundHalfEven(k * stepY);
    for (const std::string& line : lines) {
        const double w = font.StringWidth(line);
        // o is measured along the baseline, so (c·o, −s·o) moves the line's start back along the
        // rotated line.
        const double o = d.halign == 1 ? -RoundHalfEven(xscale * w / 2) : d.halign == 2 ? -RoundHalfEven(xscale * w) : 0;
        DrawLine(graphics, resources, font, line, x + c * o, y - s * o, xscale, yscale, angle, colors, alpha);
        x += stepX, y += stepY;
    }
}

// The draw state's colour and alpha, the font's own separation and no wrapping.
void DrawTextPlain(RGraphics& graphics, RResources& resources, double x, double y, const std::string& text) {
    const RDrawState& d = graphics.draw;
    const int32_t colors[4] = {d.color, d.color, d.color, d.color};
    DrawText(graphics, resources, x, y, text, -1, -1, colors, d.alpha);
}

void DrawTextOnBitmap(TBitmap32& picture, const CFont& font, int32_t x, int32_t y, const std::string& text,
                      uint32_t rgb) {
    // Only the atlas is read; a font with an empty atlas draws nothing here.
    if (font.atlas.empty()) return;
    int32_t pen = x;
    for (char ch : text) {
        const uint8_t code = static_cast<uint8_t>(ch);
        if (code >= font.first && code <= font.last) {
            const RGlyph& g = font.glyphs[code];
            for (int32_t row = 0; row < g.height; ++row)
                for (int32_t col = 0; col < g.width; ++col) {
                    const int32_t px = pen + g.offset + col, py = y + row;
                    // Pixels outside the picture or outside the atlas are skipped, so text may run
                    // off either edge.
                    if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
                    if (g.x + col >= font.atlasWidth || g.y + row >= font.atlasHeight) continue;
                    const uint32_t cover = font.atlas[size_t(g.y + row) * font.atlasWidth + g.x + col];
                    if (cover == 0) continue;
                    uint32_t& dst = picture.Pixel(px, py);
                    // The destination's alpha byte is kept and only the three colour bytes blend.
                    // Example: cover 128, source 255, destination 0 gives (32640 + 127) / 255 =
                    // 128.
                    uint32_t out = dst & 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t d = (dst >> shift) & 255, s = (rgb >> shift) & 255;
                        out |= ((s * cover + d * (255 - cover) + 127) / 255) << shift;
                    }
                    dst = out;
                }
        }
        pen += font.CharAdvance(code);
    }
}

namespace {

#define FN(name) void name(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

int32_t Int(const RValue& v) { return RoundToInt(v.real); }

// An id with no font resource stores −1, which CurrentFont answers with the default font.
FN(F_draw_set_font) { g.graphics.draw.font = GetResource<kFonts>(g.resources, RoundToInt64(a[0].real)) ? Int(a[0]) : -1; }
int32_t Alignment(const RValue& v) {
    const int32_t n = Int(v);
    // Values outside 0 to 2 fall back to 0.
    return n >= 0 && n <= 2 ? n : 0;
}
FN(F_draw_set_halign) { g.graphics.draw.halign = Alignment(a[0]); }
FN(F_draw_set_valign) { g.graphics.draw.valign = Alignment(a[0]); }

// The plain forms pass −1 for separation and width limit, turning wrapping off and using the
// font's line height; the _ext forms take them from their arguments.
FN(F_string_width) { r.SetReal(TextBlockWidth(CurrentFont(g.graphics, g.resources), TextOfValue(a[0]), -1)); }
FN(F_string_height) { r.SetReal(TextBlockHeight(CurrentFont(g.graphics, g.resources), TextOfValue(a[0]), -1, -1)); }
FN(F_string_width_ext) { r.SetReal(TextBlockWidth(CurrentFont(g.graphics, g.resources), TextOfValue(a[0]), Int(a[2]))); }
FN(F_string_height_ext) { r.SetReal(TextBlockHeight(CurrentFont(g.graphics, g.resources), TextOfValue(a[0]), Int(a[1]), Int(a[2]))); }

// The argument layouts of the draw_text family: whether a separation and width limit
// follow the text, whether scales and an angle follow, whether four colours and an alpha end
// the list.
template <bool Ext, bool Transformed, bool Colored>
FN(F_DrawTextAny) {
    const RDrawState& d = g.graphics.draw;
    // Arguments 0 to 2 are x, y and the text, so optional groups start at index 3 and i moves past
    // each. draw_text_ext_transformed_color reads sep 3, limit 4, scales 5 and 6, angle 7, colours
    // 8 to 11 and alpha 12, its 13 arguments.
    int i = 3;
    int32_t sep = -1, limit = -1;
    if constexpr (Ext) sep = Int(a[i]), limit = Int(a[i + 1]), i += 2;
    double xscale = 1, yscale = 1, angle = 0;
    if constexpr (Transformed) xscale = a[i].real, yscale = a[i + 1].real, angle = a[i + 2].real, i += 3;
    int32_t colors[4] = {d.color, d.color, d.color, d.color};
    double alpha = d.alpha;
    if constexpr (Colored) {
        for (int c = 0; c < 4; ++c) colors[c] = static_cast<int32_t>(RoundToInt64(a[i + c].real));
        alpha = a[i + 4].real;
    }
    const std::string text = TextOfValue(a[2]);
    if constexpr (Transformed)
        DrawTextTransformed(g.graphics, g.resources, a[0].real, a[1].real, text, sep, limit, xscale, yscale, angle, colors, alpha);
    else DrawText(g.graphics, g.resources, a[0].real, a[1].real, text, sep, limit, colors, alpha);
}

#undef FN

// Each entry's count matches the index layout that F_DrawTextAny reads for its three flags;
// RegisterTextFunctions adds them all to the language's function table.
const RFunctionDefinition<RGraphicsCalls> kFunctions[] = {
    {"draw_set_font", Fn<F_draw_set_font>, 1},
    {"draw_set_halign", Fn<F_draw_set_halign>, 1},
    {"draw_set_valign", Fn<F_draw_set_valign>, 1},
    {"string_width", Fn<F_string_width>, 1},
    {"string_height", Fn<F_string_height>, 1},
    {"string_width_ext", Fn<F_string_width_ext>, 3},
    {"string_height_ext", Fn<F_string_height_ext>, 3},
    {"draw_text", Fn<F_DrawTextAny<false, false, false>>, 3},
    {"draw_text_ext", Fn<F_DrawTextAny<true, false, false>>, 5},
    {"draw_text_transformed", Fn<F_DrawTextAny<false, true, false>>, 6},
    {"draw_text_ext_transformed", Fn<F_DrawTextAny<true, true, false>>, 8},
    {"draw_text_color", Fn<F_DrawTextAny<false, false, true>>, 8},
    {"draw_text_transformed_color", Fn<F_DrawTextAny<false, true, true>>, 11},
    {"draw_text_ext_color", Fn<F_DrawTextAny<true, false, true>>, 10},
    {"draw_text_ext_transformed_color", Fn<F_DrawTextAny<true, true, true>>, 13},
};

}  // namespace

void RegisterTextFunctions(RLanguage& language, RGraphicsCalls& calls) { RegisterFunctions(language.functions, calls, kFunctions); }
