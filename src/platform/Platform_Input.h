// Keyboard, mouse and joystick input from the window system, as events carrying Windows
// virtual-key codes, plus the services game code asks the system for directly: the
// physical key state, the Num Lock toggle and the joysticks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class EInputEventKind : uint8_t {
    kKeyDown,             // a: virtual key
    kKeyUp,               // a: virtual key
    kText,                // text: typed characters, one byte each
    kMouseMove,           // x, y: window coordinates
    kButtonDown,          // a: button 1 left, 2 right, 3 middle
    kButtonUp,            // a: button
    kWheelUp,
    kWheelDown,
    kJoystickAxis,        // a: joystick 1 or 2, b: axis 0..5, c: -32768..32767
    kJoystickButtonDown,  // a: joystick, b: button 1..32
    kJoystickButtonUp,    // a: joystick, b: button
    kClose,               // the window's close button
    kWait,                // replays only: the events after it arrive inside a wait for input
    // The window's own events, never part of a replay:
    kResized,             // a, b: the new client width and height
    kFocus,               // a: 1 gained, 0 lost
    kExposed,             // the window must be painted again
};

// One piece of input, whatever its source: the window, a replay or a synthesised key.
struct RInputEvent {
    EInputEventKind kind = EInputEventKind::kKeyDown;
    int32_t a = 0, b = 0, c = 0;
    double x = 0, y = 0;
    std::string text;
    bool operator==(const RInputEvent&) const = default;
};

namespace Platform {

// Whether a game window can deliver input: the video subsystem runs.
bool InputWindowExists();
// Appends the pending window input; nothing when the event subsystem does not run. Input
// of a tool window (the debug window) is left to that window.
void PollInput(std::vector<RInputEvent>& out);
// Reads the window system's events and tells whether the player asked to close the game's
// window, leaving every event queued for PollInput.
bool CloseRequestPending();
// Marks a window (by the window system's id) as a tool window, or no longer.
void SetToolWindow(uint32_t windowId, bool tool);
// The window an event of the window system (an SDL_Event) belongs to; 0 for one of none.
uint32_t EventWindowOf(const void* event);
// The virtual key of an SDL key code, 0 for keys without one.
int32_t VirtualKeyFromSdl(int32_t sdlKeycode);
// The SDL key code of a virtual key (the left key for the generic modifiers), 0 for none.
int32_t SdlKeyFromVirtual(int32_t vk);
// Whether the key (or mouse button 1, 2 or 4) is physically held now.
bool KeyPhysicallyDown(int32_t vk);
// Puts input into the window's queue as if the player gave it (keys, text, the mouse),
// for whatever reads the window next. Nothing without a video system.
void PostWindowInput(const RInputEvent& e);
bool NumLockOn();
// Sets the Num Lock toggle as far as the window system keeps it.
void SetNumLock(bool on);

struct RJoystickCaps {
    std::string name;
    int32_t axes = 0, buttons = 0;
    bool hasPov = false;
};
struct RJoystickPosition {
    std::array<uint32_t, 6> axes{};  // x, y, z, r, u, v: 0..65535
    uint32_t buttons = 0;            // bit i: button i + 1
    uint32_t pov = 65535;            // hundredths of a degree; above 36000 when centred
};
// Joystick 2 is the second device, any other id the first. False when there is none.
// A gamepad SDL knows the mapping of (its own database, the file named by
// SDL_GAMECONTROLLERCONFIG_FILE, $XDG_DATA_HOME/kelvra-runner/gamecontrollerdb.txt) is read
// through it in the numbering of a common pad's joystick: axes x and y the left stick, z the
// triggers (the left one towards 65535, the right one towards 0), r and u the right stick's
// y and x; buttons 1 to 10 A, B, X, Y, the left and right shoulders, Back, Start, the left
// and right stick presses; the cross is the point of view.
bool JoystickCaps(int32_t id, RJoystickCaps& caps);
bool JoystickPosition(int32_t id, RJoystickPosition& position);
// A gamepad made in software (SDL's virtual devices, for tests): its device index, -1 when
// none can be made. Buttons and axes are numbered as SDL numbers a gamepad's (buttons A, B,
// X, Y, Back, Guide, Start, the stick presses, the shoulders, up, down, left, right; axes
// the left stick's x and y, the right stick's x and y, the left and right triggers).
int32_t AttachVirtualGamepad();
void SetVirtualGamepadButton(int32_t index, int32_t button, bool down);
void SetVirtualGamepadAxis(int32_t index, int32_t axis, int32_t value);

}  // namespace Platform
