/*
 * Keeps a table of texture slots, each holding a picture's size and the size of the texture that
 * contains it, and draws them as textured quads for sprites, backgrounds and fonts. TextureCreate
 * picks a slot and a device texture, and TextureFill uploads the pixels with one repeated edge
 * column and row. The Create and Free helpers rebuild a resource's texture ids, always freeing the
 * old ones first. Every drawing path ends in DrawQuad, which turns four local corners around an
 * anchor and sends one four-vertex fan at the current depth. The built-in functions round script
 * reals, check the sprite or background, pick the subimage's texture and pass on to these
 * routines.
 */
#include "graphics/Graphics_Texture.h"

#include <algorithm>
#include <cmath>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Instance_Class.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Text.h"
#include "resources/BM32_Bitmap.h"
#include "resources/Resource_Tables.h"

using Platform::RVertex;

namespace {

// Smallest power of two at or above v, counting from 1: 100 gives 128, 64 gives 64, and 0 or less
// gives 1.
int32_t NextPowerOfTwo(int32_t v) {
    int32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

// The first free slot, or a new one at the end.
int32_t FreeSlot(RTextureTable& t) {
    // Freed slots are reused first, so an id that was freed may later name a different texture.
    for (size_t i = 0; i < t.slots.size(); ++i)
        if (!t.slots[i].inUse) return static_cast<int32_t>(i);
    t.slots.emplace_back();
    return static_cast<int32_t>(t.slots.size() - 1);
}

// Places a local corner (lx, ly) around the anchor, turned by the angle (sine s, cosine c).
struct RPlacer {
    // x and y are the anchor, c and s the cosine and sine of the angle; rotate false places
    // corners by plain offsets.
    double x, y, c, s;
    bool rotate;
    void Place(double lx, double ly, RVertex& v) const {
        if (rotate) {
            // With screen y pointing down, a positive angle turns anticlockwise on screen: at 90°
            // (c=0, s=1) local (1, 0) lands at (x, y - 1), straight above the anchor.
            v.x = static_cast<float>(x + lx * c + ly * s);
            v.y = static_cast<float>(y - lx * s + ly * c);
        } else {
            v.x = static_cast<float>(x + lx);
            v.y = static_cast<float>(y + ly);
        }
    }
};

// Draws the local rectangle [x0, x1] × [y0, y1] around (x, y) with texture coordinates
// [u0, u1] × [v0, v1] and corner colours top-left, top-right, bottom-right, bottom-left.
void DrawQuad(RGraphics& graphics, int32_t id, double x, double y, double angle, double x0, double y0, double x1, double y1,
              double u0, double v0, double u1, double v1, const uint32_t colors[4]) {
    // Angles under 0.001 radians in magnitude are treated as no turn at all.
    const RPlacer p{x, y, std::cos(angle), std::sin(angle), std::fabs(angle) >= 0.001};
    const float z = CurrentZ(graphics);
    // Corners go top-left, top-right, bottom-right, bottom-left so the fan forms two triangles;
    // colours and texture coordinates follow the same order.
    RVertex q[4];
    p.Place(x0, y0, q[0]);
    p.Place(x1, y0, q[1]);
    p.Place(x1, y1, q[2]);
    p.Place(x0, y1, q[3]);
    const double uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) {
        q[i].z = z;
        q[i].color = colors[i];
        q[i].u = static_cast<float>(uv[i][0]);
        q[i].v = static_cast<float>(uv[i][1]);
    }
    DrawVertices(graphics, Platform::EPrimitive::kTriangleFan, q, 4, id, true);
}

}  // namespace

// Returns the slot id, or -1 for a size under 1 or when the device makes no texture. With a
// device, the device reports the size it actually made through the two out parameters. Without
// one, the sizes are the next powers of two, so a 100×50 picture is recorded in a 128×64 texture.
int32_t TextureCreate(RGraphics& graphics, int32_t w, int32_t h, bool renderTarget) {
    if (w < 1 || h < 1) return -1;
    RTextureTable& t = graphics.textures;
    RTexture tex;
    if (DeviceExists(graphics)) {
        tex.texture = graphics.device->CreateTexture(w, h, tex.textureWidth, tex.textureHeight);
        if (!tex.texture) return -1;
    } else {
        tex.textureWidth = NextPowerOfTwo(w), tex.textureHeight = NextPowerOfTwo(h);
    }
    // The image size is what gets drawn; the texture size is the whole texture, so drawing uses
    // image size over texture size as the right and bottom texture coordinates.
    tex.imageWidth = w, tex.imageHeight = h;
    tex.inUse = true;
    const int32_t id = FreeSlot(t);
    t.slots[id] = tex;
    return id;
}

// Uploads w×h row-major pixels into the texture's top-left corner. Without a device nothing is
// uploaded and the call still reports success, so callers keep the id.
bool TextureFill(RGraphics& graphics, int32_t id, const uint32_t* pixels) {
    const RTexture* t = TextureAt(graphics, id);
    if (!t) return false;
    if (!DeviceExists(graphics)) return true;
    const int32_t w = t->imageWidth, h = t->imageHeight;
    Platform::CDevice& device = *graphics.device;
    // An exact fit needs no padding and uploads the caller's pixels directly.
    if (w == t->textureWidth && h == t->textureHeight) return device.UploadTexture(t->texture, 0, 0, w, h, pixels);
    // One more column and row repeat the picture's edge, so that filtering at the right
    // and bottom edges mixes in nothing else.
    const int32_t ew = std::min(w + 1, t->textureWidth), eh = std::min(h + 1, t->textureHeight);
    // Example: a 100×50 picture in a 128×64 texture gives a 101×51 buffer, where column 100
    // repeats column 99 and row 50 repeats row 49. When the picture already fills the texture in
    // one direction, ew or eh equals w or h and that side gets no padding.
    std::vector<uint32_t> buffer(static_cast<size_t>(ew) * eh);
    for (int32_t row = 0; row < h; ++row) {
        uint32_t* out = &buffer[static_cast<size_t>(row) * ew];
        std::copy(pixels + static_cast<size_t>(row) * w, pixels + static_cast<size_t>(row + 1) * w, out);
        if (ew > w) out[w] = out[w - 1];
    }
    // The extra row copies the last row including its padded pixel, so the corner pixel is filled
    // as well.
    if (eh > h) std::copy_n(&buffer[static_cast<size_t>(h - 1) * ew], ew, &buffer[static_cast<size_t>(h) * ew]);
    return device.UploadTexture(t->texture, 0, 0, ew, eh, buffer.data());
}

// An empty image, a failed creation and a failed upload all give -1. A failed upload frees the
// slot it took, so no half-made texture stays in use.
int32_t TextureFromImage(RGraphics& graphics, const TBitmap32& image) {
    if (image.Empty()) return -1;
    const int32_t id = TextureCreate(graphics, image.width, image.height, false);
    if (id < 0) return -1;
    if (!TextureFill(graphics, id, image.pixels.data())) {
        TextureFree(graphics, id);
        return -1;
    }
    return id;
}

// coverage must hold w×h bytes. Each byte becomes the alpha of a white pixel (coverage 0x80 gives
// 0x80FFFFFF), so the vertex colours alone decide the hue.
int32_t TextureFromCoverage(RGraphics& graphics, int32_t w, int32_t h, const uint8_t* coverage) {
    if (w < 1 || h < 1) return -1;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (uint32_t(coverage[i]) << 24) | 0xFFFFFFu;
    const int32_t id = TextureCreate(graphics, w, h, false);
    if (id < 0) return -1;
    if (!TextureFill(graphics, id, pixels.data())) {
        TextureFree(graphics, id);
        return -1;
    }
    return id;
}

// Frees the device texture and resets the slot so FreeSlot can hand it out again. Ids not in use
// are ignored, so a second free of the same id does nothing.
void TextureFree(RGraphics& graphics, int32_t id) {
    if (!TextureExists(graphics, id)) return;
    RTexture& t = graphics.textures.slots[id];
    if (DeviceExists(graphics) && t.texture) graphics.device->FreeTexture(t.texture);
    t = RTexture();
}

bool TextureExists(const RGraphics& graphics, int32_t id) { return TextureAt(graphics, id) != nullptr; }

// Null for negative, out-of-range or freed ids; every lookup in this file goes through here.
const RTexture* TextureAt(const RGraphics& graphics, int32_t id) {
    const auto& slots = graphics.textures.slots;
    return id >= 0 && id < static_cast<int32_t>(slots.size()) && slots[id].inUse ? &slots[id] : nullptr;
}

// The share of the texture's width the picture covers, e.g. 100/128 = 0.78125; a missing id gives
// 1.0.
double TextureWidthFraction(const RGraphics& graphics, int32_t id) {
    const RTexture* t = TextureAt(graphics, id);
    return t ? static_cast<double>(t->imageWidth) / t->textureWidth : 1.0;
}

double TextureHeightFraction(const RGraphics& graphics, int32_t id) {
    const RTexture* t = TextureAt(graphics, id);
    return t ? static_cast<double>(t->imageHeight) / t->textureHeight : 1.0;
}

void FreeSpriteTextures(RGraphics& graphics, CSprite& sprite) {
    // Each id is set to -1 after freeing so a later free skips it.
    for (int32_t& id : sprite.textures) TextureFree(graphics, id), id = -1;
}

// One texture per subimage at the same index; an image that fails leaves -1 in its place.
void CreateSpriteTextures(RGraphics& graphics, CSprite& sprite) {
    FreeSpriteTextures(graphics, sprite);
    sprite.textures.assign(sprite.images.size(), -1);
    for (size_t i = 0; i < sprite.images.size(); ++i) sprite.textures[i] = TextureFromImage(graphics, sprite.images[i]);
}

void FreeBackgroundTextures(RGraphics& graphics, CBackground& background) {
    TextureFree(graphics, background.texture);
    background.texture = -1;
}

// Freeing first keeps a rebuild from leaving the old slot in use.
void CreateBackgroundTextures(RGraphics& graphics, CBackground& background) {
    FreeBackgroundTextures(graphics, background);
    background.texture = TextureFromImage(graphics, background.image);
}

// Builds textures for every existing background, then sprite, then font; each helper frees old
// textures first, so this can run again over the same resources.
void CreateAllTextures(RGraphics& graphics, RResources& resources) {
    for (size_t i = 0; i < resources.backgrounds.size(); ++i)
        if (ResourceExists(resources, kBackgrounds, static_cast<int64_t>(i)))
            CreateBackgroundTextures(graphics, resources.backgrounds[i]);
    for (size_t i = 0; i < resources.sprites.size(); ++i)
        if (ResourceExists(resources, kSprites, static_cast<int64_t>(i))) CreateSpriteTextures(graphics, resources.sprites[i]);
    for (size_t i = 0; i < resources.fonts.size(); ++i)
        if (ResourceExists(resources, kFonts, static_cast<int64_t>(i))) CreateFontTexture(graphics, resources.fonts[i]);
}

// ---------------------------------------------------------------------------------------
// The quad operations

void DrawTexturePlain(RGraphics& graphics, int32_t id, double x, double y) {
    // Draws the whole picture unscaled in white. The quad spans from half a pixel before (x, y) to
    // half a pixel before (x + width, y + height), the same half-pixel offset every quad here
    // uses.
    const RTexture* t = TextureAt(graphics, id);
    if (!t) return;
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    DrawQuad(graphics, id, x, y, 0, -0.5, -0.5, t->imageWidth - 0.5, t->imageHeight - 0.5, 0, 0,
             static_cast<double>(t->imageWidth) / t->textureWidth, static_cast<double>(t->imageHeight) / t->textureHeight,
             white);
}

// The origin, in picture pixels, lands on (x, y) and is the pivot of the turn. Example: a 32×32
// picture with origin (16, 16) and scale 2 spans local -32.5 to 31.5 on both axes.
void DrawTextureTransformed(RGraphics& graphics, int32_t id, int32_t color, double xorigin, double yorigin, double x,
                            double y, double xscale, double yscale, double angle, double alpha) {
    const RTexture* t = TextureAt(graphics, id);
    if (!t) return;
    const uint32_t c = DeviceColor(color, alpha);
    const uint32_t colors[4] = {c, c, c, c};
    const double x0 = -xorigin * xscale - 0.5, y0 = -yorigin * yscale - 0.5;
    DrawQuad(graphics, id, x, y, angle, x0, y0, x0 + t->imageWidth * xscale, y0 + t->imageHeight * yscale, 0, 0,
             static_cast<double>(t->imageWidth) / t->textureWidth, static_cast<double>(t->imageHeight) / t->textureHeight,
             colors);
}

// Draws the part at left, top, width, height of the picture, scaled, with its top-left corner at
// (x, y) as the pivot. c1 to c4 colour the top-left, top-right, bottom-right and bottom-left
// corners, each with the same alpha.
void DrawTextureGeneral(RGraphics& graphics, int32_t id, int32_t c1, int32_t c2, int32_t c3, int32_t c4, double left,
                        double top, double width, double height, double x, double y, double xscale, double yscale,
                        double angle, double alpha) {
    const RTexture* t = TextureAt(graphics, id);
    if (!t) return;
    const uint32_t colors[4] = {DeviceColor(c1, alpha), DeviceColor(c2, alpha), DeviceColor(c3, alpha),
                                DeviceColor(c4, alpha)};
    // Texture coordinates divide by the whole texture size, so left 16 in a 128-wide texture gives
    // u = 0.125.
    const double tw = t->textureWidth, th = t->textureHeight;
    DrawQuad(graphics, id, x, y, angle, -0.5, -0.5, width * xscale - 0.5, height * yscale - 0.5, left / tw, top / th,
             (left + width) / tw, (top + height) / th, colors);
}

// The same colour goes to all four corners.
void DrawTexturePart(RGraphics& graphics, int32_t id, int32_t color, double left, double top, double width, double height,
                     double x, double y, double xscale, double yscale, double angle, double alpha) {
    DrawTextureGeneral(graphics, id, color, color, color, color, left, top, width, height, x, y, xscale, yscale, angle,
                       alpha);
}

// Repeats the scaled picture over the area in the directions tileH and tileV choose; a direction
// that does not repeat gets one tile at the position. Steps are the rounded scaled sizes, so a
// scale that rounds the size to zero or below draws nothing.
void DrawTextureTiled(RGraphics& graphics, int32_t id, bool tileH, bool tileV, double xorigin, double yorigin, double x,
                      double y, double xscale, double yscale, double areaLeft, double areaTop, double areaWidth,
                      double areaHeight, int32_t color, double alpha) {
    const RTexture* t = TextureAt(graphics, id);
    if (!t) return;
    const int64_t tw = RoundToInt64(t->imageWidth * xscale), th = RoundToInt64(t->imageHeight * yscale);
    if (tw <= 0 || th <= 0) return;
    // The first tile at or left of the area's start, on the grid through the position.
    auto start = [](int64_t p, int64_t step, double areaStart) {
        // p becomes its remainder by step (C++ keeps the sign), then is moved into (-step, 0].
        // Example: x 130, width 64 gives 2, then -62. With area start 0 the loop does not advance,
        // so tiles go at -62, 2, 66, 130 and so on.
        p -= (p / step) * step;
        if (p >= 1) p -= step;
        while (areaStart > p + step) p += step;
        return p;
    };
    int64_t X = RoundToInt64(x);
    if (tileH) X = start(X, tw, areaLeft);
    // Tiles are placed while their grid position is before the area's far edge; the origin is
    // passed on, so each tile is shifted by it.
    for (; areaLeft + areaWidth > X; X += tw) {
        int64_t Y = RoundToInt64(y);
        if (tileV) Y = start(Y, th, areaTop);
        for (; areaTop + areaHeight > Y; Y += th) {
            DrawTextureTransformed(graphics, id, color, xorigin, yorigin, static_cast<double>(X), static_cast<double>(Y),
                                   xscale, yscale, 0, alpha);
            if (!tileV) break;
        }
        if (!tileH) break;
    }
}

// Draws one subimage with its origin at (x, y). With scale 1, angle 0, white (16777215) and alpha
// 1 it takes the plain path, subtracting the origin to place the image the same way.
void DrawSpriteImage(RGraphics& graphics, RResources& resources, int32_t sprite, int32_t subimage, double x, double y, double xscale, double yscale,
                     double angleDegrees, int32_t color, double alpha) {
    if (!ResourceExists(resources, kSprites, sprite) || sprite >= static_cast<int32_t>(resources.sprites.size())) return;
    const CSprite& s = resources.sprites[sprite];
    if (s.ImageCount() == 0) return;
    const int32_t id = s.Texture(subimage);
    if (xscale == 1 && yscale == 1 && angleDegrees == 0 && color == 16777215 && alpha == 1)
        DrawTexturePlain(graphics, id, x - s.xOrigin, y - s.yOrigin);
    else
        DrawTextureTransformed(graphics, id, color, s.xOrigin, s.yOrigin, x, y, xscale, yscale,
                               angleDegrees * M_PI / 180.0, alpha);
}

// ---------------------------------------------------------------------------------------
// Built-in functions

namespace {

// Each built-in gets the calls bundle g, the calling instance self (possibly null), the result r
// and the arguments a; the other instance and the argument count go unused here.
#define FN(name) void name(RGraphicsCalls& g, CInstance* self, CInstance*, int32_t, RValue& r, RValue* a)

constexpr double kDegrees = M_PI / 180.0;

// The sprite of a drawing function and the texture of its subimage; null (after the error)
// for a missing sprite.
const CSprite* Sprite(RResources& resources, RLanguage& language, const RValue& index, const char* error) {
    // The index is rounded; the error is shown when the sprite does not exist or lies past the end
    // of the sprite list.
    const int32_t i = RoundToInt(index.real);
    if (!ResourceExists(resources, kSprites, i) || i >= static_cast<int32_t>(resources.sprites.size())) {
        ShowError(language, error, false);
        return nullptr;
    }
    return &resources.sprites[i];
}

// A negative subimage means the instance's own image index, floored (2.7 gives 2), or 0 when there
// is no instance.
int32_t SubimageTexture(const CSprite& s, CInstance* self, const RValue& subimage) {
    int64_t k = RoundToInt64(subimage.real);
    if (k < 0) k = self ? static_cast<int64_t>(std::floor(self->imageIndex)) : 0;
    return s.Texture(k);
}

// The texture to draw of a sprite, or -1 when there is nothing to draw.
int32_t SpriteTexture(RGraphicsCalls& g, CInstance* self, RValue* a, const CSprite*& s) {
    s = Sprite(g.resources, g.language, a[0], "Trying to draw non-existing sprite.");
    if (!s || s->ImageCount() == 0) return -1;
    return SubimageTexture(*s, self, a[1]);
}

const CBackground* Background(RResources& resources, RLanguage& language, const RValue& index, const char* error) {
    const int32_t i = RoundToInt(index.real);
    if (!ResourceExists(resources, kBackgrounds, i) || i >= static_cast<int32_t>(resources.backgrounds.size())) {
        ShowError(language, error, false);
        return nullptr;
    }
    return &resources.backgrounds[i];
}

int32_t BackgroundTexture(RResources& resources, RLanguage& language, const RValue& index) {
    const CBackground* b = Background(resources, language, index, "Trying to draw non-existing background.");
    return b ? b->texture : -1;
}

// Colour arguments are rounded to an integer, so 255.4 gives 255.
int32_t Color(const RValue& v) { return static_cast<int32_t>(RoundToInt64(v.real)); }


FN(F_draw_sprite) {
    const CSprite* s;
    const int32_t id = SpriteTexture(g, self, a, s);
    // Arguments: sprite, subimage, x, y; subtracting the origin puts the sprite's origin at the
    // position.
    if (id >= 0) DrawTexturePlain(g.graphics, id, a[2].real - s->xOrigin, a[3].real - s->yOrigin);
}

// Arguments: sprite, subimage, x, y, xscale, yscale, angle in degrees, colour, alpha.
FN(F_draw_sprite_ext) {
    const CSprite* s;
    const int32_t id = SpriteTexture(g, self, a, s);
    if (id >= 0)
        DrawTextureTransformed(g.graphics, id, Color(a[7]), s->xOrigin, s->yOrigin, a[2].real, a[3].real, a[4].real, a[5].real,
                               a[6].real * kDegrees, a[8].real);
}

// Sizes a sprite to a[4]×a[5] pixels with its top-left at (a[2], a[3]), ignoring its origin; a
// 64-wide sprite stretched to 128 gets xscale 2. Zero or negative sizes and zero-sized sprites
// draw nothing.
void Stretched(RGraphicsCalls& g, CInstance* self, RValue* a, int32_t color, double alpha) {
    const CSprite* s;
    const int32_t id = SpriteTexture(g, self, a, s);
    if (id < 0 || a[4].real <= 0 || a[5].real <= 0 || s->Width() < 1 || s->Height() < 1) return;
    DrawTextureTransformed(g.graphics, id, color, 0, 0, a[2].real, a[3].real, a[4].real / s->Width(), a[5].real / s->Height(), 0,
                           alpha);
}

FN(F_draw_sprite_stretched) { Stretched(g, self, a, 16777215, 1); }
FN(F_draw_sprite_stretched_ext) { Stretched(g, self, a, Color(a[6]), a[7].real); }

// Arguments: sprite, subimage, left, top, width, height, x, y; drawn unscaled and white.
FN(F_draw_sprite_part) {
    const CSprite* s;
    const int32_t id = SpriteTexture(g, self, a, s);
    if (id >= 0)
        DrawTexturePart(g.graphics, id, 16777215, a[2].real, a[3].real, a[4].real, a[5].real, a[6].real, a[7].real, 1, 1, 0, 1);
}

FN(F_draw_sprite_part_ext) {
    const CSprite* s;
    const int32_t id = SpriteTexture(g, self, a, s);
    if (id >= 0)
        DrawTexturePart(g.graphics, id, Color(a[10]), a[2].real, a[3].real, a[4].real, a[5].real, a[6].real, a[7].real,
                        a[8].real, a[9].real, 0, a[11].real);
}

// Arguments: sprite, subimage, left, top, width, height, x, y, xscale, yscale, angle in degrees,
// four corner colours, alpha.
FN(F_draw_sprite_general) {
    const CSprite* s;
    const int32_t id = SpriteTexture(g, self, a, s);
    if (id >= 0)
        DrawTextureGeneral(g.graphics, id, Color(a[11]), Color(a[12]), Color(a[13]), Color(a[14]), a[2].real, a[3].real,
                           a[4].real, a[5].real, a[6].real, a[7].real, a[8].real, a[9].real, a[10].real * kDegrees,
                           a[15].real);
}

// Tiles in both directions over the whole room, from (0, 0) to the room's width and height.
void SpriteTiled(RGraphicsCalls& g, CInstance* self, RValue* a, double xs, double ys, int32_t color, double alpha) {
    const CSprite* s;
    const int32_t id = SpriteTexture(g, self, a, s);
    if (id >= 0)
        DrawTextureTiled(g.graphics, id, true, true, s->xOrigin, s->yOrigin, a[2].real, a[3].real, xs, ys, 0, 0, g.graphics.roomWidth,
                         g.graphics.roomHeight, color, alpha);
}

FN(F_draw_sprite_tiled) { SpriteTiled(g, self, a, 1, 1, 16777215, 1); }
FN(F_draw_sprite_tiled_ext) { SpriteTiled(g, self, a, a[4].real, a[5].real, Color(a[6]), a[7].real); }

// Backgrounds have a single texture and no origin, so the position is the top-left corner.
FN(F_draw_background) {
    const int32_t id = BackgroundTexture(g.resources, g.language, a[0]);
    if (id >= 0) DrawTexturePlain(g.graphics, id, a[1].real, a[2].real);
}

FN(F_draw_background_ext) {
    const int32_t id = BackgroundTexture(g.resources, g.language, a[0]);
    if (id >= 0)
        DrawTextureTransformed(g.graphics, id, Color(a[6]), 0, 0, a[1].real, a[2].real, a[3].real, a[4].real,
                               a[5].real * kDegrees, a[7].real);
}

// Works as Stretched does for sprites, and also draws nothing when the background has no texture
// (-1).
void BackgroundStretched(RGraphics& graphics, RResources& resources, RLanguage& language, RValue* a, int32_t color, double alpha) {
    const CBackground* b = Background(resources, language, a[0], "Trying to draw non-existing background.");
    if (!b || b->texture < 0 || a[3].real <= 0 || a[4].real <= 0 || b->Width() < 1 || b->Height() < 1) return;
    DrawTextureTransformed(graphics, b->texture, color, 0, 0, a[1].real, a[2].real, a[3].real / b->Width(),
                           a[4].real / b->Height(), 0, alpha);
}

FN(F_draw_background_stretched) { BackgroundStretched(g.graphics, g.resources, g.language, a, 16777215, 1); }
FN(F_draw_background_stretched_ext) { BackgroundStretched(g.graphics, g.resources, g.language, a, Color(a[5]), a[6].real); }

FN(F_draw_background_part) {
    const int32_t id = BackgroundTexture(g.resources, g.language, a[0]);
    if (id >= 0)
        DrawTexturePart(g.graphics, id, 16777215, a[1].real, a[2].real, a[3].real, a[4].real, a[5].real, a[6].real, 1, 1, 0, 1);
}

FN(F_draw_background_part_ext) {
    const int32_t id = BackgroundTexture(g.resources, g.language, a[0]);
    if (id >= 0)
        DrawTexturePart(g.graphics, id, Color(a[9]), a[1].real, a[2].real, a[3].real, a[4].real, a[5].real, a[6].real,
                        a[7].real, a[8].real, 0, a[10].real);
}

FN(F_draw_background_general) {
    const int32_t id = BackgroundTexture(g.resources, g.language, a[0]);
    if (id >= 0)
        DrawTextureGeneral(g.graphics, id, Color(a[10]), Color(a[11]), Color(a[12]), Color(a[13]), a[1].real, a[2].real,
                           a[3].real, a[4].real, a[5].real, a[6].real, a[7].real, a[8].real, a[9].real * kDegrees,
                           a[14].real);
}

void BackgroundTiled(RGraphics& graphics, RResources& resources, RLanguage& language, RValue* a, double xs, double ys, int32_t color, double alpha) {
    const int32_t id = BackgroundTexture(resources, language, a[0]);
    if (id >= 0)
        DrawTextureTiled(graphics, id, true, true, 0, 0, a[1].real, a[2].real, xs, ys, 0, 0, graphics.roomWidth, graphics.roomHeight, color,
                         alpha);
}

FN(F_draw_background_tiled) { BackgroundTiled(g.graphics, g.resources, g.language, a, 1, 1, 16777215, 1); }
FN(F_draw_background_tiled_ext) { BackgroundTiled(g.graphics, g.resources, g.language, a, a[3].real, a[4].real, Color(a[5]), a[6].real); }

// A sprite without images gives -1; a missing sprite shows the error and leaves r unset.
FN(F_sprite_get_texture) {
    const CSprite* s = Sprite(g.resources, g.language, a[0], "Trying to get texture from non-existing sprite.");
    if (!s) return;
    r.SetReal(s->ImageCount() == 0 ? -1 : SubimageTexture(*s, self, a[1]));
}

// A missing background shows the error and leaves r unset; one without a texture gives -1.
FN(F_background_get_texture) {
    const CBackground* b = Background(g.resources, g.language, a[0], "Trying to get texture from non-existing background.");
    if (b) r.SetReal(b->texture);
}

// Texture ids come in as reals and are rounded before the lookup.
FN(F_texture_exists) { r.SetReal(TextureExists(g.graphics, RoundToInt(a[0].real))); }
FN(F_texture_get_width) { r.SetReal(TextureWidthFraction(g.graphics, RoundToInt(a[0].real))); }
FN(F_texture_get_height) { r.SetReal(TextureHeightFraction(g.graphics, RoundToInt(a[0].real))); }
FN(F_Nothing) {}  // preload and priority: textures live in video memory from the start
// Arguments above 0.5 count as true.
FN(F_texture_set_interpolation) { SetInterpolation(g.graphics, a[0].real > 0.5); }
FN(F_texture_set_blending) { SetTextureBlending(g.graphics, a[0].real > 0.5); }
FN(F_texture_set_repeat) { SetTextureRepeat(g.graphics, a[0].real > 0.5); }

#undef FN


// Each entry gives the script name, the wrapped handler and the number of arguments it takes.
const RFunctionDefinition<RGraphicsCalls> kFunctions[] = {
    {"draw_sprite", Fn<F_draw_sprite>, 4},
    {"draw_sprite_ext", Fn<F_draw_sprite_ext>, 9},
    {"draw_sprite_stretched", Fn<F_draw_sprite_stretched>, 6},
    {"draw_sprite_stretched_ext", Fn<F_draw_sprite_stretched_ext>, 8},
    {"draw_sprite_part", Fn<F_draw_sprite_part>, 8},
    {"draw_sprite_part_ext", Fn<F_draw_sprite_part_ext>, 12},
    {"draw_sprite_general", Fn<F_draw_sprite_general>, 16},
    {"draw_sprite_tiled", Fn<F_draw_sprite_tiled>, 4},
    {"draw_sprite_tiled_ext", Fn<F_draw_sprite_tiled_ext>, 8},
    {"draw_background", Fn<F_draw_background>, 3},
    {"draw_background_ext", Fn<F_draw_background_ext>, 8},
    {"draw_background_stretched", Fn<F_draw_background_stretched>, 5},
    {"draw_background_stretched_ext", Fn<F_draw_background_stretched_ext>, 7},
    {"draw_background_part", Fn<F_draw_background_part>, 7},
    {"draw_background_part_ext", Fn<F_draw_background_part_ext>, 11},
    {"draw_background_general", Fn<F_draw_background_general>, 15},
    {"draw_background_tiled", Fn<F_draw_background_tiled>, 3},
    {"draw_background_tiled_ext", Fn<F_draw_background_tiled_ext>, 7},
    {"sprite_get_texture", Fn<F_sprite_get_texture>, 2},
    {"background_get_texture", Fn<F_background_get_texture>, 1},
    {"texture_exists", Fn<F_texture_exists>, 1},
    {"texture_get_width", Fn<F_texture_get_width>, 1},
    {"texture_get_height", Fn<F_texture_get_height>, 1},
    {"texture_preload", Fn<F_Nothing>, 1},
    {"texture_set_priority", Fn<F_Nothing>, 2},
    {"texture_set_interpolation", Fn<F_texture_set_interpolation>, 1},
    {"texture_set_blending", Fn<F_texture_set_blending>, 1},
    {"texture_set_repeat", Fn<F_texture_set_repeat>, 1},
};

}  // namespace

// Adds every entry of the table to the language's functions, bound to calls.
void RegisterTextureFunctions(RLanguage& language, RGraphicsCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}
