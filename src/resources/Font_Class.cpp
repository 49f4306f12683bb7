/*
 * Builds a CFont in one of two ways. CreateFromSystemFont renders glyphs into a coverage atlas,
 * and CreateFromSprite points glyph cells at a sprite's images. The measuring methods read glyph
 * advances and heights from the 256-entry glyph table. The record reader and writer share
 * FontFields for the field order. LoadRecord then checks that the atlas block matches the stored
 * atlas size.
 */
#include "resources/Font_Class.h"

#include <algorithm>

#include "data/Support_Stream.h"
#include "platform/Platform_CodePage.h"
#include "platform/Platform_Font.h"
#include "platform/Platform_Image.h"
#include "resources/Sprite_Class.h"

namespace {

// The field list of the record (see CStreamReader).
template <typename V>
bool FontFields(V& v, CFont& f) {
    if (!v.Expect(CFont::kVersion)) return false;
    v.String(f.fontName);
    v.Int(f.size);
    v.Bool(f.bold);
    v.Bool(f.italic);
    v.Int(f.first);
    v.Int(f.last);
    // All 256 glyph cells are stored whatever first and last are.
    for (RGlyph& g : f.glyphs) {
        v.Int(g.x);
        v.Int(g.y);
        v.Int(g.width);
        v.Int(g.height);
        v.Int(g.advance);
        v.Int(g.offset);
    }
    v.Int(f.atlasWidth);
    v.Int(f.atlasHeight);
    v.Block(f.atlas);
    return true;
}

}  // namespace

bool CFont::CreateFromSystemFont(const std::string& name, int32_t points, bool isBold, bool isItalic,
                                 int32_t firstChar, int32_t lastChar) {
    Platform::CSystemFont face;
    if (!face.Open(name, points, isBold, isItalic)) return false;
    // If the clamped range is empty (first above last), no glyph is rendered or placed.
    const int32_t lo = std::max(firstChar, 0), hi = std::min(lastChar, 255);
    const int32_t h = face.LineHeight(), ascent = face.Ascent();
    std::array<Platform::RGlyphImage, 256> images;
    std::array<bool, 256> rendered{};
    // Each rendered flag records whether the face produced the glyph; the layout and copy steps
    // below use it to choose placeholder cells and to skip copying.
    for (int32_t c = lo; c <= hi; ++c) rendered[c] = face.Glyph(Platform::CodePoint(static_cast<uint8_t>(c)), images[c]);

    // Cells left to right with one pixel between them, rows h + 1 apart; the atlas width
    // doubles from 128 until the atlas is no higher than wide and every cell fits across.
    std::array<RGlyph, 256> cells{};
    // Starts at 64 because the loop doubles before its first use, so the first layout is 128 wide.
    int32_t w = 64, atlasH = 0, widest = 0;
    do {
        w *= 2;
        // The width check comes before any pixels are allocated, so a font too large for the
        // limits fails without building anything.
        if (w > Platform::kMaxImageSide) return false;
        int32_t x = 0, y = 0;
        for (int32_t c = lo; c <= hi; ++c) {
            RGlyph& g = cells[c];
            const Platform::RGlyphImage& im = images[c];
            // A glyph that was not rendered gets a blank cell 1 pixel wide, or 1 + h / 2 + 1 when
            // italic: 12 for h = 20.
            g.width = rendered[c] ? im.b + 1 : 1 + (isItalic ? h / 2 + 1 : 0);
            g.height = h;
            g.advance = rendered[c] ? im.Advance() : 0;
            g.offset = rendered[c] ? im.a : 0;
            // A cell wraps when it would reach the right edge: at w = 128 and x = 120, a cell 8
            // wide wraps because 128 >= 128. A cell at x = 0 never wraps, so one wider than w
            // raises widest and forces another doubling.
            if (x > 0 && x + g.width >= w) x = 0, y += h + 1;
            g.x = x, g.y = y;
            widest = std::max(widest, x + g.width);
            x += g.width + 1;
        }
        // The last row's top plus its height plus the one-pixel gap.
        atlasH = y + h + 1;
    } while (atlasH > w || widest > w);
    if (!Platform::ImageSizeAllowed(w, atlasH)) return false;

    // Each glyph's coverage at its cell, the glyph box starting at the cell's left edge.
    std::vector<uint8_t> cover(static_cast<size_t>(w) * atlasH, 0);
    for (int32_t c = lo; c <= hi; ++c) {
        if (!rendered[c]) continue;
        const RGlyph& g = cells[c];
        const Platform::RGlyphImage& im = images[c];
        // top is the atlas row where the glyph image's row 0 lands, found by placing the image's
        // top relative to the ascent from the cell top. The row range drops image rows that would
        // fall above or below the cell, and columns are cut at the cell width.
        const int32_t top = g.y + ascent - im.top;
        for (int32_t row = std::max(0, g.y - top); row < std::min(im.rows, g.y + g.height - top); ++row)
            for (int32_t col = 0; col < std::min(im.width, g.width); ++col)
                cover[size_t(top + row) * w + g.x + col] = im.coverage[size_t(row) * im.width + col];
    }

    // The fields change only after every check has passed, so a failure above leaves the font as
    // it was.
    fontName = name, size = points, bold = isBold, italic = isItalic;
    first = lo, last = hi, sprite = -1;
    glyphs = cells;
    atlasWidth = w, atlasHeight = atlasH;
    atlas = std::move(cover);
    texture = -1;
    return true;
}

void CFont::CreateFromSprite(const CSprite& spr, int32_t spriteIndex, int32_t firstChar, bool proportional,
                             int32_t separation) {
    // hi is lo plus the image count minus 1, capped at 255. A sprite with no images gives hi = lo
    // - 1, and then no glyph is set.
    const int32_t lo = std::clamp(firstChar, 0, 255);
    const int32_t hi = std::min(lo + spr.ImageCount() - 1, 255);
    // The table is reset first, so characters outside lo to hi have all-zero cells.
    glyphs = {};
    for (int32_t m = lo; m <= hi; ++m) {
        int32_t l = 0, r = spr.Width();
        if (proportional) {
            TMask box;
            // Proportional cells use the mask box of image m - lo to find the first and last
            // visible columns.
            box.Make(&spr.images[size_t(m - lo)], RMaskParams{});
            l = box.left, r = box.right;
        }
        RGlyph& g = glyphs[m];
        g.x = l, g.y = 0;
        // Proportional cells include both edge columns: left 2 and right 5 give width 4, advance 3
        // + separation and offset -2. Fixed cells span the sprite's width.
        g.width = std::max(0, r - l + (proportional ? 1 : 0));
        g.height = spr.Height();
        g.advance = r - l + separation;
        g.offset = -l;
    }
    fontName.clear();
    bold = italic = false;
    first = lo, last = hi, sprite = spriteIndex;
    atlasWidth = atlasHeight = 0;
    atlas.clear();
    texture = -1;
}

int32_t CFont::CharAdvance(uint8_t c) const {
    // Inside the range the character's own advance is used. Otherwise the space's advance is used
    // when the space is inside the range, else the first character's.
    if (c >= first && c <= last) return glyphs[c].advance;
    if (' ' >= first && ' ' <= last) return glyphs[' '].advance;
    // first is clamped so that an out-of-range stored value still indexes the table.
    return glyphs[static_cast<size_t>(std::clamp(first, 0, 255))].advance;
}

int32_t CFont::StringWidth(std::string_view text) const {
    int32_t w = 0;
    for (char ch : text) w += CharAdvance(static_cast<uint8_t>(ch));
    return w;
}

int32_t CFont::StringHeight(const std::string&) const {
    // The text is not looked at: the result is always the height of the first character's cell.
    return glyphs[static_cast<size_t>(std::clamp(first, 0, 255))].height;
}

bool CFont::LoadRecord(CStream& s) {
    CStreamReader reader(s);
    if (!FontFields(reader, *this)) return false;
    // Only the atlas's width × height bytes of the block are kept; a shorter block fails.
    const int64_t bytes = atlasWidth > 0 && atlasHeight > 0 ? int64_t(atlasWidth) * atlasHeight : 0;
    if (static_cast<int64_t>(atlas.size()) < bytes) {
        atlas.clear();
        return false;
    }
    // Bytes beyond width × height are dropped.
    atlas.resize(static_cast<size_t>(bytes));
    return true;
}

void CFont::WriteRecord(CStream& s) const {
    CStreamWriter writer(s);
    // FontFields takes a non-const font because the reader fills it; the writer shares the same
    // list.
    FontFields(writer, const_cast<CFont&>(*this));
}
