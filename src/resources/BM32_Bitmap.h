// TBitmap32: a 32-bit image in memory, the picture files it loads, the image operations of
// the resources, and the Windows BMP file form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CStream;

// How FillRect combines the colour with each pixel, channel by channel (alpha included
// unless said otherwise).
enum class EBlend : int32_t {
    Copy,      // the colour replaces the pixel
    Add,       // sum, at most 255
    Subtract,  // pixel minus colour, at least 0
    Multiply,  // pixel × colour / 255, rounded
    Min,
    Max,
    Alpha,     // the colour drawn over the pixel with the colour's alpha ("over")
    Xor,
};

struct TBitmap32 {
    int width = 0;
    int height = 0;
    // Rows top to bottom; each pixel is the bytes blue, green, red, alpha, that is the
    // little-endian value 0xAARRGGBB.
    std::vector<uint32_t> pixels;

    TBitmap32() = default;
    TBitmap32(int w, int h) { SetSize(w, h); }  // all bytes 0

    static constexpr int32_t kVersion = 800;
    // The bitmap record; false on a wrong version (the bitmap is then empty) or a short block.
    bool ReadRecord(CStream& s);
    void WriteRecord(CStream& s) const;

    // Every byte 0; a dimension below 1 empties the bitmap.
    void SetSize(int w, int h);
    void Clear() { SetSize(0, 0); }
    bool Empty() const { return width < 1 || height < 1; }
    uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& Pixel(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    // The pixel, or `outside` for a position outside the image.
    uint32_t PixelAt(int x, int y, uint32_t outside = 0) const {
        return x >= 0 && y >= 0 && x < width && y < height ? Pixel(x, y) : outside;
    }
    bool operator==(const TBitmap32&) const = default;

    // Takes a decoded picture (red, green, blue, alpha bytes). With an alpha channel the
    // pixels are copied, and when every alpha is 0 every alpha becomes 255. Without one the
    // picture counts as drawn onto a bitmap filled with red 254, green 255, blue 255: its
    // transparent pixels show that colour, and everything is opaque. False (and the bitmap
    // unchanged) for a size beyond the image limits.
    bool SetFromRGBA(const uint8_t* rgba, int w, int h, bool hasAlpha);
    // Any picture format the image library reads; false (bitmap unchanged) for a missing,
    // damaged, unsupported or oversized file. `path` is a host path.
    bool LoadFromFile(const std::string& path);
    bool LoadFromMemory(const uint8_t* data, size_t size);
    // The PNG file form: 8-bit red, green, blue and alpha, every pixel as it is. Empty for an
    // empty bitmap, which SaveToPng refuses.
    std::vector<uint8_t> EncodePng() const;
    bool SaveToPng(const std::string& path) const;

    // A copy resized to w × h with d × d samples per pixel (d below 1 counts as 1, above 16
    // as 16); samples with alpha 0 add nothing, every channel is the sum over d × d.
    // Empty when the target size is empty or beyond the image limits.
    TBitmap32 Resized(int w, int h, int d) const;
    // Combines `colour` (0xAARRGGBB) into the rectangle, clipped to the image.
    void FillRect(int x, int y, int w, int h, uint32_t colour, EBlend mode);
    // Every pixel with the red, green and blue of the bottom-left pixel gets alpha 0.
    void RemoveBackground();
    // Lowers by 32 the alpha (of 32 or more) of the neighbours of every transparent pixel,
    // in place row by row, so edges fade out.
    void SmoothEdges();
    // Transparent pixels take the colour of their first visible neighbour (left, right,
    // above, below) so that filtering does not pull in the colour of invisible pixels.
    void BleedColours();
    // alpha × (red + green + blue of the other's pixel) div 765, over the common area.
    void AlphaFrom(const TBitmap32& other);
    // The treatment of a loaded picture: background removal, edge smoothing, bleeding.
    void PrepareLoaded(bool removeBackground, bool smooth);
};

// The sprite and background file forms: an int magic number, then a compressed block that
// starts with an int version. Reads the file and gives the block after the version; false
// for a missing file, a wrong magic or version or a damaged block.
bool OpenResourceFile(const std::string& path, int32_t magic, int32_t version, CStream& body);

// Decodes a complete BMP file (file header included): 1, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed or with bit fields, bottom-up or top-down. Images without an alpha
// channel come out opaque. Returns false for anything else.
bool LoadBMP(const uint8_t* data, size_t size, TBitmap32& out);
// Encodes a bottom-up BMP file: 24 bits when every pixel is opaque, otherwise 32 bits
// with an alpha mask; `always32` writes 32 bits with the alpha whatever it is.
std::vector<uint8_t> SaveBMP(const TBitmap32& bmp, bool always32 = false);

// An image of the game data as it travels in a stream: a flag, then when set a compressed
// BMP file. A present image whose BMP cannot be decoded gives nothing; its bytes are consumed.
std::optional<TBitmap32> ReadStreamImage(CStream& s);
void WriteStreamImage(CStream& s, const TBitmap32* image);
