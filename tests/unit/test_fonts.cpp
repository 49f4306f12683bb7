// Fonts: glyph cells and coverage from system fonts, fonts from sprites, text measures.
#include <gtest/gtest.h>

#include <algorithm>

#include "resources/Font_Class.h"
#include "resources/Sprite_Class.h"

namespace {

// Every cell of first to last lies inside the atlas, no two overlap, and all have one height.
void ExpectCellsPacked(const CFont& f) {
    std::vector<uint8_t> used(f.atlas.size(), 0);
    for (int c = f.first; c <= f.last; ++c) {
        const RGlyph& g = f.glyphs[c];
        EXPECT_EQ(g.height, f.glyphs[f.first].height) << c;
        ASSERT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.width <= f.atlasWidth && g.y + g.height <= f.atlasHeight) << c;
        for (int y = g.y; y < g.y + g.height; ++y)
            for (int x = g.x; x < g.x + g.width; ++x) EXPECT_EQ(used[size_t(y) * f.atlasWidth + x]++, 0) << c;
    }
}

uint8_t MaxCoverage(const CFont& f, uint8_t c) {
    const RGlyph& g = f.glyphs[c];
    uint8_t m = 0;
    for (int y = g.y; y < g.y + g.height; ++y)
        for (int x = g.x; x < g.x + g.width; ++x) m = std::max(m, f.atlas[size_t(y) * f.atlasWidth + x]);
    return m;
}

}  // namespace

TEST(Fonts, SystemFontCellsAndCoverage) {
    CFont f;
    ASSERT_TRUE(f.CreateFromSystemFont("Arial", 12, false, false, 32, 127));
    EXPECT_EQ(f.fontName, "Arial");
    EXPECT_EQ(std::vector<int32_t>({f.size, f.first, f.last, f.sprite, f.texture}),
              std::vector<int32_t>({12, 32, 127, -1, -1}));
    // The atlas is at least 128 wide, a power of two, and no higher than wide.
    EXPECT_GE(f.atlasWidth, 128);
    EXPECT_EQ(f.atlasWidth & (f.atlasWidth - 1), 0);
    EXPECT_LE(f.atlasHeight, f.atlasWidth);
    ASSERT_EQ(f.atlas.size(), size_t(f.atlasWidth) * f.atlasHeight);
    ExpectCellsPacked(f);
    // 12 points at 96 dpi are 16 pixels: the metrics of the classic face.
    EXPECT_EQ(f.CharAdvance('W'), 15);
    EXPECT_EQ(f.StringHeight("W"), 19);
    EXPECT_EQ(f.StringWidth("WW W"), 3 * 15 + f.CharAdvance(' '));
    EXPECT_GT(MaxCoverage(f, 'W'), 200);
    EXPECT_EQ(MaxCoverage(f, ' '), 0);
    EXPECT_EQ(f.glyphs[31].width, 0);  // outside the range

    // A glyph's cell is its box plus one column; the box starts at the left bearing.
    EXPECT_LE(f.glyphs['l'].offset + f.glyphs['l'].width - 1, f.glyphs['l'].advance);
}

TEST(Fonts, StylesRangesAndFailures) {
    CFont regular, bold, italic;
    ASSERT_TRUE(regular.CreateFromSystemFont("Times New Roman", 20, false, false, 0, 300));
    EXPECT_EQ(std::vector<int32_t>({regular.first, regular.last}), std::vector<int32_t>({0, 255}));
    ExpectCellsPacked(regular);
    EXPECT_GT(MaxCoverage(regular, 0xE9), 200);  // é
    EXPECT_GT(MaxCoverage(regular, 0x80), 200);  // the euro sign of the 8-bit code page

    ASSERT_TRUE(bold.CreateFromSystemFont("Times New Roman", 20, true, false, -4, 127));
    ASSERT_TRUE(italic.CreateFromSystemFont("Times New Roman", 20, false, true, 32, 127));
    EXPECT_EQ(bold.first, 0);
    EXPECT_TRUE(bold.bold && italic.italic);
    const std::string text = "the quick brown fox";
    EXPECT_GT(bold.StringWidth(text), regular.StringWidth(text));
    auto cells = [](const CFont& f) {
        std::vector<int32_t> v;
        for (int c = 'a'; c <= 'z'; ++c) v.insert(v.end(), {f.glyphs[c].offset, f.glyphs[c].width});
        return v;
    };
    EXPECT_NE(cells(italic), cells(regular));

    CFont any;
    EXPECT_TRUE(any.CreateFromSystemFont("No Such Family At All", 10, false, false, 65, 66));
    EXPECT_GT(any.CharAdvance('A'), 0);
    for (int32_t size : {0, -3, 5000}) {
        EXPECT_FALSE(any.CreateFromSystemFont("Arial", size, false, false, 65, 66)) << size;
        EXPECT_EQ(any.size, 10);
    }
}

TEST(Fonts, CharacterAdvanceRule) {
    CFont f;
    f.glyphs[' '].advance = 4, f.glyphs['A'].advance = 7, f.glyphs['B'].advance = 9;
    f.glyphs['A'].height = 11;
    f.glyphs[' '].height = 12;
    struct RCase {
        int32_t first, last;
        std::string text;
        int32_t width, height;
    } cases[] = {
        {65, 90, "a", 7, 11},     // the space is outside: the first character's advance
        {32, 90, "a", 4, 12},     // the space is inside
        {65, 90, "AB", 16, 11},
        {65, 90, "", 0, 11},
    };
    for (const RCase& c : cases) {
        f.first = c.first, f.last = c.last;
        EXPECT_EQ(f.StringWidth(c.text), c.width) << c.first << c.text;
        EXPECT_EQ(f.StringHeight(c.text), c.height) << c.first << c.text;
    }
}

TEST(Fonts, FromSprite) {
    CSprite s;
    s.images.assign(3, TBitmap32(4, 2));
    s.images[0].Pixel(1, 0) = s.images[0].Pixel(2, 1) = 0xFF000000;  // columns 1 to 2
    s.images[2].pixels.assign(8, 0xFF000000);                         // image 1 stays blank
    struct RCase {
        int32_t first;
        bool proportional;
        int32_t wantFirst, wantLast;
        std::vector<int32_t> advances, offsets;
    } cases[] = {
        {65, true, 65, 67, {2, -2, 4}, {-1, -3, 0}},
        {65, false, 65, 67, {5, 5, 5}, {0, 0, 0}},
        {-7, false, 0, 2, {5, 5, 5}, {0, 0, 0}},
        {300, true, 255, 255, {2}, {-1}},
    };
    for (const RCase& c : cases) {
        CFont f;
        f.fontName = "Arial";
        f.CreateFromSprite(s, 4, c.first, c.proportional, 1);
        EXPECT_EQ(std::vector<int32_t>({f.first, f.last, f.sprite}), std::vector<int32_t>({c.wantFirst, c.wantLast, 4}));
        EXPECT_TRUE(f.fontName.empty());
        for (size_t i = 0; i < c.advances.size(); ++i) {
            const RGlyph& g = f.glyphs[f.first + i];
            EXPECT_EQ(std::vector<int32_t>({g.advance, g.offset, g.height}),
                      std::vector<int32_t>({c.advances[i], c.offsets[i], 2}))
                << c.first << " " << i;
        }
    }
}
