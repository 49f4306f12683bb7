// 3D at scale: 2,000 textured blocks lit by a directional and a point light, in fog, in
// perspective, drawn each frame off screen at 640 x 480 with the depth buffer; frames a
// second and OpenGL draw calls a frame.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "game/Game_State.h"
#include "graphics/Graphics_3D.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Texture.h"
#include "platform/Platform_Device.h"
#include "platform/Platform_Window.h"

namespace {

// The kFrames frames are timed with no warm-up. Each frame draws every one of the kBlocks blocks,
// so the draw-call figure is an average over whole frames.
constexpr int kBlocks = 2000, kFrames = 40;

// A 32 x 32 checkerboard of 8 x 8 squares, where (x / 8 + y / 8) % 2 picks the colour. For
// example, pixel (9, 3) gives (1 + 0) % 2 = 1, the first colour.
TBitmap32 Checker() {
    TBitmap32 b(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) b.Pixel(x, y) = ((x / 8 + y / 8) % 2) ? 0xFFC08040u : 0xFF406080u;
    return b;
}

}  // namespace

int main() {
    RGame game;
    RGraphics& g = game.graphics;
    g.headless = true;
    g.window = std::make_unique<Platform::CWindow>();
    // If video start, window creation or device set-up fails, the run ends with status 1 before
    // anything is drawn.
    if (!Platform::VideoStart(true) || !g.window->Create("bench", 640, 480, false) || !DeviceInitialise(g, 640, 480, false)) {
        std::fprintf(stderr, "no drawing device\n");
        return 1;
    }
    const int32_t texture = TextureFromImage(g, Checker());
    Set3DMode(g, true);
    SetLighting(g, true);
    SetFog(g, true, 8421504, 200, 1500);
    R3DState& d = g.d3d;
    d.lights.resize(2);
    d.lights[0] = {true, true, false, 1, 1, -1, 0, 1, 1, 1};
    d.lights[1] = {true, true, true, 0, 0, 100, 800, 1, 0.9f, 0.6f};
    const float eye[3] = {0, -900, 500}, at[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    // The counter is read after set-up, so any calls made while preparing are left out of the
    // average.
    const int64_t callsBefore = g.device->DrawCalls();
    uint32_t pixel = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
        ClearTarget(g, 0);
        ClearDepth(g);
        SetViewProjection(g, MatrixLookAtLH(eye, at, up), MatrixPerspectiveFovLH(1.0f, 640.0f / 480.0f, 1, 4000));
        for (int i = 0; i < kBlocks; ++i) {
            // The blocks form a grid 50 wide and 40 deep, 36 units apart and 24 units across. For
            // example, i = 51 gives x = 36 - 900 = -864, y = 36 - 700 = -664 and h = 10 + 1887 %
            // 60 = 37, so heights run from 10 to 69.
            const double x = (i % 50) * 36 - 900, y = (i / 50) * 36 - 700, h = 10 + (i * 37 % 60);
            DrawBlock(g, x, y, 0, x + 24, y + 24, h, texture, 1, 1);
        }
        EndSceneAndPresent(g);
        BeginScene(g);
        // Reading one pixel back makes each frame wait for the renderer, so the time covers the
        // drawing itself.
        g.device->ReadPixels(0, 0, 1, 1, &pixel);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // Frames a second is kFrames * 1000 / ms.
    std::printf("3d: %d lit, textured blocks in fog: %.1f frames a second (%.1f ms a frame), %.1f draw calls a frame\n",
                kBlocks, kFrames * 1000.0 / ms, ms / kFrames,
                static_cast<double>(g.device->DrawCalls() - callsBefore) / kFrames);
    return 0;
}
