// The texture table and the five quad operations that draw pictures: plain, transformed,
// part, general (four colours) and tiled. Texture ids index the table; a freed slot is
// reused by the next creation.
#pragma once

#include <cstdint>
#include <vector>

struct RGraphicsCalls;
struct RResources;
struct RGraphics;
struct RLanguage;
struct TBitmap32;
class CSprite;
class CBackground;

struct RTexture {
    uint32_t texture = 0;  // the device's texture; 0 without a device
    int32_t imageWidth = 0, imageHeight = 0;
    int32_t textureWidth = 0, textureHeight = 0;
    bool inUse = false;
};

struct RTextureTable {
    std::vector<RTexture> slots;
};

// A texture of at least w × h (powers of two); -1 when refused. Without a device the
// sizes are recorded all the same, so that the table behaves alike in tests.
int32_t TextureCreate(RGraphics& graphics, int32_t w, int32_t h, bool renderTarget);
// Uploads a picture of exactly the recorded image size, with the edge repeated.
bool TextureFill(RGraphics& graphics, int32_t id, const uint32_t* pixels);
int32_t TextureFromImage(RGraphics& graphics, const TBitmap32& image);
// Every pixel white with alpha = the byte (font glyph sheets).
int32_t TextureFromCoverage(RGraphics& graphics, int32_t w, int32_t h, const uint8_t* coverage);
void TextureFree(RGraphics& graphics, int32_t id);
bool TextureExists(const RGraphics& graphics, int32_t id);
const RTexture* TextureAt(const RGraphics& graphics, int32_t id);
double TextureWidthFraction(const RGraphics& graphics, int32_t id);
double TextureHeightFraction(const RGraphics& graphics, int32_t id);

// Resource hooks: (re)create the textures of a sprite or background from its images.
void CreateSpriteTextures(RGraphics& graphics, CSprite& sprite);
void CreateBackgroundTextures(RGraphics& graphics, CBackground& background);
void FreeSpriteTextures(RGraphics& graphics, CSprite& sprite);
void FreeBackgroundTextures(RGraphics& graphics, CBackground& background);
void CreateAllTextures(RGraphics& graphics, RResources& resources);

// The quad operations; colours have red in the low byte, angles are in radians, alpha 0..1.
void DrawTexturePlain(RGraphics& graphics, int32_t id, double x, double y);
void DrawTextureTransformed(RGraphics& graphics, int32_t id, int32_t color, double xorigin, double yorigin, double x,
                            double y, double xscale, double yscale, double angle, double alpha);
void DrawTexturePart(RGraphics& graphics, int32_t id, int32_t color, double left, double top, double width,
                     double height, double x, double y, double xscale, double yscale, double angle, double alpha);
void DrawTextureGeneral(RGraphics& graphics, int32_t id, int32_t c1, int32_t c2, int32_t c3, int32_t c4, double left,
                        double top, double width, double height, double x, double y, double xscale, double yscale,
                        double angle, double alpha);
void DrawTextureTiled(RGraphics& graphics, int32_t id, bool tileH, bool tileV, double xorigin, double yorigin, double x,
                      double y, double xscale, double yscale, double areaLeft, double areaTop, double areaWidth,
                      double areaHeight, int32_t color, double alpha);

// The default drawing of an instance's sprite (room drawing and `draw_sprite` alike).
void DrawSpriteImage(RGraphics& graphics, RResources& resources, int32_t sprite, int32_t subimage, double x, double y, double xscale,
                     double yscale, double angleDegrees, int32_t color, double alpha);

void RegisterTextureFunctions(RLanguage& language, RGraphicsCalls& calls);
