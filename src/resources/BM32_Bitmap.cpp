#include "resources/BM32_Bitmap.h"

#include <cstring>

#include "data/Support_Stream.h"

void TBitmap32::SetSize(int w, int h) {
    if (w < 1 || h < 1) {
        width = height = 0;
        pixels.clear();
        return;
    }
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * h, 0);
}

bool TBitmap32::ReadRecord(CStream& s) {
    SetSize(0, 0);
    if (s.ReadInt() != kVersion) return false;
    const int32_t w = s.ReadInt(), h = s.ReadInt();
    if (int64_t(w) * h < 1) return true;  // no pixel block follows
    CStream block = s.ReadBlock();
    if (w < 1 || h < 1) return true;      // two negative sizes: a block, but no pixels
    const int64_t bytes = int64_t(w) * h * 4;
    if (block.Size() < bytes) return false;
    SetSize(w, h);
    std::memcpy(pixels.data(), block.Data(), static_cast<size_t>(bytes));
    return true;
}

void TBitmap32::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteInt(width);
    s.WriteInt(height);
    if (Empty()) return;
    CStream block;
    block.WriteBytes(pixels.data(), static_cast<int64_t>(pixels.size()) * 4);
    s.WriteBlock(block);
}

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// Expands the bits of `value` selected by `mask` to 0..255.
struct RChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit RChannel(uint32_t m = 0) : mask(m) {
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    uint32_t Get(uint32_t value, uint32_t dflt) const {
        if (!mask) return dflt;
        uint32_t v = (value & mask) >> shift;
        return max ? (v * 255 + max / 2) / max : 0;
    }
};

}  // namespace

bool LoadBMP(const uint8_t* data, size_t size, TBitmap32& out) {
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') return false;
    const uint32_t pixelOffset = Le32(data + 10);
    const uint32_t hdrSize = Le32(data + 14);
    if (hdrSize < 12 || 14ull + hdrSize > size) return false;
    const uint8_t* h = data + 14;

    int64_t width, height;
    int bpp;
    uint32_t compression = 0, colorsUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (hdrSize == 12) {  // core header
        width = Le16(h + 4);
        height = static_cast<int16_t>(Le16(h + 6));
        bpp = Le16(h + 10);
    } else {
        if (hdrSize < 40) return false;
        width = static_cast<int32_t>(Le32(h + 4));
        height = static_cast<int32_t>(Le32(h + 8));
        bpp = Le16(h + 14);
        compression = Le32(h + 16);
        colorsUsed = Le32(h + 32);
        if (compression == 3 || compression == 6) {  // bit fields
            // The masks follow the 40-byte part, inside a larger header or after it.
            const size_t maskAt = 14 + 40;
            if (size < maskAt + 12) return false;
            masks[0] = Le32(data + maskAt);
            masks[1] = Le32(data + maskAt + 4);
            masks[2] = Le32(data + maskAt + 8);
            if (hdrSize >= 56 || compression == 6) {
                if (size < maskAt + 16) return false;
                masks[3] = Le32(data + maskAt + 12);
            }
        } else if (compression != 0) {
            return false;
        }
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width < 1 || height < 1 || width > 65535 || height > 65535) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;

    const uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
    if (pixelOffset > size || stride * height > size - pixelOffset) return false;

    // Palette for indexed images.
    uint32_t palette[256] = {};
    if (bpp <= 8) {
        const size_t entry = hdrSize == 12 ? 3 : 4;
        size_t count = colorsUsed ? colorsUsed : (1u << bpp);
        if (count > 256) count = 256;
        const size_t at = 14 + hdrSize;
        for (size_t i = 0; i < count && at + i * entry + 3 <= size; ++i) {
            const uint8_t* c = data + at + i * entry;
            palette[i] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
        }
    }

    if (compression == 0) {
        if (bpp == 16) { masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F; }
        if (bpp == 32) { masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF; masks[3] = 0xFF000000u; }
    }
    const RChannel r(masks[0]), g(masks[1]), b(masks[2]), a(masks[3]);

    out.SetSize(static_cast<int>(width), static_cast<int>(height));
    bool anyAlpha = false;
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* src = data + pixelOffset + stride * row;
        const int64_t y = topDown ? row : height - 1 - row;
        uint32_t* dst = &out.pixels[static_cast<size_t>(y * width)];
        for (int64_t x = 0; x < width; ++x) {
            uint32_t px;
            switch (bpp) {
                case 1: px = palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
                case 4: px = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
                case 8: px = palette[src[x]]; break;
                case 24: px = 0xFF000000u | uint32_t(src[3 * x + 2]) << 16 | uint32_t(src[3 * x + 1]) << 8 | src[3 * x]; break;
                default: {
                    uint32_t v = bpp == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
                    uint32_t av = a.Get(v, 255);
                    if (av) anyAlpha = true;
                    px = av << 24 | r.Get(v, 0) << 16 | g.Get(v, 0) << 8 | b.Get(v, 0);
                }
            }
            dst[x] = px;
        }
    }
    // A plain 32-bit image whose fourth byte is zero everywhere has no alpha channel.
    if (bpp == 32 && compression == 0 && !anyAlpha)
        for (uint32_t& px : out.pixels) px |= 0xFF000000u;
    return true;
}

std::vector<uint8_t> SaveBMP(const TBitmap32& bmp) {
    bool opaque = true;
    for (uint32_t px : bmp.pixels)
        if ((px >> 24) != 255) { opaque = false; break; }
    const int w = bmp.Empty() ? 0 : bmp.width, h = bmp.Empty() ? 0 : bmp.height;
    const int bpp = opaque ? 24 : 32;
    const uint32_t hdrSize = opaque ? 40 : 108;  // 32-bit images carry their masks in a V4 header
    const uint32_t stride = ((uint32_t(w) * bpp + 31) / 32) * 4;
    const uint32_t offset = 14 + hdrSize;
    std::vector<uint8_t> v(offset + size_t(stride) * h, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, static_cast<uint32_t>(v.size()));
    Put32(v, 10, offset);
    Put32(v, 14, hdrSize);
    Put32(v, 18, static_cast<uint32_t>(w));
    Put32(v, 22, static_cast<uint32_t>(h));
    v[26] = 1;
    v[28] = static_cast<uint8_t>(bpp);
    Put32(v, 30, opaque ? 0 : 3);
    Put32(v, 34, stride * h);
    if (!opaque) {
        Put32(v, 54, 0x00FF0000u);
        Put32(v, 58, 0x0000FF00u);
        Put32(v, 62, 0x000000FFu);
        Put32(v, 66, 0xFF000000u);
        Put32(v, 70, 0x73524742u);  // sRGB colour space
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* dst = v.data() + offset + size_t(stride) * (h - 1 - y);
        for (int x = 0; x < w; ++x) {
            uint32_t px = bmp.Pixel(x, y);
            if (opaque) {
                dst[3 * x] = uint8_t(px);
                dst[3 * x + 1] = uint8_t(px >> 8);
                dst[3 * x + 2] = uint8_t(px >> 16);
            } else {
                std::memcpy(dst + 4 * x, &px, 4);
            }
        }
    }
    return v;
}
