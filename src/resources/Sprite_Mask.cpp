/*
 * Builds the collision mask of an image, one byte per pixel set where the pixel counts, together
 * with a box around the set area. Make picks the box (from the visible pixels, the whole image, or
 * a manual box clipped to the image) and then fills either a shape or the visible pixels inside
 * it. Merge makes a mask for another image and joins it into this one. Records store the box in
 * the order left, right, bottom, top.
 */
#include "resources/Sprite_Mask.h"

#include <algorithm>
#include <cmath>

#include "data/Support_Stream.h"
#include "resources/BM32_Bitmap.h"

namespace {

// Whether (x, y) lies inside the ellipse or diamond fitted to the box l, t, r, b.
bool InShape(int32_t shape, int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b) {
    // The radii reach half a pixel past the edge pixels. For box 0 to 9, cx is 4.5 and rx is 5.0,
    // so pixel 0 gives dx = -0.9 and lies inside.
    const double cx = (l + r) / 2.0, rx = cx - l + 0.5;
    const double cy = (t + b) / 2.0, ry = cy - t + 0.5;
    // A box with right below left, or bottom above top, has no inside.
    if (rx <= 0 || ry <= 0) return false;
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return shape == kShapeEllipse ? dx * dx + dy * dy < 1 : std::abs(dx) + std::abs(dy) < 1;
}

}  // namespace

void TMask::FillShape(int32_t shape, int32_t l, int32_t t, int32_t r, int32_t b) {
    for (int32_t y = std::max(t, 0); y <= std::min(b, height - 1); ++y) {
        for (int32_t x = std::max(l, 0); x <= std::min(r, width - 1); ++x) {
            // A shape number other than these leaves the bits as they were.
            if (shape == kShapeRectangle)
                At(x, y) = 1;
            else if (shape == kShapeEllipse || shape == kShapeDiamond)
                At(x, y) = InShape(shape, x, y, l, t, r, b);
        }
    }
}

void TMask::Make(const TBitmap32* image, const RMaskParams& p) {
    bits.clear();
    width = height = left = top = right = bottom = 0;
    if (!image || image->Empty()) return;
    width = image->width, height = image->height;
    bits.assign(static_cast<size_t>(width) * height, 0);
    // A pixel counts when its alpha, the top byte, is above the tolerance; with tolerance 0, alpha
    // 1 counts and alpha 0 does not.
    const auto visible = [&](int32_t x, int32_t y) { return int32_t(image->Pixel(x, y) >> 24) > p.tolerance; };
    if (p.boxKind == kBoxAutomatic) {
        // The box starts inverted. When no pixel is visible it stays that way (for example left 9,
        // right 0 in an image 10 wide), so the filling loops below run zero times and the mask
        // stays clear.
        left = width - 1, top = height - 1, right = 0, bottom = 0;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (!visible(x, y)) continue;
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
        }
    } else if (p.boxKind == kBoxFullImage) {
        left = 0, top = 0, right = width - 1, bottom = height - 1;
    } else {
        left = std::max(p.left, 0), top = std::max(p.top, 0);
        right = std::min(p.right, width - 1), bottom = std::min(p.bottom, height - 1);
    }
    // For shapes other than precise, the pixels inside the box are ignored and only the shape is
    // filled.
    if (p.shape != kShapePrecise) {
        FillShape(p.shape, left, top, right, bottom);
        return;
    }
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) At(x, y) = visible(x, y);
}

void TMask::Merge(const TBitmap32& image, const RMaskParams& p) {
    TMask other;
    other.Make(&image, p);
    // The box becomes the union of both boxes.
    left = std::min(left, other.left), top = std::min(top, other.top);
    right = std::max(right, other.right), bottom = std::max(bottom, other.bottom);
    // For shapes other than precise, the shape is filled again over the whole joined box.
    if (p.shape != kShapePrecise) {
        FillShape(p.shape, left, top, right, bottom);
        return;
    }
    // Only the area both masks cover is joined, so pixels of a larger image beyond this mask's
    // size are dropped.
    for (int32_t y = 0; y < std::min(height, other.height); ++y)
        for (int32_t x = 0; x < std::min(width, other.width); ++x) At(x, y) |= other.At(x, y);
}

bool TMask::ReadRecord(CStream& s) {
    if (s.ReadInt() != kVersion) return false;
    width = s.ReadInt();
    height = s.ReadInt();
    // The box is stored as left, right, bottom, top.
    left = s.ReadInt();
    right = s.ReadInt();
    bottom = s.ReadInt();
    top = s.ReadInt();
    bits.clear();
    // A mask with no width or height reads as empty and keeps the box as stored.
    if (width < 1 || height < 1) {
        width = height = 0;
        return true;
    }
    // The product is formed in 64 bits, so large sizes cannot overflow 32 bits before the count is
    // checked.
    const int64_t n = int64_t(width) * height;
    s.CheckCount(n, 4);
    bits.resize(static_cast<size_t>(n));
    for (uint8_t& b : bits) b = s.ReadBool() ? 1 : 0;
    return true;
}

void TMask::WriteRecord(CStream& s) const {
    s.WriteInt(kVersion);
    s.WriteInt(width);
    s.WriteInt(height);
    s.WriteInt(left);
    s.WriteInt(right);
    s.WriteInt(bottom);
    s.WriteInt(top);
    for (uint8_t b : bits) s.WriteBool(b != 0);
}
