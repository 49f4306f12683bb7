// CFont: a font's glyph cells and the coverage atlas they are drawn from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CStream;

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

    static constexpr int32_t kVersion = 800;
    bool LoadRecord(CStream& s);
    void WriteRecord(CStream& s) const;
};
