// TBitmap32: a 32-bit image in memory, and the Windows BMP file form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CStream;

struct TBitmap32 {
    int width = 0;
    int height = 0;
    // Rows top to bottom; each pixel is the bytes blue, green, red, alpha, that is the
    // little-endian value 0xAARRGGBB.
    std::vector<uint32_t> pixels;

    static constexpr int32_t kVersion = 800;
    // The bitmap record; false on a wrong version (the bitmap is then empty) or a short block.
    bool ReadRecord(CStream& s);
    void WriteRecord(CStream& s) const;

    void SetSize(int w, int h);
    bool Empty() const { return width < 1 || height < 1; }
    uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& Pixel(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    bool operator==(const TBitmap32&) const = default;
};

// Decodes a complete BMP file (file header included): 1, 4, 8, 16, 24 and 32 bits per
// pixel, uncompressed or with bit fields, bottom-up or top-down. Images without an alpha
// channel come out opaque. Returns false for anything else.
bool LoadBMP(const uint8_t* data, size_t size, TBitmap32& out);
// Encodes a bottom-up BMP file: 24 bits when every pixel is opaque, otherwise 32 bits
// with an alpha mask.
std::vector<uint8_t> SaveBMP(const TBitmap32& bmp);
