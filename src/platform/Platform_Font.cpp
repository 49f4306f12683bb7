/*
 * Resolves a family and style to a font file through fontconfig, then opens that file with
 * FreeType at a point size for 96 dpi and renders glyphs into 8-bit coverage images. CSystemFont
 * keeps the library and face in RImpl, which is stored only when Open fully succeeds. Until then,
 * every accessor returns 0 or false. Open records whether bold or italic must be synthesised, and
 * Glyph applies that to each glyph before rendering it.
 */
#include "platform/Platform_Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstddef>


namespace Platform {

// Freed in this order, face before library; a failed Open drops its partly built RImpl here.
struct CSystemFont::RImpl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool emboldenSynthetic = false, slantSynthetic = false;
    ~RImpl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

CSystemFont::CSystemFont() = default;
CSystemFont::~CSystemFont() = default;

namespace {

struct RMatch {
    std::string file;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
};

// Asks for a scalable face and lets configuration and default substitution fill in the rest before
// matching. It reports the matched file, the face index within that file, and the real weight and
// slant, which Open compares with the style requested.
bool FindFont(const std::string& family, bool bold, bool italic, RMatch& out) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        out.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &out.weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &out.slant);
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace

std::string SystemFontFile(const std::string& family, bool bold, bool italic) {
    RMatch m;
    return FindFont(family, bold, italic, m) ? m.file : std::string();
}

bool CSystemFont::Open(const std::string& family, int points, bool bold, bool italic) {
    impl_.reset();
    // The size is checked in pixels: 12 points gives 12 × 96 / 72 = 16 pixels.
    const double pixels = points * 96.0 / 72.0;
    RMatch m;
    if (pixels < 1 || pixels > 2000 || !FindFont(family, bold, italic, m)) return false;
    auto impl = std::make_unique<RImpl>();
    // The size is in 26.6 fixed point (points × 64) at 96 dpi on both axes. Any failure returns
    // with impl unreleased to impl_, so it is destroyed.
    if (FT_Init_FreeType(&impl->library) || FT_New_Face(impl->library, m.file.c_str(), m.index, &impl->face) ||
        FT_Set_Char_Size(impl->face, 0, points * 64, 96, 96))
        return false;
    // Emboldening applies when the matched face is lighter than demibold; slanting applies when
    // italic was asked for but the match is upright.
    impl->emboldenSynthetic = bold && m.weight < FC_WEIGHT_DEMIBOLD;
    impl->slantSynthetic = italic && m.slant == FC_SLANT_ROMAN;
    impl_ = std::move(impl);
    return true;
}

// Metrics are 26.6 fixed point; shifting by 6 drops the fraction.
int CSystemFont::Ascent() const { return impl_ ? int(impl_->face->size->metrics.ascender >> 6) : 0; }

int CSystemFont::LineHeight() const {
    if (!impl_) return 0;
    const FT_Size_Metrics& m = impl_->face->size->metrics;
    return int((m.ascender - m.descender) >> 6);
}

bool CSystemFont::Glyph(uint32_t codepoint, RGlyphImage& out) const {
    if (!impl_) return false;
    FT_Face face = impl_->face;
    if (FT_Load_Char(face, codepoint, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP)) return false;
    FT_GlyphSlot slot = face->glyph;
    if (impl_->slantSynthetic) FT_GlyphSlot_Oblique(slot);
    if (impl_->emboldenSynthetic) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return false;
    const FT_Bitmap& bm = slot->bitmap;
    out.a = slot->bitmap_left;
    out.b = int(bm.width);
    // The advance is rounded to the nearest pixel, for example 600/64 = 9.375 gives (600 + 32) >>
    // 6 = 9. C takes what remains, so the widths always sum to that rounded advance.
    out.c = int((slot->advance.x + 32) >> 6) - out.a - out.b;
    out.top = slot->bitmap_top;
    out.width = int(bm.width);
    out.rows = int(bm.rows);
    out.coverage.assign(size_t(out.width) * out.rows, 0);
    for (int y = 0; y < out.rows; ++y) {
        // Rows are pitch bytes apart, which can exceed the width.
        const uint8_t* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < out.width; ++x) {
            uint8_t v = 0;
            // Gray levels are scaled to 0–255, and mono bits are read most significant first. Any
            // other pixel mode leaves coverage at 0.
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                v = static_cast<uint8_t>(bm.num_grays == 256 ? row[x] : row[x] * 255 / std::max(1, bm.num_grays - 1));
            else if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            out.coverage[size_t(y) * out.width + x] = v;
        }
    }
    return true;
}

}  // namespace Platform
