/*
 * Translates SDL's event queue and device state into the game's input model: virtual key codes,
 * mouse buttons 1 to 3, two joystick slots, and close, resize, focus and expose events. PollInput
 * drains the queue on each call, skips events of registered tool windows, and dispatches to
 * TranslateKey, TranslateJoystick and TranslatePad, which append RInputEvent records to the
 * caller's vector. Joysticks are opened lazily by JoystickSlot into file-wide slots shared by the
 * event translators and by the polled JoystickCaps and JoystickPosition. A device SDL knows as a
 * gamepad is read through its mapping, and its raw joystick events are dropped. PostWindowInput
 * works the other way, turning game events back into SDL events on the player's window.
 */
#include "platform/Platform_Input.h"

#include <SDL.h>

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "platform/Platform_CodePage.h"
#include "platform/Platform_File.h"
#include "platform/Platform_Window.h"

namespace Platform {

namespace {

// Lookups scan kKeys in order in both directions, so the first pair for a value wins. Virtual key
// 13 therefore maps back to SDLK_RETURN, never the pad's enter.
struct RKeyPair {
    int32_t vk;
    SDL_Keycode key;
};

// Virtual keys and the SDL keys that produce them. Letters, digits, function keys and the
// numeric pad are added by range in Lookup().
constexpr RKeyPair kKeys[] = {
    {8, SDLK_BACKSPACE},   {9, SDLK_TAB},          {13, SDLK_RETURN},     {13, SDLK_KP_ENTER},
    {19, SDLK_PAUSE},      {20, SDLK_CAPSLOCK},    {27, SDLK_ESCAPE},     {32, SDLK_SPACE},
    {33, SDLK_PAGEUP},     {34, SDLK_PAGEDOWN},    {35, SDLK_END},        {36, SDLK_HOME},
    {37, SDLK_LEFT},       {38, SDLK_UP},          {39, SDLK_RIGHT},      {40, SDLK_DOWN},
    {44, SDLK_PRINTSCREEN}, {45, SDLK_INSERT},     {46, SDLK_DELETE},     {91, SDLK_LGUI},
    {92, SDLK_RGUI},       {93, SDLK_APPLICATION}, {106, SDLK_KP_MULTIPLY}, {107, SDLK_KP_PLUS},
    {109, SDLK_KP_MINUS},  {110, SDLK_KP_PERIOD},  {111, SDLK_KP_DIVIDE}, {144, SDLK_NUMLOCKCLEAR},
    {145, SDLK_SCROLLLOCK}, {160, SDLK_LSHIFT},    {161, SDLK_RSHIFT},    {162, SDLK_LCTRL},
    {163, SDLK_RCTRL},     {164, SDLK_LALT},       {165, SDLK_RALT},      {186, SDLK_SEMICOLON},
    {187, SDLK_EQUALS},    {188, SDLK_COMMA},      {189, SDLK_MINUS},     {190, SDLK_PERIOD},
    {191, SDLK_SLASH},     {192, SDLK_BACKQUOTE},  {219, SDLK_LEFTBRACKET}, {220, SDLK_BACKSLASH},
    {221, SDLK_RIGHTBRACKET}, {222, SDLK_QUOTE},
};

// Entry i pairs with virtual key 96 + i in both conversions.
constexpr SDL_Keycode kNumpad[10] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                     SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};

// The generic modifier (16 shift, 17 control, 18 alt) of a sided one (160..165), else 0.
int32_t GenericModifier(int32_t vk) { return vk >= 160 && vk <= 165 ? 16 + (vk - 160) / 2 : 0; }

// Which sides of each modifier are held, so that the generic key goes up with the last side.
uint8_t gModifierSides[3];

// Fields other than kind and a keep their defaults.
void PushKey(std::vector<RInputEvent>& out, EInputEventKind kind, int32_t vk) {
    RInputEvent e;
    e.kind = kind;
    e.a = vk;
    out.push_back(std::move(e));
}

// Empty strings produce no event.
void PushText(std::vector<RInputEvent>& out, std::string text) {
    if (text.empty()) return;
    RInputEvent e;
    e.kind = EInputEventKind::kText;
    e.text = std::move(text);
    out.push_back(std::move(e));
}

// A key with no virtual code is ignored entirely, including any character it would type.
void TranslateKey(const SDL_KeyboardEvent& k, std::vector<RInputEvent>& out) {
    const int32_t vk = VirtualKeyFromSdl(k.keysym.sym);
    if (vk == 0) return;
    const bool down = k.type == SDL_KEYDOWN;
    const auto kind = down ? EInputEventKind::kKeyDown : EInputEventKind::kKeyUp;
    PushKey(out, kind, vk);
    if (const int32_t generic = GenericModifier(vk)) {
        uint8_t& sides = gModifierSides[generic - 16];
        // Bit 1 marks the left key (even codes 160, 162, 164) and bit 2 the right. For right
        // control, 163 gives (163 - 160) % 2 = 1, so bit 2 in sides[1].
        const uint8_t bit = static_cast<uint8_t>(1u << ((vk - 160) % 2));
        sides = down ? (sides | bit) : (sides & ~bit);
        // The generic code comes last, so that it is the key the game sees as current.
        if (down || sides == 0) PushKey(out, kind, generic);
    }
    // Only key-downs produce characters.
    if (!down) return;
    // The control characters the window system types along with their keys.
    char c = 0;
    // Backspace, tab, return and escape type their own codes. Ctrl with a letter gives control
    // characters 1 to 26: Ctrl+C gives 3.
    if (vk == 8 || vk == 9 || vk == 13 || vk == 27) c = static_cast<char>(vk);
    else if ((k.keysym.mod & KMOD_CTRL) && vk >= 'A' && vk <= 'Z') c = static_cast<char>(vk - 'A' + 1);
    if (c) PushText(out, std::string(1, c));
}

// Typed text in the code page: characters it does not have become "?".
std::string ToCodePage(const char* utf8) {
    std::string out;
    Utf8ToCodePage(utf8, out);
    return out;
}

// tried makes subsystem start-up and mapping loading happen at most once per process. When pads[i]
// is set, slots[i] is the joystick belonging to that controller.
struct RJoysticks {
    bool tried = false;
    SDL_Joystick* slots[2] = {nullptr, nullptr};
    // The slot's device as a gamepad, when SDL knows its mapping: then it is read through the
    // mapping, in the numbering of a joystick (see Platform_Input.h).
    SDL_GameController* pads[2] = {nullptr, nullptr};
};

// Gamepad buttons as joystick buttons 1 to 10: A, B, X, Y, the shoulders, Back, Start, the
// stick presses.
constexpr SDL_GameControllerButton kPadButtons[] = {
    SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK};

// A function-local static, created on first use and shared by every joystick function here.
RJoysticks& Joysticks() {
    static RJoysticks j;
    return j;
}

bool JoystickSubsystem() {
    RJoysticks& j = Joysticks();
    if (!j.tried) {
        j.tried = true;
        // Starting the game-controller subsystem also brings up the joystick subsystem it depends
        // on.
        if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        // The player's own mappings over the ones SDL knows (SDL also reads the file named by
        // SDL_GAMECONTROLLERCONFIG_FILE).
        const std::string db = JoinPath(UserDataDirectory(), "gamecontrollerdb.txt");
        // A missing file is silent. A file that fails to load is only reported on stderr.
        if (FileExists(db) && SDL_GameControllerAddMappingsFromFile(db.c_str()) < 0)
            std::fprintf(stderr, "kelvra-run: cannot read the gamepad mappings '%s': %s\n", db.c_str(), SDL_GetError());
    }
    // Reflects whether the joystick subsystem is up now: after a failed start this stays false,
    // and tried prevents retries.
    return SDL_WasInit(SDL_INIT_JOYSTICK) != 0;
}

// The open device of joystick slot 0 or 1, reopened when it went away.
SDL_Joystick* JoystickSlot(int32_t slot) {
    if (!JoystickSubsystem()) return nullptr;
    SDL_Joystick*& s = Joysticks().slots[slot];
    SDL_GameController*& pad = Joysticks().pads[slot];
    // A detached device is closed through the handle that opened it. When a controller exists, its
    // handle owns the joystick.
    if (s && !SDL_JoystickGetAttached(s)) {
        if (pad) SDL_GameControllerClose(pad);
        else SDL_JoystickClose(s);
        s = nullptr, pad = nullptr;
    }
    // The slot number is used as SDL's device index: slot 0 takes the first connected device and
    // slot 1 the second.
    if (!s && slot < SDL_NumJoysticks()) {
        // Mapped devices open as controllers. If that fails, the device opens as a plain joystick.
        if (SDL_IsGameController(slot) && (pad = SDL_GameControllerOpen(slot)) != nullptr)
            s = SDL_GameControllerGetJoystick(pad);
        else s = SDL_JoystickOpen(slot);
    }
    return s;
}

// Maps an SDL instance id to slot 0 or 1, reopening slots on the way. Returns -1 when neither slot
// holds the device.
int32_t SlotOf(SDL_JoystickID which) {
    for (int32_t i = 0; i < 2; ++i)
        if (JoystickSlot(i) && SDL_JoystickInstanceID(Joysticks().slots[i]) == which) return i;
    return -1;
}

// The point of view of a hat in hundredths of a degree; 65535 when centred.
uint32_t PovOfHat(uint8_t hat) {
    // Combinations not in the table, such as centred, or up with down, give 65535.
    static constexpr struct {
        uint8_t hat;
        uint32_t angle;
    } kHats[] = {{SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},  {SDL_HAT_RIGHT, 9000},
                 {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500},
                 {SDL_HAT_LEFT, 27000},   {SDL_HAT_LEFTUP, 31500}};
    for (const auto& h : kHats)
        if (h.hat == hat) return h.angle;
    return 65535;
}

// The joystick axes of a gamepad: x and y the left stick, z both triggers (the left one up,
// the right one down), r and u the right stick's y and x; -32768 to 32767.
int32_t PadAxis(SDL_GameController* pad, int32_t axis) {
    switch (axis) {
        case 0: return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        case 1: return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
        case 2:
            // Each trigger reads 0 to 32767, so left alone at full gives 32767, right alone gives
            // -32767 and both give 0.
            return std::clamp(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) -
                                  SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
                              -32768, 32767);
        case 3: return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY);
        case 4: return SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
        default: return 0;
    }
}

// The inverse of PadAxis's numbering. Both triggers report as axis 2, whose value PadAxis
// recomputes from both.
int32_t PadAxisOf(uint8_t sdlAxis) {
    switch (sdlAxis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return 0;
        case SDL_CONTROLLER_AXIS_LEFTY: return 1;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return 2;
        case SDL_CONTROLLER_AXIS_RIGHTY: return 3;
        case SDL_CONTROLLER_AXIS_RIGHTX: return 4;
        default: return -1;
    }
}

// A gamepad's event as the joystick event of its slot.
void TranslatePad(const SDL_Event& ev, std::vector<RInputEvent>& out) {
    RInputEvent e;
    // The which field is the device's instance id, which SlotOf matches against the open slots.
    const int32_t slot = SlotOf(ev.type == SDL_CONTROLLERAXISMOTION ? ev.caxis.which : ev.cbutton.which);
    // Events from devices that are in no slot, or whose slot holds no controller, are dropped.
    if (slot < 0 || !Joysticks().pads[slot]) return;
    // e.a is the joystick number, 1 or 2.
    e.a = slot + 1;
    if (ev.type == SDL_CONTROLLERAXISMOTION) {
        e.kind = EInputEventKind::kJoystickAxis;
        e.b = PadAxisOf(ev.caxis.axis);
        if (e.b < 0) return;
        // The value is read from the device rather than the event, so either trigger's event
        // carries the combined z axis.
        e.c = PadAxis(Joysticks().pads[slot], e.b);
    } else {
        const auto* b = std::find(std::begin(kPadButtons), std::end(kPadButtons), ev.cbutton.button);
        if (b == std::end(kPadButtons)) return;  // the pad's cross is the point of view
        e.kind = ev.type == SDL_CONTROLLERBUTTONDOWN ? EInputEventKind::kJoystickButtonDown
                                                     : EInputEventKind::kJoystickButtonUp;
        // Buttons are numbered 1 to 10 in kPadButtons order.
        e.b = static_cast<int32_t>(b - std::begin(kPadButtons)) + 1;
    }
    out.push_back(std::move(e));
}

void TranslateJoystick(const SDL_Event& ev, std::vector<RInputEvent>& out) {
    RInputEvent e;
    const int32_t slot = SlotOf(ev.type == SDL_JOYAXISMOTION ? ev.jaxis.which : ev.jbutton.which);
    if (slot >= 0 && Joysticks().pads[slot]) return;  // a gamepad speaks through its mapping
    if (ev.type == SDL_JOYAXISMOTION) {
        // Only axes 0 to 5 and buttons 0 to 31 (reported as 1 to 32) pass, the same limits
        // JoystickCaps reports.
        if (ev.jaxis.axis >= 6) return;
        e.kind = EInputEventKind::kJoystickAxis;
        e.a = SlotOf(ev.jaxis.which) + 1;
        e.b = ev.jaxis.axis;
        e.c = ev.jaxis.value;
    } else {
        if (ev.jbutton.button >= 32) return;
        e.kind = ev.type == SDL_JOYBUTTONDOWN ? EInputEventKind::kJoystickButtonDown : EInputEventKind::kJoystickButtonUp;
        e.a = SlotOf(ev.jbutton.which) + 1;
        e.b = ev.jbutton.button + 1;
    }
    // e.a is 0 when the device is in neither slot, and then nothing is reported.
    if (e.a > 0) out.push_back(std::move(e));
}

// Any other button gives 0, and PollInput drops it.
int32_t ButtonOf(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 3;
        default: return 0;
    }
}

}  // namespace

// Letters are upper-cased ('q' gives 81), F1 to F12 give 112 to 123 and the pad digits give 96 to
// 105. Unknown keys give 0.
int32_t VirtualKeyFromSdl(int32_t key) {
    if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
    if (key >= '0' && key <= '9') return key;
    if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
    for (int32_t i = 0; i < 10; ++i)
        if (kNumpad[i] == key) return 96 + i;
    for (const RKeyPair& p : kKeys)
        if (p.key == key) return p.vk;
    return 0;
}

// The generic modifiers 16 to 18 map to their left key: 17 becomes 162, so SDLK_LCTRL.
int32_t SdlKeyFromVirtual(int32_t vk) {
    if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9') return vk;
    if (vk >= 112 && vk <= 123) return SDLK_F1 + (vk - 112);
    if (vk >= 96 && vk <= 105) return kNumpad[vk - 96];
    if (vk >= 16 && vk <= 18) vk = 160 + (vk - 16) * 2;
    for (const RKeyPair& p : kKeys)
        if (p.vk == vk) return p.key;
    return 0;
}

// Only checks that SDL's video subsystem is initialised; no window is looked at.
bool InputWindowExists() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

namespace {

// Ids of windows whose input PollInput skips and whose close CloseRequestPending ignores.
std::vector<uint32_t>& ToolWindows() {
    static std::vector<uint32_t> ids;
    return ids;
}

// The window an event of the window's input belongs to; 0 for other events.
uint32_t EventWindow(const SDL_Event& ev) {
    // Events tied to no window, such as joystick or quit events, give 0 and are never skipped.
    switch (ev.type) {
        case SDL_KEYDOWN: case SDL_KEYUP: return ev.key.windowID;
        case SDL_TEXTINPUT: return ev.text.windowID;
        case SDL_MOUSEMOTION: return ev.motion.windowID;
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return ev.button.windowID;
        case SDL_MOUSEWHEEL: return ev.wheel.windowID;
        case SDL_WINDOWEVENT: return ev.window.windowID;
        default: return 0;
    }
}

}  // namespace

namespace {

// The player's magnification of a window: its events come back to the game's size.
RWindowPlacement PlacementOfWindow(uint32_t windowId) { return WindowPlacementOf(SDL_GetWindowFromID(windowId)); }

}  // namespace

// Takes the SDL_Event as void* so that callers need not include SDL.
uint32_t EventWindowOf(const void* event) { return EventWindow(*static_cast<const SDL_Event*>(event)); }

// Removing first keeps ids free of duplicates, and passing false only removes.
void SetToolWindow(uint32_t windowId, bool tool) {
    auto& ids = ToolWindows();
    ids.erase(std::remove(ids.begin(), ids.end(), windowId), ids.end());
    if (tool) ids.push_back(windowId);
}

void PollInput(std::vector<RInputEvent>& out) {
    // Nothing is read before SDL's event subsystem exists.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    // Starts the joystick subsystem once video is up, so joystick events begin to arrive.
    if (InputWindowExists()) JoystickSubsystem();  // so that joystick events flow
    bool closed = false;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        const uint32_t window = EventWindow(ev);
        if (window != 0 && !ToolWindows().empty() &&
            std::find(ToolWindows().begin(), ToolWindows().end(), window) != ToolWindows().end())
            continue;  // the tool window saw it already (it watches its own events)
        // A fresh event per SDL event, so no field carries over.
        RInputEvent e;
        switch (ev.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: TranslateKey(ev.key, out); break;
            case SDL_TEXTINPUT: PushText(out, ToCodePage(ev.text.text)); break;
            case SDL_MOUSEMOTION:
                e.kind = EInputEventKind::kMouseMove;
                // Converts window pixels to game coordinates through that window's magnification.
                PlacementOfWindow(ev.motion.windowID).ToGame(ev.motion.x, ev.motion.y, e.x, e.y);
                out.push_back(std::move(e));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? EInputEventKind::kButtonDown : EInputEventKind::kButtonUp;
                e.a = ButtonOf(ev.button.button);
                if (e.a) out.push_back(std::move(e));
                break;
            case SDL_MOUSEWHEEL: {
                // Negated for flipped wheels so that the sign means the same either way. Only the
                // sign is used: one event per SDL wheel event.
                const int32_t y = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                if (y == 0) break;
                e.kind = y > 0 ? EInputEventKind::kWheelUp : EInputEventKind::kWheelDown;
                out.push_back(std::move(e));
                break;
            }
            case SDL_JOYAXISMOTION:
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP: TranslateJoystick(ev, out); break;
            case SDL_CONTROLLERAXISMOTION:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: TranslatePad(ev, out); break;
            case SDL_JOYDEVICEADDED:
            case SDL_JOYDEVICEREMOVED:
                // Plugged in or out while the game runs: the slots take the devices there now,
                // so that their events come.
                JoystickSlot(0), JoystickSlot(1);
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // The game sees its client area change only when it lets the player
                        // change it; otherwise its picture is magnified to the new size.
                        e.kind = EInputEventKind::kResized;
                        // WindowResized decides whether the game sees the new size and, when it
                        // does, fills e.a and e.b with it.
                        if (WindowResized(ev.window.windowID, ev.window.data1, ev.window.data2, e.a, e.b))
                            out.push_back(std::move(e));
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // e.a is 1 when focus is gained and 0 when it is lost.
                        e.kind = EInputEventKind::kFocus, e.a = ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
                        out.push_back(std::move(e));
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        e.kind = EInputEventKind::kExposed;
                        out.push_back(std::move(e));
                        break;
                    default: break;
                }
                // Only the window-close event falls through to the quit handling.
                if (ev.window.event != SDL_WINDOWEVENT_CLOSE) break;
                [[fallthrough]];
            case SDL_QUIT:
                // Closing the last window also quits: one request for both.
                if (!closed) {
                    e.kind = EInputEventKind::kClose;
                    out.push_back(std::move(e));
                }
                closed = true;
                break;
            default: break;
        }
    }
}

// Peeks without removing, so PollInput still receives the events later.
bool CloseRequestPending() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
    // Pumping first moves pending system events into the queue so that they can be peeked.
    SDL_PumpEvents();
    SDL_Event events[64];
    if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
    // Only the first 64 queued window events are examined, and closes of tool windows do not
    // count.
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE &&
            std::find(ToolWindows().begin(), ToolWindows().end(), events[i].window.windowID) == ToolWindows().end())
            return true;
    return false;
}

// Virtual keys 1, 2 and 4 are the left, right and middle mouse buttons. Other keys are looked up
// in the keyboard state by scancode.
bool KeyPhysicallyDown(int32_t vk) {
    if (!InputWindowExists()) return false;
    const uint32_t mouse = SDL_GetMouseState(nullptr, nullptr);
    if (vk == 1) return mouse & SDL_BUTTON_LMASK;
    if (vk == 2) return mouse & SDL_BUTTON_RMASK;
    if (vk == 4) return mouse & SDL_BUTTON_MMASK;
    int count = 0;
    const uint8_t* state = SDL_GetKeyboardState(&count);
    auto held = [&](int32_t v) {
        const SDL_Keycode key = SdlKeyFromVirtual(v);
        if (key == 0) return false;
        const SDL_Scancode sc = SDL_GetScancodeFromKey(key);
        // Scancode 0 is SDL's unknown scancode, and values at or past count are outside the state
        // array.
        return sc > 0 && sc < count && state[sc] != 0;
    };
    // A generic modifier is held when either side is: 16 checks 160 and 161.
    if (vk >= 16 && vk <= 18) return held(160 + (vk - 16) * 2) || held(161 + (vk - 16) * 2);
    return held(vk);
}

bool NumLockOn() { return InputWindowExists() && (SDL_GetModState() & KMOD_NUM) != 0; }

void SetNumLock(bool on) {
    if (!InputWindowExists()) return;
    const int mod = SDL_GetModState();
    // Changes only SDL's recorded modifier state, which NumLockOn reads back.
    SDL_SetModState(static_cast<SDL_Keymod>(on ? (mod | KMOD_NUM) : (mod & ~KMOD_NUM)));
}

bool JoystickCaps(int32_t id, RJoystickCaps& caps) {
    // Id 2 selects slot 1 and any other id slot 0.
    SDL_Joystick* j = JoystickSlot(id == 2 ? 1 : 0);
    if (!j) return false;
    if (SDL_GameController* pad = Joysticks().pads[id == 2 ? 1 : 0]) {
        const char* name = SDL_GameControllerName(pad);
        caps.name = std::string(name ? name : "").substr(0, 32);
        // A controller always reports 5 axes, 10 buttons and a point of view (its cross).
        caps.axes = 5, caps.buttons = static_cast<int32_t>(std::size(kPadButtons)), caps.hasPov = true;
        return true;
    }
    const char* name = SDL_JoystickName(j);
    caps.name = std::string(name ? name : "").substr(0, 32);
    caps.axes = std::min(SDL_JoystickNumAxes(j), 6);
    caps.buttons = std::min(SDL_JoystickNumButtons(j), 32);
    caps.hasPov = SDL_JoystickNumHats(j) > 0;
    return true;
}

bool JoystickPosition(int32_t id, RJoystickPosition& p) {
    SDL_Joystick* j = JoystickSlot(id == 2 ? 1 : 0);
    if (!j) return false;
    // Refreshes device state, since this may be called outside the event loop.
    SDL_JoystickUpdate();
    if (SDL_GameController* pad = Joysticks().pads[id == 2 ? 1 : 0]) {
        // Unused axes stay at 32768, the centre. Values are shifted into 0 to 65535: -32768
        // becomes 0 and 32767 becomes 65535.
        p.axes.fill(32768);
        for (int32_t i = 0; i < 5; ++i) p.axes[i] = static_cast<uint32_t>(PadAxis(pad, i) + 32768);
        p.buttons = 0;
        for (size_t i = 0; i < std::size(kPadButtons); ++i)
            if (SDL_GameControllerGetButton(pad, kPadButtons[i])) p.buttons |= 1u << i;
        uint8_t hat = SDL_HAT_CENTERED;
        // Cross buttons are combined into a hat mask for PovOfHat: up with right makes
        // SDL_HAT_RIGHTUP, giving 4500.
        for (auto [button, direction] : {std::pair{SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_HAT_UP},
                                         std::pair{SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_HAT_DOWN},
                                         std::pair{SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_HAT_LEFT},
                                         std::pair{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_HAT_RIGHT}})
            if (SDL_GameControllerGetButton(pad, button)) hat |= direction;
        p.pov = PovOfHat(hat);
        return true;
    }
    const int axes = std::min(SDL_JoystickNumAxes(j), 6);
    p.axes.fill(32768);
    for (int i = 0; i < axes; ++i) p.axes[i] = static_cast<uint32_t>(SDL_JoystickGetAxis(j, i) + 32768);
    p.buttons = 0;
    const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int i = 0; i < buttons; ++i)
        if (SDL_JoystickGetButton(j, i)) p.buttons |= 1u << i;
    // Only the first hat is read.
    p.pov = PovOfHat(SDL_JoystickNumHats(j) > 0 ? SDL_JoystickGetHat(j, 0) : SDL_HAT_CENTERED);
    return true;
}

namespace {

// The inverse of ToGame, rounded to the nearest pixel.
void ToWindowPixels(uint32_t windowId, double gx, double gy, int32_t& x, int32_t& y) {
    double wx, wy;
    PlacementOfWindow(windowId).ToWindow(gx, gy, wx, wy);
    x = static_cast<int32_t>(std::lround(wx)), y = static_cast<int32_t>(std::lround(wy));
}

}  // namespace

void PostWindowInput(const RInputEvent& in) {
    if (!InputWindowExists()) return;
    SDL_Event e{};
    switch (in.kind) {
        case EInputEventKind::kKeyDown:
        case EInputEventKind::kKeyUp:
            e.type = in.kind == EInputEventKind::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = in.kind == EInputEventKind::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = SdlKeyFromVirtual(in.a);
            e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
            break;
        case EInputEventKind::kText:
            e.type = SDL_TEXTINPUT;
            // snprintf truncates the text to SDL's fixed text buffer and always terminates it.
            std::snprintf(e.text.text, sizeof e.text.text, "%s", in.text.c_str());
            break;
        case EInputEventKind::kMouseMove:
            // Over the game's window, at the game's size: magnified as the window is.
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = PlayerWindowId();
            ToWindowPixels(e.motion.windowID, in.x, in.y, e.motion.x, e.motion.y);
            break;
        case EInputEventKind::kButtonDown:
        case EInputEventKind::kButtonUp:
            e.type = in.kind == EInputEventKind::kButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            // 2 is right, 3 is middle and anything else is left.
            e.button.button = in.a == 2 ? SDL_BUTTON_RIGHT : in.a == 3 ? SDL_BUTTON_MIDDLE : SDL_BUTTON_LEFT;
            e.button.state = in.kind == EInputEventKind::kButtonDown ? SDL_PRESSED : SDL_RELEASED;
            e.button.windowID = PlayerWindowId();
            ToWindowPixels(e.button.windowID, in.x, in.y, e.button.x, e.button.y);
            break;
        default:
            return;
    }
    // Queued for SDL, so PollInput later reads the event as if it came from a device.
    SDL_PushEvent(&e);
}

// Creates a virtual controller with every standard axis and button and no hats. Returns its SDL
// device index, or -1 on failure.
int32_t AttachVirtualGamepad() {
    if (!JoystickSubsystem()) return -1;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    return index < 0 ? -1 : index;
}

namespace {

// The open device of a virtual pad, by its index.
SDL_Joystick* VirtualPad(int32_t index) {
    // The index is taken as a slot number: only 0 and 1 yield a device, so the setters do nothing
    // for other indices.
    for (int32_t slot = 0; slot < 2; ++slot)
        if (index == slot) return JoystickSlot(slot);
    return nullptr;
}

}  // namespace

void SetVirtualGamepadButton(int32_t index, int32_t button, bool down) {
    if (SDL_Joystick* j = VirtualPad(index)) SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void SetVirtualGamepadAxis(int32_t index, int32_t axis, int32_t value) {
    // The value is clamped into Sint16 before it is set.
    if (SDL_Joystick* j = VirtualPad(index)) SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(std::clamp(value, -32768, 32767)));
}

}  // namespace Platform
