/*
 * Connects the game's settings and script calls to the desktop display mode. RequestedDisplayMode
 * turns the settings' numbered choices into a width, height, depth and frequency. DisplaySetUp
 * runs at start-up before the device exists: it may ask the player to switch colour depth, changes
 * the desktop mode, creates the game window if none exists and then applies the window attributes
 * from the settings. The script functions read the current desktop mode or change it through
 * DisplayChange, which resets the device after each change. RegisterDisplayFunctions adds them to
 * the language's function table.
 */
#include "graphics/Graphics_Display.h"

#include <memory>

#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "graphics/Graphics_Device.h"
#include "graphics/Graphics_Window.h"
#include "platform/Platform_Dialog.h"
#include "platform/Platform_Window.h"
#include "resources/Resource_Tables.h"

namespace {

// Asked only when no depth was requested and the desktop runs at neither 16 nor 32 bits.
const char* const kColorModeQuestion =
    "This application requires 16-bit or 32-bit color mode. Should I switch to a valid color mode?";

struct RSize {
    int32_t width, height;
};
// Setting indexes start at 1: resolution 3 picks kResolutions[2], 800 by 600.
constexpr RSize kResolutions[] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
// Frequency setting 3 picks kFrequencies[2], 85.
constexpr int32_t kFrequencies[] = {60, 70, 85, 100, 120};

}  // namespace

// Turns the settings' 1-based choices into values; a choice outside a table's range leaves its
// field at -1. With setResolution false, every field stays -1 and change stays false. Example:
// colorDepth 2, resolution 2 and frequency 1 give 32 bits, 640 by 480, at 60.
RRequestedMode RequestedDisplayMode(const RGameSettings& settings) {
    const RGameSettings& s = settings;
    RRequestedMode m;
    m.change = s.setResolution;
    if (!s.setResolution) return m;
    if (s.colorDepth == 1) m.depth = 16;
    else if (s.colorDepth == 2) m.depth = 32;
    if (s.resolution >= 1 && s.resolution <= 6) {
        m.width = kResolutions[s.resolution - 1].width;
        m.height = kResolutions[s.resolution - 1].height;
    }
    if (s.frequency >= 1 && s.frequency <= 5) m.frequency = kFrequencies[s.frequency - 1];
    return m;
}

bool DisplaySetUp(RGraphics& graphics, const RGameSettings& settings) {
    RRequestedMode m = RequestedDisplayMode(settings);
    // Depth -1 covers both "no mode change" and a colour depth setting other than 1 or 2, so the
    // desktop's own depth is checked in either case.
    if (m.depth == -1) {
        const int32_t bits = Platform::DesktopMode().bitsPerPixel;
        if (bits != 16 && bits != 32) {
            // Without a dialog object, the answer counts as yes, so start-up goes on and switches
            // to 16 bits.
            const bool yes = graphics.dialogs ? graphics.dialogs->AskYesNo(kColorModeQuestion, true) : true;
            if (!yes) return false;
            m.depth = 16;
            // Setting change makes the mode change below run even when setResolution was off, with
            // width, height and frequency still -1.
            m.change = true;
        }
    }
    // ChangeDesktopMode takes depth before frequency.
    if (m.change) Platform::ChangeDesktopMode(m.width, m.height, m.depth, m.frequency, false);

    // A window made earlier is kept, and none is made when video is not running. A failed Create
    // drops the window, so graphics.window is left empty.
    if (!graphics.window && Platform::VideoRunning()) {
        graphics.window = std::make_unique<Platform::CWindow>();
        if (!graphics.window->Create(graphics.applicationTitle, 640, 480, false)) graphics.window.reset();
        else graphics.window->PresentForPlayer();
    }
    const RGameSettings& s = settings;
    // The setters run even when no window was made. Scaling is a percentage, so a setting of 150
    // gives a region scale of 1.5.
    SetRegionSize(graphics, 8, 8, true);
    SetRegionScale(graphics, s.scaling / 100.0, true);
    SetWindowSizeable(graphics, s.resizable);
    SetWindowStayOnTop(graphics, s.stayOnTop);
    SetWindowColor(graphics, s.outsideColor);
    SetWindowShowBorder(graphics, !s.noBorder);
    SetWindowShowIcons(graphics, !s.noCaptionButtons);
    SetWindowFullScreen(graphics, s.fullScreen);
    return true;
}

// Frequency and depth swap places when passed on to ChangeDesktopMode. The device is reset whether
// or not the change succeeded.
bool DisplayChange(RGraphics& graphics, int32_t width, int32_t height, int32_t frequency, int32_t depth) {
    const bool changed = Platform::ChangeDesktopMode(width, height, depth, frequency, false);
    DeviceReset(graphics);
    return changed;
}

namespace {

using TArgs = RValue*;
#define DISPLAY_FUNCTION(name) void name(RGraphicsCalls& g, CInstance*, CInstance*, int32_t, RValue& r, TArgs a)

// Rounds a script argument's real value to a whole number.
int32_t Int(const RValue& v) { return RoundToInt(v.real); }

DISPLAY_FUNCTION(F_display_get_width) { r.SetReal(Platform::DesktopMode().width); }
DISPLAY_FUNCTION(F_display_get_height) { r.SetReal(Platform::DesktopMode().height); }
DISPLAY_FUNCTION(F_display_get_colordepth) { r.SetReal(Platform::DesktopMode().bitsPerPixel); }
DISPLAY_FUNCTION(F_display_get_frequency) { r.SetReal(Platform::DesktopMode().frequency); }
// Each -1 keeps that part of the current mode, following the header's rule that values below 1 are
// left unchanged.
DISPLAY_FUNCTION(F_display_set_size) { r.SetReal(DisplayChange(g.graphics, Int(a[0]), Int(a[1]), -1, -1)); }
DISPLAY_FUNCTION(F_display_set_colordepth) { r.SetReal(DisplayChange(g.graphics, -1, -1, -1, Int(a[0]))); }
DISPLAY_FUNCTION(F_display_set_frequency) { r.SetReal(DisplayChange(g.graphics, -1, -1, Int(a[0]), -1)); }
DISPLAY_FUNCTION(F_display_set_all) { r.SetReal(DisplayChange(g.graphics, Int(a[0]), Int(a[1]), Int(a[2]), Int(a[3]))); }
// Takes width, height, frequency and depth as display_set_all does, reordered for
// ChangeDesktopMode. Unlike display_set_all, it passes true as the last argument and resets no
// device.
DISPLAY_FUNCTION(F_display_test_all) {
    r.SetReal(Platform::ChangeDesktopMode(Int(a[0]), Int(a[1]), Int(a[3]), Int(a[2]), true));
}
// The desktop mode is never changed for the game: restoring it leaves it as it is.
DISPLAY_FUNCTION(F_display_reset) { DeviceReset(g.graphics); }
// Both coordinates are fetched and only x is returned; the y function below does the same for y.
DISPLAY_FUNCTION(F_display_mouse_get_x) {
    int32_t x, y;
    DesktopMouse(g.graphics, x, y);
    r.SetReal(x);
}
DISPLAY_FUNCTION(F_display_mouse_get_y) {
    int32_t x, y;
    DesktopMouse(g.graphics, x, y);
    r.SetReal(y);
}
DISPLAY_FUNCTION(F_display_mouse_set) { SetDesktopMouse(g.graphics, Int(a[0]), Int(a[1])); }

}  // namespace

namespace {

// Each entry gives the script name, the function and the number of arguments that function reads
// from a.
const RFunctionDefinition<RGraphicsCalls> kFunctions[] = {
    {"display_get_width", Fn<F_display_get_width>, 0},
    {"display_get_height", Fn<F_display_get_height>, 0},
    {"display_get_colordepth", Fn<F_display_get_colordepth>, 0},
    {"display_get_frequency", Fn<F_display_get_frequency>, 0},
    {"display_set_size", Fn<F_display_set_size>, 2},
    {"display_set_colordepth", Fn<F_display_set_colordepth>, 1},
    {"display_set_frequency", Fn<F_display_set_frequency>, 1},
    {"display_set_all", Fn<F_display_set_all>, 4},
    {"display_test_all", Fn<F_display_test_all>, 4},
    {"display_reset", Fn<F_display_reset>, 0},
    {"display_mouse_get_x", Fn<F_display_mouse_get_x>, 0},
    {"display_mouse_get_y", Fn<F_display_mouse_get_y>, 0},
    {"display_mouse_set", Fn<F_display_mouse_set>, 2},
};

}  // namespace

void RegisterDisplayFunctions(RLanguage& language, RGraphicsCalls& calls) {
    RegisterFunctions(language.functions, calls, kFunctions);
}
