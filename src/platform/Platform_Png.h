// PNG files in and out, pixel for pixel: what the packer stores images as. No conversion
// happens on the way (transparent pixels keep their colour, an all-transparent image stays
// transparent).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Pixels are 0xAARRGGBB values, rows top to bottom.
bool EncodePngExact(int width, int height, const std::vector<uint32_t>& pixels, std::vector<uint8_t>& out);
// False for a damaged or unsupported file, or one larger than 2^26 pixels.
bool DecodePngExact(const std::vector<uint8_t>& bytes, int& width, int& height, std::vector<uint32_t>& pixels,
                    std::string& error);

}  // namespace Platform
