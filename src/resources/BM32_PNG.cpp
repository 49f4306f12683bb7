/*
 * Encodes a TBitmap32 as a complete PNG byte vector. EncodePNG writes the 8-byte signature, an
 * IHDR chunk with the size and 8-bit RGBA settings, a single IDAT chunk holding every row deflated
 * together, and an empty IEND chunk. Chunk frames each chunk with its length and checksum.
 */
#include "resources/BM32_PNG.h"

#include <zlib.h>

#include "data/Support_Stream.h"
#include "resources/BM32_Bitmap.h"

namespace {

// Most significant byte first: 13 becomes 00 00 00 0D.
void PutBE32(std::vector<uint8_t>& v, uint32_t x) {
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<uint8_t>(x >> shift));
}

// Length, type, data and the CRC-32 of type and data.
void Chunk(std::vector<uint8_t>& png, const char type[4], const std::vector<uint8_t>& data) {
    PutBE32(png, static_cast<uint32_t>(data.size()));
    const size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // zlib's crc32 starts from 0 and runs over every byte appended since typeAt, so it covers the
    // type and data but not the length.
    const uLong crc = crc32(0L, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt));
    PutBE32(png, static_cast<uint32_t>(crc));
}

}  // namespace

std::vector<uint8_t> EncodePNG(const TBitmap32& bmp) {
    if (bmp.Empty()) return {};
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> png(kSignature, kSignature + 8);

    std::vector<uint8_t> header;
    PutBE32(header, static_cast<uint32_t>(bmp.width));
    PutBE32(header, static_cast<uint32_t>(bmp.height));
    // Colour type 6 is RGBA; the three zeros are compression method 0, filter method 0 and no
    // interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});  // depth, RGBA, deflate, no filter, no interlace
    Chunk(png, "IHDR", header);

    // Each row gets one leading filter byte, so a 3-pixel-wide image has 13-byte rows.
    const size_t rowBytes = size_t(bmp.width) * 4 + 1;
    std::vector<uint8_t> raw(rowBytes * bmp.height);
    for (int y = 0; y < bmp.height; ++y) {
        uint8_t* row = &raw[rowBytes * y];
        row[0] = 0;  // filter: none
        for (int x = 0; x < bmp.width; ++x) {
            const uint32_t px = bmp.Pixel(x, y);
            uint8_t* out = row + 1 + 4 * x;
            // Reorders 0xAARRGGBB into red, green, blue, alpha: 0x80FF2010 becomes FF 20 10 80.
            out[0] = static_cast<uint8_t>(px >> 16);
            out[1] = static_cast<uint8_t>(px >> 8);
            out[2] = static_cast<uint8_t>(px);
            out[3] = static_cast<uint8_t>(px >> 24);
        }
    }
    Chunk(png, "IDAT", Deflate(raw.data(), static_cast<int64_t>(raw.size())));
    Chunk(png, "IEND", {});
    return png;
}
