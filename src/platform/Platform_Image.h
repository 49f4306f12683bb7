// Picture file decoding: every format the image library reads (PNG, BMP, JPEG, TGA, GIF
// first frame, PSD, PNM...) and the frames of animated GIF files with their disposal
// methods. Pictures beyond the size limits are refused before any pixel is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Platform {

constexpr int kMaxImageSide = 32768;
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;
// Whether a picture of this size may be held in memory (both sides at least 1).
bool ImageSizeAllowed(int64_t width, int64_t height);

struct RPicture {
    int width = 0, height = 0;
    // The file has an alpha channel. False for pictures without one and for pictures whose
    // transparency is a colour index (GIF): their transparent pixels come out with alpha 0.
    bool hasAlpha = false;
    std::vector<uint8_t> rgba;  // red, green, blue, alpha; rows top to bottom
};
// False for damaged, unsupported or oversized pictures.
bool DecodePicture(const uint8_t* data, size_t size, RPicture& out);

struct RGifFrame {
    int left = 0, top = 0, width = 0, height = 0;  // the frame's place on the canvas
    int disposal = 0;                              // 0 to 7, from the graphic control extension
    std::vector<uint8_t> rgba;                     // width × height pixels; transparent ones alpha 0
};
struct RGifAnimation {
    int width = 0, height = 0;  // the canvas (logical screen)
    std::vector<RGifFrame> frames;
};
// Decodes every frame of a GIF file. A truncated frame keeps the pixels decoded so far
// (the rest transparent); false when no frame can be read, the canvas is oversized or all
// frames together would exceed the pixel limit.
bool DecodeGif(const uint8_t* data, size_t size, RGifAnimation& out);

}  // namespace Platform
