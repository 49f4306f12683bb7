// The PNG file form of a TBitmap32: red, green, blue and alpha at 8 bits, no filtering,
// the whole image in one zlib stream.
#pragma once

#include <cstdint>
#include <vector>

struct TBitmap32;

// Empty for an empty bitmap.
std::vector<uint8_t> EncodePNG(const TBitmap32& bmp);
