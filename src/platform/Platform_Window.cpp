#include "platform/Platform_Window.h"

#include <SDL.h>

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

void GlobalMouse(int32_t& x, int32_t& y) {
    x = y = 0;
    if (VideoRunning()) SDL_GetGlobalMouseState(&x, &y);
}

void SetGlobalMouse(int32_t x, int32_t y) {
    if (VideoRunning()) SDL_WarpMouseGlobal(x, y);
}

struct CWindow::RImpl {
    SDL_Window* window = nullptr;
    SDL_Cursor* cursor = nullptr;
};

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
    if (impl_->window) SDL_DestroyWindow(impl_->window), impl_->window = nullptr;
}

bool CWindow::Exists() const { return impl_->window != nullptr; }
void* CWindow::Handle() const { return impl_->window; }

void CWindow::SetVisible(bool visible) {
    if (!impl_->window) return;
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
    if (impl_->window) SDL_SetWindowResizable(impl_->window, resizable ? SDL_TRUE : SDL_FALSE);
}

void CWindow::SetStayOnTop(bool onTop) {
    if (impl_->window) SDL_SetWindowAlwaysOnTop(impl_->window, onTop ? SDL_TRUE : SDL_FALSE);
}

void CWindow::SetFullScreen(bool fullScreen) {
    if (impl_->window) SDL_SetWindowFullscreen(impl_->window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void CWindow::SetClientRect(const RWindowRect& r) {
    if (!impl_->window) return;
    SDL_SetWindowSize(impl_->window, r.width < 1 ? 1 : r.width, r.height < 1 ? 1 : r.height);
    SDL_SetWindowPosition(impl_->window, r.x, r.y);
}

RWindowRect CWindow::ClientRect() const {
    RWindowRect r;
    if (!impl_->window) return r;
    SDL_GetWindowPosition(impl_->window, &r.x, &r.y);
    SDL_GetWindowSize(impl_->window, &r.width, &r.height);
    return r;
}

void CWindow::SetMinimumClientSize(int32_t width, int32_t height) {
    if (impl_->window) SDL_SetWindowMinimumSize(impl_->window, width < 1 ? 1 : width, height < 1 ? 1 : height);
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
