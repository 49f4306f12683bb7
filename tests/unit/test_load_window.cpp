// The loading window's composed picture: built-in and game pictures, the bar cut or
// stretched, the transparent colour; and no window without a display.
#include <gtest/gtest.h>

#include <array>

#include "game/Game_LoadWindow.h"
#include "game/Game_Startup.h"
#include "platform/Platform_Window.h"

namespace {

TBitmap32 Filled(int w, int h, uint32_t colour) {
    TBitmap32 b(w, h);
    for (uint32_t& p : b.pixels) p = colour;
    return b;
}

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

bool InBar(const CLoadWindow& w, int x, int y) {
    return x >= w.barLeft && x < w.barLeft + w.emptyWidth && y >= w.barTop && y < w.barTop + w.barHeight;
}

// A 64 × 40 grey picture: the bar area is then 16 × 16 at (24, 8).
RGameSettings GameBars(TBitmap32 full) {
    RGameSettings s;
    s.loadingImage = Filled(64, 40, 0xFF808080u);
    s.barEmpty = Filled(1, 1, kBlack);
    s.barFull = std::move(full);
    return s;
}

}  // namespace

TEST(LoadWindowPicture, BuiltInPicturesEmptyAndFull) {
    RGameSettings s;
    CLoadWindow w;
    w.Show(s, false);
    const TBitmap32 empty = w.Compose();
    ASSERT_EQ(empty.width, 332);
    ASSERT_EQ(empty.height, 92);
    for (uint32_t p : empty.pixels) ASSERT_EQ(p >> 24, 255u);  // an opaque panel
    EXPECT_NE(empty.Pixel(0, 0), empty.Pixel(1, 1));            // its frame
    EXPECT_EQ(empty.Pixel(w.barLeft + 10, w.barTop + 8), 0xFFC0C0C0u);  // the grey empty bar

    w.Progress(100, "Ready");
    ASSERT_EQ(w.fullWidth, w.emptyWidth);
    const TBitmap32 full = w.Compose();
    for (int y = 0; y < full.height; ++y) {
        for (int x = 0; x < full.width; ++x) {
            const uint32_t p = full.Pixel(x, y);
            if (!InBar(w, x, y)) {
                ASSERT_EQ(p, empty.Pixel(x, y)) << x << "," << y;  // only the bar changes
                continue;
            }
            const int red = (p >> 16) & 255, blue = p & 255;
            ASSERT_GT(blue, red + 60) << x << "," << y;  // all of it blue
        }
    }
}

TEST(LoadWindowPicture, FullBarStretchedOrCut) {
    // Four columns, red, green, blue and a half-transparent white at the bottom right.
    TBitmap32 bar(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) bar.Pixel(x, y) = std::array{kRed, kGreen, kBlue, 0xFFFFFFFFu}[x];
    bar.Pixel(3, 1) = 0x80FFFFFFu;

    RGameSettings stretched = GameBars(bar);
    CLoadWindow a;
    a.Show(stretched, false);
    ASSERT_EQ(a.emptyWidth, 16);
    ASSERT_EQ(a.barTop, 8);
    a.Progress(50, "");
    ASSERT_EQ(a.fullWidth, 8);
    const TBitmap32 s = a.Compose();
    for (int x = 0; x < 16; ++x) {
        // Each column of the picture covers two pixels; the half-transparent one shows
        // half of the black empty bar through it.
        const uint32_t top = x < 8 ? std::array{kRed, kGreen, kBlue, 0xFFFFFFFFu}[x / 2] : kBlack;
        const uint32_t bottom = x == 6 || x == 7 ? 0xFF808080u : top;
        EXPECT_EQ(s.Pixel(24 + x, 8), top) << x;
        EXPECT_EQ(s.Pixel(24 + x, 15), top) << x;
        EXPECT_EQ(s.Pixel(24 + x, 16), bottom) << x;
        EXPECT_EQ(s.Pixel(24 + x, 23), bottom) << x;
    }
    EXPECT_EQ(s.Pixel(23, 8), 0xFF808080u);  // the picture beside the bar

    RGameSettings cutSettings = GameBars(bar);
    cutSettings.stretchBarImage = false;
    CLoadWindow b;
    b.Show(cutSettings, false);
    b.Progress(50, "");
    const TBitmap32 c = b.Compose();
    // Natural size: the 4 × 2 picture in the corner, the empty bar everywhere else.
    for (int y = 8; y < 24; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint32_t want = kBlack;
            if (y < 10 && x < 4) want = std::array{kRed, kGreen, kBlue, 0xFFFFFFFFu}[x];
            if (y == 9 && x == 3) want = 0xFF808080u;
            ASSERT_EQ(c.Pixel(24 + x, y), want) << x << "," << y;
        }
    }

    // A bar cut narrower than its picture shows only its left part.
    b.Progress(13, "");
    ASSERT_EQ(b.fullWidth, 2);
    const TBitmap32 narrow = b.Compose();
    EXPECT_EQ(narrow.Pixel(25, 8), kGreen);
    EXPECT_EQ(narrow.Pixel(26, 8), kBlack);
}

TEST(LoadWindowPicture, TransparentColourOfTheGamePicture) {
    RGameSettings s;
    TBitmap32 pic = Filled(64, 40, kRed);
    for (int x = 0; x < 64; ++x) pic.Pixel(x, 39) = kGreen;  // bottom row: the key colour
    pic.Pixel(5, 2) = 0x4000FF00u;                           // the key colour, already half clear
    pic.Pixel(6, 2) = 0xFF00FF01u;                           // one step off the key
    s.loadingImage = pic;
    s.transparentLoadingImage = true;
    s.barEmpty = Filled(1, 1, kBlue);
    s.barFull = Filled(1, 1, kBlue);
    CLoadWindow w;
    w.Show(s, false);
    const TBitmap32 c = w.Compose();
    EXPECT_EQ(c.Pixel(5, 2), 0x0000FF00u);
    EXPECT_EQ(c.Pixel(6, 2), 0xFF00FF01u);
    EXPECT_EQ(c.Pixel(0, 39), 0x0000FF00u);
    EXPECT_EQ(c.Pixel(10, 10), kRed);
    // The bars are drawn after the colour is taken out: they stay opaque.
    EXPECT_EQ(c.Pixel(30, 20), kBlue);

    // Without the setting the key colour is an ordinary colour.
    RGameSettings plain;
    plain.loadingImage = pic;
    CLoadWindow p;
    p.Show(plain, false);
    EXPECT_EQ(p.Compose().Pixel(0, 39), kGreen);
}

TEST(LoadWindowPicture, NoWindowUnlessOnScreen) {
    const bool videoBefore = Platform::VideoRunning();
    RGameSettings s;
    CLoadWindow w;
    w.screenWidth = 1000, w.screenHeight = 700;
    w.Show(s, true);
    w.Progress(40, "Reading sprites");
    EXPECT_TRUE(w.visible);
    EXPECT_FALSE(w.WindowOpen());
    EXPECT_EQ(Platform::VideoRunning(), videoBefore);  // no video system started for it
    EXPECT_EQ(w.left, (1000 - 332) / 2);                // the screen size given is kept
    w.Close();
    EXPECT_FALSE(w.visible || w.WindowOpen());
}

TEST(LoadWindowPicture, LabelInDebugMode) {
    RGameSettings plain, debug;
    CLoadWindow without, with;
    without.Show(plain, false);
    with.Show(debug, true);
    ASSERT_TRUE(with.labelVisible);
    without.Progress(40, "Loading sprites");
    with.Progress(40, "Loading sprites");
    const TBitmap32 a = without.Compose(), b = with.Compose();
    int dark = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (a.Pixel(x, y) == b.Pixel(x, y)) continue;
            ASSERT_GE(x, 32);  // only the label's box changes
            ASSERT_GE(y, with.barTop);
            ASSERT_LT(y, with.barTop + 17);
            if ((b.Pixel(x, y) & 0xFF) < 64) ++dark;
        }
    EXPECT_GT(dark, 20);  // black text
}
