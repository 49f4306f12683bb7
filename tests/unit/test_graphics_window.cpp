// The game window without a window: the drawing rectangle, region size and scale, full
// screen and back, the mouse through the region and the views, the desktop mode functions
// and the display set-up.
#include "code/Code_Function.h"
#include "graphics/Graphics_Display.h"
#include "graphics/Graphics_Window.h"
#include "TestSupport.h"

namespace {

// Each test sets the headless game's window state directly or through script calls evaluated by
// Real, so sizes and positions are only numbers in game.graphics.win.
class GraphicsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        game.language.showErrors = false;
        game.graphics.headless = true;
        ASSERT_EQ(game.graphics.window, nullptr);
    }
    // Runs the expression as instance self and keeps the real part; string results need t.Call, as
    // for window_get_caption.
    double Real(const std::string& expression) { return t.Call(&self, expression).real; }
    // A client area and a region with its scale, set on the state directly.
    void Layout(int32_t cw, int32_t ch, int32_t rw, int32_t rh, double scale) {
        // Client and remembered rectangles start equal at (100, 50), which is why window_get_x()
        // stays 100 and display mouse coordinates are the window ones plus 100.
        RWindowState& w = game.graphics.win;
        w.clientX = w.rememberedX = 100, w.clientY = w.rememberedY = 50;
        w.clientWidth = w.rememberedWidth = cw, w.clientHeight = w.rememberedHeight = ch;
        w.regionWidth = rw, w.regionHeight = rh, w.regionScale = scale;
    }
    // The first field marks view v active; then come its room rectangle, its port rectangle in the
    // region and its angle.
    void Port(int32_t v, double vx, double vy, double vw, double vh, double px, double py, double pw, double ph,
              double angle = 0) {
        game.graphics.win.ports[v] = {true, vx, vy, vw, vh, px, py, pw, ph, angle};
    }
    RTestGame t;
    RGame& game = t.game;
    CInstance self{100001, 0};
};

// Region 320 by 240. Scale -1 takes the largest fitting factor, min(1000/320, 600/240) = 2.5, so
// 800 by 600 at left 100; for 700 by 900 it is 2.1875, giving 700 by 525 with top 187 from 187.5.
// A fixed factor too large gives negative offsets, (500 - 640) / 2 = -70.
TEST_F(GraphicsWindow, DrawingRectangle) {
    struct Case {
        int32_t cw, ch;
        double scale;
        int32_t left, top, width, height;
    } cases[] = {
        {800, 600, 0, 0, 0, 800, 600},       // stretched over the whole client area
        {1000, 600, -1, 100, 0, 800, 600},   // largest that fits, centred with side margins
        {700, 900, -1, 0, 187, 700, 525},    // margins above and below
        {1000, 800, 2, 180, 160, 640, 480},  // fixed factor, centred
        {500, 400, 2, -70, -40, 640, 480},   // larger than the client area: cropped round the centre
    };
    for (const Case& c : cases) {
        Layout(c.cw, c.ch, 320, 240, c.scale);
        const RDrawingRect r = DrawingRect(game.graphics);
        EXPECT_EQ(r.left, c.left) << c.cw << "x" << c.ch << " scale " << c.scale;
        EXPECT_EQ(r.top, c.top) << c.cw << "x" << c.ch << " scale " << c.scale;
        EXPECT_EQ(r.width, c.width) << c.cw << "x" << c.ch << " scale " << c.scale;
        EXPECT_EQ(r.height, c.height) << c.cw << "x" << c.ch << " scale " << c.scale;
    }
}

// From a 640 by 480 window and region, the window grows per side only where region times scale
// exceeds it, and shrinks only when adapting: at scale 2 a 400 by 200 region needs 800 by 400, so
// only the width grows.
TEST_F(GraphicsWindow, RegionSizeAndScaleAdaptTheWindow) {
    struct Case {
        double scale;
        const char* call;
        int32_t width, height;
    } cases[] = {
        {1, "window_set_region_size(320, 240, 0)", 640, 480},  // a larger window stays
        {1, "window_set_region_size(320, 240, 1)", 320, 240},  // adapted: shrinks
        {1, "window_set_region_size(320, 240, 0.5)", 320, 240},
        {2, "window_set_region_size(400, 200, 0)", 800, 480},  // grows only where too small
        {1, "window_set_region_size(0, 100, 1)", 640, 100},    // below 1: that side unchanged
        {0, "window_set_region_size(320, 240, 1)", 640, 480},  // stretching never adapts
        {1, "window_set_region_scale(0.5, 1)", 320, 240},
        {1, "window_set_region_scale(3, 0)", 1920, 1440},
        {1, "window_set_region_scale(-1, 1)", 640, 480},
    };
    for (const Case& c : cases) {
        Layout(640, 480, 640, 480, c.scale);
        Real(c.call);
        EXPECT_EQ(Real("window_get_width()"), c.width) << c.call;
        EXPECT_EQ(Real("window_get_height()"), c.height) << c.call;
        EXPECT_EQ(Real("window_get_x()"), 100) << c.call;
    }
    // These read what the last case left, the scale -1 call.
    EXPECT_EQ(Real("window_get_region_scale()"), -1);
    EXPECT_EQ(Real("window_get_region_width() * 1000 + window_get_region_height()"), 640480);
    // The window cannot be sized or dragged below the scaled region.
    Layout(640, 480, 320, 240, 2);
    Real("window_set_size(100, 1000)");
    EXPECT_EQ(Real("window_get_width() * 10000 + window_get_height()"), 6401000);
    WindowUserResized(game.graphics, 300, 500);
    EXPECT_EQ(Real("window_get_width() * 10000 + window_get_height()"), 6400500);
}

// Packed as x * 1e9 + y * 1e6 + width * 1e3 + height: 120080330250 is (120, 80), 330 by 250. Full
// screen shows the desktop size at (0, 0); leaving it restores this rectangle.
TEST_F(GraphicsWindow, FullScreenRestoresTheClientArea) {
    Layout(640, 480, 320, 240, 1);
    Real("window_set_rectangle(120, 80, 330, 250)");
    const Platform::RDisplayMode d = Platform::DesktopMode();
    const std::string rect = "window_get_x() * 1000000000 + window_get_y() * 1000000 + window_get_width() * 1000 + window_get_height()";
    EXPECT_EQ(Real(rect), 120080330250.0);
    Real("window_set_fullscreen(1)");
    EXPECT_EQ(Real("window_get_fullscreen()"), 1);
    EXPECT_TRUE(game.graphics.fullScreen);
    EXPECT_EQ(Real(rect), d.width * 1e3 + d.height);
    Real("window_set_fullscreen(0.5)");  // not above one half: off
    EXPECT_EQ(Real(rect), 120080330250.0);
    // Moved while full screen: the new place shows when it ends.
    SetWindowFullScreen(game.graphics, true);
    Real("window_set_position(10, 20)");
    EXPECT_EQ(Real(rect), d.width * 1e3 + d.height);
    SetWindowFullScreen(game.graphics, false);
    EXPECT_EQ(Real(rect), 10020330250.0);
    Real("window_center()");
    EXPECT_EQ(Real("window_get_x() * 10000 + window_get_y()"), (d.width - 330) / 2 * 1e4 + (d.height - 250) / 2);
    // window_default returns to the region at scale 1, 320 by 240, centred on the desktop.
    Real("window_default()");
    EXPECT_EQ(Real(rect), (d.width - 320) / 2 * 1e9 + (d.height - 240) / 2 * 1e6 + 320240);
}

// Both axes scale by 2.5; the half-way results 82.5 and 797.5 land on 82 and 798, and reading back
// still returns the value that was set.
TEST_F(GraphicsWindow, MouseInStretchModeReadsBackWhatWasSet) {
    Layout(800, 600, 320, 240, 0);
    struct Case {
        int32_t x, y;
        double windowX, windowY;
    } cases[] = {{100, 50, 250, 125}, {33, 77, 82, 192}, {0, 0, 0, 0}, {319, 239, 798, 598}};
    for (const Case& c : cases) {
        Real("window_mouse_set(" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        EXPECT_EQ(game.graphics.win.mouseX, c.windowX) << c.x;
        EXPECT_EQ(game.graphics.win.mouseY, c.windowY) << c.y;
        EXPECT_EQ(Real("window_mouse_get_x()"), c.x);
        EXPECT_EQ(Real("window_mouse_get_y()"), c.y);
        EXPECT_EQ(Real("display_mouse_get_x()"), 100 + c.windowX);
    }
    // Subtracting the client corner (100, 50) gives (10, 20).
    Real("display_mouse_set(110, 70)");
    EXPECT_EQ(game.graphics.win.mouseX, 10);
    EXPECT_EQ(game.graphics.win.mouseY, 20);
}

// Mouse (10, 50) is 40 left of the port centre, and view 0's room centre is (150, 250). Turned 90
// degrees the offset points 40 up, giving (150, 210); at -90 it points 40 down, giving (150, 290).
// Setting through the view turns (x, y) back to (10, 50).
TEST_F(GraphicsWindow, MouseThroughARotatedView) {
    Layout(100, 100, 100, 100, 1);
    game.graphics.win.mouseX = 10, game.graphics.win.mouseY = 50;
    struct Case {
        double angle;
        double x, y;
    } cases[] = {{90, 150, 210}, {0.005, 110, 250}, {0, 110, 250}, {-90, 150, 290}};
    for (const Case& c : cases) {
        Port(0, 100, 200, 100, 100, 0, 0, 100, 100, c.angle);
        EXPECT_EQ(Real("window_view_mouse_get_x(0)"), c.x) << c.angle;
        EXPECT_EQ(Real("window_view_mouse_get_y(0)"), c.y) << c.angle;
        EXPECT_EQ(Real("mouse_x * 1000 + mouse_y"), c.x * 1000 + c.y) << c.angle;
        game.graphics.win.mouseX = game.graphics.win.mouseY = 0;
        Real("window_view_mouse_set(0, " + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        EXPECT_EQ(game.graphics.win.mouseX, 10) << c.angle;
        EXPECT_EQ(game.graphics.win.mouseY, 50) << c.angle;
    }
    // An inactive view reads the region and leaves the mouse where it is.
    EXPECT_EQ(Real("window_view_mouse_get_x(3) * 1000 + window_view_mouse_get_y(3)"), 10050);
    // Inactive view 3 read the region coordinates, and setting through it moves nothing.
    Real("window_view_mouse_set(3, 70, 70)");
    EXPECT_EQ(game.graphics.win.mouseX, 10);
}

// Mouse (60, 20). When both ports hold it, view 1 maps it to (560, 520); a 50-wide view 1 port
// misses x 60; with view 0's port at x 100 neither holds it, and view 0, the lowest active view,
// gives 60 - 100 = -40.
TEST_F(GraphicsWindow, ViewUnderTheMouse) {
    Layout(200, 200, 200, 200, 1);
    game.graphics.win.mouseX = 60, game.graphics.win.mouseY = 20;
    struct Case {
        double port1Width;  // view 1 shows 100 x 100 of the room from (500, 500) in a square port
        double port0X;      // view 0 shows 100 x 100 of the room from (0, 0) in a port at (port0X, 0)
        double x, y;
    } cases[] = {
        {100, 0, 560, 520},  // both contain the mouse: the higher view
        {50, 0, 60, 20},     // only view 0 does
        {50, 100, -40, 20},  // neither: the lowest active view stands
    };
    for (const Case& c : cases) {
        Port(0, 0, 0, 100, 100, c.port0X, 0, 100, 100);
        Port(1, 500, 500, 100, 100, 0, 0, c.port1Width, c.port1Width);
        EXPECT_EQ(Real("window_views_mouse_get_x()"), c.x) << c.port1Width << " " << c.port0X;
        EXPECT_EQ(Real("window_views_mouse_get_y()"), c.y) << c.port1Width << " " << c.port0X;
        EXPECT_EQ(Real("mouse_x"), c.x);
    }
    // Setting goes through the lowest active view; with none, through the region.
    Real("window_views_mouse_set(10, 30)");
    // View 0's port is still at x 100, so room (10, 30) is window (110, 30); with no ports the
    // region passes (150, 40) unchanged.
    EXPECT_EQ(game.graphics.win.mouseX, 110);
    EXPECT_EQ(game.graphics.win.mouseY, 30);
    game.graphics.win.ports = {};
    Real("window_views_mouse_set(150, 40)");
    EXPECT_EQ(game.graphics.win.mouseX, 150);
    EXPECT_EQ(Real("mouse_x * 1000 + mouse_y"), 150040);
}

// Headless, every call, whatever it reports, must leave the mode as first read. A -1 keeps a
// value, so display_set_all(-1, -1, -1, 32) reports 1 only when the depth already is 32; another
// depth or a width one larger reports 0.
TEST_F(GraphicsWindow, DesktopModeChangesOnlyWhatIsAsked) {
    const double w = Real("display_get_width()"), h = Real("display_get_height()");
    const double depth = Real("display_get_colordepth()"), f = Real("display_get_frequency()");
    EXPECT_TRUE(depth == 16 || depth == 32);
    const std::string other = depth == 32 ? "16" : "32";
    struct Case {
        std::string call;
        double result;
    } cases[] = {
        {"display_set_all(-1, -1, -1, 32)", depth == 32 ? 1.0 : 0.0},
        {"display_set_all(0, 0.4, 0, " + other + ")", 0},
        {"display_set_colordepth(" + std::to_string(int(depth)) + ")", 1},
        {"display_set_size(" + std::to_string(int(w)) + ", " + std::to_string(int(h)) + ")", 1},
        {"display_set_size(" + std::to_string(int(w) + 1) + ", -1)", 0},
        {"display_set_frequency(" + std::to_string(int(f)) + ")", 1},
        {"display_test_all(-1, -1, " + std::to_string(int(f)) + ", " + std::to_string(int(depth)) + ")", 1},
        {"display_test_all(-1, -1, -1, " + other + ")", 0},
        {"display_reset()", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real(c.call), c.result) << c.call;
        EXPECT_EQ(Real("display_get_width()"), w) << c.call;
        EXPECT_EQ(Real("display_get_height()"), h) << c.call;
        EXPECT_EQ(Real("display_get_colordepth()"), depth) << c.call;
        EXPECT_EQ(Real("display_get_frequency()"), f) << c.call;
    }
}

// Each row checks the default, then the setter's effect; 0.4 turns show icons off, c_red reads
// 255, and cr_none reads -1 and also hides the cursor.
TEST_F(GraphicsWindow, AttributesAndCursor) {
    struct Case {
        const char* set;
        const char* get;
        double before, after;
    } cases[] = {
        {"window_set_showborder(0)", "window_get_showborder()", 1, 0},
        {"window_set_showicons(0.4)", "window_get_showicons()", 1, 0},
        {"window_set_sizeable(0)", "window_get_sizeable()", 1, 0},
        {"window_set_stayontop(1)", "window_get_stayontop()", 0, 1},
        {"window_set_visible(0)", "window_get_visible()", 1, 0},
        {"window_set_color(c_red)", "window_get_color()", 0, 255},
        {"window_set_cursor(cr_none)", "window_get_cursor()", 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Real(c.get), c.before) << c.get;
        Real(c.set);
        EXPECT_EQ(Real(c.get), c.after) << c.set;
    }
    EXPECT_FALSE(game.graphics.win.cursorShown);
    Real("window_set_cursor(cr_arrow)");
    EXPECT_TRUE(game.graphics.win.cursorShown);
    Real("window_set_caption('Level 2')");
    EXPECT_EQ(t.Call(&self, "window_get_caption()").str.str(), "Level 2");
}

// Setting indices become width, height, frequency, depth and a change flag, with -1 meaning keep.
// With setResolution false all are -1 and there is no change. Depth 1 is 16 and 2 is 32;
// resolution 2 is 640 by 480, 6 is 1600 by 1200 and 7 is -1; frequency 5 is 120 and 6 is -1.
TEST_F(GraphicsWindow, DisplaySetUpFromTheSettings) {
    struct Case {
        bool setResolution;
        int32_t depth, resolution, frequency;
        RRequestedMode mode;
    } cases[] = {
        {false, 2, 3, 1, {-1, -1, -1, -1, false}},
        {true, 0, 2, 0, {640, 480, -1, -1, true}},
        {true, 1, 6, 5, {1600, 1200, 120, 16, true}},
        {true, 2, 7, 6, {-1, -1, -1, 32, true}},
    };
    for (const Case& c : cases) {
        game.resources.settings.setResolution = c.setResolution;
        game.resources.settings.colorDepth = c.depth, game.resources.settings.resolution = c.resolution;
        game.resources.settings.frequency = c.frequency;
        const RRequestedMode m = RequestedDisplayMode(game.resources.settings);
        EXPECT_EQ(m.width * 10000 + m.height, c.mode.width * 10000 + c.mode.height) << c.resolution;
        EXPECT_EQ(m.frequency, c.mode.frequency) << c.frequency;
        EXPECT_EQ(m.depth, c.mode.depth) << c.depth;
        EXPECT_EQ(m.change, c.mode.change);
    }
    // DisplaySetUp would create a window while video runs. Default settings with scaling 200 give
    // an 8 by 8 region at scale 2 in a 16 by 16 client area, and no dialog message may appear.
    if (Platform::VideoRunning()) GTEST_SKIP() << "a window would be created";
    game.resources.settings = {};
    game.resources.settings.scaling = 200;
    game.resources.settings.noBorder = true;
    game.resources.settings.stayOnTop = true;
    game.resources.settings.outsideColor = 65280;
    ASSERT_TRUE(DisplaySetUp(game.graphics, game.resources.settings));
    const RWindowState& w = game.graphics.win;
    EXPECT_EQ(w.regionWidth * 100 + w.regionHeight, 808);
    EXPECT_EQ(w.regionScale, 2);
    EXPECT_EQ(w.clientWidth * 100 + w.clientHeight, 1616);
    EXPECT_FALSE(w.showBorder || w.sizeable || w.fullScreen);
    EXPECT_TRUE(w.stayOnTop && w.showIcons);
    EXPECT_EQ(w.color, 65280);
    EXPECT_TRUE(t.dialogs.messages.empty());
}

}  // namespace
