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

// Every built-in kind a quarter and three quarters of the way, old picture red and new
// blue, each with a band that shows where it stands (white across the old one at x 20 and
// y 20, green across the new one at x 40 and y 30); the probes run along y = 27 and x = 36.
// R red, W white, B blue, G green, m a mix of red and blue, h half red, n half blue, . any
// (a probe on an edge or a band that a fade blends).
TEST(Transitions, EveryKindAQuarterAndThreeQuartersOfTheWay) {
    RTransitionGame t;
    if (!t.ok) GTEST_SKIP() << "no off-screen OpenGL here";
    RLanguage& l = t.game.language;
    for (const auto& [surface, bands, x, y] : {std::tuple{t.a, 16777215, 20, 20}, std::tuple{t.b, 65280, 40, 30}}) {
        SurfaceSetTarget(t.game.graphics, surface);
        CallBuiltin(l, "draw_set_color", {RValue(bands)});
        CallBuiltin(l, "draw_rectangle", {RValue(x), RValue(0), RValue(x + 3), RValue(47), RValue(0)});
        CallBuiltin(l, "draw_rectangle", {RValue(0), RValue(y), RValue(63), RValue(y + 2), RValue(0)});
    }
    SurfaceResetTarget(t.game.graphics);
    t.game.world.transitionSteps = 8;
    const std::pair<int, int> probes[] = {{4, 27},  {12, 27}, {21, 27}, {28, 27}, {41, 27}, {52, 27}, {60, 27},
                                          {36, 3},  {36, 9},  {36, 21}, {36, 31}, {36, 39}, {36, 45}};
    const struct {
        int32_t kind;
        const char* quarter;
        const char* threeQuarters;
    } kinds[] = {
        {1, "BBWRRRRRRWRRR", "BBBBGRRBBBGBB"},
        {2, "RRWRRBBRRWRRR", "RRBBGBBBBBGBB"},
        {3, "RRWRRRRBBWRRR", "BBBBGBBBBBGRR"},
        {4, "RRWRRRRRRWRBB", "BBBBGBBRRBGBB"},
        {5, "RRWB.RRRRB.RR", "RBBBGBRRBBGBR"},
        {6, "BBWRRRRRRWRRR", "BBBBBRRBBBGBB"},
        {7, "RRWRRBBRRWRRR", "RRBBBBBBBBGBB"},
        {8, "RRWRRRRBBWRRR", "BBBBGBBBBBBRR"},
        {9, "RRWRRRRRRWRBB", "BBBBGBBRRBBBB"},
        {10, "BRBR.RRBBBGBB", "BBBB.BRBBBGBB"},
        {11, "RRWR.BRBBBGBB", "BRBR.BBBBBGBB"},
        {12, "BBBBGBBBRW.RR", "BBBBGBBBBB.BR"},
        {13, "BBBBGBBRRW.BR", "BBBBGBBBRW.BB"},
        {14, "BBRRRRRWWWWWW", "BBBBBRRBBBGBB"},
        {15, "WRRRRBBRRWRRR", "RRBBBBBBBBGBB"},
        {16, "RRWRRRRBBRRRR", "BBBBGBBBBBBRR"},
        {17, "RRWRRRRRWRRBB", "BBBBGBBRRBBBB"},
        {18, "RRW..RRRR..RR", "R.B..B..BB..B"},
        {19, "RRW..RRRR..RR", ".BBB..RBB..B."},
        {20, "mm.m.mmmm..mm", "mm.m.mmmm..mm"},
        {21, "hh.hhhhhh.hhh", "nnnn.nnnnn.nn"},
    };
    const auto matches = [](char want, uint32_t p) {
        const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
        switch (want) {
            case 'R': return p == kRed;
            case 'B': return p == kBlue;
            case 'W': return p == 0xFFFFFFFFu;
            case 'G': return p == 0xFF00FF00u;
            case 'm': return r >= 40 && r <= 215 && b >= 40 && b <= 215 && g < 20;
            case 'h': return r >= 100 && r <= 156 && g < 20 && b < 20;
            case 'n': return b >= 100 && b <= 156 && r < 20 && g < 20;
            default: return true;
        }
    };
    for (const auto& k : kinds)
        for (const auto& [fraction, want] : {std::pair{0.25, k.quarter}, std::pair{0.75, k.threeQuarters}}) {
            t.Draw(k.kind, fraction);
            for (size_t i = 0; i < std::size(probes); ++i) {
                const uint32_t p = t.Pixel(probes[i].first, probes[i].second);
                EXPECT_TRUE(matches(want[i], p)) << "kind " << k.kind << " t " << fraction << " at " << probes[i].first
                                                 << "," << probes[i].second << ": " << std::hex << p << ", not " << want[i];
            }
        }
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
