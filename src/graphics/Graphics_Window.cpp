/*
 * Keeps the game window's attributes and geometry in RWindowState and pushes them to the platform
 * window when one exists, so the same logic runs without a window on the state's client fields.
 * Attribute setters follow one order: Remember captures the current client rectangle as the
 * geometry to restore, then the field changes, then Apply reimposes mode, border, resizability,
 * rectangle and minimum size. The applying flag stops Remember and the fixed-scale clamp in
 * WindowUserResized while Apply works. Coordinate mapping chains desktop to client to region
 * (scaled and centred, or stretched) to room through a view port, and each step has an inverse
 * used to place the mouse. The built-in window functions round their real arguments, call these
 * routines and are registered from one table.
 */
#include "graphics/Graphics_Window.h"

#include <algorithm>
#include <cmath>

#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "graphics/Graphics_Device.h"
#include "resources/Resource_Tables.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Returns the platform window only while it exists; otherwise null, so each caller falls back to
// the state fields.
Platform::CWindow* Window(const RGraphics& graphics) {
    Platform::CWindow* w = graphics.window.get();
    return w && w->Exists() ? w : nullptr;
}

// Mouse state comes from the input events when no window answers for the pointer
// (headless runs and replays), so that it is the same on every run.
bool PointerFromEvents(const RGraphics& graphics) {
    return !Window(graphics) || graphics.headless || graphics.win.replaying;
}

// The scale factor in use: fixed, or the largest that fits with the aspect kept. Not
// meaningful for stretching (scale 0).
double ScaleFactor(const RWindowState& s, int32_t cw, int32_t ch) {
    // Example: region 640×480, client 1000×600 and scale -1 give min(1.5625, 1.25) = 1.25, so the
    // region fills the height.
    if (s.regionScale > 0) return s.regionScale;
    return std::min(static_cast<double>(cw) / s.regionWidth, static_cast<double>(ch) / s.regionHeight);
}

// The client size the window is kept at when the scale is fixed; (0, 0) otherwise.
void MinimumClient(const RWindowState& s, int32_t& w, int32_t& h) {
    // Example: a 320×240 region at scale 2 keeps the client at least 640×480; stretch and fit
    // impose no minimum.
    w = h = 0;
    if (s.regionScale <= 0) return;
    w = RoundToInt(s.regionWidth * s.regionScale);
    h = RoundToInt(s.regionHeight * s.regionScale);
}

void StoreClient(RWindowState& s, const Platform::RWindowRect& r) {
    s.clientX = r.x, s.clientY = r.y, s.clientWidth = r.width, s.clientHeight = r.height;
}

// Keeps the client geometry to restore after full screen.
void Remember(RGraphics& graphics) {
    RWindowState& s = graphics.win;
    // Skipped in full screen so the framed geometry survives, and during Apply so reading the
    // client area then cannot overwrite the geometry being restored.
    if (s.fullScreen || s.applying) return;
    const Platform::RWindowRect r = WindowClientArea(graphics);
    s.rememberedX = r.x, s.rememberedY = r.y, s.rememberedWidth = r.width, s.rememberedHeight = r.height;
}

// Puts the window in its mode: full screen over the desktop, or framed as the attributes
// say with the client area at the remembered place. In full screen the window keeps the
// remembered size as the size of the game's picture there (the player's magnification
// fits it to the screen).
void Apply(RGraphics& graphics) {
    RWindowState& s = graphics.win;
    // While set, Remember does nothing and WindowUserResized takes sizes without clamping them to
    // the minimum.
    s.applying = true;
    Platform::RWindowRect r{s.rememberedX, s.rememberedY, s.rememberedWidth, s.rememberedHeight};
    if (Platform::CWindow* w = Window(graphics)) {
        // The minimum is lowered before the rectangle changes; the fixed-scale minimum is set
        // again only after a framed rectangle is in place.
        w->SetMinimumClientSize(1, 1);
        // Border and resizability are left alone in full screen; a window without a border is
        // never made resizable.
        if (!s.fullScreen) {
            w->SetBorder(s.showBorder);
            w->SetResizable(s.showBorder && s.sizeable);
        }
        w->SetFullScreen(s.fullScreen);
        w->SetClientRect(r);
        if (!s.fullScreen) {
            int32_t mw, mh;
            MinimumClient(s, mw, mh);
            w->SetMinimumClientSize(mw, mh);
        }
    }
    // In full screen the stored client becomes the whole desktop, with or without a window, while
    // the remembered geometry stays the framed one.
    if (s.fullScreen) {
        const Platform::RDisplayMode d = Platform::DesktopMode();
        r = {0, 0, d.width, d.height};
    }
    StoreClient(s, r);
    s.applying = false;
}

// A new client size (and position) on top of the remembered geometry, then applied.
void Resize(RGraphics& graphics, bool move, int32_t x, int32_t y, bool size, int32_t width, int32_t height) {
    RWindowState& s = graphics.win;
    // Captures the current client first, so a move keeps the current size and a resize keeps the
    // current position.
    Remember(graphics);
    if (move) s.rememberedX = x, s.rememberedY = y;
    if (size) {
        int32_t mw, mh;
        MinimumClient(s, mw, mh);
        // Sizes are raised to the fixed-scale minimum: at scale 2 with a 320×240 region, a request
        // of 500×300 becomes 640×480.
        s.rememberedWidth = std::max(width, mw);
        s.rememberedHeight = std::max(height, mh);
    }
    Apply(graphics);
}

bool PortUsable(const RGraphics& graphics, int32_t v) {
    // False for indices outside the table and for inactive ports; the view mappings then leave the
    // point unmapped.
    if (v < 0 || v >= static_cast<int32_t>(graphics.win.ports.size())) return false;
    return graphics.win.ports[v].active;
}

// The lowest-numbered active view port, or -1.
int32_t LowestActivePort(const RGraphics& graphics) {
    const auto& ports = graphics.win.ports;
    // Used by window_views_mouse_set to choose the view through which a room point is placed.
    for (int32_t v = 0; v < static_cast<int32_t>(ports.size()); ++v)
        if (ports[v].active) return v;
    return -1;
}

// Maps a point of rectangle `from` onto rectangle `to`, turned by `angle` degrees about
// the centre of `to` (angles below 0.01 degrees do not turn), rounded.
struct RRect {
    double x, y, width, height;
};
// Scales the offset from `from`'s corner to `to`'s size, then turns it about `to`'s centre.
// Example without angle: from (0,0,320,240) to (100,50,640,480), point (10,20) gives u = 20, t =
// 40 and output (120, 90). Callers make sure `from` has no zero side.
void MapRectangle(double x, double y, const RRect& from, const RRect& to, double angle, double& ox, double& oy) {
    const double u = (x - from.x) * to.width / from.width;
    const double t = (y - from.y) * to.height / from.height;
    if (std::fabs(angle) < 0.01) {
        ox = RoundHalfEven(u + to.x);
        oy = RoundHalfEven(t + to.y);
        return;
    }
    // p, q are the offset from `to`'s centre; a quarter turn maps offset (p, q) to (q, -p) about
    // that centre.
    const double a = angle * kPi / 180;
    const double p = u - to.width / 2, q = t - to.height / 2;
    ox = RoundHalfEven(std::cos(a) * p + to.width / 2 + to.x + std::sin(a) * q);
    oy = RoundHalfEven(to.height / 2 + to.y - p * std::sin(a) + q * std::cos(a));
}

// Whether the window mouse is read in region coordinates, through one given view, or through
// whichever active view lies under it.
enum class EMouseMap { kRegion, kView, kViews };

// The window mouse in the region, through view v, or through the view under it.
void MouseAt(const RGraphics& graphics, EMouseMap map, int32_t v, double& x, double& y) {
    const double wx = graphics.win.mouseX, wy = graphics.win.mouseY;
    if (map == EMouseMap::kViews) {
        // The view index is not used here; the views themselves decide.
        WindowToRoomViews(graphics, wx, wy, x, y);
        return;
    }
    WindowToRegion(graphics, wx, wy, x, y);
    // Through an unusable view or a port of zero size the region point comes back unchanged.
    if (map == EMouseMap::kView) RegionToRoom(graphics, v, x, y, x, y);
}

// Places the mouse over a room point through view v; an unusable view leaves it.
void SetRoomMouse(RGraphics& graphics, int32_t v, double x, double y) {
    if (!PortUsable(graphics, v)) return;
    const RViewPort& p = graphics.win.ports[v];
    // RoomToRegion would pass such a point through unmapped; returning here leaves the mouse where
    // it is instead.
    if (p.viewWidth == 0 || p.viewHeight == 0) return;
    double rx, ry;
    RoomToRegion(graphics, v, x, y, rx, ry);
    SetRegionMouse(graphics, rx, ry);
}

}  // namespace

Platform::RWindowRect WindowClientArea(const RGraphics& graphics) {
    // A live window answers for itself; otherwise the state's client fields, which Apply and
    // WindowUserResized keep up to date.
    if (const Platform::CWindow* w = Window(graphics)) return w->ClientRect();
    const RWindowState& s = graphics.win;
    return {s.clientX, s.clientY, s.clientWidth, s.clientHeight};
}

RDrawingRect DrawingRect(const RGraphics& graphics) {
    const RWindowState& s = graphics.win;
    const Platform::RWindowRect c = WindowClientArea(graphics);
    // Stretching fills the whole client.
    if (s.regionScale == 0) return {0, 0, c.width, c.height};
    const double f = ScaleFactor(s, c.width, c.height);
    RDrawingRect r;
    r.width = RoundToInt(f * s.regionWidth);
    r.height = RoundToInt(f * s.regionHeight);
    // Centred with integer halves: client 1000×600, region 640×480 at fit scale gives 800×600 at
    // left 100, top 0.
    r.left = (c.width - r.width) / 2;
    r.top = (c.height - r.height) / 2;
    return r;
}

void SetRegionSize(RGraphics& graphics, int32_t width, int32_t height, bool adaptWindow) {
    RWindowState& s = graphics.win;
    // Values below 1 keep the current size, which is how SetRegionScale reapplies the scale
    // without changing the region.
    if (width >= 1) s.regionWidth = width;
    if (height >= 1) s.regionHeight = height;
    if (s.regionScale > 0) {
        int32_t tw, th;
        MinimumClient(s, tw, th);
        const Platform::RWindowRect c = WindowClientArea(graphics);
        // adaptWindow sets the client to exactly the scaled region; otherwise the window only
        // grows when it is now smaller than that, keeping any larger size.
        if (adaptWindow) Resize(graphics, false, 0, 0, true, tw, th);
        else if (c.width < tw || c.height < th) Resize(graphics, false, 0, 0, true, std::max(c.width, tw), std::max(c.height, th));
    }
    // Set for a framed window in every scale mode: MinimumClient gives 0×0 for stretch or fit,
    // which lifts an earlier fixed-scale minimum.
    if (Platform::CWindow* w = Window(graphics); w && !s.fullScreen) {
        int32_t mw, mh;
        MinimumClient(s, mw, mh);
        w->SetMinimumClientSize(mw, mh);
    }
    // The margins and the scaled picture change, so a repaint is asked for even when no size
    // changed.
    s.repaint = true;
}

void SetRegionScale(RGraphics& graphics, double scale, bool adaptWindow) {
    graphics.win.regionScale = scale;
    // Zero sizes keep the region, so only the new scale's effect on the window and its minimum is
    // applied.
    SetRegionSize(graphics, 0, 0, adaptWindow);
}

void WindowDefault(RGraphics& graphics) {
    const RWindowState& s = graphics.win;
    int32_t w = s.regionWidth, h = s.regionHeight;
    // With a fixed scale the window is the scaled region, otherwise the region's own size.
    // Example: 320×240 at scale 2 on a 1920×1080 desktop is placed at (640, 300) with size
    // 640×480.
    if (s.regionScale > 0) MinimumClient(s, w, h);
    const Platform::RDisplayMode d = Platform::DesktopMode();
    SetWindowRectangle(graphics, (d.width - w) / 2, (d.height - h) / 2, w, h);
}

void SetWindowCaption(RGraphics& graphics, const std::string& caption) {
    RWindowState& s = graphics.win;
    if (s.titleSet && s.caption == caption) return;  // room drawing sets it every frame
    s.caption = caption;
    // titleSet stays false without a window, so the title is still sent once a window exists even
    // if the caption is unchanged.
    if (Platform::CWindow* w = Window(graphics)) {
        w->SetTitle(caption);
        s.titleSet = true;
    }
}

void SetWindowFullScreen(RGraphics& graphics, bool fullScreen) {
    RWindowState& s = graphics.win;
    // graphics.fullScreen follows every request, even a repeated one; the window changes only when
    // the state differs.
    graphics.fullScreen = fullScreen;
    if (s.fullScreen == fullScreen) return;
    // Remembers while still framed, so leaving full screen restores this geometry.
    Remember(graphics);
    s.fullScreen = fullScreen;
    Apply(graphics);
    s.repaint = true;
}

void SetWindowShowBorder(RGraphics& graphics, bool show) {
    // Each attribute setter remembers the geometry before changing its field, so Apply reimposes
    // the same client rectangle under the new frame.
    Remember(graphics);
    graphics.win.showBorder = show;
    Apply(graphics);
}

// The window system draws the border's buttons itself: the setting is kept for game code.
void SetWindowShowIcons(RGraphics& graphics, bool show) {
    Remember(graphics);
    graphics.win.showIcons = show;
    Apply(graphics);
}

void SetWindowSizeable(RGraphics& graphics, bool sizeable) {
    Remember(graphics);
    graphics.win.sizeable = sizeable;
    Apply(graphics);
}

void SetWindowStayOnTop(RGraphics& graphics, bool onTop) {
    // Takes effect at once without Apply, as it changes neither the frame nor the geometry.
    graphics.win.stayOnTop = onTop;
    if (Platform::CWindow* w = Window(graphics)) w->SetStayOnTop(onTop);
}

void SetWindowVisible(RGraphics& graphics, bool visible) {
    graphics.win.visible = visible;
    if (Platform::CWindow* w = Window(graphics)) w->SetVisible(visible);
    // Remembers after showing or hiding, reading the client area as it is then.
    Remember(graphics);
}

bool WindowVisible(const RGraphics& graphics) {
    if (const Platform::CWindow* w = Window(graphics)) return w->Visible();
    return graphics.win.visible;
}

void SetWindowColor(RGraphics& graphics, int32_t color) {
    graphics.win.color = color;
    graphics.win.repaint = true;
}

void SetWindowCursor(RGraphics& graphics, int32_t cursor) {
    RWindowState& s = graphics.win;
    s.cursor = cursor;
    // -1 hides the system cursor; any other value shows it.
    s.cursorShown = cursor != -1;
    if (Platform::CWindow* w = Window(graphics)) w->SetCursor(cursor);
}

// These three differ only in which of position and size Resize overrides; the other part keeps the
// current client.
void SetWindowPosition(RGraphics& graphics, int32_t x, int32_t y) { Resize(graphics, true, x, y, false, 0, 0); }
void SetWindowSize(RGraphics& graphics, int32_t width, int32_t height) { Resize(graphics, false, 0, 0, true, width, height); }
void SetWindowRectangle(RGraphics& graphics, int32_t x, int32_t y, int32_t width, int32_t height) {
    Resize(graphics, true, x, y, true, width, height);
}

void WindowCenter(RGraphics& graphics) {
    const Platform::RWindowRect c = WindowClientArea(graphics);
    const Platform::RDisplayMode d = Platform::DesktopMode();
    // Centres the current client size; the position is that of the client area, so the frame is
    // not counted.
    SetWindowPosition(graphics, (d.width - c.width) / 2, (d.height - c.height) / 2);
}

void WindowUserResized(RGraphics& graphics, int32_t width, int32_t height) {
    RWindowState& s = graphics.win;
    // While Apply runs the size it sets is taken as is; otherwise a user drag below the
    // fixed-scale minimum is pushed back up to it.
    if (!s.applying && s.regionScale > 0) {
        int32_t mw, mh;
        MinimumClient(s, mw, mh);
        width = std::max(width, mw);
        height = std::max(height, mh);
    }
    Platform::RWindowRect r = WindowClientArea(graphics);
    r.width = width, r.height = height;
    if (Platform::CWindow* w = Window(graphics)) {
        const Platform::RWindowRect now = w->ClientRect();
        // The platform window is resized only when its size differs, so a size it already has is
        // not set again.
        if (now.width != width || now.height != height) w->SetClientRect(r);
    }
    StoreClient(s, r);
    // Runs after the client is stored, so the user's new size is what leaving full screen returns
    // to; in full screen it does nothing.
    Remember(graphics);
    s.repaint = true;
}

void WindowToRegion(const RGraphics& graphics, double wx, double wy, double& rx, double& ry) {
    const RWindowState& s = graphics.win;
    const Platform::RWindowRect c = WindowClientArea(graphics);
    if (s.regionScale == 0) {
        // Stretch scales each axis on its own; a zero-size client counts as 1 so this never
        // divides by zero. Example: client 1280×960, region 640×480, window (100, 50) gives (50,
        // 25).
        rx = RoundHalfEven(wx * s.regionWidth / std::max(c.width, 1));
        ry = RoundHalfEven(wy * s.regionHeight / std::max(c.height, 1));
        return;
    }
    const double f = ScaleFactor(s, c.width, c.height);
    // A client with a zero side gives a fit factor of 0; the point maps to the origin instead of
    // dividing by zero.
    if (f == 0) {
        rx = ry = 0;
        return;
    }
    // Removes the centred margin, then divides: client 1000×600, region 640×480, factor 1.25,
    // margin (100, 0), window (600, 300) gives region (400, 240).
    const int32_t ox = (c.width - RoundToInt(s.regionWidth * f)) / 2;
    const int32_t oy = (c.height - RoundToInt(s.regionHeight * f)) / 2;
    rx = RoundHalfEven((wx - ox) / f);
    ry = RoundHalfEven((wy - oy) / f);
}

void RegionToWindow(const RGraphics& graphics, double rx, double ry, double& wx, double& wy) {
    const RWindowState& s = graphics.win;
    const Platform::RWindowRect c = WindowClientArea(graphics);
    if (s.regionScale == 0) {
        wx = RoundHalfEven(rx * c.width / s.regionWidth);
        wy = RoundHalfEven(ry * c.height / s.regionHeight);
        return;
    }
    const double f = ScaleFactor(s, c.width, c.height);
    // The inverse of WindowToRegion: in the example above, region (400, 240) returns to window
    // (600, 300).
    wx = (c.width / 2 - RoundToInt(s.regionWidth * f) / 2) + RoundHalfEven(rx * f);
    wy = (c.height / 2 - RoundToInt(s.regionHeight * f) / 2) + RoundHalfEven(ry * f);
}

void RegionToRoom(const RGraphics& graphics, int32_t v, double rx, double ry, double& x, double& y) {
    x = rx, y = ry;
    // An unusable port, or one of zero size, returns the region point itself.
    if (!PortUsable(graphics, v)) return;
    const RViewPort& p = graphics.win.ports[v];
    if (p.portWidth == 0 || p.portHeight == 0) return;
    // The angle is negated here and passed as is in RoomToRegion, so the two mappings turn in
    // opposite directions and undo each other.
    MapRectangle(rx, ry, {p.portX, p.portY, p.portWidth, p.portHeight}, {p.viewX, p.viewY, p.viewWidth, p.viewHeight},
                 -p.angle, x, y);
}

void RoomToRegion(const RGraphics& graphics, int32_t v, double x, double y, double& rx, double& ry) {
    // The unmapped fallback is rounded, as the mapped result is.
    rx = RoundHalfEven(x), ry = RoundHalfEven(y);
    if (!PortUsable(graphics, v)) return;
    const RViewPort& p = graphics.win.ports[v];
    if (p.viewWidth == 0 || p.viewHeight == 0) return;
    MapRectangle(x, y, {p.viewX, p.viewY, p.viewWidth, p.viewHeight}, {p.portX, p.portY, p.portWidth, p.portHeight},
                 p.angle, rx, ry);
}

void WindowToRoomViews(const RGraphics& graphics, double wx, double wy, double& x, double& y) {
    double rx, ry;
    WindowToRegion(graphics, wx, wy, rx, ry);
    x = rx, y = ry;
    const auto& ports = graphics.win.ports;
    // Scans from the highest-numbered port down, so where ports overlap the highest active one
    // whose view holds the mapped point wins. If none holds it, x and y keep the mapping through
    // the lowest-numbered active port; with no active port they stay the region point.
    for (int32_t v = static_cast<int32_t>(ports.size()) - 1; v >= 0; --v) {
        const RViewPort& p = ports[v];
        if (!p.active) continue;
        RegionToRoom(graphics, v, rx, ry, x, y);
        if (x >= p.viewX && x < p.viewX + p.viewWidth && y >= p.viewY && y < p.viewY + p.viewHeight) return;
    }
}

void DesktopMouse(const RGraphics& graphics, int32_t& x, int32_t& y) {
    // With a live window answering for the pointer the position comes from the platform; otherwise
    // it is the last event position plus the client origin, the same on every run.
    if (!PointerFromEvents(graphics)) {
        Platform::GlobalMouse(x, y);
        return;
    }
    const Platform::RWindowRect c = WindowClientArea(graphics);
    x = c.x + RoundToInt(graphics.win.mouseX);
    y = c.y + RoundToInt(graphics.win.mouseY);
}

void SetDesktopMouse(RGraphics& graphics, int32_t x, int32_t y) {
    const Platform::RWindowRect c = WindowClientArea(graphics);
    // The event-tracked position is updated in every case, so DesktopMouse reads back what was set
    // even without a window.
    graphics.win.mouseX = x - c.x;
    graphics.win.mouseY = y - c.y;
    if (!PointerFromEvents(graphics)) Platform::SetGlobalMouse(x, y);
}

void SetRegionMouse(RGraphics& graphics, double x, double y) {
    double wx, wy;
    RegionToWindow(graphics, x, y, wx, wy);
    const Platform::RWindowRect c = WindowClientArea(graphics);
    // Region to window, then the client origin is added: with the client at (200, 100) and the
    // example factor, region (400, 240) puts the mouse at desktop (800, 400).
    SetDesktopMouse(graphics, c.x + RoundToInt(wx), c.y + RoundToInt(wy));
}

// ---- Built-in functions ----

namespace {

using TArgs = RValue*;
// All built-ins here share this signature; the two instance pointers and the argument count go
// unused.
#define WINDOW_FUNCTION(name) void name(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue& r, TArgs a)

// Real arguments are rounded to integers before use.
int32_t Int(const RValue& v) { return RoundToInt(v.real); }
// Flags of the window functions are true above one half.
bool Flag(const RValue& v) { return v.real > 0.5; }

WINDOW_FUNCTION(F_window_set_visible) { SetWindowVisible(g.graphics, Flag(a[0])); }
WINDOW_FUNCTION(F_window_get_visible) { r.SetReal(WindowVisible(g.graphics)); }
WINDOW_FUNCTION(F_window_set_fullscreen) { SetWindowFullScreen(g.graphics, Flag(a[0])); }
WINDOW_FUNCTION(F_window_get_fullscreen) { r.SetReal(g.graphics.win.fullScreen); }
WINDOW_FUNCTION(F_window_set_showborder) { SetWindowShowBorder(g.graphics, Flag(a[0])); }
WINDOW_FUNCTION(F_window_get_showborder) { r.SetReal(g.graphics.win.showBorder); }
WINDOW_FUNCTION(F_window_set_showicons) { SetWindowShowIcons(g.graphics, Flag(a[0])); }
WINDOW_FUNCTION(F_window_get_showicons) { r.SetReal(g.graphics.win.showIcons); }
WINDOW_FUNCTION(F_window_set_stayontop) { SetWindowStayOnTop(g.graphics, Flag(a[0])); }
WINDOW_FUNCTION(F_window_get_stayontop) { r.SetReal(g.graphics.win.stayOnTop); }
WINDOW_FUNCTION(F_window_set_sizeable) { SetWindowSizeable(g.graphics, Flag(a[0])); }
WINDOW_FUNCTION(F_window_get_sizeable) { r.SetReal(g.graphics.win.sizeable); }
WINDOW_FUNCTION(F_window_set_caption) {
    // A non-string argument leaves the caption unchanged.
    if (a[0].IsString()) SetWindowCaption(g.graphics, a[0].str.str());
}
WINDOW_FUNCTION(F_window_get_caption) { r.SetString(RString(g.graphics.win.caption)); }
WINDOW_FUNCTION(F_window_set_cursor) { SetWindowCursor(g.graphics, Int(a[0])); }
WINDOW_FUNCTION(F_window_get_cursor) { r.SetReal(g.graphics.win.cursor); }
WINDOW_FUNCTION(F_window_set_color) { SetWindowColor(g.graphics, Int(a[0])); }
WINDOW_FUNCTION(F_window_get_color) { r.SetReal(g.graphics.win.color); }
WINDOW_FUNCTION(F_window_set_position) { SetWindowPosition(g.graphics, Int(a[0]), Int(a[1])); }
WINDOW_FUNCTION(F_window_set_size) { SetWindowSize(g.graphics, Int(a[0]), Int(a[1])); }
WINDOW_FUNCTION(F_window_set_rectangle) { SetWindowRectangle(g.graphics, Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3])); }
WINDOW_FUNCTION(F_window_center) { WindowCenter(g.graphics); }
WINDOW_FUNCTION(F_window_default) { WindowDefault(g.graphics); }
WINDOW_FUNCTION(F_window_get_x) { r.SetReal(WindowClientArea(g.graphics).x); }
WINDOW_FUNCTION(F_window_get_y) { r.SetReal(WindowClientArea(g.graphics).y); }
WINDOW_FUNCTION(F_window_get_width) { r.SetReal(WindowClientArea(g.graphics).width); }
WINDOW_FUNCTION(F_window_get_height) { r.SetReal(WindowClientArea(g.graphics).height); }
WINDOW_FUNCTION(F_window_set_region_size) { SetRegionSize(g.graphics, Int(a[0]), Int(a[1]), IsTrue(a[2].real)); }
WINDOW_FUNCTION(F_window_get_region_width) { r.SetReal(g.graphics.win.regionWidth); }
WINDOW_FUNCTION(F_window_get_region_height) { r.SetReal(g.graphics.win.regionHeight); }
// The scale is passed unrounded, so fractional and negative scales keep their meaning.
WINDOW_FUNCTION(F_window_set_region_scale) { SetRegionScale(g.graphics, a[0].real, Flag(a[1])); }
WINDOW_FUNCTION(F_window_get_region_scale) { r.SetReal(g.graphics.win.regionScale); }

// The window mouse functions speak in region coordinates: what was set reads back.
template <EMouseMap Map, bool Y>
WINDOW_FUNCTION(F_mouse_get) {
    double x, y;
    // One template serves the six mouse getters: Map picks the mapping and Y the coordinate; only
    // the single-view form reads a view index from its first argument.
    MouseAt(g.graphics, Map, Map == EMouseMap::kView ? Int(a[0]) : 0, x, y);
    r.SetReal(Y ? y : x);
}
// Arguments are rounded, so the mouse is placed on whole region pixels.
WINDOW_FUNCTION(F_window_mouse_set) { SetRegionMouse(g.graphics, Int(a[0]), Int(a[1])); }
WINDOW_FUNCTION(F_window_view_mouse_set) { SetRoomMouse(g.graphics, Int(a[0]), Int(a[1]), Int(a[2])); }
WINDOW_FUNCTION(F_window_views_mouse_set) {
    // Without an active view the point is taken as a region point; otherwise as a room point
    // through the lowest-numbered active view.
    const int32_t v = LowestActivePort(g.graphics);
    if (v < 0) SetRegionMouse(g.graphics, Int(a[0]), Int(a[1]));
    else SetRoomMouse(g.graphics, v, Int(a[0]), Int(a[1]));
}

}  // namespace

namespace {

// Each entry gives the name game code calls, its handler and its argument count; the mouse getters
// are instances of F_mouse_get.
const RFunctionDefinition<RGraphicsCalls> kFunctions[] = {
    {"window_set_visible", Fn<F_window_set_visible>, 1},
    {"window_get_visible", Fn<F_window_get_visible>, 0},
    {"window_set_fullscreen", Fn<F_window_set_fullscreen>, 1},
    {"window_get_fullscreen", Fn<F_window_get_fullscreen>, 0},
    {"window_set_showborder", Fn<F_window_set_showborder>, 1},
    {"window_get_showborder", Fn<F_window_get_showborder>, 0},
    {"window_set_showicons", Fn<F_window_set_showicons>, 1},
    {"window_get_showicons", Fn<F_window_get_showicons>, 0},
    {"window_set_stayontop", Fn<F_window_set_stayontop>, 1},
    {"window_get_stayontop", Fn<F_window_get_stayontop>, 0},
    {"window_set_sizeable", Fn<F_window_set_sizeable>, 1},
    {"window_get_sizeable", Fn<F_window_get_sizeable>, 0},
    {"window_set_caption", Fn<F_window_set_caption>, 1},
    {"window_get_caption", Fn<F_window_get_caption>, 0},
    {"window_set_cursor", Fn<F_window_set_cursor>, 1},
    {"window_get_cursor", Fn<F_window_get_cursor>, 0},
    {"window_set_color", Fn<F_window_set_color>, 1},
    {"window_get_color", Fn<F_window_get_color>, 0},
    {"window_set_position", Fn<F_window_set_position>, 2},
    {"window_set_size", Fn<F_window_set_size>, 2},
    {"window_set_rectangle", Fn<F_window_set_rectangle>, 4},
    {"window_center", Fn<F_window_center>, 0},
    {"window_default", Fn<F_window_default>, 0},
    {"window_get_x", Fn<F_window_get_x>, 0},
    {"window_get_y", Fn<F_window_get_y>, 0},
    {"window_get_width", Fn<F_window_get_width>, 0},
    {"window_get_height", Fn<F_window_get_height>, 0},
    {"window_set_region_size", Fn<F_window_set_region_size>, 3},
    {"window_get_region_width", Fn<F_window_get_region_width>, 0},
    {"window_get_region_height", Fn<F_window_get_region_height>, 0},
    {"window_set_region_scale", Fn<F_window_set_region_scale>, 2},
    {"window_get_region_scale", Fn<F_window_get_region_scale>, 0},
    {"window_mouse_get_x", Fn<F_mouse_get<EMouseMap::kRegion, false>>, 0},
    {"window_mouse_get_y", Fn<F_mouse_get<EMouseMap::kRegion, true>>, 0},
    {"window_mouse_set", Fn<F_window_mouse_set>, 2},
    {"window_view_mouse_get_x", Fn<F_mouse_get<EMouseMap::kView, false>>, 1},
    {"window_view_mouse_get_y", Fn<F_mouse_get<EMouseMap::kView, true>>, 1},
    {"window_view_mouse_set", Fn<F_window_view_mouse_set>, 3},
    {"window_views_mouse_get_x", Fn<F_mouse_get<EMouseMap::kViews, false>>, 0},
    {"window_views_mouse_get_y", Fn<F_mouse_get<EMouseMap::kViews, true>>, 0},
    {"window_views_mouse_set", Fn<F_window_views_mouse_set>, 2},
};

}  // namespace

void RegisterWindowFunctions(RLanguage& language, RGraphicsCalls& calls) {
    // Adds each entry of kFunctions to the language's function table, bound to calls.
    RegisterFunctions(language.functions, calls, kFunctions);
}
