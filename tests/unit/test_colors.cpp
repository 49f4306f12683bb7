// The colour functions of game code, with their exact values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/Game_State.h"
#include "graphics/Graphics_Device.h"
#include "platform/Platform_Window.h"
#include "TestSupport.h"

namespace {

// Each expression runs through the test game's interpreter for a bare instance and must give
// exactly the listed real. Colours pack as red + green * 256 + blue * 65536, so
// make_color_rgb(255, 128, 1) is 255 + 32768 + 65536 = 98559. Hue, saturation and value run from 0
// to 255, with hue 255 a full turn. 65793 is 1 + 256 + 65536, one level in each of the three
// channels.
TEST(Colors, ExactValues) {
    RTestGame t;
    CInstance self(0, 0);
    const struct {
        const char* expression;
        double value;
    } cases[] = {
        {"make_color_rgb(255, 128, 1)", 255 + 128 * 256 + 65536},
        {"make_color(300, 0, 0)", 300},                       // not cut: carries into green
        {"make_color_rgb(0, -1, 0)", -256},
        {"make_color_hsv(0, 255, 255)", 255},                 // red
        {"make_color_hsv(85, 255, 255)", 65280},              // green
        {"make_color_hsv(170, 255, 255)", 16711680},          // blue
        {"make_color_hsv(255, 255, 255)", 255},               // 360 degrees is 0
        {"make_color_hsv(256 + 43, 255, 255)", 252 + 255 * 256},  // a byte: 43, 60.7 degrees
        {"make_color_hsv(12, 0, 200)", 200 * 65793},          // grey
        {"color_get_hue(65280)", 85},
        {"color_get_hue(255)", 0},
        {"color_get_hue(16711680)", 170},
        {"color_get_saturation(8421504)", 0},
        {"color_get_saturation(128)", 255},
        {"color_get_value(8421504)", 128},
        {"color_get_red(make_color_rgb(1, 2, 3))", 1},
        {"color_get_green(make_color_rgb(1, 2, 3))", 2},
        {"color_get_blue(make_color_rgb(1, 2, 3))", 3},
        {"merge_color(c_red, c_blue, 0.5)", 128 + 128 * 65536},  // 127.5 to the even 128
        {"merge_color(c_black, c_white, 0.25)", 64 * 65793},     // 63.75
        {"merge_color(c_white, c_black, 2)", 0},                 // overshoot stays a channel
        {"merge_color(c_gray, c_gray, 0.3)", 8421504},
    };
    // EXPECT_EQ compares the doubles exactly, so a rounding step that drifts by a single level
    // fails. The streamed expression names the failing case.
    for (const auto& c : cases) EXPECT_EQ(t.Call(&self, c.expression).real, c.value) << c.expression;
}

TEST(Colors, HsvRoundTripsWithinTruncation) {
    RTestGame t;
    CInstance self(0, 0);
    // Hue steps by 17 from 0 up to 255, which is sixteen hues, each with three saturations and two
    // values. That makes 96 colours, each built with make_color_hsv and then taken apart again.
    for (int h = 0; h < 256; h += 17)
        for (int s : {64, 200, 255})
            for (int v : {80, 255}) {
                const std::string c = "make_color_hsv(" + std::to_string(h) + "," + std::to_string(s) + "," +
                                      std::to_string(v) + ")";
                // Value may be off by 1 and saturation by 2, because both building and reading
                // back truncate to whole channel levels.
                EXPECT_NEAR(t.Call(&self, "color_get_value(" + c + ")").real, v, 1) << c;
                EXPECT_NEAR(t.Call(&self, "color_get_saturation(" + c + ")").real, s, 2) << c;
                // Hue goes round: 255 is a full turn, the same colour as 0.
                const double d = std::fabs(t.Call(&self, "color_get_hue(" + c + ")").real - h);
                // This is the distance around the circle: if hue 255 comes back as 0, d is 255 and
                // min(255, 0) is 0, which passes.
                EXPECT_LE(std::min(d, 255 - d), 2) << c;
            }
}

TEST(Colors, DrawingColourAndAlpha) {
    RTestGame t;
    CInstance self(0, 0);
    // Adding the two calls' results runs both setters in one expression. The alpha of 1.7 is
    // clamped, as the read of 1 below shows, and -0.5 later reads back as 0.
    t.Call(&self, "draw_set_color(c_orange) + draw_set_alpha(1.7)");
    EXPECT_EQ(t.Call(&self, "draw_get_color()").real, 4235519);
    EXPECT_EQ(t.Call(&self, "draw_get_alpha()").real, 1);
    t.Call(&self, "draw_set_alpha(-0.5)");
    EXPECT_EQ(t.Call(&self, "draw_get_alpha()").real, 0);
    t.Call(&self, "draw_set_blend_mode(bm_add)");
    // bm_add leaves the pair 5 and 2 in the device's blend state. The mode 7 below leaves the pair
    // 5 and 6.
    EXPECT_EQ(t.game.graphics.states.blendSource, 5);
    EXPECT_EQ(t.game.graphics.states.blendDest, 2);
    t.Call(&self, "draw_set_blend_mode_ext(bm_one, bm_zero)");
    EXPECT_EQ(t.game.graphics.states.blendSource, 2);
    EXPECT_EQ(t.game.graphics.states.blendDest, 1);
    t.Call(&self, "draw_set_blend_mode(7)");  // anything else is normal
    EXPECT_EQ(t.game.graphics.states.blendSource, 5);
    EXPECT_EQ(t.game.graphics.states.blendDest, 6);
}

// A health bar past its ends: over 100 full in the maximum colour, below 0 empty (its
// zero-width rectangle still covers the first column) in the minimum colour.
TEST(Colors, HealthBarEnds) {
    // The drawing half needs a real window and an off-screen device. Where either cannot start,
    // the test is skipped rather than failed.
    RTestGame t;
    RGame& g = t.game;
    CInstance self(0, 0);
    if (!Platform::VideoStart(true)) GTEST_SKIP() << "no video here";
    g.graphics.window = std::make_unique<Platform::CWindow>();
    if (!g.graphics.window->Create("test", 32, 24, false) || !DeviceInitialise(g.graphics, 32, 24, false))
        GTEST_SKIP() << "no off-screen OpenGL here";
    // The background is white, so any pixel the bars leave untouched reads as 16777215.
    ClearTarget(g.graphics, 0xFFFFFF);
    // Bar one spans rows 0 to 9 with amount 150, and bar two spans rows 12 to 21 with amount -10.
    // c_red is the colour shown below 0 and c_blue the colour shown over 100.
    t.Call(&self, "draw_healthbar(0, 0, 31, 9, 150, c_black, c_red, c_blue, 0, false, false)");
    t.Call(&self, "draw_healthbar(0, 12, 31, 21, -10, c_black, c_red, c_blue, 0, false, false)");
    // Row 5 lies in the first bar, and both its first and last columns are blue, so the bar fills
    // its whole width.
    EXPECT_EQ(t.Call(&self, "draw_getpixel(0, 5)").real, 16711680);    // blue
    EXPECT_EQ(t.Call(&self, "draw_getpixel(31, 5)").real, 16711680);
    // Row 15 lies in the second bar: column 0 is red while column 5 is still the white background.
    EXPECT_EQ(t.Call(&self, "draw_getpixel(0, 15)").real, 255);        // red
    EXPECT_EQ(t.Call(&self, "draw_getpixel(5, 15)").real, 16777215);   // nothing more
}

}  // namespace
