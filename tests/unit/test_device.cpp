// The texture table, and the drawing device off screen: what is drawn reads back pixel for
// pixel, and the screen saves as PNG or BMP.
#include <gtest/gtest.h>

#include "game/Game_State.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_Device.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Window.h"
#include "resources/BM32_Bitmap.h"
#include "TestSupport.h"

namespace {

TEST(Textures, SlotsAreReusedAndSizesArePowersOfTwo) {
    RTestGame t;  // no device: the table keeps its books all the same
    RGame& g = t.game;
    const int32_t a = TextureCreate(g.graphics, 20, 30, false), b = TextureCreate(g.graphics, 32, 32, false),
                  c = TextureCreate(g.graphics, 1, 100, false);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    EXPECT_DOUBLE_EQ(TextureWidthFraction(g.graphics, a), 0.625);
    EXPECT_DOUBLE_EQ(TextureHeightFraction(g.graphics, a), 0.9375);
    EXPECT_DOUBLE_EQ(TextureWidthFraction(g.graphics, b), 1.0);
    EXPECT_DOUBLE_EQ(TextureHeightFraction(g.graphics, c), 100.0 / 128);
    TextureFree(g.graphics, b);
    EXPECT_FALSE(TextureExists(g.graphics, b));
    EXPECT_DOUBLE_EQ(TextureWidthFraction(g.graphics, b), 1.0);  // an invalid id reads 1
    EXPECT_EQ(TextureCreate(g.graphics, 4, 4, false), b);        // the freed slot first
    EXPECT_EQ(TextureCreate(g.graphics, 4, 4, false), 3);        // then the table grows
    EXPECT_EQ(TextureCreate(g.graphics, 0, 4, false), -1);
    EXPECT_FALSE(TextureExists(g.graphics, -1));
    EXPECT_FALSE(TextureExists(g.graphics, 99));
}

// A game with a 64 x 48 screen on an off-screen device.
struct RDeviceGame : RTestGame {
    bool ok = false;
    RDeviceGame() {
        if (!Platform::VideoStart(true)) return;
        game.graphics.window = std::make_unique<Platform::CWindow>();
        ok = game.graphics.window->Create("test", 64, 48, false) && DeviceInitialise(game.graphics, 64, 48, false);
        if (ok) SetInterpolation(game.graphics, false);
    }
    uint32_t Pixel(int x, int y) {
        TBitmap32 b;
        return ReadScreen(game.graphics, x, y, 1, 1, b) ? b.pixels[0] : 0;
    }
};

TEST(Device, WhatIsDrawnReadsBack) {
    RDeviceGame t;
    if (!t.ok) GTEST_SKIP() << "no off-screen OpenGL here";
    RGame& g = t.game;
    ClearTarget(g.graphics, 0x00FF00);  // green, red in the low byte
    TBitmap32 picture(3, 2);
    for (uint32_t& p : picture.pixels) p = 0xFF0000FFu;  // opaque blue
    picture.Pixel(2, 1) = 0x00000000u;                    // one transparent pixel
    const int32_t id = TextureFromImage(g.graphics, picture);
    ASSERT_GE(id, 0);
    DrawTexturePlain(g.graphics, id, 10, 20);
    // Exactly the picture's pixels, at whole positions, with the transparent one blended.
    EXPECT_EQ(t.Pixel(10, 20), 0xFF0000FFu);
    EXPECT_EQ(t.Pixel(12, 21), 0xFF00FF00u);
    EXPECT_EQ(t.Pixel(9, 20), 0xFF00FF00u);
    EXPECT_EQ(t.Pixel(13, 20), 0xFF00FF00u);
    EXPECT_EQ(t.Pixel(10, 22), 0xFF00FF00u);
    // Half alpha over green, the colour with red in the low byte modulating the texture.
    DrawTextureTransformed(g.graphics, id, 0x0000FF, 0, 0, 30, 30, 1, 1, 0, 0.5);
    const uint32_t mixed = t.Pixel(30, 30);
    EXPECT_NEAR(int((mixed >> 8) & 255), 128, 1);  // green halved
    EXPECT_NEAR(int(mixed & 255), 0, 1);          // blue times red is nothing
    // Rotated a quarter turn counter-clockwise about the anchor, which keeps the top-left
    // texel: the 3 x 2 picture now stands 2 wide and 3 high, from the anchor up and right.
    DrawTextureTransformed(g.graphics, id, 0xFFFFFF, 0, 0, 50, 40, 1, 1, M_PI / 2, 1);
    for (auto [x, y] : {std::pair{50, 40}, {51, 40}, {50, 38}, {51, 39}})
        EXPECT_EQ(t.Pixel(x, y), 0xFF0000FFu) << x << "," << y;
    EXPECT_EQ(t.Pixel(51, 38), 0xFF00FF00u);  // the transparent texel, now at the top right
    for (auto [x, y] : {std::pair{50, 37}, {52, 39}, {49, 39}, {50, 41}})
        EXPECT_EQ(t.Pixel(x, y), 0xFF00FF00u) << x << "," << y;
}

TEST(Device, ScreenSavesAsPngOrBmpAndPartsAreCut) {
    RDeviceGame t;
    if (!t.ok) GTEST_SKIP() << "no off-screen OpenGL here";
    RGame& g = t.game;
    CScratchDir dir;
    ClearTarget(g.graphics, 0x0000FF);  // red
    struct RCase {
        const char* name;
        int32_t x, y, w, h;
        bool written;
        int width, height;
    } cases[] = {
        {"whole.PNG", 0, 0, 64, 48, true, 64, 48},   // the extension in any case
        {"whole.jpg", 0, 0, 64, 48, true, 64, 48},   // anything else is BMP data
        {"part.png", 50, 40, 100, 100, true, 14, 8}, // cut to the screen
        {"left.png", -5, -5, 10, 10, true, 10, 10},  // from 0, 0 on, as long as asked
        {"none.png", 64, 10, 5, 5, false, 0, 0},     // nothing left of it
    };
    for (const RCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveScreen(g.graphics, dir.File(c.name), c.x, c.y, c.w, c.h), c.written);
        TBitmap32 b;
        EXPECT_EQ(b.LoadFromFile(dir.File(c.name)), c.written);
        if (!c.written) continue;
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.Pixel(0, 0), 0xFFFF0000u);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Platform::ReadFile(dir.File("whole.jpg"), bytes));
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
}

}  // namespace
