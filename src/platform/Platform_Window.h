// The game window and the desktop as the window system shows them: a top-level window with
// a client area, its border, caption and cursor, and the desktop's display mode. Every
// rectangle is the client area in desktop coordinates; the frame around it is the window
// system's. Without a video system (tests) nothing is created and the calls do nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Platform {

struct RDisplayMode {
    int32_t width = 1024, height = 768;
    int32_t bitsPerPixel = 32;  // 24-bit colour in 32 bits counts as 32
    int32_t frequency = 60;
};

// Starts the video system for drawing: `headless` renders off screen. False when it
// cannot start.
bool VideoStart(bool headless);
bool VideoRunning();
// The desktop mode; a made-up 1024 × 768 × 32 at 60 Hz without a video system.
RDisplayMode DesktopMode();
// Changes the desktop mode (values below 1 keep the current one); `test` only asks. This
// system does not switch the desktop mode for a game: the answer is true only when the
// mode asked for is the current one.
bool ChangeDesktopMode(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t frequency, bool test);
// Lets the window system do its work (show, move, paint) while the program is busy; the
// input stays queued for the game.
void PumpWindowEvents();
// The mouse in desktop coordinates.
void GlobalMouse(int32_t& x, int32_t& y);
void SetGlobalMouse(int32_t x, int32_t y);

struct RWindowRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// How the player wants the game's picture put in its window, whatever the game's own
// settings: the window is magnified by a factor, chosen once when the game first sizes it
// (`kFixed` the given factor; `kFit` the largest that fits the desktop's usable area;
// `kInteger` the largest whole factor that fits, or the fitting one below 1 for a game
// larger than the desktop), and the picture is filtered as the player says (the game's
// own choice when unset). Full screen magnifies the game's window the same way to fit the
// screen, centred on black. A player who drags the border of a window the game keeps at
// its size magnifies the picture to fit (in whole steps under `kInteger`). The game sees
// its client area, the mouse and the desktop at its own size, as if nothing were magnified.
enum class EWindowScale { kFixed, kFit, kInteger };
struct RWindowPresentation {
    EWindowScale scale = EWindowScale::kFixed;
    double factor = 1;  // for kFixed
    int32_t filter = -1;  // -1 the game's own, 0 nearest, 1 linear
};
void SetWindowPresentation(const RWindowPresentation& presentation);
// The factor for a client area of the game's size on a desktop area of the given size.
double ChooseWindowScale(const RWindowPresentation& presentation, int32_t width, int32_t height,
                         int32_t desktopWidth, int32_t desktopHeight);
// Where the game's client area stands in a window (its SDL_Window*) and how much it is
// magnified: `x`, `y` its top-left in window pixels, `width` × `height` its size in the
// game's pixels. Tool windows and windows before the game first sized them: scale 1 at 0, 0.
struct RWindowPlacement {
    double scale = 1;
    double x = 0, y = 0;
    int32_t width = 0, height = 0;
    // A point of the window at the game's size, and back.
    void ToGame(double wx, double wy, double& gx, double& gy) const {
        gx = (wx - x) / scale, gy = (wy - y) / scale;
    }
    void ToWindow(double gx, double gy, double& wx, double& wy) const {
        wx = x + gx * scale, wy = y + gy * scale;
    }
};
RWindowPlacement WindowPlacementOf(const void* handle);
// The window system's id of the game's window (see CWindow::PresentForPlayer), 0 for none.
uint32_t PlayerWindowId();
// The filter to show the picture with, given the game's own.
bool PresentationLinear(bool gameLinear);
// The window system gave a window a new size in its pixels (the player dragged its border,
// or the system settled a size asked for): true when the game's client area changed, with
// its new size at the game's scale; otherwise the picture was magnified to the new size.
bool WindowResized(uint32_t windowId, int32_t width, int32_t height, int32_t& gameWidth, int32_t& gameHeight);
// The magnification the player chose for the game's window by dragging its border, when
// they did (to remember for the next run).
std::optional<double> PlayerChosenScale();

class CWindow {
public:
    CWindow();
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // A hidden window able to carry a drawing device. False when the video system does not
    // run or refuses.
    bool Create(const std::string& title, int32_t width, int32_t height, bool borderless);
    void Destroy();
    bool Exists() const;
    // The window system's own handle (an SDL_Window*), for the drawing device.
    void* Handle() const;
    // Makes this the game's window: magnified and filtered as the player asks.
    void PresentForPlayer();

    void SetVisible(bool visible);
    bool Visible() const;
    void SetTitle(const std::string& title);
    void SetBorder(bool border);
    // Whether the game lets the player change its client area; the game's window can be
    // dragged to another size either way (its picture is then magnified to fit).
    void SetResizable(bool resizable);
    void SetStayOnTop(bool onTop);
    void SetFullScreen(bool fullScreen);
    // Client area position (desktop coordinates) and size, at the game's own size: a
    // magnified window is centred on the rectangle asked for.
    void SetClientRect(const RWindowRect& r);
    RWindowRect ClientRect() const;
    // The smallest client size the user may drag the window to.
    void SetMinimumClientSize(int32_t width, int32_t height);
    // One of the cursor constants of the language (0 default, -1 none, -2 arrow, ...).
    void SetCursor(int32_t shape);
    // 0 to 255; below 255 the window is blended with what lies behind it.
    void SetOpacity(int32_t alpha);
    bool HasFocus() const;

    struct RImpl;

private:
    void ChooseFullScreenScale();
    std::unique_ptr<RImpl> impl_;
};

}  // namespace Platform
