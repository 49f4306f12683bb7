/*
 * Keeps the surface table and the render-target state, and exposes both to game code as built-in
 * functions. SurfaceCreate takes a slot and a render-target texture from the texture table.
 * SurfaceSetTarget and SurfaceResetTarget switch the device's target and fit the viewport and 2D
 * camera to the new target's pixel size, tracking the current surface in graphics.surfaces.target.
 * Reads and copies go through ReadRenderTarget, which binds the texture being read only for the
 * read. The built-ins round their arguments, report unknown ids through Named and clip rectangles
 * before calling the device.
 */
#include "graphics/Graphics_Surface.h"

#include <cmath>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "graphics/Graphics_Device.h"
#include "resources/BM32_Bitmap.h"
#include "resources/Resource_Tables.h"

namespace {

// Null for negative, out-of-range or freed ids, so every public function can take an unchecked id
// from game code.
const RSurface* SurfaceAt(const RGraphics& graphics, int32_t id) {
    const auto& slots = graphics.surfaces.slots;
    return id >= 0 && id < static_cast<int32_t>(slots.size()) && slots[id].inUse ? &slots[id] : nullptr;
}

// The device's texture behind a surface; 0 when there is none.
uint32_t DeviceTexture(const RGraphics& graphics, int32_t id) {
    const RSurface* s = SurfaceAt(graphics, id);
    const RTexture* t = s ? TextureAt(graphics, s->texture) : nullptr;
    return t ? t->texture : 0;
}


// After this, drawing coordinates are the target's pixels, with (0, 0) at its top-left and no
// rotation.
void SetDrawingArea(RGraphics& graphics, int32_t w, int32_t h) {
    SetViewport(graphics, 0, 0, w, h);
    SetCamera2D(graphics, 0, 0, w, h, 0);
}

}  // namespace

// The device reads whichever target is bound. A texture other than the current one is therefore
// bound only for the read, and then the current one is bound again; a screen target gives 0 here,
// matching the screen's texture id. If the first switch fails, nothing is read and the binding is
// untouched.
bool ReadRenderTarget(RGraphics& graphics, uint32_t texture, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* out) {
    Platform::CDevice& device = *graphics.device;
    const uint32_t current = DeviceTexture(graphics, graphics.surfaces.target);
    if (texture != current && !device.SetRenderTarget(texture)) return false;
    const bool read = device.ReadPixels(x, y, w, h, out);
    if (texture != current) device.SetRenderTarget(current);
    return read;
}

// Reuses the lowest slot whose inUse is false and appends one only when all are taken; with slots
// 0 and 2 in use and 1 free, the new id is 1.
int32_t SurfaceCreate(RGraphics& graphics, int32_t w, int32_t h) {
    auto& slots = graphics.surfaces.slots;
    int32_t id = 0;
    while (id < static_cast<int32_t>(slots.size()) && slots[id].inUse) ++id;
    if (id == static_cast<int32_t>(slots.size())) slots.emplace_back();
    const int32_t texture = TextureCreate(graphics, w, h, true);
    if (texture < 0) return -1;
    slots[id] = RSurface{texture, w, h, true};
    return id;
}

// The order matters: the target is reset while the texture still exists, then the texture is
// freed, and the slot is cleared to a default RSurface whose inUse false frees the id for reuse.
void SurfaceFree(RGraphics& graphics, int32_t id) {
    if (!SurfaceAt(graphics, id)) return;
    RSurfaceState& s = graphics.surfaces;
    if (s.target == id) SurfaceResetTarget(graphics);
    TextureFree(graphics, s.slots[id].texture);
    s.slots[id] = RSurface();
    // A target whose texture is gone is no target, even when the screen could not be
    // restored as the platform's target (the device then draws into the screen anyway).
    if (s.target == id) s.target = -1, s.screenSaved = false;
}

// SurfaceFree never shrinks the table, so the index bound stays valid through the loop.
void SurfaceFreeAll(RGraphics& graphics) {
    for (size_t i = 0; i < graphics.surfaces.slots.size(); ++i) SurfaceFree(graphics, static_cast<int32_t>(i));
}

bool SurfaceExists(const RGraphics& graphics, int32_t id) { return SurfaceAt(graphics, id) != nullptr; }

int32_t SurfaceWidth(const RGraphics& graphics, int32_t id) {
    const RSurface* s = SurfaceAt(graphics, id);
    return s ? s->width : -1;
}

int32_t SurfaceHeight(const RGraphics& graphics, int32_t id) {
    const RSurface* s = SurfaceAt(graphics, id);
    return s ? s->height : -1;
}

int32_t SurfaceTexture(const RGraphics& graphics, int32_t id) {
    const RSurface* s = SurfaceAt(graphics, id);
    return s ? s->texture : -1;
}

// Setting the current target again is a success with no device call. A surface target is first
// dropped back to the screen. If the bind then fails, screenSaved is cleared, and the screen, not
// the old surface, stays the target.
bool SurfaceSetTarget(RGraphics& graphics, int32_t id) {
    const RSurface* s = SurfaceAt(graphics, id);
    if (!DeviceExists(graphics) || !s) return false;
    RSurfaceState& state = graphics.surfaces;
    if (state.target == id) return true;
    const uint32_t texture = DeviceTexture(graphics, id);
    if (!texture) return false;
    if (state.target >= 0) SurfaceResetTarget(graphics);
    // The screen is always the back buffer: holding it is remembering that it was there.
    state.screenSaved = true;
    if (!graphics.device->SetRenderTarget(texture)) {
        state.screenSaved = false;
        return false;
    }
    SetDrawingArea(graphics, s->width, s->height);
    state.target = id;
    return true;
}

// Acts only while a surface holds the target; with the screen already current it returns false and
// changes nothing. The state changes only after the device accepts target 0, so a failed switch
// leaves target and screenSaved as they were.
bool SurfaceResetTarget(RGraphics& graphics) {
    RSurfaceState& state = graphics.surfaces;
    if (!DeviceExists(graphics) || !state.screenSaved) return false;
    if (!graphics.device->SetRenderTarget(0)) return false;
    SetDrawingArea(graphics, graphics.screenWidth, graphics.screenHeight);
    state.screenSaved = false;
    state.target = -1;
    return true;
}

// Clipping example: a 10 × 10 request at (−3, 5) on an 8 × 8 surface reads 8 × 3 pixels at (0, 5).
// out is replaced only after a successful read.
bool SurfaceReadBack(RGraphics& graphics, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap32& out) {
    const RSurface* s = SurfaceAt(graphics, id);
    if (!DeviceExists(graphics) || !s) return false;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + w > s->width) w = s->width - x;
    if (y + h > s->height) h = s->height - y;
    if (w < 1 || h < 1) return false;
    TBitmap32 image(w, h);
    if (!ReadRenderTarget(graphics, DeviceTexture(graphics, id), x, y, w, h, image.pixels.data())) return false;
    out = std::move(image);
    return true;
}

void SurfaceCopyPart(RGraphics& graphics, int32_t destination, int32_t x, int32_t y, int32_t source, int32_t xs, int32_t ys,
                     int32_t ws, int32_t hs) {
    const RSurface* d = SurfaceAt(graphics, destination);
    const RSurface* s = SurfaceAt(graphics, source);
    if (!DeviceExists(graphics) || !d || !s) return;
    // The source is clipped first, then the destination. A negative corner on either side shifts
    // the other side's corner by the same amount and shrinks the size, so pixels stay aligned.
    // Example: xs −4, ws 10, x 0 becomes xs 0, ws 6, x 4.
    if (xs < 0) x -= xs, ws += xs, xs = 0;
    if (ys < 0) y -= ys, hs += ys, ys = 0;
    if (xs + ws > s->width) ws = s->width - xs;
    if (ys + hs > s->height) hs = s->height - ys;
    if (x < 0) xs -= x, ws += x, x = 0;
    if (y < 0) ys -= y, hs += y, y = 0;
    if (x + ws > d->width) ws = d->width - x;
    if (y + hs > d->height) hs = d->height - y;
    if (ws < 1 || hs < 1) return;
    // Pixels pass through a CPU buffer: the whole rectangle is read back before the upload writes
    // it into the destination texture at (x, y), so no blending applies.
    std::vector<uint32_t> pixels(static_cast<size_t>(ws) * hs);
    if (ReadRenderTarget(graphics, DeviceTexture(graphics, source), xs, ys, ws, hs, pixels.data()))
        graphics.device->UploadTexture(DeviceTexture(graphics, destination), x, y, ws, hs, pixels.data());
}

// ---------------------------------------------------------------------------------------
// Built-in functions

namespace {

// Every built-in shares this signature: g carries graphics, language and resources, r receives the
// result and a holds the arguments listed in the table below.
#define FN(name) void name(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

constexpr double kDegrees = M_PI / 180.0;
// All three colour bytes are 255; the plain variants draw with it as their colour.
constexpr int32_t kWhite = 16777215;

// Ids and sizes arrive as reals and are rounded; colours are rounded to 64 bits and then narrowed
// to 32.
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
int32_t Color(const RValue& v) { return static_cast<int32_t>(RoundToInt64(v.real)); }

// The surface a function names, or nothing after reporting it.
const RSurface* Named(RGraphics& graphics, RLanguage& language, const RValue& id) {
    const RSurface* s = SurfaceAt(graphics, Int(id));
    if (!s) RuntimeError(language, "Trying to use non-existing surface.", false);
    return s;
}

FN(F_surface_create) { r.SetReal(SurfaceCreate(g.graphics, Int(a[0]), Int(a[1]))); }
FN(F_surface_free) { SurfaceFree(g.graphics, Int(a[0])); }
FN(F_surface_exists) { r.SetReal(SurfaceExists(g.graphics, Int(a[0]))); }
FN(F_surface_get_width) { r.SetReal(SurfaceWidth(g.graphics, Int(a[0]))); }
FN(F_surface_get_height) { r.SetReal(SurfaceHeight(g.graphics, Int(a[0]))); }
FN(F_surface_get_texture) { r.SetReal(SurfaceTexture(g.graphics, Int(a[0]))); }
FN(F_surface_set_target) { r.SetReal(SurfaceSetTarget(g.graphics, Int(a[0]))); }
FN(F_surface_reset_target) { r.SetReal(SurfaceResetTarget(g.graphics)); }

FN(F_draw_surface) {
    // The surface's texture-table id goes to the same texture drawing calls that other textures
    // use.
    if (const RSurface* s = Named(g.graphics, g.language, a[0])) DrawTexturePlain(g.graphics, s->texture, a[1].real, a[2].real);
}

// Arguments: id, x, y, xscale, yscale, angle in degrees (converted to radians), colour, alpha.
FN(F_draw_surface_ext) {
    if (const RSurface* s = Named(g.graphics, g.language, a[0]))
        DrawTextureTransformed(g.graphics, s->texture, Color(a[6]), 0, 0, a[1].real, a[2].real, a[3].real, a[4].real,
                               a[5].real * kDegrees, a[7].real);
}

// Turns a target size into scales: a 64 × 32 surface stretched to 128 × 16 draws with scales 2 and
// 0.5. Non-positive sizes and empty surfaces draw nothing, which also keeps the divisions away
// from zero.
void Stretched(RGraphics& graphics, RLanguage& language, RValue* a, int32_t color, double alpha) {
    const RSurface* s = Named(graphics, language, a[0]);
    if (!s || a[3].real <= 0 || a[4].real <= 0 || s->width < 1 || s->height < 1) return;
    DrawTextureTransformed(graphics, s->texture, color, 0, 0, a[1].real, a[2].real, a[3].real / s->width,
                           a[4].real / s->height, 0, alpha);
}

FN(F_draw_surface_stretched) { Stretched(g.graphics, g.language, a, kWhite, 1); }
FN(F_draw_surface_stretched_ext) { Stretched(g.graphics, g.language, a, Color(a[5]), a[6].real); }

// Part drawing: (id, left, top, width, height, x, y) then the scales, colour and alpha.
void Part(RGraphics& graphics, RLanguage& language, RValue* a, double xscale, double yscale, int32_t color, double alpha) {
    if (const RSurface* s = Named(graphics, language, a[0]))
        DrawTexturePart(graphics, s->texture, color, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real, a[6].real, xscale,
                        yscale, 0, alpha);
}

FN(F_draw_surface_part) { Part(g.graphics, g.language, a, 1, 1, kWhite, 1); }
FN(F_draw_surface_part_ext) { Part(g.graphics, g.language, a, a[7].real, a[8].real, Color(a[9]), a[10].real); }

// Arguments: id, left, top, width, height, x, y, xscale, yscale, angle in degrees, four corner
// colours, alpha.
FN(F_draw_surface_general) {
    if (const RSurface* s = Named(g.graphics, g.language, a[0]))
        DrawTextureGeneral(g.graphics, s->texture, Color(a[10]), Color(a[11]), Color(a[12]), Color(a[13]), a[1].real,
                           a[2].real, a[3].real, a[4].real, a[5].real, a[6].real, a[7].real, a[8].real,
                           a[9].real * kDegrees, a[14].real);
}

// Tiles over the whole room.
void Tiled(RGraphics& graphics, RLanguage& language, RValue* a, double xscale, double yscale, int32_t color, double alpha) {
    const RSurface* s = Named(graphics, language, a[0]);
    if (!s) return;
    // The area filled runs from (0, 0) to the room's width and height, with a[1] and a[2] as the
    // position passed for the tiles.
    DrawTextureTiled(graphics, s->texture, true, true, 0, 0, a[1].real, a[2].real, xscale, yscale, 0, 0,
                     graphics.roomWidth, graphics.roomHeight, color, alpha);
}

FN(F_draw_surface_tiled) { Tiled(g.graphics, g.language, a, 1, 1, kWhite, 1); }
FN(F_draw_surface_tiled_ext) { Tiled(g.graphics, g.language, a, a[3].real, a[4].real, Color(a[5]), a[6].real); }

// Saves the rectangle: PNG (alpha kept) for a ".png" name, else BMP.
void Save(RGraphics& graphics, RLanguage& language, RValue* a, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Only empty names are reported here. A name that GameFileToWrite rejects, or a failed
    // read-back, saves nothing.
    const std::string name(a[1].str.view());
    if (name.empty()) return RuntimeError(language, "Trying to save surface to empty image file name.", false);
    TBitmap32 image;
    std::string path;
    if (GameFileToWrite(language, name, path) && SurfaceReadBack(graphics, Int(a[0]), x, y, w, h, image))
        SaveImageFile(std::move(image), path, EPngAlpha::UnlessAllClear);
}

FN(F_surface_save) {
    // The whole surface; surface_save_part passes its own rectangle, which SurfaceReadBack clips.
    if (const RSurface* s = Named(g.graphics, g.language, a[0])) Save(g.graphics, g.language, a, 0, 0, s->width, s->height);
}

FN(F_surface_save_part) {
    if (Named(g.graphics, g.language, a[0])) Save(g.graphics, g.language, a, Int(a[2]), Int(a[3]), Int(a[4]), Int(a[5]));
}

FN(F_surface_getpixel) {
    if (!Named(g.graphics, g.language, a[0])) return;
    TBitmap32 pixel;
    // r is left unset when the read fails, e.g. for x at or beyond the width, where the clipped
    // width drops below 1. A negative x is clamped to 0 instead.
    if (SurfaceReadBack(g.graphics, Int(a[0]), Int(a[1]), Int(a[2]), 1, 1, pixel)) r.SetReal(ColorOfPixel(pixel.pixels[0]));
}

FN(F_surface_copy) {
    const RSurface* d = Named(g.graphics, g.language, a[0]);
    // The source is looked up only when the destination exists, so at most one error is reported;
    // the whole source goes to (x, y).
    const RSurface* s = d ? Named(g.graphics, g.language, a[3]) : nullptr;
    if (s) SurfaceCopyPart(g.graphics, Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3]), 0, 0, s->width, s->height);
}

FN(F_surface_copy_part) {
    if (Named(g.graphics, g.language, a[0]) && Named(g.graphics, g.language, a[3]))
        SurfaceCopyPart(g.graphics, Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3]), Int(a[4]), Int(a[5]), Int(a[6]), Int(a[7]));
}

#undef FN

// Names, handlers and argument counts seen by game code; RegisterSurfaceFunctions adds them all to
// the language's function table.
const RFunctionDefinition<RGraphicsCalls> kFunctions[] = {
    {"surface_create", Fn<F_surface_create>, 2},
    {"surface_free", Fn<F_surface_free>, 1},
    {"surface_exists", Fn<F_surface_exists>, 1},
    {"surface_get_width", Fn<F_surface_get_width>, 1},
    {"surface_get_height", Fn<F_surface_get_height>, 1},
    {"surface_get_texture", Fn<F_surface_get_texture>, 1},
    {"surface_set_target", Fn<F_surface_set_target>, 1},
    {"surface_reset_target", Fn<F_surface_reset_target>, 0},
    {"draw_surface", Fn<F_draw_surface>, 3},
    {"draw_surface_ext", Fn<F_draw_surface_ext>, 8},
    {"draw_surface_stretched", Fn<F_draw_surface_stretched>, 5},
    {"draw_surface_stretched_ext", Fn<F_draw_surface_stretched_ext>, 7},
    {"draw_surface_part", Fn<F_draw_surface_part>, 7},
    {"draw_surface_part_ext", Fn<F_draw_surface_part_ext>, 11},
    {"draw_surface_general", Fn<F_draw_surface_general>, 15},
    {"draw_surface_tiled", Fn<F_draw_surface_tiled>, 3},
    {"draw_surface_tiled_ext", Fn<F_draw_surface_tiled_ext>, 7},
    {"surface_save", Fn<F_surface_save>, 2},
    {"surface_save_part", Fn<F_surface_save_part>, 6},
    {"surface_getpixel", Fn<F_surface_getpixel>, 3},
    {"surface_copy", Fn<F_surface_copy>, 4},
    {"surface_copy_part", Fn<F_surface_copy_part>, 8},
};

}  // namespace

void RegisterSurfaceFunctions(RLanguage& language, RGraphicsCalls& calls) { RegisterFunctions(language.functions, calls, kFunctions); }
