/*
 * Keeps the drawing state of one game run in RGraphics and forwards it to the platform device when
 * one exists. Each setter stores its value first, so DeviceInitialise and DeviceReset can send the
 * whole state again through SetViewport, SetCamera2D and ApplyRenderStates. Colours pass between
 * game code (red in the low byte) and the device's alpha-first order through DeviceColor and
 * ColorOfPixel. Presenting goes through PresentShown, reached from both EndSceneAndPresent and
 * PresentAgain; it resets the device when a present fails and saves one pending capture. The frame
 * timer, screen saving to paths checked by GameFileToWrite, and the script functions bound through
 * RGraphicsCalls sit here too.
 */
#include "graphics/Graphics_Device.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <thread>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Variable_BuiltIn.h"
#include "graphics/Graphics_Matrix.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_File.h"
#include "platform/Platform_System.h"
#include "platform/Platform_Window.h"
#include "resources/BM32_Bitmap.h"
#include "resources/Resource_Tables.h"

RGraphics::RGraphics() = default;
RGraphics::RGraphics(RGraphics&&) noexcept = default;
RGraphics& RGraphics::operator=(RGraphics&&) noexcept = default;
RGraphics::~RGraphics() {
    // Textures and the context go before the window they live in.
    device.reset();
    window.reset();
}

// Without a dialogs object the text is not shown anywhere; the callers still return false.
void TellPlayer(const RGraphics& graphics, const std::string& text) {
    if (graphics.dialogs) graphics.dialogs->ShowMessage(text);
}

// True only with a device object that also reports itself as existing; each call below that talks
// to the device checks this first.
bool DeviceExists(const RGraphics& graphics) { return graphics.device && graphics.device->Exists(); }

namespace {

// Alpha blending is always on. Alpha and depth testing are on only in 3D mode with hidden-surface
// removal. Wrapping needs repeat on and no clamp request. The fog colour loses its alpha byte.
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
bool Present(RGraphics& graphics, std::vector<uint32_t>* capture, int32_t* width, int32_t* height) {
    // Callers must have checked DeviceExists, because the device pointer is used without a test;
    // false means the present failed.
    RGraphics& g = graphics;
    const RDrawingRect r = DrawingRect(graphics);
    return g.device->Present(g.screenWidth, g.screenHeight, r.left, r.top, r.width, r.height,
                             DeviceColor(g.win.color, 1.0) & 0xFFFFFF, g.states.interpolation, capture, width,
                             height);
}

// The view and projection are also kept in d3d so 3D drawing uses the same matrices, and they are
// sent with the world matrix stored there. The perspective projection applies only in 3D mode with
// perspective on.
void ApplyCamera(RGraphics& graphics) {
    RGraphics& g = graphics;
    if (!DeviceExists(graphics)) return;
    RMatrix view, projection;
    MatrixCamera2D(g.camera[0], g.camera[1], g.camera[2], g.camera[3], g.camera[4],
                   g.states.mode3D && g.states.perspective, view, projection);
    g.d3d.view = view, g.d3d.projection = projection;
    g.device->SetTransforms(g.d3d.world.m, view.m, projection.m);
}

}  // namespace

// The top byte is round(alpha*255) clamped to 0..255, and the red and blue bytes are swapped.
// Example: 0x123456 with alpha 1 gives 0xFF563412; green 0x00FF00 with alpha 0 gives 0x0000FF00.
uint32_t DeviceColor(int32_t color, double alpha) {
    double a = std::round(alpha * 255.0);
    a = a < 0 ? 0 : a > 255 ? 255 : a;
    const uint32_t c = static_cast<uint32_t>(color);
    return (static_cast<uint32_t>(a) << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The screen size is cut to the desktop's (1280x720 on a 1024x768 desktop gives 1024x720). Each
// failed check tells the player and returns false before anything further is set up.
bool DeviceInitialise(RGraphics& graphics, int32_t width, int32_t height, bool vsync) {
    RGraphics& g = graphics;
    g.states.vsync = vsync;
    const Platform::RDisplayMode desktop = Platform::DesktopMode();
    g.screenWidth = std::min(desktop.width, width);
    g.screenHeight = std::min(desktop.height, height);
    if (desktop.bitsPerPixel != 16 && desktop.bitsPerPixel != 32) {
        TellPlayer(g,
                    "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in "
                    "your display properties and run again.");
        return false;
    }
    if (!g.window || !g.window->Exists()) {
        TellPlayer(g,
                    "Failed to initialize Direct3D. Old graphics cards do not support this. Also make sure version "
                    "8.0 or later of DirectX is installed on your machine.");
        return false;
    }
    g.device = std::make_unique<Platform::CDevice>();
    if (!g.device->Create(*g.window, g.screenWidth, g.screenHeight, vsync)) {
        g.device.reset();
        TellPlayer(g,
                    "Failed to initialize drawing surfaces. Please check that your graphics card meets the minimum "
                    "requirements and that your drivers are up-to-date. If your graphics card has little memory, try "
                    "switching your computer to a lower resolution.");
        return false;
    }
    // The slots and surfaces are emptied so that no entry is left from before this device.
    g.textures.slots.clear();
    g.surfaces = RSurfaceState{};  // their textures went with the table
    // The viewport comes before the clear so the whole screen is cleared. The camera and states
    // can reach the device only now that it exists.
    SetViewport(graphics, 0, 0, g.screenWidth, g.screenHeight);
    ClearTarget(graphics, 0);
    SetCamera2D(graphics, 0, 0, g.screenWidth, g.screenHeight, 0);
    ApplyRenderStates(graphics);
    return true;
}

// Returns false without a device. Surfaces are freed first, so their owners must make them again
// afterwards.
bool DeviceReset(RGraphics& graphics) {
    RGraphics& g = graphics;
    if (!DeviceExists(graphics)) return false;
    // Render targets do not survive a reset: their owners make them again.
    SurfaceFreeAll(graphics);
    // A depth buffer is kept only in 3D mode.
    g.device->SetDepthBuffer(g.states.mode3D);
    g.device->SetBackBufferSize(g.screenWidth, g.screenHeight);
    // A full-screen viewport first, so the clear covers the resized back buffer.
    SetViewport(graphics, 0, 0, g.screenWidth, g.screenHeight);
    ClearTarget(graphics, 0);
    SetViewport(graphics, g.viewport[0], g.viewport[1], g.viewport[2], g.viewport[3]);
    // Camera and states are sent again from their stored values.
    ApplyCamera(graphics);
    ApplyRenderStates(graphics);
    return true;
}

// Drops the device together with every texture slot and surface. Cached states, viewport and
// camera stay for the next DeviceInitialise.
void DeviceRelease(RGraphics& graphics) {
    graphics.device.reset();
    graphics.textures.slots.clear();
    graphics.surfaces = RSurfaceState{};
}

// The viewport and camera also go to the full new size; for example, 800x600 gives viewport
// 0,0,800,600 and an unturned camera over the same rectangle.
void SetScreenSize(RGraphics& graphics, int32_t width, int32_t height) {
    RGraphics& g = graphics;
    g.screenWidth = width, g.screenHeight = height;
    if (DeviceExists(graphics)) g.device->SetBackBufferSize(width, height);
    SetViewport(graphics, 0, 0, width, height);
    SetCamera2D(graphics, 0, 0, width, height, 0);
}

// Stored even without a device, so the value is there when one exists.
void SetViewport(RGraphics& graphics, int32_t x, int32_t y, int32_t width, int32_t height) {
    RGraphics& g = graphics;
    g.viewport[0] = x, g.viewport[1] = y, g.viewport[2] = width, g.viewport[3] = height;
    if (DeviceExists(graphics)) g.device->SetViewport(x, y, width, height);
}

void SetCamera2D(RGraphics& graphics, double x, double y, double w, double h, double angle) {
    double* c = graphics.camera;
    c[0] = x, c[1] = y, c[2] = w, c[3] = h, c[4] = angle;
    ApplyCamera(graphics);
}

// Clears the colour only; ClearDepth clears the depth only.
void ClearTarget(RGraphics& graphics, int32_t color) {
    if (DeviceExists(graphics)) graphics.device->Clear(DeviceColor(color, 1.0), true, false);
}

void ClearDepth(RGraphics& graphics) {
    if (DeviceExists(graphics)) graphics.device->Clear(0, false, true);
}

void SetCurrentDepth(RGraphics& graphics, double depth) { graphics.states.depth = depth; }

// A depth stored outside 3D mode gives z 0 until 3D mode is on.
float CurrentZ(const RGraphics& graphics) {
    const RRenderStates& s = graphics.states;
    return s.mode3D ? static_cast<float>(s.depth) : 0.0f;
}

// Does no work; the scene it stands for is ended by EndSceneAndPresent.
void BeginScene(RGraphics& graphics) {}

namespace {
// Presents the back buffer, saving the window's picture when a capture is asked for.
void PresentShown(RGraphics& g) {
    std::vector<uint32_t> shown;
    int32_t w = 0, h = 0;
    // Only a non-empty path hands the device a buffer to fill with the shown picture.
    const bool capture = !g.capturePath.empty();
    if (!Present(g, capture ? &shown : nullptr, &w, &h)) DeviceReset(g);
    if (!capture) return;
    TBitmap32 image;
    // If the present reports no size, the image stays empty and this is reported as a save
    // failure.
    if (w > 0 && h > 0) image.width = w, image.height = h, image.pixels = std::move(shown);
    if (image.Empty() || !image.SaveToPng(g.capturePath))
        std::fprintf(stderr, "kelvra-run: cannot save the window to '%s'\n", g.capturePath.c_str());
    // The path is cleared even when saving failed, so a capture is tried only once.
    g.capturePath.clear();
}
}  // namespace

// With vsync on, the wait comes before presenting.
void EndSceneAndPresent(RGraphics& graphics) {
    if (!DeviceExists(graphics)) return;
    if (graphics.states.vsync) WaitVerticalBlank(graphics);
    PresentShown(graphics);
}

void CaptureNextPresent(RGraphics& graphics, const std::string& path) { graphics.capturePath = path; }

// Takes the same route as a frame end, so a pending capture and the reset after a failed present
// also happen here, but without the vsync wait.
void PresentAgain(RGraphics& graphics) {
    if (DeviceExists(graphics)) PresentShown(graphics);
}

// A negative x or y moves to 0, and the size is cut to the screen. On a 640-wide screen, x=630
// with w=20 gives w=10, and x=700 returns false.
bool ReadScreen(RGraphics& graphics, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap32& out) {
    RGraphics& g = graphics;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    w = std::min(w, g.screenWidth - x);
    h = std::min(h, g.screenHeight - y);
    if (w < 1 || h < 1 || !DeviceExists(graphics)) return false;
    TBitmap32 image(w, h);
    // The screen, even while a surface is the drawing target.
    if (!ReadRenderTarget(graphics, 0, x, y, w, h, image.pixels.data())) return false;
    out = std::move(image);
    return true;
}

// ---------------------------------------------------------------------------------------
// Render states

namespace {
// Sends the cached states with clamping off; DrawVertices sends them again for each draw with its
// own clamp.
void Apply(RGraphics& graphics) {
    if (DeviceExists(graphics)) graphics.device->SetStates(DeviceStates(graphics.states, false));
}
}  // namespace

void SetInterpolation(RGraphics& graphics, bool on) { graphics.states.interpolation = on, Apply(graphics); }
void SetTextureBlending(RGraphics& graphics, bool on) { graphics.states.textureBlending = on, Apply(graphics); }
void SetTextureRepeat(RGraphics& graphics, bool on) { graphics.states.textureRepeat = on, Apply(graphics); }
void SetHiddenSurface(RGraphics& graphics, bool on) { graphics.states.hiddenSurface = on, Apply(graphics); }
void SetLighting(RGraphics& graphics, bool on) { graphics.states.lighting = on, Apply(graphics); }
void SetShading(RGraphics& graphics, bool smooth) { graphics.states.smoothShading = smooth, Apply(graphics); }
void SetCulling(RGraphics& graphics, bool on) { graphics.states.culling = on, Apply(graphics); }

void SetBlendFactors(RGraphics& graphics, int32_t source, int32_t dest) {
    graphics.states.blendSource = source, graphics.states.blendDest = dest;
    Apply(graphics);
}

// Modes 1 to 3 each pick a factor pair. Any other mode gives 5 and 6, the pair RRenderStates
// starts with.
void SetBlendMode(RGraphics& graphics, int32_t mode) {
    switch (mode) {
        case 1: SetBlendFactors(graphics, 5, 2); break;
        case 2: SetBlendFactors(graphics, 5, 4); break;
        case 3: SetBlendFactors(graphics, 1, 4); break;
        default: SetBlendFactors(graphics, 5, 6); break;
    }
}

void SetFog(RGraphics& graphics, bool on, int32_t color, double start, double end) {
    RRenderStates& s = graphics.states;
    s.fog = on, s.fogColor = color;
    s.fogStart = static_cast<float>(start), s.fogEnd = static_cast<float>(end);
    Apply(graphics);
}

// Vsync goes to the device directly because it is not part of the set DeviceStates builds.
void SetVSync(RGraphics& graphics, bool on) {
    graphics.states.vsync = on;
    if (DeviceExists(graphics)) graphics.device->SetVSync(on);
}

// Sends every cached state including vsync; it is used after the device is made or reset.
void ApplyRenderStates(RGraphics& graphics) {
    if (!DeviceExists(graphics)) return;
    graphics.device->SetVSync(graphics.states.vsync);
    Apply(graphics);
}

// States are sent on every draw so the clamp flag applies. A texture id TextureAt does not
// resolve, such as -1, draws with texture 0.
void DrawVertices(RGraphics& graphics, Platform::EPrimitive kind, const Platform::RVertex* vertices, int32_t count,
                  int32_t texture, bool clamp) {
    if (!DeviceExists(graphics)) return;
    RGraphics& g = graphics;
    g.device->SetStates(DeviceStates(g.states, clamp));
    const RTexture* t = TextureAt(graphics, texture);
    g.device->Draw(kind, vertices, count, t ? t->texture : 0);
}

// ---------------------------------------------------------------------------------------
// Frame timer

void TimerStart(RGraphics& graphics) { graphics.timerStart = Platform::MonotonicMicroseconds(); }
int64_t TimerElapsed(const RGraphics& graphics) { return Platform::MonotonicMicroseconds() - graphics.timerStart; }

// Example: 5500 microseconds sleeps (5500-1000)/1000*1000 = 4000, then yields until the elapsed
// time reaches start+5500. Waits under 2000 only yield. The loop also ends if the elapsed time
// falls below its value at entry, as happens after TimerStart moves the start.
void TimerWait(RGraphics& graphics, int64_t microseconds) {
    if (microseconds <= 0) return;
    const int64_t start = TimerElapsed(graphics), target = start + microseconds;
    // Sleep all but the last millisecond, then watch the clock.
    if (microseconds >= 2000) Platform::SleepMicroseconds((microseconds - 1000) / 1000 * 1000);
    for (int64_t now = TimerElapsed(graphics); now < target && now >= start; now = TimerElapsed(graphics))
        std::this_thread::yield();
}

// Waits until the next multiple of the refresh period counted from TimerStart. At 60 Hz the period
// is 16666, so with 40000 elapsed it waits 16666 - 6668 = 9998; a time exactly on a multiple waits
// a whole period. A frequency of 0 becomes 1 so the division stays valid.
void WaitVerticalBlank(RGraphics& graphics) {
    // The swap waits for the retrace when vertical synchronisation is on; a wait asked for
    // on its own waits one refresh period.
    const int32_t hz = std::max(1, Platform::DesktopMode().frequency);
    const int64_t period = 1000000 / hz;
    TimerWait(graphics, period - TimerElapsed(graphics) % period);
}

// ---------------------------------------------------------------------------------------
// Saving the screen

bool GameFileToWrite(RLanguage& language, const std::string& name, std::string& path) {
    if (Platform::GameWritePath(name, path)) return true;
    RuntimeError(language, "In secure mode you cannot write file " + name, false);
    return false;
}

// The last four characters are lowercased, so ".PNG" chooses PNG. A pixel counts as clear when its
// alpha byte is 0. Opaque sets all alphas to 255, UnlessAllClear does so only when every pixel is
// clear, and AsIs keeps them.
bool SaveImageFile(TBitmap32 image, const std::string& path, EPngAlpha alpha) {
    std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png") {
        const auto transparent = [](uint32_t p) { return p < 0x1000000u; };
        if (alpha == EPngAlpha::Opaque ||
            (alpha == EPngAlpha::UnlessAllClear && std::all_of(image.pixels.begin(), image.pixels.end(), transparent)))
            for (uint32_t& p : image.pixels) p |= 0xFF000000u;
        return image.SaveToPng(path);
    }
    // The BMP writer is told to keep the alpha for every mode except Opaque.
    const std::vector<uint8_t> bytes = SaveBMP(image, alpha != EPngAlpha::Opaque);
    return Platform::WriteFile(path, bytes.data(), bytes.size());
}

// Reverses DeviceColor and drops the alpha: 0x80FF0000 gives 0x0000FF.
int32_t ColorOfPixel(uint32_t p) {
    return static_cast<int32_t>(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
}

// Writes only after a successful read, and always with full alpha.
bool SaveScreen(RGraphics& graphics, const std::string& path, int32_t x, int32_t y, int32_t w, int32_t h) {
    TBitmap32 image;
    return ReadScreen(graphics, x, y, w, h, image) && SaveImageFile(std::move(image), path, EPngAlpha::Opaque);
}

// Tries screenshot100.png, screenshot101.png and so on up to the first name with no existing file,
// then saves once. Success and failure, including the platform's last error text, are printed to
// standard error.
void SaveScreenshot(RGraphics& graphics) {
    for (int n = 100;; ++n) {
        const std::string name = "screenshot" + std::to_string(n) + ".png";
        if (Platform::PathExists(Platform::MapPath(name))) continue;
        // The player is told where it went: the working directory is the game's save folder.
        const std::string path = Platform::AbsolutePath(name);
        if (SaveScreen(graphics, Platform::MapPath(name), 0, 0, graphics.screenWidth, graphics.screenHeight))
            std::fprintf(stderr, "kelvra-run: screenshot saved as '%s'\n", path.c_str());
        else
            std::fprintf(stderr, "kelvra-run: cannot write the screenshot '%s': %s\n", path.c_str(),
                         Platform::LastErrorText().c_str());
        return;
    }
}

namespace {

// Each handler receives the calls bundle, two instances, the argument count, the result and the
// arguments; these use only the bundle, the result and the arguments.
#define FN(name) void name(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue& r, RValue* a)

// Vsync turns on only for an argument above 0.5.
FN(F_set_synchronization) { SetVSync(g.graphics, a[0].real > 0.5); }
FN(F_screen_refresh) { PresentAgain(g.graphics); }
FN(F_screen_wait_vsync) { WaitVerticalBlank(g.graphics); }

// The screen or a rectangle of it under a game file name.
void SaveScreenAs(RGraphicsCalls& g, const RValue& name, int32_t x, int32_t y, int32_t w, int32_t h) {
    // An empty name is reported through ShowError and nothing is written.
    if (name.str.view().empty()) return ShowError(g.language, "Trying to save screen to empty image file name.", false);
    std::string path;
    // The screen is saved only when GameFileToWrite accepts the name and gives a host path.
    if (GameFileToWrite(g.language, name.str.str(), path)) SaveScreen(g.graphics, path, x, y, w, h);
}

FN(F_screen_save) { SaveScreenAs(g, a[0], 0, 0, g.graphics.screenWidth, g.graphics.screenHeight); }

FN(F_screen_save_part) {
    // The script's reals are rounded, and ReadScreen cuts the rectangle to the screen.
    SaveScreenAs(g, a[0], RoundToInt(a[1].real), RoundToInt(a[2].real), RoundToInt(a[3].real), RoundToInt(a[4].real));
}

// Maps the room point into the current view's region and reads that one pixel. Off the screen or
// without a device, the result is left as it was.
FN(F_draw_getpixel) {
    RGraphics& gr = g.graphics;
    const int32_t v = gr.viewCurrent;
    double rx, ry;
    RoomToRegion(g.graphics, v, a[0].real, a[1].real, rx, ry);
    TBitmap32 pixel;
    if (!ReadScreen(g.graphics, RoundToInt(rx), RoundToInt(ry), 1, 1, pixel)) return;
    r.SetReal(ColorOfPixel(pixel.pixels[0]));
}

#undef FN

}  // namespace

namespace {

// Script name, handler and argument count for each entry; RegisterDeviceFunctions binds them to
// the given calls bundle.
const RFunctionDefinition<RGraphicsCalls> kFunctions[] = {
    {"set_synchronization", Fn<F_set_synchronization>, 1},
    {"screen_refresh", Fn<F_screen_refresh>, 0},
    {"screen_wait_vsync", Fn<F_screen_wait_vsync>, 0},
    {"screen_save", Fn<F_screen_save>, 1},
    {"screen_save_part", Fn<F_screen_save_part>, 5},
    {"draw_getpixel", Fn<F_draw_getpixel>, 2},
};

}  // namespace

void RegisterDeviceFunctions(RLanguage& language, RGraphicsCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}
