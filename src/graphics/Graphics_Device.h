// The drawing device as the game uses it: its cached render states, the screen (the part of
// the back buffer in use), viewport and 2D camera, the current depth, the frame cycle and
// reading the screen back. Without a device every setter only stores its value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/Graphics_3D.h"
#include "graphics/Graphics_Draw.h"
#include "graphics/Graphics_Surface.h"
#include "graphics/Graphics_Text.h"
#include "graphics/Graphics_Texture.h"
#include "graphics/Graphics_Window.h"
#include "platform/Platform_Device.h"

class IDialogs;
struct RLanguage;
struct RResources;
struct TBitmap32;
struct RTile;
namespace Platform {
class CWindow;
class CDevice;
}  // namespace Platform

struct RRenderStates {
    bool mode3D = false;
    bool perspective = true;
    bool hiddenSurface = true;
    bool lighting = false;
    bool smoothShading = true;
    bool culling = false;
    bool fog = false;
    int32_t fogColor = 0;
    float fogStart = 0.0f, fogEnd = 1.0f;
    int32_t blendSource = 5, blendDest = 6;
    bool interpolation = true;
    bool textureBlending = true;
    bool textureRepeat = false;
    bool vsync = false;
    double depth = 0;  // z of every 2D vertex; stays 0 outside 3D mode
};

// Everything graphical of one game run.
struct RGraphics {
    bool headless = false;       // drawn off screen, no visible window
    bool display = false;        // a window and drawing device (off screen when headless); tests run without
    bool fullScreen = false;
    std::string applicationTitle;
    RGraphics();
    ~RGraphics();
    RGraphics(RGraphics&&) noexcept;
    RGraphics& operator=(RGraphics&&) noexcept;
    std::unique_ptr<Platform::CWindow> window;  // none without a video system
    std::unique_ptr<Platform::CDevice> device;  // none until the display set-up
    RRenderStates states;
    int32_t screenWidth = 640, screenHeight = 480;
    int32_t viewport[4] = {0, 0, 640, 480};
    double camera[5] = {0, 0, 640, 480, 0};  // x, y, w, h, angle of the 2D camera
    RWindowState win;
    RTextureTable textures;
    RDrawState draw;
    RTextState text;
    RSurfaceState surfaces;
    int64_t timerStart = 0;
    // Room drawing
    int32_t viewCurrent = 0;
    int32_t roomWidth = 0, roomHeight = 0;  // the room being drawn, for drawing tiled over it
    IDialogs* dialogs = nullptr;            // where failures of the display and device are told
    bool showScore = true, showScoreAssigned = false, showLives = false, showHealth = false;
    std::string captionScore = "Score: ", captionLives = "Lives: ", captionHealth = "Health: ";
    int32_t cursorImage = 0;  // the cursor sprite's subimage counter
    std::string capturePath;  // where the next present saves the window's picture
    R3DState d3d;             // the transformations, primitive, lights and models of 3D drawing
};

// What the graphics functions of game code work with: the graphics state, the resources
// they draw and the language they report to.
struct RGraphicsCalls {
    RLanguage& language;
    RResources& resources;
    RGraphics& graphics;
};

// Tells the player of a failure of the display or the device in a message box.
void TellPlayer(const RGraphics& graphics, const std::string& text);

bool DeviceExists(const RGraphics& graphics);
// Device initialisation on the game window; shows the start-up messages on failure.
bool DeviceInitialise(RGraphics& graphics, int32_t width, int32_t height, bool vsync);
bool DeviceReset(RGraphics& graphics);
void DeviceRelease(RGraphics& graphics);

void SetScreenSize(RGraphics& graphics, int32_t width, int32_t height);
void SetViewport(RGraphics& graphics, int32_t x, int32_t y, int32_t width, int32_t height);
// The 2D camera: the room rectangle (x, y, w, h) turned by `angle` degrees.
void SetCamera2D(RGraphics& graphics, double x, double y, double w, double h, double angle);
// Clears the viewport to a colour (red in the low byte).
void ClearTarget(RGraphics& graphics, int32_t color);
void ClearDepth(RGraphics& graphics);
// The z of the 2D vertices from now on (effective in 3D mode only).
void SetCurrentDepth(RGraphics& graphics, double depth);
float CurrentZ(const RGraphics& graphics);

// Frame cycle: a scene is always open; ending it presents it into the window.
void BeginScene(RGraphics& graphics);
void EndSceneAndPresent(RGraphics& graphics);
// The next present also saves the window's client area as shown, as a PNG file.
void CaptureNextPresent(RGraphics& graphics, const std::string& path);
void PresentAgain(RGraphics& graphics);

// Reads a rectangle of the screen (cut to the screen); false when nothing is left of it
// or there is no device.
bool ReadScreen(RGraphics& graphics, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap32& out);

// Render-state setters: store, and apply when the device exists.
void SetInterpolation(RGraphics& graphics, bool on);
void SetTextureBlending(RGraphics& graphics, bool on);
void SetTextureRepeat(RGraphics& graphics, bool on);
void SetBlendMode(RGraphics& graphics, int32_t mode);
void SetBlendFactors(RGraphics& graphics, int32_t source, int32_t dest);
void SetHiddenSurface(RGraphics& graphics, bool on);
void SetLighting(RGraphics& graphics, bool on);
void SetShading(RGraphics& graphics, bool smooth);
void SetCulling(RGraphics& graphics, bool on);
void SetFog(RGraphics& graphics, bool on, int32_t color, double start, double end);
void SetVSync(RGraphics& graphics, bool on);
void ApplyRenderStates(RGraphics& graphics);

// The device's 32-bit colour of a colour (red in the low byte) with an alpha 0..1.
uint32_t DeviceColor(int32_t color, double alpha);
// Sends vertices to the device with the current states; texture is a texture id or -1.
// `clamp` forces clamped addressing (image drawing).
void DrawVertices(RGraphics& graphics, Platform::EPrimitive kind, const Platform::RVertex* vertices, int32_t count,
                  int32_t texture, bool clamp);

// The microsecond frame timer.
void TimerStart(RGraphics& graphics);
int64_t TimerElapsed(const RGraphics& graphics);
// Waits until `microseconds` have passed, letting the window handle its messages.
void TimerWait(RGraphics& graphics, int64_t microseconds);
void WaitVerticalBlank(RGraphics& graphics);

// What a PNG keeps of the alpha: nothing (the screen), all of it unless every pixel is
// clear (a surface), or all of it as it is (a resource's image).
enum class EPngAlpha { Opaque, UnlessAllClear, AsIs };
// Writes an image to a host path: PNG for a ".png" name (any letter case), else a Windows
// BMP file: of 32 bits with the alpha as it is for a surface or a resource's image, the
// smallest for the screen (which has no alpha). False when nothing was written.
bool SaveImageFile(TBitmap32 image, const std::string& path, EPngAlpha alpha);
// The host path of a file game code names for writing (every writer of game code takes its
// path here); a name secure mode refuses is reported as a non-fatal error ("In secure mode
// you cannot write file " and the name) and gives false.
bool GameFileToWrite(RLanguage& language, const std::string& name, std::string& path);
// The colour (red in the low byte) of a device pixel 0xAARRGGBB; the alpha is dropped.
int32_t ColorOfPixel(uint32_t pixel);

// Saves the screen or a part of it to a host path: PNG for a ".png" name, else BMP. False
// when nothing was written.
bool SaveScreen(RGraphics& graphics, const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h);

// F9: the screen to "screenshot<n>.png", n the first number from 100 whose file is free.
void SaveScreenshot(RGraphics& graphics);

void RegisterDeviceFunctions(RLanguage& language, RGraphicsCalls& calls);
