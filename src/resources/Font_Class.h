// CFont: a font's glyph cells and the coverage atlas they are drawn from, made from a
// system font or from the images of a sprite, and the text measures drawing relies on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CStream;
class CSprite;

struct RGlyph {
    int32_t x = 0, y = 0, width = 0, height = 0, advance = 0, offset = 0;
};

class CFont {
public:
    std::string fontName;
    int32_t size = 12;
    bool bold = false, italic = false;
    int32_t first = 32, last = 128;
    int32_t sprite = -1;  // for a font made from a sprite
    std::array<RGlyph, 256> glyphs{};
    int32_t atlasWidth = 0, atlasHeight = 0;
    std::vector<uint8_t> atlas;  // one coverage byte per pixel, rows top to bottom
    int32_t texture = -1;

    // Renders characters first to last (clamped to 0 to 255; codes are Windows-1252) of a
    // system font at `points` points into a square-ish atlas. False, with the font
    // unchanged, when no font can be found or the atlas would exceed the image limits.
    bool CreateFromSystemFont(const std::string& name, int32_t points, bool isBold, bool isItalic, int32_t firstChar,
                              int32_t lastChar);
    // Character m draws image m - first of sprite `spriteIndex` (`spr`). Proportional cells
    // are the image's visible columns; `separation` pixels follow each character.
    void CreateFromSprite(const CSprite& spr, int32_t spriteIndex, int32_t firstChar, bool proportional,
                          int32_t separation);

    // The advance of a character; outside first to last that of the space when the space
    // is inside, else that of the first character.
    int32_t CharAdvance(uint8_t c) const;
    int32_t StringWidth(std::string_view text) const;
    // The cell height of the first character.
    int32_t StringHeight(const std::string& text) const;

    static constexpr int32_t kVersion = 800;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
};
