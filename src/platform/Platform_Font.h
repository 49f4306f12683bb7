// System fonts: a family name resolved through the font configuration (classic names
// reach their metric-compatible free fonts), opened at a point size for 96 dpi, with
// antialiased glyph images and their metrics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Platform {

struct RGlyphImage {
    // A, B and C widths: the space before the glyph's box, the box and the space after;
    // their sum is the advance.
    int a = 0, b = 0, c = 0;
    int top = 0;     // rows of the image above the baseline
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;  // width × rows, 0 to 255
    int Advance() const { return a + b + c; }
};

// The file of the system font that stands for a family and style; empty when none.
std::string SystemFontFile(const std::string& family, bool bold, bool italic);

class CSystemFont {
public:
    CSystemFont();
    ~CSystemFont();
    CSystemFont(const CSystemFont&) = delete;
    CSystemFont& operator=(const CSystemFont&) = delete;

    // False when no font can be found or opened, or the size is beyond 1 to 2000 pixels.
    // Bold and italic are made up by the rasteriser when the family has no such face.
    bool Open(const std::string& family, int points, bool bold, bool italic);
    int Ascent() const;      // pixels above the baseline of a line
    int LineHeight() const;  // ascent plus descent: the height of a line of text
    // The glyph of a Unicode character (the font's missing-glyph shape when it has none);
    // false when it cannot be rendered.
    bool Glyph(uint32_t codepoint, RGlyphImage& out) const;

private:
    struct RImpl;
    std::unique_ptr<RImpl> impl_;
};

}  // namespace Platform
