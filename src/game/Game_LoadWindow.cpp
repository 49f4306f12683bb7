/*
 * Builds the loading window's picture in memory and, when a display is present, shows it in a
 * borderless window through a drawing device. Show takes the pictures and flags out of the game
 * settings, sizes the client area from the loading picture and centres it on the desktop; Progress
 * records each report, sets the full bar's width and repaints; Close drops the pictures and the
 * window. Compose draws the picture, both bars and the optional label into one bitmap, and Repaint
 * uploads that bitmap as a texture and draws it as one client-sized quad. Without an open window
 * Repaint does nothing, so the history and Compose still work headless.
 */
#include "game/Game_LoadWindow.h"


#include <algorithm>
#include <cmath>
#include <cstdio>

#include "code/Variable_Class.h"
#include "game/Game_Startup.h"
#include "graphics/Graphics_Matrix.h"
#include "graphics/Graphics_Text.h"
#include "platform/Platform_Device.h"
#include "platform/Platform_Window.h"

namespace {

// Channel-wise blend from `a` (step 0) to `b` (step n - 1).
uint32_t Gradient(uint32_t a, uint32_t b, int step, int n) {
    // With fewer than two steps there is no span to divide by (n - 1 would be 0), so a
    // one-pixel-high gradient is just the top colour.
    if (n < 2) return a;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        // Each 8-bit channel, alpha included, moves linearly and integer division truncates toward
        // zero. Example: a channel going from 244 to 200 over n = 92 rows gives, at step 46, 244 +
        // (-44 × 46) / 91 = 244 - 22 = 222.
        out |= static_cast<uint32_t>(ca + (cb - ca) * step / (n - 1)) << shift;
    }
    return out;
}

TBitmap32 VerticalGradient(int w, int h, uint32_t top, uint32_t bottom) {
    TBitmap32 b(w, h);
    // One full-width row per y, copied rather than blended so the gradient's own alpha is kept.
    for (int y = 0; y < b.height; ++y) b.FillRect(0, y, b.width, 1, Gradient(top, bottom, y, b.height), EBlend::Copy);
    return b;
}

// The built-in loading picture: a light panel with a one-pixel frame.
TBitmap32 DefaultPicture(int w, int h) {
    // Light opaque top to a darker opaque bottom; the four one-pixel edges then overwrite the
    // outer rows and columns.
    TBitmap32 b = VerticalGradient(w, h, 0xFFF4F6FAu, 0xFFC8D0DCu);
    const uint32_t frame = 0xFF606878u;
    b.FillRect(0, 0, w, 1, frame, EBlend::Copy);
    b.FillRect(0, h - 1, w, 1, frame, EBlend::Copy);
    b.FillRect(0, 0, 1, h, frame, EBlend::Copy);
    b.FillRect(w - 1, 0, 1, h, frame, EBlend::Copy);
    return b;
}

// The built-in empty bar: grey, sunken (dark above and left, light below and right).
TBitmap32 DefaultEmptyBar(int w, int h) {
    TBitmap32 b(w, h);
    b.FillRect(0, 0, w, h, 0xFFC0C0C0u, EBlend::Copy);
    b.FillRect(0, 0, w, 1, 0xFF808080u, EBlend::Copy);
    b.FillRect(0, 0, 1, h, 0xFF808080u, EBlend::Copy);
    b.FillRect(0, h - 1, w, 1, 0xFFFFFFFFu, EBlend::Copy);
    b.FillRect(w - 1, 0, 1, h, 0xFFFFFFFFu, EBlend::Copy);
    return b;
}

// The built-in full bar: blue, light at the top.
TBitmap32 DefaultFullBar(int w, int h) { return VerticalGradient(w, h, 0xFF5A9CF0u, 0xFF1C4CB0u); }

// Draws the top-left w × h part of `src` at (x, y), blended over what is there.
void DrawOver(TBitmap32& dst, const TBitmap32& src, int x, int y, int w, int h) {
    // Clamping to the source size keeps reads inside src, so a bar picture smaller than the
    // requested area covers only its own size.
    w = std::min(w, src.width), h = std::min(h, src.height);
    // Each source pixel is alpha-blended through a one-pixel FillRect, so transparent bar pixels
    // leave the picture beneath showing.
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx) dst.FillRect(x + sx, y + sy, 1, 1, src.Pixel(sx, sy), EBlend::Alpha);
}

void DrawStretched(TBitmap32& dst, const TBitmap32& src, int x, int y, int w, int h) {
    // A width below one, as at 0 % progress, or an empty source draws nothing, so Resized is never
    // asked for a zero size.
    if (w < 1 || h < 1 || src.Empty()) return;
    // A source already at the target size is drawn as is; otherwise a resized copy is drawn.
    const TBitmap32 sized = src.width == w && src.height == h ? src : src.Resized(w, h, 1);
    DrawOver(dst, sized, x, y, w, h);
}

}  // namespace

struct CLoadWindow::RScreen {
    Platform::CWindow window;
    Platform::CDevice device;
    uint32_t texture = 0;
    int textureWidth = 0, textureHeight = 0;

    // The texture belongs to the device, so it is freed before the device is released; when no
    // device was created neither is touched. The members' own destructors run after this body.
    ~RScreen() {
        if (!device.Exists()) return;
        if (texture) device.FreeTexture(texture);
        device.Release();
    }
};

CLoadWindow::CLoadWindow() = default;
CLoadWindow::~CLoadWindow() = default;
CLoadWindow::CLoadWindow(CLoadWindow&&) noexcept = default;
CLoadWindow& CLoadWindow::operator=(CLoadWindow&&) noexcept = default;

void CLoadWindow::Show(RGameSettings& settings, bool debugMode) {
    // The desktop size is read only when a real window is wanted and video starts; otherwise the
    // 1024 × 768 defaults stay and the centring uses them.
    if (onScreen && Platform::VideoStart(false)) {
        const Platform::RDisplayMode desktop = Platform::DesktopMode();
        screenWidth = desktop.width, screenHeight = desktop.height;
    }
    // The settings' picture is moved out and its slot reset, so the settings never keep a
    // moved-from image; a game without a loading image keeps any picture this window already
    // holds.
    if (settings.loadingImage) picture = std::move(settings.loadingImage);
    settings.loadingImage.reset();
    // The key colour is the RGB of the bottom-left pixel with alpha masked off, matching how
    // Compose compares pixels.
    if (picture && settings.transparentLoadingImage && !picture->Empty())
        transparent = true, transparentColor = picture->Pixel(0, picture->height - 1) & 0xFFFFFF;
    alpha = settings.loadingAlpha;
    // Bar pictures are taken only when the bar shows, but both settings slots are cleared either
    // way.
    if (settings.showProgressBar) {
        if (settings.barEmpty) emptyBar = std::move(settings.barEmpty);
        if (settings.barFull) fullBar = std::move(settings.barFull);
    }
    settings.barEmpty.reset();
    settings.barFull.reset();

    barsVisible = settings.showProgressBar;
    stretchFullBar = settings.stretchBarImage;
    // The label needs debug mode and a shown bar; if the font cannot be made, labelFont_ stays
    // null and Compose leaves the label out.
    labelVisible = debugMode && settings.showProgressBar;
    if (labelVisible && !labelFont_) {
        labelFont_ = std::make_unique<CFont>();
        if (!labelFont_->CreateFromSystemFont("Sans", 8, false, false, 32, 255)) labelFont_.reset();
    }

    // An empty or absent picture keeps the default 332 × 92 client area.
    if (picture && !picture->Empty()) {
        clientWidth = picture->width;
        clientHeight = picture->height;
    }
    // Example with the defaults: (1024 - 332) / 2 = 346 and (768 - 92) / 2 = 338.
    left = (screenWidth - clientWidth) / 2;
    top = (screenHeight - clientHeight) / 2;
    // The bar sits 32 pixels above the bottom, at 60 for a 92-high area, and spans the width less
    // both margins: 332 - 2 × 24 = 284.
    barTop = clientHeight - 32;
    emptyWidth = clientWidth - 2 * barLeft;
    // Resets the bar and label to 0 % before any window exists here, so this report lands only in
    // the history.
    Progress(0, "Loading");
    visible = true;
    // A window opens only if video is running by now; otherwise the window exists only as the
    // composed picture.
    if (onScreen && Platform::VideoRunning()) OpenWindow();
}

void CLoadWindow::Progress(int percent, const std::string& text) {
    // Example: with emptyWidth 284, 50 % gives round(142.0) = 142 pixels; a report made before
    // Show uses the default 289, so 1 % gives round(2.89) = 3.
    fullWidth = RoundToInt(percent * static_cast<double>(emptyWidth) / 100.0);
    label = text;
    // Every call is appended, repeats included, even when nothing is drawn.
    history.push_back({percent, text});
    // Standard error gets the text only when echo is set and the label would show, that is in
    // debug mode with the bar on.
    if (echo && labelVisible) {
        std::fprintf(stderr, "[%3d%%] %s\n", percent, text.c_str());
        std::fflush(stderr);
    }
    Repaint();
}

// The history, label and layout are kept; only the pictures and the window go, so a later Show
// falls back to the built-in pictures unless the settings supply new ones.
void CLoadWindow::Close() {
    visible = false;
    picture.reset();
    emptyBar.reset();
    fullBar.reset();
    // Destroying the screen runs RScreen's destructor, freeing the texture and the device.
    screen_.reset();
}

TBitmap32 CLoadWindow::Compose() const {
    // Copies the loading picture, or draws the built-in panel at the current client size.
    TBitmap32 out = picture && !picture->Empty() ? *picture : DefaultPicture(clientWidth, clientHeight);
    // Clearing the alpha byte of each key-coloured pixel makes it fully transparent while its RGB
    // is kept.
    if (transparent)
        for (uint32_t& px : out.pixels)
            if ((px & 0xFFFFFFu) == transparentColor) px &= 0xFFFFFFu;
    if (barsVisible) {
        // The empty bar always spans the whole bar width; the built-in one is made at that size,
        // so it is drawn unscaled.
        DrawStretched(out, emptyBar ? *emptyBar : DefaultEmptyBar(emptyWidth, barHeight), barLeft, barTop, emptyWidth,
                      barHeight);
        const TBitmap32 full = fullBar ? *fullBar : DefaultFullBar(emptyWidth, barHeight);
        // Stretched, the full picture is squeezed into the filled width; cut, only its left
        // fullWidth pixels appear, so the image does not shift as progress grows.
        if (stretchFullBar) DrawStretched(out, full, barLeft, barTop, fullWidth, barHeight);
        else DrawOver(out, full, barLeft, barTop, fullWidth, barHeight);  // cut: its left part, unscaled
    }
    // The loading label: black 8-point sans-serif, vertically centred in its 17 pixels at
    // (32, barTop), over the bar.
    if (labelVisible && labelFont_)
        DrawTextOnBitmap(out, *labelFont_, 32, barTop + (17 - labelFont_->StringHeight(label)) / 2, label, 0x000000);
    return out;
}

void CLoadWindow::OpenWindow() {
    // Any earlier window is dropped first, so a failure below leaves no window and Repaint does
    // nothing.
    screen_.reset();
    // At least one pixel each way, so neither the window nor the device is asked for a zero size.
    const int w = std::max(clientWidth, 1), h = std::max(clientHeight, 1);
    auto screen = std::make_unique<RScreen>();
    // On any failure here the partly built screen is destroyed when this returns.
    if (!screen->window.Create("Loading", w, h, true)) return;
    screen->window.SetClientRect({left, top, w, h});
    screen->window.SetCursor(-11);  // hourglass
    // Opaque by default; lower values make the whole window translucent.
    if (alpha < 255) screen->window.SetOpacity(alpha);
    if (!screen->device.Create(screen->window, w, h, false)) return;
    // The device may give a texture larger than w × h; its real size comes back in textureWidth
    // and textureHeight for Repaint's texture coordinates.
    screen->texture = screen->device.CreateTexture(w, h, screen->textureWidth, screen->textureHeight);
    screen->window.SetVisible(true);
    // The window counts as open only once every part has succeeded, and it is then drawn once
    // straight away.
    screen_ = std::move(screen);
    Repaint();
}

void CLoadWindow::Repaint() {
    if (!screen_) return;
    RScreen& s = *screen_;
    // The whole picture is composed anew on every repaint.
    const TBitmap32 image = Compose();
    const int w = image.width, h = image.height;
    s.device.SetViewport(0, 0, w, h);
    // The 2D camera over the client area: x right, y down, one unit a pixel.
    const RMatrix world = MatrixIdentity();
    RMatrix view, projection;
    MatrixCamera2D(0, 0, w, h, 0, false, view, projection);
    s.device.SetTransforms(world.m, view.m, projection.m);
    s.device.SetStates(Platform::RDeviceStates{});
    // Clearing to black first means a failed upload still shows a black window.
    s.device.Clear(0xFF000000u, true, false);
    if (s.texture && s.device.UploadTexture(s.texture, 0, 0, w, h, image.pixels.data())) {
        // Pixel centres lie at whole coordinates: edges at -0.5 put each texel on its pixel.
        const float x1 = w - 0.5f, y1 = h - 0.5f;
        // Example: a 332-wide image in a 512-wide texture gives u1 = 332 / 512 ≈ 0.65, so only the
        // uploaded part is sampled.
        const float u1 = static_cast<float>(w) / s.textureWidth, v1 = static_cast<float>(h) / s.textureHeight;
        // Corners in order top-left, top-right, bottom-right, bottom-left for a triangle fan, each
        // with opaque white as its vertex colour.
        const Platform::RVertex quad[4] = {{-0.5f, -0.5f, 0, 0xFFFFFFFFu, 0, 0},
                                           {x1, -0.5f, 0, 0xFFFFFFFFu, u1, 0},
                                           {x1, y1, 0, 0xFFFFFFFFu, u1, v1},
                                           {-0.5f, y1, 0, 0xFFFFFFFFu, 0, v1}};
        s.device.Draw(Platform::EPrimitive::kTriangleFan, quad, 4, s.texture);
    }
    s.device.Present(w, h, 0, 0, w, h, 0, false);
    // Lets the window system map and show the window while loading runs; the events stay
    // queued for the game.
    Platform::PumpWindowEvents();
}
