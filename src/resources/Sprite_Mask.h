// TMask: the collision mask of one sprite image, and how masks are made from images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CStream;
struct TBitmap32;

// Box kinds and shapes of the mask parameters.
enum : int32_t { kBoxAutomatic = 0, kBoxFullImage = 1, kBoxManual = 2 };
enum : int32_t { kShapePrecise = 0, kShapeRectangle = 1, kShapeEllipse = 2, kShapeDiamond = 3 };

struct RMaskParams {
    int32_t boxKind = kBoxAutomatic;  // any value but 0 and 1 means the manual box
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // the manual box
    int32_t shape = kShapePrecise;    // an unknown shape sets no bit
    int32_t tolerance = 0;            // precise: a pixel counts when its alpha is above it
};

struct TMask {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> bits;  // one per pixel, row by row
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive; outside it every bit is false

    bool Bit(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < width && y < height && bits[static_cast<size_t>(y) * width + x];
    }

    // The mask of an image: its size, the box of the parameters and the shape's bits inside
    // the box. A null image gives an empty mask with box 0, 0, 0, 0. An automatic box of an
    // image with nothing visible stays inverted (left = width-1 > right = 0) and no bit is set.
    void Make(const TBitmap32* image, const RMaskParams& p);
    // Adds a further image to a mask shared by several images: the box becomes the union
    // of both, and the bits change only inside this mask's own size.
    void Merge(const TBitmap32& image, const RMaskParams& p);

    static constexpr int32_t kVersion = 800;
    bool ReadRecord(CStream& s);
    void WriteRecord(CStream& s) const;

private:
    uint8_t& At(int32_t x, int32_t y) { return bits[static_cast<size_t>(y) * width + x]; }
    // Sets every bit inside both the mask and the given box to `shape`'s test on that box.
    void FillShape(int32_t shape, int32_t l, int32_t t, int32_t r, int32_t b);
};
