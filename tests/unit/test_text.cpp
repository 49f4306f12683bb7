// Text layout and measuring: line breaks, wrapping, block sizes, the text of values and
// the font and alignment state.
#include <gtest/gtest.h>

#include "game/Game_State.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Text.h"
#include "resources/BM32_Bitmap.h"
#include "TestSupport.h"

namespace {

// Characters 32 to 126, each advancing 10 except "i" (4) and "W" (16); glyphs 14 high.
CFont FixedFont() {
    CFont f;
    f.first = 32, f.last = 126;
    // Every glyph is 14 high, so a block's height is 14 per line unless a line separation is
    // given.
    for (int c = 32; c <= 126; ++c) f.glyphs[c].advance = 10, f.glyphs[c].height = 14;
    f.glyphs['i'].advance = 4;
    f.glyphs['W'].advance = 16;
    return f;
}

using Lines = std::vector<std::string>;

// A "#" ends a line unless a backslash comes before it, in which case the backslash is dropped and
// the "#" kept; "\n", "\r" and "\r\n" each make one break, but "\n\r" makes two, so an empty line
// appears between them.
TEST(Text, LineBreaks) {
    const CFont f = FixedFont();
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"Hello#World", {"Hello", "World"}},
        {"50\\#", {"50#"}},
        {"a\\#b#c", {"a#b", "c"}},
        {"", {}},
        {"#", {""}},
        {"a#", {"a"}},       // a break at the end opens no line
        {"a##b", {"a", "", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
    };
    // A limit of -1 turns wrapping off, so only explicit breaks split the text.
    for (const auto& c : cases) EXPECT_EQ(TextLines(c.text, f, -1), c.lines) << c.text;
}

// With FixedFont widths, "a b " is four advances of 10, or 40, so it fits a limit of 40 but not
// 39. A line keeps its trailing space, and a hyphen also allows a break: "well-known " would be
// 110 wide against 60, so it splits after "well-". "iiii iiii" is 16 + 10 + 16 = 42, within 45.
TEST(Text, WordWrapping) {
    const CFont f = FixedFont();
    const struct {
        const char* text;
        int32_t limit;
        Lines lines;
    } cases[] = {
        {"a b c", 40, {"a b ", "c"}},         // the limit is the width of the first four characters
        {"a b c", 39, {"a ", "b c"}},
        {"a b c", -1, {"a b c"}},             // no limit
        {"a b c", 0, {"a ", "b ", "c"}},      // every word alone
        {"longword x", 30, {"longword ", "x"}},  // too wide: alone on its line
        {"well-known fact", 60, {"well-", "known ", "fact"}},
        {"ab#cd ef", 30, {"ab", "cd ", "ef"}},
        {"iiii iiii", 45, {"iiii iiii"}},
    };
    for (const auto& c : cases) EXPECT_EQ(TextLines(c.text, f, c.limit), c.lines) << c.text << " / " << c.limit;
}

// An empty text still measures 1 by 1. "Wi" is 16 + 4 = 20 and "abc" is 30, so the width is 30,
// and two lines of 14 give 28. The third argument of TextBlockHeight spaces the lines: the first
// line counts 14 and each later one 20.
TEST(Text, BlockSizes) {
    const CFont f = FixedFont();
    EXPECT_EQ(TextBlockWidth(f, "", -1), 1);
    EXPECT_EQ(TextBlockHeight(f, "", -1, -1), 1);
    EXPECT_EQ(TextBlockWidth(f, "Wi#abc", -1), 30);  // the widest line
    EXPECT_EQ(TextBlockHeight(f, "Wi#abc", -1, -1), 28);
    EXPECT_EQ(TextBlockHeight(f, "a#b#c", 20, -1), 14 + 2 * 20);
    EXPECT_EQ(TextBlockHeight(f, "a b c", 20, 0), 14 + 2 * 20);  // wrapped lines count
    EXPECT_EQ(TextBlockWidth(f, "a b c", 0), 20);
    // Outside the range: the space's advance; without the space, the first character's.
    EXPECT_EQ(TextBlockWidth(f, "\x7f\x80", -1), 20);
    // Here the range is 65 to 90, which leaves out both lowercase letters and the space, so each
    // of "ab" advances like character 65: 2 × 7 = 14.
    CFont letters = FixedFont();
    letters.first = 65, letters.last = 90;
    letters.glyphs[65].advance = 7;
    EXPECT_EQ(TextBlockWidth(letters, "ab", -1), 14);
}

TEST(Text, ValuesAndState) {
    RTestGame t;
    CInstance self(0, 0);
    // Whole numbers print without decimals and others are rounded to two places, so -2.567 becomes
    // -2.57; a string comes back as it is, "#" included.
    EXPECT_EQ(TextOfValue(RValue(3.0)), "3");
    EXPECT_EQ(TextOfValue(RValue(2.5)), "2.50");
    EXPECT_EQ(TextOfValue(RValue(-2.567)), "-2.57");
    EXPECT_EQ(TextOfValue(RValue::Str("x#y")), "x#y");
    t.Call(&self, "draw_set_halign(fa_right)");
    EXPECT_EQ(t.game.graphics.draw.halign, 2);
    // A horizontal alignment outside the known values falls back to 0.
    t.Call(&self, "draw_set_halign(5)");
    EXPECT_EQ(t.game.graphics.draw.halign, 0);
    t.Call(&self, "draw_set_valign(fa_middle)");
    EXPECT_EQ(t.game.graphics.draw.valign, 1);
    t.Call(&self, "draw_set_font(3)");  // no such font: the default
    EXPECT_EQ(t.game.graphics.draw.font, -1);
    // The default font measures a text as the sum of its characters.
    const double ab = t.Call(&self, "string_width('ab')").real;
    EXPECT_GT(ab, 1);
    EXPECT_EQ(ab, t.Call(&self, "string_width('a') + string_width('b')").real);
    EXPECT_EQ(t.Call(&self, "string_height('a#b')").real,
              t.Call(&self, "string_height('a') * 2").real);
    // A number is measured as its text, so 12 and '12' have the same width.
    EXPECT_EQ(t.Call(&self, "string_width(12)").real, t.Call(&self, "string_width('12')").real);
}

// A system font is drawn in black onto an opaque white 60 by 20 picture, starting at (2, 2).
TEST(Text, OntoAPicture) {
    CFont f;
    ASSERT_TRUE(f.CreateFromSystemFont("Sans", 10, false, false, 32, 127));
    TBitmap32 picture(60, 20);
    for (uint32_t& p : picture.pixels) p = 0xFFFFFFFFu;
    DrawTextOnBitmap(picture, f, 2, 2, "Hi", 0x000000);
    int dark = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const uint32_t p = picture.Pixel(x, y);
            EXPECT_EQ(p >> 24, 255u);  // alpha kept
            // A low blue channel marks a pixel that the text darkened; each such pixel must lie no
            // further right than the start plus the string's width, with one pixel of slack.
            if ((p & 0xFF) < 128) {
                ++dark;
                EXPECT_LT(x, 2 + f.StringWidth("Hi") + 1);
            }
        }
    EXPECT_GT(dark, 10);
}

}  // namespace

namespace {

TEST(Text, FontResources) {
    RTestGame t;
    CInstance self(0, 0);
    // The height before any font is added comes from the default font and is the baseline for the
    // later checks.
    const double defaultHeight = t.Call(&self, "string_height('A')").real;
    const double f = t.Call(&self, "font_add('Arial', 24, true, false, 32, 127)").real;
    // In a fresh game the first added font gets index 0.
    ASSERT_EQ(f, 0);
    EXPECT_EQ(t.Call(&self, "font_get_fontname(0)").str.view(), "Arial");
    EXPECT_EQ(t.Call(&self, "font_get_size(0)").real, 24);
    // Bold and italic are packed into one number: 1 × 10 + 0 = 10.
    EXPECT_EQ(t.Call(&self, "font_get_bold(0) * 10 + font_get_italic(0)").real, 10);
    EXPECT_EQ(t.Call(&self, "font_get_last(0)").real, 127);
    t.Call(&self, "draw_set_font(0)");
    EXPECT_EQ(t.game.graphics.draw.font, 0);
    EXPECT_GT(t.Call(&self, "string_height('A')").real, defaultHeight);
    // Font 0 stays selected after the replacement, so the height follows the new size, which the
    // test expects to match the default height.
    EXPECT_EQ(t.Call(&self, "font_replace(0, 'Arial', 12, false, false, 32, 127)").real, 1);
    EXPECT_EQ(t.Call(&self, "string_height('A')").real, defaultHeight);
    EXPECT_EQ(t.Call(&self, "font_delete(0)").real, 1);
    EXPECT_EQ(t.Call(&self, "font_exists(0)").real, 0);
    // After deletion, the queries give -1 and the name "<undefined>".
    EXPECT_EQ(t.Call(&self, "font_get_size(0)").real, -1);
    EXPECT_EQ(t.Call(&self, "font_name(0)").str.view(), "<undefined>");
    // The deleted font leaves the default in its place.
    EXPECT_EQ(t.Call(&self, "string_height('A')").real, defaultHeight);
    const struct {
        const char* call;
        const char* message;
    } errors[] = {
        {"font_delete(0)", "Trying to delete non-existing font."},
        {"font_replace(0, 'Arial', 12, false, false, 32, 127)", "Trying to replace non-existing font."},
        {"font_add_sprite(5, 65, true, 1)", "Trying to create font from non-existing sprite."},
    };
    for (const auto& e : errors) {
        // Each bad call returns 0 and leaves its message in errorLast.
        EXPECT_EQ(t.Call(&self, e.call).real, 0) << e.call;
        EXPECT_NE(t.game.language.errorLast.find(e.message), std::string::npos) << e.call;
    }
}

}  // namespace
