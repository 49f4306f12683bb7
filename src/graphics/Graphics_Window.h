// The game window as the game sees it: its attributes, the drawing region and its scaling
// into the client area, and the mapping of mouse positions between the desktop, the
// window, the region and the room through the views.
//
// Without a window (tests, or before it is created) the same logic runs on the state
// alone: the client fields stand in for the window's client area.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/Platform_Window.h"

struct RGraphicsCalls;
struct RGraphics;
struct RLanguage;

// One entry of the view port table: a view's room rectangle, its port in the region and
// its angle in degrees.
struct RViewPort {
    bool active = false;
    double viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    double portX = 0, portY = 0, portWidth = 0, portHeight = 0;
    double angle = 0;
};

struct RWindowState {
    bool fullScreen = false;
    bool showBorder = true;
    bool showIcons = true;
    bool sizeable = true;
    bool stayOnTop = false;
    bool visible = true;
    bool applying = false;
    // Client area remembered while not full screen (desktop coordinates).
    int32_t rememberedX = 0, rememberedY = 0, rememberedWidth = 640, rememberedHeight = 480;
    int32_t frameExtraWidth = 0, frameExtraHeight = 0;  // the window system keeps the frame: 0
    // The client area now (kept here when there is no window, so the logic runs the same).
    int32_t clientX = 0, clientY = 0, clientWidth = 640, clientHeight = 480;

    int32_t regionWidth = 640, regionHeight = 480;
    double regionScale = 1.0;  // > 0 fixed, 0 stretch, < 0 largest that fits with the aspect kept

    int32_t color = 0;         // window colour: the margins, and the clear before views
    int32_t cursor = 0;        // one of the cursor constants
    bool cursorShown = true;
    std::string caption;
    bool titleSet = false;     // the window's title is `caption`
    // The window wants repainting (margins in the window colour, the last frame presented
    // again); whoever handles the window's messages does it and clears the flag.
    bool repaint = false;

    std::array<RViewPort, 32> ports;
    int32_t activePorts = 0;

    // The pointer over the client area as the input events last put it, and whether those
    // events alone tell where it is (a replay drives the run).
    double mouseX = 0, mouseY = 0;
    bool replaying = false;
};

// Where the screen is shown in the client area.
struct RDrawingRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
};
RDrawingRect DrawingRect(const RGraphics& graphics);

// The client area in desktop coordinates: the window's, or the state's without a window.
Platform::RWindowRect WindowClientArea(const RGraphics& graphics);

// Region size and scale, as game code and room start set them.
void SetRegionSize(RGraphics& graphics, int32_t width, int32_t height, bool adaptWindow);
void SetRegionScale(RGraphics& graphics, double scale, bool adaptWindow);
// The default window: size from the region and scale, centred on the desktop.
void WindowDefault(RGraphics& graphics);
void SetWindowCaption(RGraphics& graphics, const std::string& caption);
void SetWindowFullScreen(RGraphics& graphics, bool fullScreen);

// The window's attributes.
void SetWindowShowBorder(RGraphics& graphics, bool show);
void SetWindowShowIcons(RGraphics& graphics, bool show);
void SetWindowSizeable(RGraphics& graphics, bool sizeable);
void SetWindowStayOnTop(RGraphics& graphics, bool onTop);
void SetWindowVisible(RGraphics& graphics, bool visible);
bool WindowVisible(const RGraphics& graphics);
void SetWindowColor(RGraphics& graphics, int32_t color);
// One of the cursor constants; -1 hides the system cursor.
void SetWindowCursor(RGraphics& graphics, int32_t cursor);
// Client-area position (desktop coordinates) and size.
void SetWindowPosition(RGraphics& graphics, int32_t x, int32_t y);
void SetWindowSize(RGraphics& graphics, int32_t width, int32_t height);
void SetWindowRectangle(RGraphics& graphics, int32_t x, int32_t y, int32_t width, int32_t height);
void WindowCenter(RGraphics& graphics);
// The user dragged the client area to this size: with a fixed scale it is kept at least
// as large as the scaled region; then the geometry is remembered and a repaint asked for.
void WindowUserResized(RGraphics& graphics, int32_t width, int32_t height);

// Mouse mapping. Window point to region point and back.
void WindowToRegion(const RGraphics& graphics, double wx, double wy, double& rx, double& ry);
void RegionToWindow(const RGraphics& graphics, double rx, double ry, double& wx, double& wy);
// Region point through view port v to room point and back.
void RegionToRoom(const RGraphics& graphics, int32_t v, double rx, double ry, double& x, double& y);
void RoomToRegion(const RGraphics& graphics, int32_t v, double x, double y, double& rx, double& ry);
// The room position of a window point through the view under it.
void WindowToRoomViews(const RGraphics& graphics, double wx, double wy, double& x, double& y);

// The mouse in desktop coordinates, and moving it there.
void DesktopMouse(const RGraphics& graphics, int32_t& x, int32_t& y);
void SetDesktopMouse(RGraphics& graphics, int32_t x, int32_t y);
// Places the mouse over region point (x, y).
void SetRegionMouse(RGraphics& graphics, double x, double y);

void RegisterWindowFunctions(RLanguage& language, RGraphicsCalls& calls);
