/*
 * Holds an image as packed 32-bit pixels, with alpha in the top byte followed by red, green and
 * blue, and moves it between memory, files and streams. Records, decoded pictures, BMP data and
 * PNG output all go through the one pixel vector sized by SetSize. PrepareLoaded cleans a loaded
 * sprite by running background removal, edge smoothing and colour bleeding in that order. FillRect
 * draws with per-channel blends or with source-over compositing, and Resized averages
 * supersamples.
 */
#include "resources/BM32_Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "data/Support_Stream.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Image.h"
#include "platform/Platform_Png.h"

// Any dimension below 1 empties the bitmap; otherwise every pixel starts as 0, transparent black.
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
    // Clearing first means every failure below leaves an empty bitmap.
    SetSize(0, 0);
    if (s.ReadInt() != kVersion) return false;
    const int32_t w = s.ReadInt(), h = s.ReadInt();
    if (int64_t(w) * h < 1) return true;  // no pixel block follows
    CStream block = s.ReadBlock();
    if (w < 1 || h < 1) return true;      // two negative sizes: a block, but no pixels
    // The size is computed in 64 bits; a block shorter than the pixels fails, and extra bytes are
    // ignored.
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
    // An empty bitmap writes its sizes and no block, which matches ReadRecord's size check; pixels
    // go out as raw memory, mirroring its memcpy.
    if (Empty()) return;
    CStream block;
    block.WriteBytes(pixels.data(), static_cast<int64_t>(pixels.size()) * 4);
    s.WriteBlock(block);
}

namespace {

uint8_t Channel(uint32_t px, int i) { return static_cast<uint8_t>(px >> (8 * i)); }
uint32_t Alpha(uint32_t px) { return px >> 24; }
uint32_t WithAlpha(uint32_t px, uint32_t a) { return (px & 0x00FFFFFFu) | a << 24; }

// Combines one channel of the fill colour `c` into the pixel's `p`.
uint32_t Combine(EBlend mode, uint32_t p, uint32_t c) {
    // This is applied to all four channels, alpha included. Multiply rounds to nearest, so 200 and
    // 128 give 100. Alpha leaves the channel alone because FillRect composites that mode with
    // Over.
    switch (mode) {
        case EBlend::Copy: return c;
        case EBlend::Add: return std::min<uint32_t>(p + c, 255);
        case EBlend::Subtract: return p > c ? p - c : 0;
        case EBlend::Multiply: return (p * c + 127) / 255;
        case EBlend::Min: return std::min(p, c);
        case EBlend::Max: return std::max(p, c);
        case EBlend::Xor: return p ^ c;
        case EBlend::Alpha: break;
    }
    return p;
}

uint32_t Over(uint32_t dst, uint32_t src) {
    // Source-over with straight alpha: the result alpha is sa plus the destination's remaining
    // share, so sa 128 over opaque gives 128 + 127 = 255. The colours ignore the destination's
    // alpha.
    const uint32_t sa = Alpha(src);
    uint32_t out = (sa + (Alpha(dst) * (255 - sa) + 127) / 255) << 24;
    for (int i = 0; i < 3; ++i) {
        const int d = Channel(dst, i), s = Channel(src, i);
        // Integer division truncates toward zero, so the signed 127 rounds both directions to
        // nearest: 0 toward 255 at sa 128 gives 128, and 255 toward 0 gives 127.
        out |= static_cast<uint32_t>(d + ((s - d) * int(sa) + (s >= d ? 127 : -127)) / 255) << (8 * i);
    }
    return out;
}

}  // namespace

bool TBitmap32::SetFromRGBA(const uint8_t* rgba, int w, int h, bool hasAlpha) {
    // A rejected size returns before SetSize and leaves the bitmap as it was. `rgba` holds 4 × w ×
    // h bytes in red, green, blue, alpha order.
    if (!Platform::ImageSizeAllowed(w, h)) return false;
    constexpr uint32_t kFill = 0xFFFEFFFFu;  // red 254, green 255, blue 255
    SetSize(w, h);
    bool anyAlpha = false;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* p = rgba + 4 * i;
        const uint32_t a = p[3];
        const uint32_t rgb = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        // Without an alpha channel, pixels whose fourth byte is 0 become the opaque fill colour
        // and all others become opaque. With one, an image whose alpha is 0 everywhere is made
        // fully opaque below.
        if (hasAlpha)
            pixels[i] = a << 24 | rgb;
        else
            pixels[i] = a == 0 ? kFill : 0xFF000000u | rgb;
        anyAlpha = anyAlpha || a != 0;
    }
    if (hasAlpha && !anyAlpha)
        for (uint32_t& px : pixels) px |= 0xFF000000u;
    return true;
}

bool TBitmap32::LoadFromMemory(const uint8_t* data, size_t size) {
    Platform::RPicture pic;
    return Platform::DecodePicture(data, size, pic) && SetFromRGBA(pic.rgba.data(), pic.width, pic.height, pic.hasAlpha);
}

bool TBitmap32::LoadFromFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    return Platform::ReadFile(path, bytes) && LoadFromMemory(bytes.data(), bytes.size());
}

std::vector<uint8_t> TBitmap32::EncodePng() const {
    std::vector<uint8_t> png;
    // An empty bitmap and an encoder failure both give an empty vector, which SaveToPng treats as
    // failure.
    if (Empty() || !Platform::EncodePngExact(width, height, pixels, png)) return {};
    return png;
}

bool TBitmap32::SaveToPng(const std::string& path) const {
    const std::vector<uint8_t> png = EncodePng();
    return !png.empty() && Platform::WriteFile(path, png.data(), png.size());
}

TBitmap32 TBitmap32::Resized(int w, int h, int d) const {
    TBitmap32 out;
    if (Empty() || !Platform::ImageSizeAllowed(w, h)) return out;
    // Each output pixel averages a d × d grid of samples. Sample sx of output column x reads
    // source column floor((sx/d + x) / scaleX), so shrinking 4 columns to 2 with d 2 makes output
    // 1 read columns 2 and 3.
    d = std::clamp(d, 1, 16);
    out.SetSize(w, h);
    const double scaleX = double(w) / width, scaleY = double(h) / height;
    const double samples = double(d) * d;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < d; ++sy) {
                const int row = std::min(int(std::floor((double(sy) / d + y) / scaleY)), height - 1);
                for (int sx = 0; sx < d; ++sx) {
                    const int col = std::min(int(std::floor((double(sx) / d + x) / scaleX)), width - 1);
                    const uint32_t px = Pixel(col, row);
                    // Transparent samples add nothing but still count in the divisor, so edge
                    // pixels lose colour and alpha together: three opaque red samples of four give
                    // red and alpha 191.
                    if (Alpha(px) == 0) continue;
                    for (int i = 0; i < 4; ++i) sum[i] += Channel(px, i);
                }
            }
            uint32_t px = 0;
            for (int i = 0; i < 4; ++i) px |= static_cast<uint32_t>(std::nearbyint(sum[i] / samples)) << (8 * i);
            out.Pixel(x, y) = px;
        }
    }
    return out;
}

void TBitmap32::FillRect(int x, int y, int w, int h, uint32_t colour, EBlend mode) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The rectangle is clipped to the bitmap, with x + w computed in 64 bits; a zero or negative
    // width or height draws nothing.
    const int x1 = int(std::min<int64_t>(int64_t(x) + w, width)), y1 = int(std::min<int64_t>(int64_t(y) + h, height));
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            uint32_t& p = Pixel(px, py);
            if (mode == EBlend::Alpha) {
                p = Over(p, colour);
                continue;
            }
            uint32_t out = 0;
            for (int i = 0; i < 4; ++i) out |= Combine(mode, Channel(p, i), Channel(colour, i)) << (8 * i);
            p = out;
        }
    }
}

void TBitmap32::RemoveBackground() {
    if (Empty()) return;
    // The key is the bottom-left pixel's colour without its alpha; every pixel of that colour
    // becomes fully transparent but keeps its colour.
    const uint32_t key = Pixel(0, height - 1) & 0x00FFFFFFu;
    for (uint32_t& px : pixels)
        if ((px & 0x00FFFFFFu) == key) px = WithAlpha(px, 0);
}

void TBitmap32::SmoothEdges() {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each fully transparent pixel lowers by 32 the alpha of every pixel in its 3 × 3
            // block that has at least 32, so an opaque pixel beside three transparent ones ends at
            // 159. Changes apply during the scan, so a pixel brought to 0 counts as transparent
            // once the scan reaches it.
            if (Alpha(Pixel(x, y)) != 0) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
                    uint32_t& n = Pixel(nx, ny);
                    if (Alpha(n) >= 32) n = WithAlpha(n, Alpha(n) - 32);
                }
            }
        }
    }
}

void TBitmap32::BleedColours() {
    static const int kDx[4] = {-1, 1, 0, 0}, kDy[4] = {0, 0, -1, 1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t& px = Pixel(x, y);
            // A transparent pixel takes the colour of its first neighbour with any alpha, checked
            // left, right, up, then down, and stays transparent; pixels filled this way keep alpha
            // 0, so they pass nothing on.
            if (Alpha(px) != 0) continue;
            for (int k = 0; k < 4; ++k) {
                const uint32_t n = PixelAt(x + kDx[k], y + kDy[k]);
                if (Alpha(n) != 0) {
                    px = WithAlpha(n, 0);
                    break;
                }
            }
        }
    }
}

void TBitmap32::AlphaFrom(const TBitmap32& other) {
    const int w = std::min(width, other.width), h = std::min(height, other.height);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t o = other.Pixel(x, y);
            uint32_t& px = Pixel(x, y);
            // Alpha is scaled by the other image's brightness over the overlapping area only:
            // alpha 255 over grey 128 gives 255 × 384 / 765 = 128.
            px = WithAlpha(px, Alpha(px) * (Channel(o, 0) + Channel(o, 1) + Channel(o, 2)) / 765);
        }
    }
}

bool OpenResourceFile(const std::string& path, int32_t magic, int32_t version, CStream& body) {
    std::vector<uint8_t> bytes;
    if (!Platform::ReadFile(path, bytes)) return false;
    try {
        CStream file(std::move(bytes));
        // The magic number lies outside the compressed block and the version inside it; on success
        // `body` is positioned just after the version.
        if (file.ReadInt() != magic) return false;
        body = file.ReadCompressedBlock();
        return body.ReadInt() == version;
    } catch (const std::exception&) {  // a damaged block, or one too large to hold
        return false;
    }
}

void TBitmap32::PrepareLoaded(bool removeBackground, bool smooth) {
    // Bleeding comes last, so pixels that smoothing brought to alpha 0 also get a neighbour's
    // colour.
    if (removeBackground) RemoveBackground();
    if (smooth) SmoothEdges();
    if (removeBackground) BleedColours();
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
        // `shift` is the mask's lowest set bit and `max` the field's largest value: mask 0x7C00
        // gives shift 10 and max 31, so a field value of 16 becomes (16 × 255 + 15) / 31 = 132.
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
    // The 14-byte file header is followed by the info header, which starts with its own size; 12
    // bytes means the core header, with 16-bit sizes.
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
            // Only headers of 56 bytes or more, or compression 6, carry an alpha mask; otherwise
            // masks[3] stays 0 and alpha reads as 255.
            if (hdrSize >= 56 || compression == 6) {
                if (size < maskAt + 16) return false;
                masks[3] = Le32(data + maskAt + 12);
            }
        } else if (compression != 0) {
            return false;
        }
    }
    // A negative height marks rows stored top to bottom; otherwise the first stored row is the
    // bottom one.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width < 1 || height < 1 || width > 65535 || height > 65535) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;

    // Rows are padded to 4 bytes, so 3 pixels at 24 bits take 72 bits, rounded up to 12 bytes. The
    // subtraction below cannot wrap because the offset is checked first.
    const uint64_t stride = ((uint64_t(width) * bpp + 31) / 32) * 4;
    if (pixelOffset > size || stride * height > size - pixelOffset) return false;

    // Palette for indexed images.
    uint32_t palette[256] = {};
    if (bpp <= 8) {
        const size_t entry = hdrSize == 12 ? 3 : 4;
        // Core headers use 3-byte entries and the others 4, in blue, green, red order, made
        // opaque. Entries past the end of the data stay 0, which is transparent black.
        size_t count = colorsUsed ? colorsUsed : (1u << bpp);
        if (count > 256) count = 256;
        const size_t at = 14 + hdrSize;
        for (size_t i = 0; i < count && at + i * entry + 3 <= size; ++i) {
            const uint8_t* c = data + at + i * entry;
            palette[i] = 0xFF000000u | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
        }
    }

    // Uncompressed 16-bit pixels default to 5 bits per colour; 32-bit ones default to 8 bits per
    // colour, with alpha in the top byte.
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
                // Indexed pixels put the leftmost pixel in the high bits: bit 7 for 1 bit, the
                // high nibble for 4 bits.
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

std::vector<uint8_t> SaveBMP(const TBitmap32& bmp, bool always32) {
    // The image counts as opaque only when every alpha is 255 and `always32` is false. Opaque
    // images use 24 bits and a 40-byte header, others 32 bits with masks, so 5 pixels at 24 bits
    // make 16-byte rows.
    bool opaque = !always32;
    for (size_t i = 0; opaque && i < bmp.pixels.size(); ++i) opaque = (bmp.pixels[i] >> 24) == 255;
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
        // Rows are written bottom to top, matching the positive height in the header.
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

std::optional<TBitmap32> ReadStreamImage(CStream& s) {
    // A false flag means no image; a block that LoadBMP rejects also gives nullopt.
    if (!s.ReadBool()) return std::nullopt;
    CStream block = s.ReadCompressedBlock();
    TBitmap32 bmp;
    if (!LoadBMP(block.Data(), static_cast<size_t>(block.Size()), bmp)) return std::nullopt;
    return bmp;
}

void WriteStreamImage(CStream& s, const TBitmap32* image) {
    // A null image writes only the false flag; otherwise the image goes as a BMP inside a
    // compressed block, the form ReadStreamImage reads back.
    s.WriteBool(image != nullptr);
    if (!image) return;
    std::vector<uint8_t> bmp = SaveBMP(*image);
    s.WriteCompressedBlock(CStream(std::move(bmp)));
}
