// Surfaces: off-screen pictures that game code draws into and then draws, saves, copies
// or reads from. Each is a render-target texture of the texture table; ids index the
// surface table, and a new surface takes the lowest free slot.
#pragma once

#include <cstdint>
#include <vector>

struct RGraphicsCalls;
struct RGraphics;
struct RLanguage;
struct TBitmap32;

struct RSurface {
    int32_t texture = -1;  // texture id; -1 when free
    int32_t width = 0, height = 0;
    bool inUse = false;
};

// The surface table and the render target.
struct RSurfaceState {
    std::vector<RSurface> slots;
    int32_t target = -1;       // the surface drawn into; -1 for the screen
    bool screenSaved = false;  // the screen's own target is held while a surface is the target
};

// A surface of w × h pixels; -1 when the device refuses it.
int32_t SurfaceCreate(RGraphics& graphics, int32_t w, int32_t h);
// Resets the target first when the surface is it.
void SurfaceFree(RGraphics& graphics, int32_t id);
// Every surface (the device reset does this before resetting).
void SurfaceFreeAll(RGraphics& graphics);
bool SurfaceExists(const RGraphics& graphics, int32_t id);
// -1 for an invalid id.
int32_t SurfaceWidth(const RGraphics& graphics, int32_t id);
int32_t SurfaceHeight(const RGraphics& graphics, int32_t id);
int32_t SurfaceTexture(const RGraphics& graphics, int32_t id);

// Makes the surface the destination of all drawing, with its pixels as the drawing
// coordinates; false (target unchanged) without a device or for an invalid id.
bool SurfaceSetTarget(RGraphics& graphics, int32_t id);
// Makes the screen the destination again, with the whole screen as viewport and camera.
bool SurfaceResetTarget(RGraphics& graphics);

// Reads the rectangle (cut to the surface) with its alpha; false when nothing is left of
// Reads a rectangle of a device render target (0 for the screen), whichever is the drawing
// target; drawing then goes on into the current target. Needs the device.
bool ReadRenderTarget(RGraphics& graphics, uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out);
// it, without a device or for an invalid id.
bool SurfaceReadBack(RGraphics& graphics, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap32& out);
// Copies the source rectangle (xs, ys, ws, hs) to (x, y) of the destination, pixels and
// alpha unchanged, both cut to the surfaces.
void SurfaceCopyPart(RGraphics& graphics, int32_t destination, int32_t x, int32_t y, int32_t source, int32_t xs, int32_t ys,
                     int32_t ws, int32_t hs);

void RegisterSurfaceFunctions(RLanguage& language, RGraphicsCalls& calls);
