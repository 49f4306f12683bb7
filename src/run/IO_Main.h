// Keyboard, mouse and joystick input as the game sees it: the state the window handlers
// write between steps, the end-of-step clearing and the built-in variables and functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform_Input.h"

struct RRun;
struct RLanguage;
struct RReplay;

// A joystick whose state comes from input events (replayed or recorded) rather than the
// system: axes as events carry them (-32768..32767), bit i of buttons for button i + 1.
struct RJoystickState {
    bool present = false;
    std::array<int32_t, 6> axes{};
    uint32_t buttons = 0;
};

struct RInputState {
    std::array<bool, 256> keyDown{}, keyPressed{}, keyReleased{};
    int32_t key = 0;      // keyboard_key
    int32_t lastKey = 0;  // keyboard_lastkey
    char lastChar = 0;    // keyboard_lastchar
    std::string keyboardString;
    std::array<uint8_t, 256> keyMap = IdentityKeyMap();

    // Index 1 left, 2 right, 3 middle; 0 unused.
    std::array<bool, 4> mouseDown{}, mousePressed{}, mouseReleased{};
    int32_t mouseButton = 0;
    int32_t mouseLastButton = 0;
    bool wheelUp = false, wheelDown = false;
    double mousePreviousX = 0, mousePreviousY = 0;  // in the room, at the last mouse events

    // The keys as the events tell them, before the map: the physical state and the Num Lock
    // toggle where no window answers for them (headless runs, replays).
    std::array<bool, 256> rawDown{};
    bool numLock = false;

    std::array<RJoystickState, 2> joysticks;  // joystick 1 and 2
    bool closeButtonPending = false;          // the Close Button event is owed
    std::vector<RInputEvent> synthetic;       // synthesised keys, delivered by the next pump

    // Steps run so far (InputEndStep counts them): the time line of replays and recordings.
    int64_t stepsRun = 0;
    const RReplay* replay = nullptr;  // when set, input comes from it instead of the window
    size_t replayNext = 0;            // its first event not yet delivered
    RReplay* recording = nullptr;     // when set, every delivered event is appended to it

    static std::array<uint8_t, 256> IdentityKeyMap() {
        std::array<uint8_t, 256> m{};
        for (int i = 0; i < 256; ++i) m[i] = static_cast<uint8_t>(i);
        return m;
    }
};

// Window handlers. Keys are virtual-key codes before the key map.
void InputKeyDown(RRun& run, int32_t vk);
void InputKeyUp(RRun& run, int32_t vk);
// A character of the 8-bit code page; others arrive as '?'.
void InputKeyTyped(RRun& run, uint32_t ch);
void InputMouseDown(RRun& run, int32_t button);
void InputMouseUp(RRun& run, int32_t button);
void InputWheel(RRun& run, bool up);
void InputMouseMove(RRun& run, double x, double y);

enum class ECloseAction { kNothing, kPerformCloseButton };
// The window never closes by itself: what its close button asks for.
ECloseAction InputCloseRequest(RRun& run);

// Calls the handler of one event. A close request that owes the Close Button event sets
// `closeButtonPending`; joystick events update the event-driven joystick state.
void DispatchInputEvent(RRun& run, const RInputEvent& e);

// Lets the window handle its pending messages: the window's input (or, while replaying,
// the replay's events that are due) and synthesised keys are dispatched, and recorded when
// recording.
void PumpInput(RRun& run);
// Whether input can still arrive: a window exists, or the replay has events left.
bool InputSourceExists(const RRun& run);

// Replays: input comes from the replay from now on (nullptr: from the window again).
void InputStartReplay(RRun& run, const RReplay* replay);
// Every event delivered from now on is appended to `recording` (nullptr: stop).
void InputStartRecording(RRun& run, RReplay* recording);

// The very last action of a step: clears the one-step flags and counts the step.
void InputEndStep(RRun& run);
// Clears keyboard string, key and mouse state (io_clear without the pump); the map stays.
void InputClear(RRun& run);
void ClearInputState(RInputState& input);
// True once for each owed Close Button event.
bool InputTakeCloseButton(RRun& run);

// The mouse in room coordinates.
void MouseRoomPosition(const RRun& run, double& x, double& y);

// Joystick queries as game code and the step loop see them: from the replay or recorded
// state while replaying, else from the system; false when the joystick does not answer.
bool JoystickCapsOf(const RRun& run, int32_t id, Platform::RJoystickCaps& caps);
bool JoystickPositionOf(const RRun& run, int32_t id, Platform::RJoystickPosition& position);

// Registers the built-in variables and functions of keyboard, mouse and joysticks.
void RegisterInputFunctions(RLanguage& language, RRun& run);
