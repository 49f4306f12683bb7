/*
 * Keeps the game's drawing state in RGraphics and forwards it to the platform device when one
 * exists. Each setter stores its value first, so DeviceInitialise and DeviceReset can send the
 * whole state again through SetViewport, SetCamera2D and ApplyRenderStates. Colours pass between
 * game code (red in the low byte) and the device's alpha-first order through DeviceColor and
 * ColorOfPixel. A frame ends in EndSceneAndPresent, which may wait a refresh period, presents,
 * resets the device when presenting fails, and saves one capture when a path is set. The
 * microsecond frame timer, screen saving and the script functions for these sit here too.
 */
#include "graphics/Graphics_D3D.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <thread>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Variable_BuiltIn.h"
#include "graphics/Graphics_D3DX8.h"
#include "graphics/Room_Draw.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Window.h"
#include "resources/BM32_Bitmap.h"
#include "run/Run_Global.h"

RGraphics::RGraphics() = default;
RGraphics::RGraphics(RGraphics&&) noexcept = default;
RGraphics& RGraphics::operator=(RGraphics&&) noexcept = default;
RGraphics::~RGraphics() {
    // Textures and the context go before the window they live in.
    device.reset();
    window.reset();
}

// True only with a device object that also reports itself as existing; each call below that talks
// to the device checks this first.
bool DeviceExists(const RGame& game) { return game.graphics.device && game.graphics.device->Exists(); }

namespace {

// Turns the cached states into the device's set. Alpha blending is always on. Alpha and depth
// testing are on only in 3D mode with hidden-surface removal. Texture wrapping is on only when
// repeat is on and the caller did not ask to clamp. The fog colour keeps its colour bits with the
// alpha byte masked off.
Platform::RDeviceStates DeviceStates(const RRenderStates& s, bool clamp) {
    Platform::RDeviceStates d;
    d.blendSource = s.blendSource, d.blendDest = s.blendDest;
    d.alphaBlend = true;
    d.alphaTest = d.depthTest = s.mode3D && s.hiddenSurface;
    d.cullCounterClockwise = s.culling;
    d.linearFilter = s.interpolation;
    d.modulate = s.textureBlending;
    d.wrap = s.textureRepeat && !clamp;
    d.fog = s.fog;
    d.fogColor = DeviceColor(s.fogColor, 1.0) & 0xFFFFFF;
    d.fogStart = s.fogStart, d.fogEnd = s.fogEnd;
    return d;
}

// The screen into the window's drawing rectangle, the margins in the window colour.
bool Present(RGame& game, std::vector<uint32_t>* capture, int32_t* width, int32_t* height) {
    // Callers must have checked DeviceExists, because the device pointer is used here without a
    // test; a false result means the present failed.
    RGraphics& g = game.graphics;
    const RDrawingRect r = DrawingRect(game);
    return g.device->Present(g.screenWidth, g.screenHeight, r.left, r.top, r.width, r.height,
                             DeviceColor(g.win.color, 1.0) & 0xFFFFFF, g.states.interpolation, capture, width,
                             height);
}

// Builds view and projection from the five stored camera values, with a perspective projection
// only in 3D mode with perspective on. The world matrix is the identity. Without a device the
// values stay stored for DeviceInitialise or DeviceReset to apply later.
void ApplyCamera(RGame& game) {
    RGraphics& g = game.graphics;
    if (!DeviceExists(game)) return;
    RMatrix view, projection;
    MatrixCamera2D(g.camera[0], g.camera[1], g.camera[2], g.camera[3], g.camera[4],
                   g.states.mode3D && g.states.perspective, view, projection);
    const RMatrix world = MatrixIdentity();
    g.device->SetTransforms(world.m, view.m, projection.m);
}

}  // namespace

// Clamps round(alpha*255) into 0..255 for the top byte and swaps the red and blue bytes. Example:
// red 0x0000FF with alpha 0.5 gives round(127.5)=128, so 0x80FF0000. An alpha of 1.5 gives 382.5,
// which is clamped to 255.
uint32_t DeviceColor(int32_t color, double alpha) {
    double a = std::round(alpha * 255.0);
    a = a < 0 ? 0 : a > 255 ? 255 : a;
    const uint32_t c = static_cast<uint32_t>(color);
    return (static_cast<uint32_t>(a) << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The screen size is cut to the desktop's, so asking for 1280x720 on a 1024x768 desktop gives
// 1024x720. Each failed check shows its message and returns false before anything further is set
// up.
bool DeviceInitialise(RGame& game, int32_t width, int32_t height, bool vsync) {
    RGraphics& g = game.graphics;
    g.states.vsync = vsync;
    const Platform::RDisplayMode desktop = Platform::DesktopMode();
    g.screenWidth = std::min(desktop.width, width);
    g.screenHeight = std::min(desktop.height, height);
    if (desktop.bitsPerPixel != 16 && desktop.bitsPerPixel != 32) {
        ShowMessage(game,
                    "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
                    "your display properties and run again.");
        return false;
    }
    if (!g.window || !g.window->Exists()) {
        ShowMessage(game,
                    "Failed to initialize Direct3D. Old graphics cards do not support this. Also make sure version "
                    "8.0 or later of DirectX is installed on your machine.");
        return false;
    }
    g.device = std::make_unique<Platform::CDevice>();
    if (!g.device->Create(*g.window, g.screenWidth, g.screenHeight, vsync)) {
        g.device.reset();
        ShowMessage(game,
                    "Failed to initialize drawing surfaces. Please check that your graphics card meets the minimum "
                    "requirements and that your drivers are up-to-date. If your graphics card has little memory, try "
                    "switching your computer to a lower resolution.");
        return false;
    }
    // The slots and surfaces are emptied so that no entry is left from before this device.
    g.textures.slots.clear();
    g.surfaces = RSurfaceState{};  // their textures went with the table
    // The viewport is set before clearing so the clear covers the whole screen. The camera and
    // states reach the device only now that it exists.
    SetViewport(game, 0, 0, g.screenWidth, g.screenHeight);
    ClearTarget(game, 0);
    SetCamera2D(game, 0, 0, g.screenWidth, g.screenHeight, 0);
    ApplyRenderStates(game);
    return true;
}

bool DeviceReset(RGame& game) {
    RGraphics& g = game.graphics;
    if (!DeviceExists(game)) return false;
    // Render targets do not survive a reset: their owners make them again.
    SurfaceFreeAll(game);
    // A depth buffer is kept only in 3D mode.
    g.device->SetDepthBuffer(g.states.mode3D);
    g.device->SetBackBufferSize(g.screenWidth, g.screenHeight);
    // A full-screen viewport goes first so the clear reaches every pixel of the resized back
    // buffer.
    SetViewport(game, 0, 0, g.screenWidth, g.screenHeight);
    ClearTarget(game, 0);
    SetViewport(game, g.viewport[0], g.viewport[1], g.viewport[2], g.viewport[3]);
    // Camera and render states are sent again from their stored values.
    ApplyCamera(game);
    ApplyRenderStates(game);
    return true;
}

// Drops the device and every texture slot and surface with it. The cached states, viewport and
// camera stay for the next DeviceInitialise to apply.
void DeviceRelease(RGame& game) {
    game.graphics.device.reset();
    game.graphics.textures.slots.clear();
    game.graphics.surfaces = RSurfaceState{};
}

// Resets the viewport and camera to the new size as well. For example, 800x600 gives viewport
// 0,0,800,600 and an unturned camera over the same rectangle.
void SetScreenSize(RGame& game, int32_t width, int32_t height) {
    RGraphics& g = game.graphics;
    g.screenWidth = width, g.screenHeight = height;
    if (DeviceExists(game)) g.device->SetBackBufferSize(width, height);
    SetViewport(game, 0, 0, width, height);
    SetCamera2D(game, 0, 0, width, height, 0);
}

// The values are stored even without a device, so they survive until there is one.
void SetViewport(RGame& game, int32_t x, int32_t y, int32_t width, int32_t height) {
    RGraphics& g = game.graphics;
    g.viewport[0] = x, g.viewport[1] = y, g.viewport[2] = width, g.viewport[3] = height;
    if (DeviceExists(game)) g.device->SetViewport(x, y, width, height);
}

void SetCamera2D(RGame& game, double x, double y, double w, double h, double angle) {
    double* c = game.graphics.camera;
    c[0] = x, c[1] = y, c[2] = w, c[3] = h, c[4] = angle;
    ApplyCamera(game);
}

// Clears the colour only; ClearDepth clears the depth only.
void ClearTarget(RGame& game, int32_t color) {
    if (DeviceExists(game)) game.graphics.device->Clear(DeviceColor(color, 1.0), true, false);
}

void ClearDepth(RGame& game) {
    if (DeviceExists(game)) game.graphics.device->Clear(0, false, true);
}

void SetCurrentDepth(RGame& game, double depth) { game.graphics.states.depth = depth; }

// A depth set outside 3D mode is kept, but it gives z 0 until 3D mode is on.
float CurrentZ(const RGame& game) {
    const RRenderStates& s = game.graphics.states;
    return s.mode3D ? static_cast<float>(s.depth) : 0.0f;
}

// Does no work: the scene opened here is the one EndSceneAndPresent ends.
void BeginScene(RGame&) {}

// With vsync on, the wait comes before presenting, and a failed present resets the device. A
// capture is saved as PNG once, and the path is cleared whether or not saving worked, so it never
// repeats on later frames.
void EndSceneAndPresent(RGame& game) {
    RGraphics& g = game.graphics;
    if (!DeviceExists(game)) return;
    if (g.states.vsync) WaitVerticalBlank(game);
    std::vector<uint32_t> shown;
    int32_t w = 0, h = 0;
    const bool capture = !g.capturePath.empty();
    if (!Present(game, capture ? &shown : nullptr, &w, &h)) DeviceReset(game);
    if (!capture) return;
    TBitmap32 image;
    // If the present reports no size, the image stays empty and this is reported as a save
    // failure.
    if (w > 0 && h > 0) image.width = w, image.height = h, image.pixels = std::move(shown);
    if (image.Empty() || !image.SaveToPng(g.capturePath))
        std::fprintf(stderr, "kelvra-run: cannot save the window to '%s'\n", g.capturePath.c_str());
    g.capturePath.clear();
}

void CaptureNextPresent(RGame& game, const std::string& path) { game.graphics.capturePath = path; }

// Shows the back buffer again with no vsync wait and no capture; the result of presenting is not
// used.
void PresentAgain(RGame& game) {
    if (DeviceExists(game)) Present(game, nullptr, nullptr, nullptr);
}

// A negative x or y moves to 0, and the width and height are cut to the screen. On a 640-wide
// screen, x=630 with w=20 gives w=10, while x=700 leaves a negative width and returns false.
bool ReadScreen(RGame& game, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap32& out) {
    RGraphics& g = game.graphics;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    w = std::min(w, g.screenWidth - x);
    h = std::min(h, g.screenHeight - y);
    if (w < 1 || h < 1 || !DeviceExists(game)) return false;
    TBitmap32 image(w, h);
    // The screen, even while a surface is the drawing target.
    if (!ReadRenderTarget(game, 0, x, y, w, h, image.pixels.data())) return false;
    out = std::move(image);
    return true;
}

// ---------------------------------------------------------------------------------------
// Render states

namespace {
// Sends the cached states with clamping off; DrawVertices sends them again for each draw with its
// own clamp.
void Apply(RGame& game) {
    if (DeviceExists(game)) game.graphics.device->SetStates(DeviceStates(game.graphics.states, false));
}
}  // namespace

void SetInterpolation(RGame& game, bool on) { game.graphics.states.interpolation = on, Apply(game); }
void SetTextureBlending(RGame& game, bool on) { game.graphics.states.textureBlending = on, Apply(game); }
void SetTextureRepeat(RGame& game, bool on) { game.graphics.states.textureRepeat = on, Apply(game); }
void SetHiddenSurface(RGame& game, bool on) { game.graphics.states.hiddenSurface = on, Apply(game); }
void SetLighting(RGame& game, bool on) { game.graphics.states.lighting = on, Apply(game); }
void SetShading(RGame& game, bool smooth) { game.graphics.states.smoothShading = smooth, Apply(game); }
void SetCulling(RGame& game, bool on) { game.graphics.states.culling = on, Apply(game); }

void SetBlendFactors(RGame& game, int32_t source, int32_t dest) {
    game.graphics.states.blendSource = source, game.graphics.states.blendDest = dest;
    Apply(game);
}

// Modes 1 to 3 each pick a factor pair. Any other mode gives 5 and 6, the same pair RRenderStates
// starts with.
void SetBlendMode(RGame& game, int32_t mode) {
    switch (mode) {
        case 1: SetBlendFactors(game, 5, 2); break;
        case 2: SetBlendFactors(game, 5, 4); break;
        case 3: SetBlendFactors(game, 1, 4); break;
        default: SetBlendFactors(game, 5, 6); break;
    }
}

void SetFog(RGame& game, bool on, int32_t color, double start, double end) {
    RRenderStates& s = game.graphics.states;
    s.fog = on, s.fogColor = color;
    s.fogStart = static_cast<float>(start), s.fogEnd = static_cast<float>(end);
    Apply(game);
}

// Vsync goes to the device directly because it is not part of the set DeviceStates builds.
void SetVSync(RGame& game, bool on) {
    game.graphics.states.vsync = on;
    if (DeviceExists(game)) game.graphics.device->SetVSync(on);
}

// Sends every cached state including vsync; DeviceInitialise and DeviceReset call this after the
// device changes.
void ApplyRenderStates(RGame& game) {
    if (!DeviceExists(game)) return;
    game.graphics.device->SetVSync(game.graphics.states.vsync);
    Apply(game);
}

// The states are sent on every draw so that the clamp flag takes effect. A texture id that
// TextureAt does not resolve, such as -1, draws with texture 0.
void DrawVertices(RGame& game, Platform::EPrimitive kind, const Platform::RVertex* vertices, int32_t count,
                  int32_t texture, bool clamp) {
    if (!DeviceExists(game)) return;
    RGraphics& g = game.graphics;
    g.device->SetStates(DeviceStates(g.states, clamp));
    const RTexture* t = TextureAt(game, texture);
    g.device->Draw(kind, vertices, count, t ? t->texture : 0);
}

// ---------------------------------------------------------------------------------------
// Frame timer

namespace {
// Uses the steady clock, so elapsed times are not moved by changes to the wall clock.
int64_t NowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void TimerStart(RGame& game) { game.graphics.timerStart = NowMicroseconds(); }
int64_t TimerElapsed(const RGame& game) { return NowMicroseconds() - game.graphics.timerStart; }

// Example: 5500 microseconds sleeps (5500-1000)/1000 = 4 ms, then yields until the elapsed time
// reaches start+5500. Waits under 2000 only yield. The loop also ends if the elapsed time falls
// below its value at entry, as happens after TimerStart moves the start forward.
void TimerWait(RGame& game, int64_t microseconds) {
    if (microseconds <= 0) return;
    const int64_t start = TimerElapsed(game), target = start + microseconds;
    // Sleep all but the last millisecond, then watch the clock.
    if (microseconds >= 2000) std::this_thread::sleep_for(std::chrono::milliseconds((microseconds - 1000) / 1000));
    for (int64_t now = TimerElapsed(game); now < target && now >= start; now = TimerElapsed(game))
        std::this_thread::yield();
}

// Waits until the next multiple of the refresh period counted from TimerStart. At 60 Hz the period
// is 16666, so with 40000 elapsed the wait is 16666 - 6668 = 9998. An elapsed time exactly on a
// multiple waits a whole period. A frequency of 0 is taken as 1 so the division stays valid.
void WaitVerticalBlank(RGame& game) {
    // The swap waits for the retrace when vertical synchronisation is on; a wait asked for
    // on its own waits one refresh period.
    const int32_t hz = std::max(1, Platform::DesktopMode().frequency);
    const int64_t period = 1000000 / hz;
    TimerWait(game, period - TimerElapsed(game) % period);
}

// ---------------------------------------------------------------------------------------
// Saving the screen

bool SaveImageFile(TBitmap32 image, const std::string& fileName, EPngAlpha alpha) {
    // The extension is read from the name as given and lowercased, so ".PNG" also chooses PNG. A
    // pixel counts as clear when its alpha byte is 0. Opaque sets every alpha to 255,
    // UnlessAllClear does so only when every pixel is clear, and AsIs keeps them. Every other name
    // is written as BMP bytes.
    const std::string path = Platform::MapPath(fileName);
    std::string ext = fileName.size() >= 4 ? fileName.substr(fileName.size() - 4) : "";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png") {
        const auto transparent = [](uint32_t p) { return p < 0x1000000u; };
        if (alpha == EPngAlpha::Opaque ||
            (alpha == EPngAlpha::UnlessAllClear && std::all_of(image.pixels.begin(), image.pixels.end(), transparent)))
            for (uint32_t& p : image.pixels) p |= 0xFF000000u;
        return image.SaveToPng(path);
    }
    const std::vector<uint8_t> bytes = SaveBMP(image);
    return Platform::WriteFile(path, bytes.data(), bytes.size());
}

// Reverses DeviceColor and drops the alpha: 0x80FF0000 gives 0x0000FF.
int32_t ColorOfPixel(uint32_t p) {
    return static_cast<int32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
}

// Writes only after a successful read, and always with full alpha.
bool SaveScreen(RGame& game, const std::string& fileName, int32_t x, int32_t y, int32_t w, int32_t h) {
    TBitmap32 image;
    return ReadScreen(game, x, y, w, h, image) && SaveImageFile(std::move(image), fileName, EPngAlpha::Opaque);
}

// Tries screenshot100.png, screenshot101.png and so on up to the first free name, then saves once
// and returns whatever the outcome.
void SaveScreenshot(RGame& game) {
    for (int n = 100;; ++n) {
        const std::string name = "screenshot" + std::to_string(n) + ".png";
        if (Platform::PathExists(Platform::MapPath(name))) continue;
        SaveScreen(game, name, 0, 0, game.graphics.screenWidth, game.graphics.screenHeight);
        return;
    }
}

namespace {

// Each script handler receives the game, two instances, the argument count, the result and the
// arguments; these handlers use only the game, the result and the arguments.
#define FN(name) void name(RGame& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

// Vsync turns on only above 0.5, while automatic drawing turns on at 0.5 and above.
FN(FnSetSynchronization) { SetVSync(g, a[0].real > 0.5); }
FN(FnSetAutomaticDraw) { g.world.automaticDraw = a[0].real >= 0.5; }

// Draws the room, presents it, then opens the next scene.
FN(FnScreenRedraw) {
    DrawRoom(g);
    EndSceneAndPresent(g);
    BeginScene(g);
}

FN(FnScreenRefresh) { PresentAgain(g); }
FN(FnScreenWaitVsync) { WaitVerticalBlank(g); }

// An empty name is reported through ShowError and nothing is saved.
FN(FnScreenSave) {
    const std::string name(a[0].str.view());
    if (name.empty()) return ShowError(g.language, "Trying to save screen to empty image file name.", false);
    SaveScreen(g, name, 0, 0, g.graphics.screenWidth, g.graphics.screenHeight);
}

FN(FnScreenSavePart) {
    const std::string name(a[0].str.view());
    if (name.empty()) return ShowError(g.language, "Trying to save screen to empty image file name.", false);
    // The script's reals are rounded, and ReadScreen then cuts the rectangle to the screen.
    SaveScreen(g, name, RoundToInt(a[1].real), RoundToInt(a[2].real), RoundToInt(a[3].real), RoundToInt(a[4].real));
}

// Maps the room point into the current view's region and reads that one pixel. Off the screen or
// without a device, the result is left as it was.
FN(FnDrawGetpixel) {
    RGraphics& gr = g.graphics;
    const int32_t v = gr.viewCurrent;
    double rx, ry;
    RoomToRegion(g, v, a[0].real, a[1].real, rx, ry);
    TBitmap32 pixel;
    if (!ReadScreen(g, RoundToInt(rx), RoundToInt(ry), 1, 1, pixel)) return;
    r.SetReal(ColorOfPixel(pixel.pixels[0]));
}

#undef FN

}  // namespace

namespace {

// Script name, handler and argument count for each entry; RegisterDeviceFunctions binds them to
// this game.
const RFunctionDefinition<RGame> kFunctions[] = {
    {"set_synchronization", Fn<FnSetSynchronization>, 1},
    {"set_automatic_draw", Fn<FnSetAutomaticDraw>, 1},
    {"screen_redraw", Fn<FnScreenRedraw>, 0},
    {"screen_refresh", Fn<FnScreenRefresh>, 0},
    {"screen_wait_vsync", Fn<FnScreenWaitVsync>, 0},
    {"screen_save", Fn<FnScreenSave>, 1},
    {"screen_save_part", Fn<FnScreenSavePart>, 5},
    {"draw_getpixel", Fn<FnDrawGetpixel>, 2},
};

}  // namespace

void RegisterDeviceFunctions(RLanguage& language, RGame& game) {
    RegisterFunctions(language.functions, game, kFunctions);
}
