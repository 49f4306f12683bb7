#include "platform/Platform_Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/Platform_CodePage.h"

namespace Platform {

bool VideoStart(bool headless) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // Off screen, OpenGL still draws (through Mesa); the dummy driver would have none.
    if (headless) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    else if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // The OpenGL library stays loaded for the life of the process rather than coming and
    // going with the windows.
    SDL_GL_LoadLibrary(nullptr);
    return true;
}

bool VideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

RDisplayMode DesktopMode() {
    RDisplayMode m;
    SDL_DisplayMode d;
    if (!VideoRunning() || SDL_GetDesktopDisplayMode(0, &d) != 0) return m;
    if (d.w > 0) m.width = d.w;
    if (d.h > 0) m.height = d.h;
    const int bits = SDL_BITSPERPIXEL(d.format);
    // 24-bit colour kept in 32 bits per pixel is the usual desktop: it counts as 32.
    m.bitsPerPixel = bits == 24 || bits == 0 ? 32 : bits;
    if (d.refresh_rate > 0) m.frequency = d.refresh_rate;
    return m;
}

bool ChangeDesktopMode(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t frequency, bool) {
    const RDisplayMode m = DesktopMode();
    return (width < 1 || width == m.width) && (height < 1 || height == m.height) &&
           (bitsPerPixel < 1 || bitsPerPixel == m.bitsPerPixel) && (frequency < 1 || frequency == m.frequency);
}

void PumpWindowEvents() {
    if (VideoRunning()) SDL_PumpEvents();
}

namespace {

RWindowPresentation& Presentation() {
    static RWindowPresentation p;
    return p;
}

// The key under which a window keeps its magnification, for the device and the input.
const char kScaleKey[] = "kelvra.scale";

}  // namespace

void SetWindowPresentation(const RWindowPresentation& presentation) { Presentation() = presentation; }

double ChooseWindowScale(const RWindowPresentation& p, int32_t width, int32_t height, int32_t desktopWidth,
                         int32_t desktopHeight) {
    if (p.scale == EWindowScale::kFixed) return p.factor > 0 ? p.factor : 1;
    if (width < 1 || height < 1 || desktopWidth < 1 || desktopHeight < 1) return 1;
    const double fit = std::min(static_cast<double>(desktopWidth) / width, static_cast<double>(desktopHeight) / height);
    if (p.scale == EWindowScale::kFit || fit < 1) return fit;
    return std::floor(fit);
}

bool PresentationLinear(bool gameLinear) {
    return Presentation().filter < 0 ? gameLinear : Presentation().filter == 1;
}

struct CWindow::RImpl {
    SDL_Window* window = nullptr;
    SDL_Cursor* cursor = nullptr;
    bool forPlayer = false;   // the game's window, magnified as the player asks
    double scale = 0;         // windowed; chosen when first shown, 0 before
    double chosenScale = 0;   // as first chosen (a different one now is the player's)
    double fullScale = 1;     // in full screen
    bool fullScreen = false;
    bool shown = false;       // shown once: the game has its first size
    bool gameResizable = false;  // the game takes the size the player drags its window to
    RWindowRect asked{0, 0, 640, 480};  // the client area at the game's size, as last set
    int32_t minimumWidth = 1, minimumHeight = 1;  // at the game's size

    double Scale() const {
        if (!forPlayer) return 1;
        return fullScreen ? fullScale : scale > 0 ? scale : 1;
    }
    // The client area on the desktop.
    RWindowRect Real() const {
        RWindowRect r;
        SDL_GetWindowPosition(window, &r.x, &r.y);
        SDL_GetWindowSize(window, &r.width, &r.height);
        return r;
    }
    RWindowPlacement Placement() const {
        const RWindowRect real = Real();
        RWindowPlacement p;
        p.scale = Scale();
        if (!forPlayer || (!fullScreen && scale <= 0)) {
            p.width = real.width, p.height = real.height;
            return p;
        }
        // The game keeps the client size it asked for, magnified and centred in the window.
        p.width = std::max(1, asked.width), p.height = std::max(1, asked.height);
        p.x = std::floor((real.width - p.width * p.scale) / 2);
        p.y = std::floor((real.height - p.height * p.scale) / 2);
        return p;
    }
    // The client area at the game's size, centred on the real one.
    RWindowRect Game() const {
        const RWindowRect real = Real();
        const RWindowPlacement p = Placement();
        return {real.x + (real.width - p.width) / 2, real.y + (real.height - p.height) / 2, p.width, p.height};
    }
};

namespace {

CWindow::RImpl* gPlayerWindow = nullptr;  // the game's window while it exists

double FitScale(int32_t width, int32_t height, int32_t areaWidth, int32_t areaHeight) {
    return std::min(static_cast<double>(areaWidth) / std::max(width, 1),
                    static_cast<double>(areaHeight) / std::max(height, 1));
}

// Whole steps under kInteger, once the picture is at least its own size.
double Stepped(double fit) {
    return Presentation().scale == EWindowScale::kInteger && fit >= 1 ? std::floor(fit) : fit;
}

}  // namespace

uint32_t PlayerWindowId() { return gPlayerWindow ? SDL_GetWindowID(gPlayerWindow->window) : 0; }

std::optional<double> PlayerChosenScale() {
    if (!gPlayerWindow || gPlayerWindow->scale <= 0 || gPlayerWindow->scale == gPlayerWindow->chosenScale) return {};
    return gPlayerWindow->scale;
}

// The desktop as the game sees it: over a magnified game window, points are at the game's
// size from the corner of its client area.
void GlobalMouse(int32_t& x, int32_t& y) {
    x = y = 0;
    if (!VideoRunning()) return;
    SDL_GetGlobalMouseState(&x, &y);
    if (gPlayerWindow && gPlayerWindow->Scale() != 1) {
        const RWindowRect real = gPlayerWindow->Real(), game = gPlayerWindow->Game();
        double gx, gy;
        gPlayerWindow->Placement().ToGame(x - real.x, y - real.y, gx, gy);
        x = game.x + static_cast<int32_t>(std::floor(gx));
        y = game.y + static_cast<int32_t>(std::floor(gy));
    }
}

void SetGlobalMouse(int32_t x, int32_t y) {
    if (!VideoRunning()) return;
    if (gPlayerWindow && gPlayerWindow->Scale() != 1) {
        const RWindowRect real = gPlayerWindow->Real(), game = gPlayerWindow->Game();
        double wx, wy;
        gPlayerWindow->Placement().ToWindow(x - game.x, y - game.y, wx, wy);
        x = real.x + static_cast<int32_t>(std::lround(wx));
        y = real.y + static_cast<int32_t>(std::lround(wy));
    }
    SDL_WarpMouseGlobal(x, y);
}

RWindowPlacement WindowPlacementOf(const void* handle) {
    RWindowPlacement p;
    if (!handle) return p;
    auto* window = static_cast<SDL_Window*>(const_cast<void*>(handle));
    if (const auto* impl = static_cast<const CWindow::RImpl*>(SDL_GetWindowData(window, kScaleKey)))
        return impl->Placement();
    SDL_GetWindowSize(window, &p.width, &p.height);
    return p;
}

bool WindowResized(uint32_t windowId, int32_t width, int32_t height, int32_t& gameWidth, int32_t& gameHeight) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    auto* impl = window ? static_cast<CWindow::RImpl*>(SDL_GetWindowData(window, kScaleKey)) : nullptr;
    gameWidth = width, gameHeight = height;
    if (!impl) return true;
    if (impl->fullScreen) return false;
    // The size the window has now: events of sizes asked for earlier may still be queued.
    SDL_GetWindowSize(window, &width, &height);
    const double s = impl->Scale();
    if (impl->gameResizable || impl->scale <= 0) {
        gameWidth = std::max(1, static_cast<int32_t>(std::lround(width / s)));
        gameHeight = std::max(1, static_cast<int32_t>(std::lround(height / s)));
        return true;
    }
    // The game keeps its size: the picture is magnified to fit what the player made.
    const int32_t w = std::max(impl->asked.width, 1), h = std::max(impl->asked.height, 1);
    if (std::abs(std::lround(w * s) - width) > 1 || std::abs(std::lround(h * s) - height) > 1)
        impl->scale = std::max(0.05, Stepped(FitScale(w, h, width, height)));
    return false;
}

namespace {

int32_t Magnified(int32_t size, double scale) {
    return std::max(1, static_cast<int32_t>(std::lround(std::max(size, 1) * scale)));
}

}  // namespace

CWindow::CWindow() : impl_(std::make_unique<RImpl>()) {}
CWindow::~CWindow() { Destroy(); }

bool CWindow::Create(const std::string& title, int32_t width, int32_t height, bool borderless) {
    Destroy();
    if (!VideoRunning()) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (borderless) flags |= SDL_WINDOW_BORDERLESS;
    impl_->window = SDL_CreateWindow(CodePageToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    return impl_->window != nullptr;
}

void CWindow::Destroy() {
    if (impl_->cursor) SDL_FreeCursor(impl_->cursor), impl_->cursor = nullptr;
    if (gPlayerWindow == impl_.get()) gPlayerWindow = nullptr;
    if (impl_->window) SDL_DestroyWindow(impl_->window), impl_->window = nullptr;
}

void CWindow::PresentForPlayer() {
    if (!impl_->window) return;
    impl_->forPlayer = true;
    SDL_SetWindowData(impl_->window, kScaleKey, impl_.get());
    gPlayerWindow = impl_.get();
}

bool CWindow::Exists() const { return impl_->window != nullptr; }
void* CWindow::Handle() const { return impl_->window; }

void CWindow::SetVisible(bool visible) {
    if (!impl_->window) return;
    if (visible && !impl_->shown) {
        impl_->shown = true;
        if (!impl_->fullScreen) SetClientRect(impl_->asked);  // now magnified
    }
    if (visible) SDL_ShowWindow(impl_->window);
    else SDL_HideWindow(impl_->window);
}

bool CWindow::Visible() const {
    return impl_->window && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_SHOWN) != 0;
}

void CWindow::SetTitle(const std::string& title) {
    if (impl_->window) SDL_SetWindowTitle(impl_->window, CodePageToUtf8(title).c_str());  // the system reads UTF-8
}

void CWindow::SetBorder(bool border) {
    if (impl_->window) SDL_SetWindowBordered(impl_->window, border ? SDL_TRUE : SDL_FALSE);
}

void CWindow::SetResizable(bool resizable) {
    impl_->gameResizable = resizable;
    // The player may always drag the game's window to another size.
    if (impl_->window) SDL_SetWindowResizable(impl_->window, resizable || impl_->forPlayer ? SDL_TRUE : SDL_FALSE);
}

void CWindow::SetStayOnTop(bool onTop) {
    if (impl_->window) SDL_SetWindowAlwaysOnTop(impl_->window, onTop ? SDL_TRUE : SDL_FALSE);
}

void CWindow::SetFullScreen(bool fullScreen) {
    impl_->fullScreen = fullScreen;
    if (!impl_->window) return;
    SDL_SetWindowFullscreen(impl_->window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (fullScreen) ChooseFullScreenScale();
    else if (impl_->forPlayer && impl_->scale > 0)  // the window as magnified before
        SDL_SetWindowSize(impl_->window, Magnified(impl_->asked.width, impl_->scale), Magnified(impl_->asked.height, impl_->scale));
}

void CWindow::ChooseFullScreenScale() {
    RImpl& d = *impl_;
    SDL_Rect screen{0, 0, DesktopMode().width, DesktopMode().height};
    const int display = SDL_GetWindowDisplayIndex(d.window);
    if (display >= 0) SDL_GetDisplayBounds(display, &screen);
    // The game's window as it is magnified in a window, to fit the screen.
    const double fit = FitScale(d.asked.width, d.asked.height, screen.w, screen.h);
    const RWindowPresentation& p = Presentation();
    d.fullScale = p.scale == EWindowScale::kFixed ? std::min(p.factor > 0 ? p.factor : 1, fit)
                                                  : ChooseWindowScale(p, d.asked.width, d.asked.height, screen.w, screen.h);
}

void CWindow::SetClientRect(const RWindowRect& r) {
    RImpl& d = *impl_;
    if (!d.window) return;
    d.asked = r;
    if (d.fullScreen) {
        // The size the game's picture keeps on the screen, magnified to fit.
        ChooseFullScreenScale();
        return;
    }
    if (d.forPlayer && d.shown && d.scale <= 0) {
        // The magnification is chosen once, for the size the game has when its window
        // first shows (or first leaves full screen).
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable.w = DesktopMode().width, usable.h = DesktopMode().height;
        const int32_t frame = 48;  // room for the window's caption and border
        d.scale = d.chosenScale = ChooseWindowScale(Presentation(), r.width, r.height, usable.w, usable.h - frame);
        SetMinimumClientSize(d.minimumWidth, d.minimumHeight);
    }
    const double s = d.Scale();
    const int32_t w = Magnified(r.width, s), h = Magnified(r.height, s);
    SDL_SetWindowSize(d.window, w, h);
    SDL_SetWindowPosition(d.window, r.x - (w - std::max(r.width, 1)) / 2, r.y - (h - std::max(r.height, 1)) / 2);
}

RWindowRect CWindow::ClientRect() const { return impl_->window ? impl_->Game() : RWindowRect{}; }

void CWindow::SetMinimumClientSize(int32_t width, int32_t height) {
    RImpl& d = *impl_;
    if (!d.window) return;
    d.minimumWidth = width, d.minimumHeight = height;
    const double s = d.Scale();
    if (d.forPlayer && !d.gameResizable) {
        // The player may shrink the picture down to a quarter of the game's size.
        SDL_SetWindowMinimumSize(d.window, Magnified(d.asked.width, 0.25), Magnified(d.asked.height, 0.25));
        return;
    }
    SDL_SetWindowMinimumSize(d.window, Magnified(width, s), Magnified(height, s));
}

void CWindow::SetCursor(int32_t shape) {
    if (!VideoRunning()) return;
    if (shape == -1) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SystemCursor c = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
        case -3: c = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case -4: c = SDL_SYSTEM_CURSOR_IBEAM; break;
        case -6: c = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case -7: case -15: c = SDL_SYSTEM_CURSOR_SIZENS; break;
        case -8: c = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case -9: case -14: c = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case -11: case -17: c = SDL_SYSTEM_CURSOR_WAIT; break;
        case -19: c = SDL_SYSTEM_CURSOR_WAITARROW; break;
        case -13: case -18: c = SDL_SYSTEM_CURSOR_NO; break;
        case -21: c = SDL_SYSTEM_CURSOR_HAND; break;
        case -22: c = SDL_SYSTEM_CURSOR_SIZEALL; break;
        default: break;
    }
    SDL_Cursor* next = SDL_CreateSystemCursor(c);
    if (next) SDL_SetCursor(next);
    if (impl_->cursor) SDL_FreeCursor(impl_->cursor);
    impl_->cursor = next;
    SDL_ShowCursor(SDL_ENABLE);
}

void CWindow::SetOpacity(int32_t alpha) {
    if (impl_->window) SDL_SetWindowOpacity(impl_->window, (alpha < 0 ? 0 : alpha > 255 ? 255 : alpha) / 255.0f);
}

bool CWindow::HasFocus() const {
    return impl_->window && (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

}  // namespace Platform
