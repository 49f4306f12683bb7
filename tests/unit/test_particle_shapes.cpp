// The procedurally drawn pictures of the built-in particle shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "library/Particle_Shapes.h"

namespace {

// The low byte is taken as the grey level, and the first test checks that the red, green and blue
// bytes are equal, so this one byte stands for all three channels.
uint32_t Grey(const TBitmap32& bmp, int x, int y) { return bmp.Pixel(x, y) & 0xFFu; }

TEST(ParticleShapes, OpaqueGreyMasksOnAWhiteBase) {
    const std::vector<TBitmap32> pictures = ParticleShapePictures();
    // There is one picture more than there are shapes: index 0 is the white base checked below,
    // and shape i sits at index i from 1 up.
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kParticleShapeCount + 1));
    for (const TBitmap32& bmp : pictures) {
        ASSERT_EQ(bmp.width, kParticleShapeSize);
        ASSERT_EQ(bmp.height, kParticleShapeSize);
        ASSERT_EQ(bmp.pixels.size(), static_cast<size_t>(kParticleShapeSize * kParticleShapeSize));
    }
    // The base picture has every bit set, so it is opaque white, with no mask in it.
    for (uint32_t p : pictures[0].pixels) ASSERT_EQ(p, 0xFFFFFFFFu);
    for (int i = 1; i <= kParticleShapeCount; ++i) {
        for (uint32_t p : pictures[i].pixels) {
            // Each shape is fully opaque (top byte 0xFF), so the shape lives only in the grey
            // level, and each of the other two channel bytes must equal the low byte.
            ASSERT_EQ(p >> 24, 0xFFu) << "shape " << i;
            ASSERT_EQ((p >> 16) & 0xFFu, p & 0xFFu) << "shape " << i;
            ASSERT_EQ((p >> 8) & 0xFFu, p & 0xFFu) << "shape " << i;
        }
    }
    // A second call must give equal bitmaps, so the pictures cannot depend on state left behind by
    // an earlier call.
    EXPECT_EQ(ParticleShapePictures(), pictures);  // the same on every call
}

TEST(ParticleShapes, CentredAndSized) {
    // Area: the summed coverage in pixels. The border: the outermost ring of pixels, which
    // stays (nearly) black except for the square and the line.
    const struct {
        const char* name;
        double minArea, maxArea;
        bool blackBorder;
    } cases[] = {
        {"pixel", 3, 9, true},        {"disk", 2700, 2950, true},    {"square", 3500, 3700, true},
        {"line", 100, 220, false},    {"star", 900, 1400, true},     {"circle", 380, 560, true},
        {"ring", 900, 1600, true},    {"sphere", 1300, 2300, true},  {"flare", 60, 500, true},
        {"spark", 30, 250, true},     {"explosion", 900, 2400, true}, {"cloud", 1200, 2400, true},
        {"smoke", 250, 700, true},    {"snow", 200, 600, true},
    };
    // The table must have one row per shape, so adding a shape without a row here fails to
    // compile.
    static_assert(std::size(cases) == kParticleShapeCount);
    const std::vector<TBitmap32> pictures = ParticleShapePictures();
    const int last = kParticleShapeSize - 1;
    for (int i = 0; i < kParticleShapeCount; ++i) {
        SCOPED_TRACE(cases[i].name);
        // Row i of the table describes picture i + 1, because picture 0 is the white base.
        const TBitmap32& bmp = pictures[i + 1];
        double sum = 0, sx = 0, sy = 0;
        uint32_t border = 0;
        for (int y = 0; y <= last; ++y) {
            for (int x = 0; x <= last; ++x) {
                const uint32_t g = Grey(bmp, x, y);
                sum += g;
                // These are grey-weighted sums of the coordinates; dividing them by sum below
                // gives the centroid of the shape.
                sx += g * x;
                sy += g * y;
                if (x == 0 || y == 0 || x == last || y == last) border = std::max(border, g);
            }
        }
        ASSERT_GT(sum, 0);
        // 31.5 is the middle of the indices 0 to 63, so this check takes the side to be 64 pixels
        // and lets the centroid drift up to 1.5 pixels.
        EXPECT_NEAR(sx / sum, 31.5, 1.5);
        EXPECT_NEAR(sy / sum, 31.5, 1.5);
        // Dividing by 255 turns grey into coverage, so one full-white pixel adds 1 to the area and
        // a half-grey one adds about 0.5.
        EXPECT_GE(sum / 255, cases[i].minArea);
        EXPECT_LE(sum / 255, cases[i].maxArea);
        if (cases[i].blackBorder) {
            // A border maximum of 8 out of 255 still counts as black, so faint edge shading
            // passes.
            EXPECT_LE(border, 8u);
        }
    }
    // The pixel is a full-white dot; the circle is hollow, bright at radius 30.
    EXPECT_EQ(Grey(pictures[1], 31, 31), 255u);
    // Both 31,31 and 32,32 are full white, so the dot spans the two middle rows and columns; the
    // area of 3 to 9 keeps it small.
    EXPECT_EQ(Grey(pictures[1], 32, 32), 255u);
    // Picture 6 is table row 5, the circle.
    const TBitmap32& circle = pictures[6];
    for (int y = 24; y < 40; ++y) {
        // The 16 by 16 block around the centre must be exactly 0, which shows the circle is
        // hollow.
        for (int x = 24; x < 40; ++x) ASSERT_EQ(Grey(circle, x, y), 0u);
    }
    // These four probes each lie 29.5 pixels from the 31.5 centre along one axis, on the bright
    // rim.
    EXPECT_GE(Grey(circle, 2, 31), 200u);
    EXPECT_GE(Grey(circle, 61, 32), 200u);
    EXPECT_GE(Grey(circle, 31, 2), 200u);
    EXPECT_GE(Grey(circle, 32, 61), 200u);
}

}  // namespace
