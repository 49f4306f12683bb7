/*
 * Turns window, synthesised and replayed input events into the game's keyboard, mouse and joystick
 * state, and offers that state to game code as built-in variables and functions. Events gathered
 * here go through Deliver, which applies them with DispatchInputEvent and appends them to an
 * active recording under the current step count. PumpInput takes the window's events, or during a
 * replay the replay's events instead. The pressed, released and wheel flags hold until
 * InputEndStep clears them and advances stepsRun, the step number that recordings and replays are
 * keyed by. Joystick, Num Lock and direct-key queries read the platform live, or the event-built
 * state when headless or replaying.
 */
#include "platform/Platform_System.h"
#include "run/IO_Main.h"

#include <algorithm>

#include "code/Code_Function.h"
#include "code/Variable_BuiltIn.h"
#include "run/Run_Context.h"
#include "run/Run_Replay.h"

namespace {

// The game-information window and splash screens inside the game window take the input
// while they show. Neither can show yet.
bool GameInfoShowing(const RRun&) { return false; }
bool SplashShowing(const RRun&) { return false; }
// While either window shows, key, text, button, wheel and close input stops here; only raw key
// state, mouse position, button release and joysticks still change.
bool InputTaken(const RRun& run) { return GameInfoShowing(run) || SplashShowing(run); }

// Keys index the 256-entry key arrays and the key map, so any value outside 0 to 255 is ignored
// before it can index them.
bool KeyInRange(int64_t k) { return k >= 0 && k <= 255; }
// Button arrays have four entries and slot 0 is unused, so only buttons 1 to 3 are valid.
bool ButtonInRange(int64_t b) { return b >= 1 && b <= 3; }

// The meaning of a, b and c depends on the kind: key or button number, joystick id, axis or button
// index, and axis value.
RInputEvent MakeEvent(EInputEventKind kind, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    RInputEvent e;
    e.kind = kind;
    e.a = a, e.b = b, e.c = c;
    return e;
}

// Physical state comes from the events themselves when no window answers for it (headless
// runs and replays), so that it is the same on every run.
bool EventDrivenDevices(const RRun& run) { return run.graphics.headless || run.world.input.replay != nullptr; }

// Recording is skipped when the recording is the replay being played, so the replay is not
// appended to while it is read.
void Deliver(RRun& run, const RInputEvent& e) {
    RInputState& in = run.world.input;
    DispatchInputEvent(run, e);
    if (in.recording && in.recording != in.replay) RecordInputEvent(*in.recording, in.stepsRun, e);
}

// Delivers the replay's events due by now. A wait marker of this step holds back the events
// after it until a wait for input takes it (`insideWait`); markers of past steps are spent.
void DeliverDueReplay(RRun& run, bool insideWait) {
    // Example: at stepsRun 5 with events keyDown, wait, keyUp all at step 5, a call from PumpInput
    // delivers keyDown and stops at the wait. A later call with insideWait true takes the marker,
    // delivers keyUp, and would stop at a second step-5 marker.
    RInputState& in = run.world.input;
    const auto& events = in.replay->events;
    bool markerTaken = false;
    while (in.replayNext < events.size()) {
        const auto& [step, e] = events[in.replayNext];
        if (step > in.stepsRun) break;
        // A marker from an earlier step does not match here, so it is stepped over below without
        // being delivered.
        if (e.kind == EInputEventKind::kWait && step == in.stepsRun) {
            if (!insideWait || markerTaken) break;
            markerTaken = true;
        }
        ++in.replayNext;
        if (e.kind != EInputEventKind::kWait) Deliver(run, e);
    }
}

// The next event of the replay, however far ahead; false when the replay has ended.
bool DeliverNextReplayEvent(RRun& run) {
    // Unlike DeliverDueReplay this ignores the step numbers, taking events from later steps too;
    // replayNext advances past each one so it is never delivered twice.
    RInputState& in = run.world.input;
    const auto& events = in.replay->events;
    while (in.replayNext < events.size()) {
        const RInputEvent& e = events[in.replayNext++].second;
        if (e.kind == EInputEventKind::kWait) continue;
        Deliver(run, e);
        return true;
    }
    return false;
}

// keyboard_wait and mouse_wait: waits until `field` is set again. The wait also ends when
// no input can ever come (no window, a replay that has ended) and when the window's close
// button owes its event, which only the step loop can perform.
void WaitForInput(RRun& run, int32_t RInputState::*field) {
    // The field is zeroed first, so that only a key or button arriving during the wait ends it,
    // not one from before.
    RInputState& in = run.world.input;
    in.*field = 0;
    // The wait marker is recorded at the current step before any input is pumped, so a replay can
    // hold back the events that came after the wait began.
    if (in.recording && in.recording != in.replay)
        RecordInputEvent(*in.recording, in.stepsRun, MakeEvent(EInputEventKind::kWait));
    PumpInput(run);
    if (in.replay) DeliverDueReplay(run, true);
    while (in.*field == 0 && !in.closeButtonPending) {
        if (in.replay) {
            // A replay does not wait in real time: what comes next is what satisfied the wait.
            if (!DeliverNextReplayEvent(run)) break;
            continue;
        }
        // Without a window, a pending synthesised key or a remaining replay event, nothing could
        // ever set the field, so the wait ends at once.
        if (!InputSourceExists(run)) break;
        // Polls every 50000 microseconds, which is 50 milliseconds, between pumps.
        Platform::SleepMicroseconds(50000);
        PumpInput(run);
    }
}

// Only id 2 selects the second slot; every other id, including 0 and negative ones, uses the
// first.
RJoystickState& JoystickSlot(RInputState& in, int64_t id) { return in.joysticks[id == 2 ? 1 : 0]; }

// Synthesised events wait in the queue until the next PumpInput delivers them after the window's
// own events.
void Synthesise(RRun& run, EInputEventKind kind, int32_t vk) { run.world.input.synthetic.push_back(MakeEvent(kind, vk)); }

}  // namespace

void InputKeyDown(RRun& run, int32_t vk) {
    RInputState& in = run.world.input;
    if (!KeyInRange(vk)) return;
    // Num Lock toggles only on a fresh press of key 144, so auto-repeat, which arrives while
    // rawDown is already set, does not flip it back and forth.
    if (!in.rawDown[vk] && vk == 144) in.numLock = !in.numLock;
    // rawDown holds the unmapped physical key and is set even when input is taken, so direct
    // checks still see it.
    in.rawDown[vk] = true;
    if (InputTaken(run)) return;
    // The key map turns the physical key into the key the game sees, so all the game-facing arrays
    // and variables below use the mapped key.
    const int32_t k = in.keyMap[vk];
    in.lastKey = in.key = k;
    if (!in.keyDown[k]) in.keyPressed[k] = true;  // auto-repeat presses nothing new
    in.keyDown[k] = true;
}

void InputKeyUp(RRun& run, int32_t vk) {
    RInputState& in = run.world.input;
    if (!KeyInRange(vk)) return;
    in.rawDown[vk] = false;
    // Escape closing the game information and keys stopping a splash belong to those windows.
    if (InputTaken(run)) return;
    const int32_t k = in.keyMap[vk];
    // keyboard_key is cleared only when the released key is the one last pressed; releasing an
    // older held key leaves it.
    if (k == in.key) in.key = 0;
    in.keyDown[k] = false;
    in.keyReleased[k] = true;
}

void InputKeyTyped(RRun& run, uint32_t ch) {
    if (InputTaken(run)) return;
    // Characters beyond one byte cannot be stored in the char string, so each becomes a question
    // mark.
    if (ch > 255) ch = '?';
    RInputState& in = run.world.input;
    in.lastChar = static_cast<char>(ch);
    std::string& s = in.keyboardString;
    // The string is cut to its last 1024 characters before the new one is added, so it stays near
    // that length however long typing goes on.
    if (s.size() > 1024) s.erase(0, s.size() - 1024);
    // Character 8 removes the last character; other characters below 32 change only lastChar.
    if (ch == 8) {
        if (!s.empty()) s.pop_back();
    } else if (ch >= 32) {
        s += static_cast<char>(ch);
    }
}

void InputMouseDown(RRun& run, int32_t button) {
    if (InputTaken(run) || !ButtonInRange(button)) return;
    RInputState& in = run.world.input;
    // mouse_button clears on release, while mouse_lastbutton keeps the button until changed.
    in.mouseLastButton = in.mouseButton = button;
    in.mouseDown[button] = in.mousePressed[button] = true;
}

void InputMouseUp(RRun& run, int32_t button) {
    if (!ButtonInRange(button)) return;
    RInputState& in = run.world.input;
    in.mouseButton = 0;
    in.mouseDown[button] = false;
    in.mouseReleased[button] = true;
}

void InputWheel(RRun& run, bool up) {
    if (InputTaken(run)) return;
    (up ? run.world.input.wheelUp : run.world.input.wheelDown) = true;
}

// The position is stored in window coordinates; mouse_x and mouse_y convert it to room coordinates
// on each read.
void InputMouseMove(RRun& run, double x, double y) {
    run.graphics.win.mouseX = x;
    run.graphics.win.mouseY = y;
}

ECloseAction InputCloseRequest(RRun& run) {
    // The game information closes and a splash stops instead; their windows do that.
    if (InputTaken(run)) return ECloseAction::kNothing;
    // With this setting the close button acts as key 27 held down; keyPressed is not set, so only
    // checks of held keys see it.
    if (run.resources.settings.closeAsEsc) {
        RInputState& in = run.world.input;
        in.keyDown[27] = true;
        in.key = in.lastKey = 27;
        return ECloseAction::kNothing;
    }
    // The close itself is left to the caller; Dispatch records it in closeButtonPending for the
    // step loop.
    return ECloseAction::kPerformCloseButton;
}

void DispatchInputEvent(RRun& run, const RInputEvent& e) {
    RInputState& in = run.world.input;
    using K = EInputEventKind;
    switch (e.kind) {
        case K::kKeyDown: InputKeyDown(run, e.a); break;
        case K::kKeyUp: InputKeyUp(run, e.a); break;
        case K::kText:
            for (char c : e.text) InputKeyTyped(run, static_cast<uint8_t>(c));
            break;
        case K::kMouseMove: InputMouseMove(run, e.x, e.y); break;
        case K::kButtonDown: InputMouseDown(run, e.a); break;
        case K::kButtonUp: InputMouseUp(run, e.a); break;
        case K::kWheelUp: InputWheel(run, true); break;
        case K::kWheelDown: InputWheel(run, false); break;
        case K::kJoystickAxis:
            // Only axes 0 to 5 exist; values are clamped to the signed 16-bit range, centred on
            // zero.
            if (e.b >= 0 && e.b < 6) {
                RJoystickState& j = JoystickSlot(in, e.a);
                j.present = true;
                j.axes[e.b] = std::clamp(e.c, -32768, 32767);
            }
            break;
        case K::kJoystickButtonDown:
        case K::kJoystickButtonUp:
            // Button b maps to bit b-1, so button 3 sets bit value 4 and button 32 the top bit.
            if (e.b >= 1 && e.b <= 32) {
                RJoystickState& j = JoystickSlot(in, e.a);
                j.present = true;
                const uint32_t bit = 1u << (e.b - 1);
                j.buttons = e.kind == K::kJoystickButtonDown ? (j.buttons | bit) : (j.buttons & ~bit);
            }
            break;
        case K::kClose:
            if (InputCloseRequest(run) == ECloseAction::kPerformCloseButton) in.closeButtonPending = true;
            break;
        // These kinds carry no game input; the window kinds are normally handled by PumpInput
        // before delivery, and wait markers only order a replay.
        case K::kWait:
        case K::kResized:
        case K::kFocus:
        case K::kExposed: break;
    }
}

void PumpInput(RRun& run) {
    RInputState& in = run.world.input;
    std::vector<RInputEvent> events;
    // Headless runs poll nothing, so their events come only from synthesised keys or a replay.
    if (!run.graphics.headless) Platform::PollInput(events);
    // The window's own events go to the window, never into the input or a replay.
    std::erase_if(events, [&](const RInputEvent& e) {
        switch (e.kind) {
            case EInputEventKind::kResized: WindowUserResized(run.graphics, e.a, e.b); return true;
            case EInputEventKind::kFocus: run.world.windowActive = e.a != 0; return true;
            case EInputEventKind::kExposed: run.graphics.win.repaint = true; return true;
            default: return false;
        }
    });
    if (in.replay) {
        // The replay speaks for the window, synthesised keys included (it recorded their
        // arrival); only the close button still reaches the game.
        in.synthetic.clear();
        for (const RInputEvent& e : events)
            if (e.kind == EInputEventKind::kClose) Deliver(run, e);
        DeliverDueReplay(run, false);
        return;
    }
    // Synthesised events follow the window's events, so a pressed key lands after real input
    // polled in the same call.
    std::move(in.synthetic.begin(), in.synthetic.end(), std::back_inserter(events));
    in.synthetic.clear();
    for (const RInputEvent& e : events) Deliver(run, e);
}

bool InputSourceExists(const RRun& run) {
    const RInputState& in = run.world.input;
    // During a replay, input exists only while replay events remain, whatever the window does.
    if (in.replay) return in.replayNext < in.replay->events.size();
    return !in.synthetic.empty() || (!run.graphics.headless && Platform::InputWindowExists());
}

void InputStartReplay(RRun& run, const RReplay* replay) {
    run.world.input.replay = replay;
    // The replay restarts from its first event each time it is started.
    run.graphics.win.replaying = replay != nullptr;
    run.world.input.replayNext = 0;
}

void InputStartRecording(RRun& run, RReplay* recording) {
    run.world.input.recording = recording;
    // Headless runs and replays have no physical joysticks to capture, and a null recording only
    // stops recording.
    if (!recording || run.graphics.headless || run.world.input.replay) return;
    // Joysticks already deflected or held: their state first, so that a replay starts from it.
    for (int32_t id = 1; id <= 2; ++id) {
        Platform::RJoystickPosition p;
        if (!Platform::JoystickPosition(id, p)) continue;
        for (int32_t axis = 0; axis < 6; ++axis)
            Deliver(run, MakeEvent(EInputEventKind::kJoystickAxis, id, axis, static_cast<int32_t>(p.axes[axis]) - 32768));
        for (int32_t b = 1; b <= 32; ++b)
            if (p.buttons >> (b - 1) & 1u) Deliver(run, MakeEvent(EInputEventKind::kJoystickButtonDown, id, b));
    }
}

// Called once at the end of each step; the step count it advances is the key of every event
// recorded afterwards.
void InputEndStep(RRun& run) {
    RInputState& in = run.world.input;
    in.keyPressed.fill(false);
    in.keyReleased.fill(false);
    in.mousePressed.fill(false);
    in.mouseReleased.fill(false);
    in.wheelUp = in.wheelDown = false;
    ++in.stepsRun;
}

// Only keyboard and mouse state is cleared; the key map, raw key state, Num Lock, joysticks and a
// pending close all remain.
void InputClear(RRun& run) { ClearInputState(run.world.input); }

void ClearInputState(RInputState& in) {
    in.keyboardString.clear();
    in.key = in.lastKey = 0;
    in.lastChar = 0;
    in.keyDown.fill(false);
    in.keyPressed.fill(false);
    in.keyReleased.fill(false);
    in.mouseButton = in.mouseLastButton = 0;
    in.mouseDown.fill(false);
    in.mousePressed.fill(false);
    in.mouseReleased.fill(false);
    in.wheelUp = in.wheelDown = false;
}

// Reading takes the close request, so each owed close is reported only once.
bool InputTakeCloseButton(RRun& run) {
    const bool owed = run.world.input.closeButtonPending;
    run.world.input.closeButtonPending = false;
    return owed;
}

void MouseRoomPosition(const RRun& run, double& x, double& y) {
    // Through the drawing region and the view under the mouse.
    WindowToRoomViews(run.graphics, run.graphics.win.mouseX, run.graphics.win.mouseY, x, y);
}

bool JoystickCapsOf(const RRun& run, int32_t id, Platform::RJoystickCaps& caps) {
    if (run.world.input.replay) {
        // During a replay only a joystick that some replayed event has touched exists; its
        // capabilities are fixed at 6 axes, 32 buttons and no POV.
        const RJoystickState& j = run.world.input.joysticks[id == 2 ? 1 : 0];
        if (!j.present) return false;
        caps = {"Replay joystick", 6, 32, false};
        return true;
    }
    return !run.graphics.headless && Platform::JoystickCaps(id, caps);
}

bool JoystickPositionOf(const RRun& run, int32_t id, Platform::RJoystickPosition& p) {
    if (run.world.input.replay) {
        const RJoystickState& j = run.world.input.joysticks[id == 2 ? 1 : 0];
        if (!j.present) return false;
        // Signed axes are turned back to the unsigned platform form, so -32768 becomes 0 and 0
        // becomes 32768.
        for (size_t i = 0; i < p.axes.size(); ++i) p.axes[i] = static_cast<uint32_t>(j.axes[i] + 32768);
        p.buttons = j.buttons;
        // 65535 is above the 36000 limit joystick_pov accepts, so a replayed joystick always
        // reports -1 there.
        p.pov = 65535;
        return true;
    }
    return !run.graphics.headless && Platform::JoystickPosition(id, p);
}

// ---- Built-in variables and functions ----

namespace {

using TArgs = RValue*;

// Game values are reals, so every integer argument is rounded first.
int64_t Int(const RValue& v) { return RoundToInt64(v.real); }

double KeyQuery(const std::array<bool, 256>& entries, int64_t k) {
    const bool any = std::any_of(entries.begin(), entries.end(), [](bool b) { return b; });
    // Key 0 asks whether no key is set and key 1 whether any key is; other keys below 2 or above
    // 255 answer 0.
    if (k == 0) return any ? 0 : 1;
    if (k == 1) return any ? 1 : 0;
    return k >= 2 && k <= 255 && entries[k] ? 1 : 0;
}

double ButtonQuery(const std::array<bool, 4>& entries, int64_t b) {
    const bool any = entries[1] || entries[2] || entries[3];
    // Button -1 asks whether any button is set and 0 whether none is.
    if (b == -1) return any ? 1 : 0;
    if (b == 0) return any ? 0 : 1;
    return ButtonInRange(b) && entries[b] ? 1 : 0;
}

bool GetMouseX(RRun& g, CInstance*, int32_t, RValue& r) {
    double x, y;
    MouseRoomPosition(g, x, y);
    r.SetReal(x);
    return true;
}
bool GetMouseY(RRun& g, CInstance*, int32_t, RValue& r) {
    double x, y;
    MouseRoomPosition(g, x, y);
    r.SetReal(y);
    return true;
}

// An integer variable of the input state, written only with a value in [lo, hi].
template <int32_t RInputState::*Field>
bool GetInt(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetReal(g.world.input.*Field);
    return true;
}
// Values outside Lo to Hi are dropped silently, so setting mouse_button to 5 leaves it as it was.
template <int32_t RInputState::*Field, int32_t Lo, int32_t Hi>
bool SetInt(RRun& g, CInstance*, int32_t, const RValue& v) {
    const int64_t n = Int(v);
    if (n >= Lo && n <= Hi) g.world.input.*Field = static_cast<int32_t>(n);
    return true;
}

bool GetLastChar(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetString(RString(std::string(1, g.world.input.lastChar)));
    return true;
}
bool SetLastChar(RRun& g, CInstance*, int32_t, const RValue& v) {
    // Only the first character of a non-empty string is kept; numbers and empty strings change
    // nothing.
    if (v.IsString() && !v.str.empty()) g.world.input.lastChar = v.str[0];
    return true;
}
bool GetKeyboardString(RRun& g, CInstance*, int32_t, RValue& r) {
    r.SetString(RString(g.world.input.keyboardString));
    return true;
}
bool SetKeyboardString(RRun& g, CInstance*, int32_t, const RValue& v) {
    // Assigning a number empties the string rather than converting it.
    g.world.input.keyboardString = v.IsString() ? v.str.str() : std::string();
    return true;
}

#define INPUT_FUNCTION(name) void name(RRun& g, CInstance*, CInstance*, int32_t, RValue& r, TArgs a)

INPUT_FUNCTION(F_keyboard_check) { r.SetReal(KeyQuery(g.world.input.keyDown, Int(a[0]))); }
INPUT_FUNCTION(F_keyboard_check_pressed) { r.SetReal(KeyQuery(g.world.input.keyPressed, Int(a[0]))); }
INPUT_FUNCTION(F_keyboard_check_released) { r.SetReal(KeyQuery(g.world.input.keyReleased, Int(a[0]))); }
INPUT_FUNCTION(F_keyboard_check_direct) {
    const int64_t k = Int(a[0]);
    // An out-of-range key returns without setting a result.
    if (!KeyInRange(k)) return;
    // Headless runs and replays answer from the events, so a replay reads the same key state each
    // time it runs.
    const bool down = EventDrivenDevices(g) ? g.world.input.rawDown[k] : Platform::KeyPhysicallyDown(static_cast<int32_t>(k));
    r.SetReal(down ? 1 : 0);
}
INPUT_FUNCTION(F_mouse_check_button) { r.SetReal(ButtonQuery(g.world.input.mouseDown, Int(a[0]))); }
INPUT_FUNCTION(F_mouse_check_button_pressed) { r.SetReal(ButtonQuery(g.world.input.mousePressed, Int(a[0]))); }
INPUT_FUNCTION(F_mouse_check_button_released) { r.SetReal(ButtonQuery(g.world.input.mouseReleased, Int(a[0]))); }
INPUT_FUNCTION(F_mouse_wheel_up) { r.SetReal(g.world.input.wheelUp ? 1 : 0); }
INPUT_FUNCTION(F_mouse_wheel_down) { r.SetReal(g.world.input.wheelDown ? 1 : 0); }
INPUT_FUNCTION(F_keyboard_set_map) {
    const int64_t k1 = Int(a[0]), k2 = Int(a[1]);
    if (KeyInRange(k1) && KeyInRange(k2)) g.world.input.keyMap[k1] = static_cast<uint8_t>(k2);
}
INPUT_FUNCTION(F_keyboard_get_map) {
    const int64_t k = Int(a[0]);
    // A key outside the map is returned unchanged, as if mapped to itself.
    r.SetReal(KeyInRange(k) ? g.world.input.keyMap[k] : static_cast<double>(k));
}
INPUT_FUNCTION(F_keyboard_unset_map) { g.world.input.keyMap = RInputState::IdentityKeyMap(); }
INPUT_FUNCTION(F_keyboard_clear) {
    // Pending events are applied first, so that input already waiting is cleared too and does not
    // arrive after the clear.
    PumpInput(g);
    const int64_t k = Int(a[0]);
    if (KeyInRange(k)) g.world.input.keyDown[k] = g.world.input.keyPressed[k] = g.world.input.keyReleased[k] = false;
}
INPUT_FUNCTION(F_mouse_clear) {
    PumpInput(g);
    const int64_t b = Int(a[0]);
    if (ButtonInRange(b)) g.world.input.mouseDown[b] = g.world.input.mousePressed[b] = g.world.input.mouseReleased[b] = false;
}
INPUT_FUNCTION(F_io_clear) {
    PumpInput(g);
    InputClear(g);
}
INPUT_FUNCTION(F_io_handle) { PumpInput(g); }
INPUT_FUNCTION(F_keyboard_wait) { WaitForInput(g, &RInputState::lastKey); }
INPUT_FUNCTION(F_mouse_wait) { WaitForInput(g, &RInputState::mouseLastButton); }
INPUT_FUNCTION(F_keyboard_key_press) {
    const int64_t k = Int(a[0]);
    if (KeyInRange(k)) Synthesise(g, EInputEventKind::kKeyDown, static_cast<int32_t>(k));
}
INPUT_FUNCTION(F_keyboard_key_release) {
    const int64_t k = Int(a[0]);
    if (KeyInRange(k)) Synthesise(g, EInputEventKind::kKeyUp, static_cast<int32_t>(k));
}

bool NumLock(const RRun& g) { return EventDrivenDevices(g) ? g.world.input.numLock : Platform::NumLockOn(); }

INPUT_FUNCTION(F_keyboard_get_numlock) { r.SetReal(NumLock(g) ? 1 : 0); }
INPUT_FUNCTION(F_keyboard_set_numlock) {
    const bool on = IsTrue(a[0].real);
    // When the toggle already matches, nothing is sent, so the synthesised press below cannot flip
    // it back.
    if (NumLock(g) == on) return;
    // The window system cannot be sent a key; its toggle is set directly.
    if (!EventDrivenDevices(g)) Platform::SetNumLock(on);
    // The press and release go through the usual key path; in event-driven runs that press is what
    // toggles numLock.
    Synthesise(g, EInputEventKind::kKeyDown, 144);
    Synthesise(g, EInputEventKind::kKeyUp, 144);
}

// Only 2 selects the second joystick; any other value means joystick 1.
int32_t JoystickId(const RValue& v) { return Int(v) == 2 ? 2 : 1; }

INPUT_FUNCTION(F_joystick_exists) {
    Platform::RJoystickPosition p;
    r.SetReal(JoystickPositionOf(g, JoystickId(a[0]), p) ? 1 : 0);
}
INPUT_FUNCTION(F_joystick_name) {
    Platform::RJoystickCaps c;
    r.SetString(RString(JoystickCapsOf(g, JoystickId(a[0]), c) ? c.name : std::string()));
}
INPUT_FUNCTION(F_joystick_axes) {
    Platform::RJoystickCaps c;
    // Without the joystick the result is left unset.
    if (JoystickCapsOf(g, JoystickId(a[0]), c)) r.SetReal(c.axes);
}
INPUT_FUNCTION(F_joystick_buttons) {
    Platform::RJoystickCaps c;
    if (JoystickCapsOf(g, JoystickId(a[0]), c)) r.SetReal(c.buttons);
}
INPUT_FUNCTION(F_joystick_has_pov) {
    Platform::RJoystickCaps c;
    r.SetReal(JoystickCapsOf(g, JoystickId(a[0]), c) && c.hasPov ? 1 : 0);
}
INPUT_FUNCTION(F_joystick_direction) {
    Platform::RJoystickPosition p;
    if (!JoystickPositionOf(g, JoystickId(a[0]), p)) {
        // Same value as a centred stick: 96 + 3 + 2 = 101.
        r.SetReal(101);
        return;
    }
    const uint32_t x = p.axes[0], y = p.axes[1];
    // Each axis is split into below 20000, 20000 to 44000, and above: y adds 6, 3 or 0 and x adds
    // 1, 2 or 3. A stick at x 0 and y 65535 gives 96 + 0 + 1 = 97.
    r.SetReal(96 + (y < 20000 ? 6 : y <= 44000 ? 3 : 0) + (x < 20000 ? 1 : x <= 44000 ? 2 : 3));
}
INPUT_FUNCTION(F_joystick_check_button) {
    Platform::RJoystickPosition p;
    const int64_t b = Int(a[1]);
    // Example: a buttons mask of 5 with b = 3 shifts by 2 and gives 1.
    if (b >= 1 && b <= 32 && JoystickPositionOf(g, JoystickId(a[0]), p)) r.SetReal((p.buttons >> (b - 1)) & 1u);
}
template <int Axis>
INPUT_FUNCTION(F_joystick_pos) {
    Platform::RJoystickPosition p;
    // Maps unsigned axes around 32767 to roughly -1 to 1: 0 gives -1, 32767 gives 0 and 65534
    // gives 1.
    if (JoystickPositionOf(g, JoystickId(a[0]), p)) r.SetReal(p.axes[Axis] / 32767.0 - 1);
}
INPUT_FUNCTION(F_joystick_pov) {
    Platform::RJoystickPosition p;
    const bool ok = JoystickPositionOf(g, JoystickId(a[0]), p);
    // POV values are hundredths of a degree, so 9000 gives 90; anything above 36000, or no
    // joystick, gives -1.
    r.SetReal(ok && p.pov <= 36000 ? p.pov / 100.0 : -1);
}

}  // namespace

namespace {

// mouse_x and mouse_y have no setter, so game code can read them but not assign them.
const RVariableDefinition<RRun> kVariables[] = {
    {"mouse_x", Getter<GetMouseX>, {}},
    {"mouse_y", Getter<GetMouseY>, {}},
    {"mouse_button", Getter<GetInt<&RInputState::mouseButton>>, Setter<SetInt<&RInputState::mouseButton, 1, 3>>},
    {"mouse_lastbutton", Getter<GetInt<&RInputState::mouseLastButton>>, Setter<SetInt<&RInputState::mouseLastButton, 1, 3>>},
    {"keyboard_key", Getter<GetInt<&RInputState::key>>, Setter<SetInt<&RInputState::key, 0, 255>>},
    {"keyboard_lastkey", Getter<GetInt<&RInputState::lastKey>>, Setter<SetInt<&RInputState::lastKey, 0, 255>>},
    {"keyboard_lastchar", Getter<GetLastChar>, Setter<SetLastChar>},
    {"keyboard_string", Getter<GetKeyboardString>, Setter<SetKeyboardString>},
};

}  // namespace

namespace {

// The last number of each entry is the argument count the function takes.
const RFunctionDefinition<RRun> kFunctions[] = {
    {"keyboard_get_numlock", Fn<F_keyboard_get_numlock>, 0},
    {"keyboard_set_numlock", Fn<F_keyboard_set_numlock>, 1},
    {"keyboard_key_press", Fn<F_keyboard_key_press>, 1},
    {"keyboard_key_release", Fn<F_keyboard_key_release>, 1},
    {"keyboard_set_map", Fn<F_keyboard_set_map>, 2},
    {"keyboard_get_map", Fn<F_keyboard_get_map>, 1},
    {"keyboard_unset_map", Fn<F_keyboard_unset_map>, 0},
    {"keyboard_check", Fn<F_keyboard_check>, 1},
    {"keyboard_check_pressed", Fn<F_keyboard_check_pressed>, 1},
    {"keyboard_check_released", Fn<F_keyboard_check_released>, 1},
    {"keyboard_check_direct", Fn<F_keyboard_check_direct>, 1},
    {"mouse_check_button", Fn<F_mouse_check_button>, 1},
    {"mouse_check_button_pressed", Fn<F_mouse_check_button_pressed>, 1},
    {"mouse_check_button_released", Fn<F_mouse_check_button_released>, 1},
    {"mouse_wheel_up", Fn<F_mouse_wheel_up>, 0},
    {"mouse_wheel_down", Fn<F_mouse_wheel_down>, 0},
    {"joystick_exists", Fn<F_joystick_exists>, 1},
    {"joystick_direction", Fn<F_joystick_direction>, 1},
    {"joystick_name", Fn<F_joystick_name>, 1},
    {"joystick_axes", Fn<F_joystick_axes>, 1},
    {"joystick_buttons", Fn<F_joystick_buttons>, 1},
    {"joystick_has_pov", Fn<F_joystick_has_pov>, 1},
    {"joystick_check_button", Fn<F_joystick_check_button>, 2},
    {"joystick_xpos", Fn<F_joystick_pos<0>>, 1},
    {"joystick_ypos", Fn<F_joystick_pos<1>>, 1},
    {"joystick_zpos", Fn<F_joystick_pos<2>>, 1},
    {"joystick_rpos", Fn<F_joystick_pos<3>>, 1},
    {"joystick_upos", Fn<F_joystick_pos<4>>, 1},
    {"joystick_vpos", Fn<F_joystick_pos<5>>, 1},
    {"joystick_pov", Fn<F_joystick_pov>, 1},
    {"keyboard_clear", Fn<F_keyboard_clear>, 1},
    {"mouse_clear", Fn<F_mouse_clear>, 1},
    {"io_clear", Fn<F_io_clear>, 0},
    {"io_handle", Fn<F_io_handle>, 0},
    {"keyboard_wait", Fn<F_keyboard_wait>, 0},
    {"mouse_wait", Fn<F_mouse_wait>, 0},
};

}  // namespace

void RegisterInputFunctions(RLanguage& language, RRun& run) {
    RegisterVariables(language.variables, run, kVariables);

    RegisterFunctions(language.functions, run, kFunctions);
}
