// Room transitions: the built-in pictures at chosen fractions, probed pixel by pixel on an
// off-screen device, and defining transitions.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Surface.h"
#include "platform/Platform_Window.h"
#include "run/Room_Transition.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

struct RTransitionGame : RTestGame {
    bool ok = false;
    int32_t a = -1, b = -1;
    RTransitionGame() {
        if (!Platform::VideoStart(true)) return;
        RGraphics& g = game.graphics;
        g.window = std::make_unique<Platform::CWindow>();
        ok = g.window->Create("test", 64, 48, false) && DeviceInitialise(g, 64, 48, false);
        if (!ok) return;
        a = SurfaceCreate(g, 64, 48), b = SurfaceCreate(g, 64, 48);
        SurfaceSetTarget(g, a);
        ClearTarget(g, 255);  // red (a game colour: red in the low byte)
        SurfaceSetTarget(g, b);
        ClearTarget(g, 16711680);  // blue
        SurfaceResetTarget(g);
    }
    uint32_t Pixel(int x, int y) {
        TBitmap32 p;
        return ReadScreen(game.graphics, x, y, 1, 1, p) ? p.pixels[0] | 0xFF000000u : 0;
    }
    void Draw(int32_t kind, double t) {
        ClearTarget(game.graphics, 0);
        DrawBuiltinTransition(game.run, kind, a, b, t);
    }
};

}  // namespace

TEST(Transitions, BuiltinPictures) {
    RTransitionGame t;
    if (!t.ok) GTEST_SKIP() << "no off-screen OpenGL here";
    struct RProbe {
        int32_t kind;
        double fraction;
        int x, y;
        uint32_t color;
    } probes[] = {
        {1, 0.5, 10, 20, kBlue},  {1, 0.5, 50, 20, kRed},   {2, 0.5, 10, 20, kRed},   {2, 0.5, 50, 20, kBlue},
        {3, 0.5, 30, 10, kBlue},  {3, 0.5, 30, 40, kRed},   {4, 0.5, 30, 10, kRed},   {4, 0.5, 30, 40, kBlue},
        {5, 0.5, 32, 24, kBlue},  {5, 0.5, 2, 2, kRed},     {6, 0.25, 10, 5, kBlue},  {6, 0.25, 20, 5, kRed},
        {9, 0.5, 5, 30, kBlue},   {9, 0.5, 5, 10, kRed},    {14, 0.25, 10, 5, kBlue}, {14, 0.25, 20, 5, kRed},
        {17, 0.5, 5, 10, kRed},   {17, 0.5, 5, 30, kBlue},  {18, 1.0, 3, 3, kBlue},   {18, 0.0, 3, 3, kRed},
        {21, 0.5, 30, 20, kBlack}, {21, 1.0, 30, 20, kBlue}, {20, 0.0, 30, 20, kRed},  {20, 1.0, 30, 20, kBlue},
        {1, 0.0, 1, 1, kRed},     {1, 1.0, 62, 46, kBlue},
    };
    for (const RProbe& p : probes) {
        t.Draw(p.kind, p.fraction);
        EXPECT_EQ(t.Pixel(p.x, p.y), p.color) << "kind " << p.kind << " t " << p.fraction << " at " << p.x << "," << p.y;
    }
    t.Draw(20, 0.5);  // a cross-fade half way
    const uint32_t mix = t.Pixel(30, 20);
    EXPECT_NEAR(double(mix >> 16 & 255), 128, 2);
    EXPECT_NEAR(double(mix & 255), 128, 2);
    // Interlaced from the left with 8 steps: half way, every second stripe of 8 pixels.
    t.game.world.transitionSteps = 8;
    t.Draw(10, 0.5);
    EXPECT_EQ(t.Pixel(4, 20), kBlue);
    EXPECT_EQ(t.Pixel(12, 20), kRed);
    EXPECT_EQ(t.Pixel(36, 20), kBlue);
    EXPECT_EQ(t.Pixel(44, 20), kRed);
    t.Draw(10, 1.0);
    EXPECT_EQ(t.Pixel(12, 20), kBlue);
}

TEST(Transitions, DefiningAndExisting) {
    RTestGame t;
    RLanguage& l = t.game.language;
    auto S = [](const char* s) { return RValue::Str(s); };
    EXPECT_EQ(CallBuiltin(l, "transition_exists", {5.0}).real, 1);
    EXPECT_EQ(CallBuiltin(l, "transition_exists", {22.0}).real, 0);
    EXPECT_EQ(CallBuiltin(l, "transition_define", {40.0, S("no_such_thing")}).real, 0);
    EXPECT_EQ(CallBuiltin(l, "transition_define", {40.0, S("draw_clear")}).real, 1);  // found, draws nothing
    EXPECT_EQ(CallBuiltin(l, "transition_exists", {40.0}).real, 1);
    EXPECT_EQ(t.game.world.transitions.functions.size(), 1040u);
    EXPECT_EQ(CallBuiltin(l, "transition_define", {2000000.0, S("draw_clear")}).real, 1);  // found, out of range
    EXPECT_EQ(CallBuiltin(l, "transition_exists", {2000000.0}).real, 0);
}
