// Keyboard, mouse and joystick input: the state the handlers write, the one-step flags,
// the key map, the typed string, the built-in variables and functions, waits that cannot
// hang, SDL key translation, and replay files with their parse errors and round trip.
#include <SDL.h>

#include <cstring>

#include "code/Code_Exec.h"
#include "code/Code_Function.h"
#include "code/Code_Main.h"
#include "run/IO_Main.h"
#include "run/Run_Replay.h"
#include "TestSupport.h"

namespace {

using K = EInputEventKind;

// Fills the kind and the three integer arguments; text and coordinates keep their defaults.
RInputEvent Ev(K kind, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    RInputEvent e;
    e.kind = kind;
    e.a = a, e.b = b, e.c = c;
    return e;
}

class Input : public ::testing::Test {
protected:
    void SetUp() override {
        // With showErrors off, the helpers print game.language.recordedMessage when a compile or
        // run fails.
        game.language.showErrors = false;
        game.graphics.headless = true;  // no window: nothing arrives but what a test sends
    }
    // Compiles text as the right side of an assignment to r and returns the value Execute hands
    // back; self serves as both instance arguments.
    RValue Eval(const std::string& text) {
        CCode code("r = " + text, false);
        EXPECT_TRUE(code.Compile(game.language)) << text << ": " << game.language.recordedMessage;
        RValue result;
        EXPECT_TRUE(Execute(game.language, &self, &self, code, result)) << text << ": " << game.language.recordedMessage;
        return result;
    }
    double Real(const std::string& text) { return Eval(text).real; }
    // Because ASSERT_* returns only from Run, a failed statement stops Run but not the calling
    // test.
    void Run(const std::string& text) {
        CCode code(text, false);
        ASSERT_TRUE(code.Compile(game.language)) << text << ": " << game.language.recordedMessage;
        RValue result;
        ASSERT_TRUE(Execute(game.language, &self, &self, code, result)) << text << ": " << game.language.recordedMessage;
    }
    RGame game;
    CInstance self{100001, 0};
};

TEST_F(Input, HeldKeyOverSteps) {
    // Per step: what arrives, then keyboard_check, _pressed, _released of vk_left.
    struct Case {
        int action;  // 1 down, -1 up, 0 nothing
        double down, pressed, released;
    } steps[] = {{1, 1, 1, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {-1, 0, 0, 1}, {0, 0, 0, 0}};
    for (const Case& c : steps) {
        // 37 is vk_left: pressed shows only in the step the key first goes down, a repeated down
        // in step 2 changes nothing, and released shows only in the step of the up.
        if (c.action == 1) InputKeyDown(game.run, 37);
        if (c.action == -1) InputKeyUp(game.run, 37);
        EXPECT_EQ(Real("keyboard_check(vk_left)"), c.down);
        EXPECT_EQ(Real("keyboard_check_pressed(vk_left)"), c.pressed);
        EXPECT_EQ(Real("keyboard_check_released(vk_left)"), c.released);
        // In every step vk_anykey and vk_nokey must disagree for each query, whether a key is held
        // or not.
        for (const char* f : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released"})
            EXPECT_NE(Real(std::string(f) + "(vk_anykey)"), Real(std::string(f) + "(vk_nokey)")) << f;
        // Ending the step clears the one-step pressed and released flags and counts the step, five
        // in all.
        InputEndStep(game.run);
    }
    EXPECT_EQ(game.world.input.stepsRun, 5);
    // keyboard_lastkey keeps the last key after the release, while keyboard_key returns to 0.
    EXPECT_EQ(Real("keyboard_lastkey"), 37);
    EXPECT_EQ(Real("keyboard_key"), 0);
    // Codes outside 0 to 255 read 0, including one beyond the 32-bit range.
    for (const char* q : {"keyboard_check(-1)", "keyboard_check(256)", "keyboard_check(1000000000000)"})
        EXPECT_EQ(Real(q), 0) << q;
}

TEST_F(Input, KeyMapAndDirectState) {
    // Maps vk_left to 65; the mappings from 300 and to -1 are out of range and are ignored, as the
    // get_map reads below show.
    Run("keyboard_set_map(vk_left, ord(\"A\")); keyboard_set_map(300, 1); keyboard_set_map(1, -1)");
    InputKeyDown(game.run, 37);
    // The held physical 37 reports as 65, keyboard_lastkey too, while the _direct queries read the
    // physical state.
    EXPECT_EQ(Real("keyboard_check(65)"), 1);
    EXPECT_EQ(Real("keyboard_check(vk_left)"), 0);
    EXPECT_EQ(Real("keyboard_lastkey"), 65);
    EXPECT_EQ(Real("keyboard_check_direct(vk_left)"), 1);
    EXPECT_EQ(Real("keyboard_check_direct(65)"), 0);
    EXPECT_EQ(Real("keyboard_get_map(vk_left)"), 65);
    EXPECT_EQ(Real("keyboard_get_map(1)"), 1);
    EXPECT_EQ(Real("keyboard_get_map(300)"), 300);
    InputKeyUp(game.run, 37);
    // The release also reports through the map, on 65.
    EXPECT_EQ(Real("keyboard_check_released(65)"), 1);
    Run("keyboard_unset_map()");
    // Unsetting restores the identity map.
    EXPECT_EQ(Real("keyboard_get_map(vk_left)"), 37);
}

TEST_F(Input, TypedString) {
    // 1030 typed characters leave 1025 in keyboard_string.
    for (int i = 0; i < 1030; ++i) InputKeyTyped(game.run, static_cast<uint8_t>('a' + i % 26));
    EXPECT_EQ(Eval("keyboard_string").str.size(), 1025u);
    Run("keyboard_string = \"\"");
    // Backspace on an empty string leaves it empty but still becomes keyboard_lastchar.
    InputKeyTyped(game.run, 8);
    EXPECT_EQ(Eval("keyboard_string"), RValue::Str(""));
    EXPECT_EQ(Eval("keyboard_lastchar"), RValue::Str(std::string(1, '\b')));
    // In the text event "\r" is dropped, "\b" deletes the "c", and é stays as its single byte
    // 0xE9.
    DispatchInputEvent(game.run, [] { RInputEvent e = Ev(K::kText); e.text = "ab\rc\b\xe9"; return e; }());
    EXPECT_EQ(Eval("keyboard_string"), RValue::Str("ab\xe9"));
    EXPECT_EQ(Eval("keyboard_lastchar"), RValue::Str("\xe9"));
    InputKeyTyped(game.run, 0x20AC);  // outside the code page
    // The character outside the code page shows as "?".
    EXPECT_EQ(Eval("keyboard_string"), RValue::Str("ab\xe9?"));
}

TEST_F(Input, VariableSetters) {
    InputMouseDown(game.run, 1);
    InputKeyDown(game.run, 40);
    // Cases run in order, each reading the state the ones before left: 0 for mouse_button is
    // ignored, 2.6 rounds to 3, 4 is refused so 3 stays; 256 for keyboard_key is refused, 2.5
    // becomes 2; a longer string keeps only its first character in keyboard_lastchar, and an empty
    // one leaves "x".
    struct Case {
        const char* assignment;
        const char* variable;
        RValue expected;
    } cases[] = {
        {"mouse_button = 0", "mouse_button", 1},          {"mouse_button = 2.6", "mouse_button", 3},
        {"mouse_button = 4", "mouse_button", 3},          {"mouse_lastbutton = 0", "mouse_lastbutton", 1},
        {"mouse_lastbutton = -1", "mouse_lastbutton", 1}, {"keyboard_key = 256", "keyboard_key", 40},
        {"keyboard_key = 2.5", "keyboard_key", 2},        {"keyboard_lastkey = 0", "keyboard_lastkey", 0},
        {"keyboard_lastchar = \"xyz\"", "keyboard_lastchar", RValue::Str("x")},
        {"keyboard_lastchar = \"\"", "keyboard_lastchar", RValue::Str("x")},
        {"keyboard_string = \"hello\"", "keyboard_string", RValue::Str("hello")},
    };
    for (const Case& c : cases) {
        Run(c.assignment);
        EXPECT_EQ(Eval(c.variable), c.expected) << c.assignment;
    }
}

TEST_F(Input, MouseButtonsAndWheel) {
    InputMouseDown(game.run, 2);
    // Button 2 is right; the down with 0 leaves mouse_button at 2.
    InputMouseDown(game.run, 0);
    InputWheel(game.run, true);
    struct Case {
        const char* query;
        double before, after;  // in this step, and the next
    } cases[] = {
        {"mouse_check_button(mb_any)", 1, 1},          {"mouse_check_button(mb_none)", 0, 0},
        {"mouse_check_button(mb_right)", 1, 1},        {"mouse_check_button(mb_left)", 0, 0},
        {"mouse_check_button(4)", 0, 0},               {"mouse_check_button_pressed(mb_right)", 1, 0},
        {"mouse_check_button_pressed(mb_none)", 0, 1}, {"mouse_wheel_up()", 1, 0},
        {"mouse_wheel_down()", 0, 0},                  {"mouse_button", 2, 2},
    };
    // mb_none pressed reads 1 only in a step where no button went down; the wheel and the pressed
    // flags last one step, while held buttons stay.
    for (const Case& c : cases) EXPECT_EQ(Real(c.query), c.before) << c.query;
    InputEndStep(game.run);
    for (const Case& c : cases) EXPECT_EQ(Real(c.query), c.after) << c.query;
    InputMouseUp(game.run, 2);
    EXPECT_EQ(Real("mouse_check_button_released(mb_any)"), 1);
    EXPECT_EQ(Real("mouse_button"), 0);
    EXPECT_EQ(Real("mouse_lastbutton"), 2);
    InputMouseMove(game.run, 120, 80.5);
    EXPECT_EQ(Real("mouse_x"), 120);
    // 80.5 reads back as 80.
    EXPECT_EQ(Real("mouse_y"), 80);
}

TEST_F(Input, Clearing) {
    InputKeyDown(game.run, 65);
    InputKeyTyped(game.run, 'a');
    InputMouseDown(game.run, 3);
    InputWheel(game.run, false);
    // keyboard_clear and mouse_clear reset only the held and pressed state of that key or button;
    // keyboard_key and the wheel are left alone.
    Run("keyboard_set_map(66, 67); keyboard_clear(65); mouse_clear(3)");
    EXPECT_EQ(Real("keyboard_check(65) + keyboard_check_pressed(65)"), 0);
    EXPECT_EQ(Real("keyboard_key"), 65);  // only the arrays
    EXPECT_EQ(Real("mouse_check_button(mb_middle) + mouse_check_button_pressed(mb_middle)"), 0);
    EXPECT_EQ(Real("mouse_wheel_down()"), 1);
    // io_clear resets keys, buttons, the wheel, the typed string and the last character, but not
    // the key map.
    Run("io_clear()");
    EXPECT_EQ(Real("keyboard_key + keyboard_lastkey + mouse_button + mouse_lastbutton + mouse_wheel_down()"), 0);
    EXPECT_EQ(Eval("keyboard_string"), RValue::Str(""));
    EXPECT_EQ(Eval("keyboard_lastchar"), RValue::Str(std::string(1, '\0')));
    EXPECT_EQ(Real("keyboard_get_map(66)"), 67);  // the map stays
}

TEST_F(Input, CloseRequest) {
    game.resources.settings.closeAsEsc = true;
    // With closeAsEsc on, a close event holds escape down without a pressed flag; 54 is 27 + 27
    // for keyboard_key and keyboard_lastkey, and the close button is not raised.
    DispatchInputEvent(game.run, Ev(K::kClose));
    EXPECT_EQ(Real("keyboard_check(vk_escape)"), 1);
    EXPECT_EQ(Real("keyboard_check_pressed(vk_escape)"), 0);
    EXPECT_EQ(Real("keyboard_key + keyboard_lastkey"), 54);
    EXPECT_FALSE(InputTakeCloseButton(game.run));
    game.resources.settings.closeAsEsc = false;
    // With the setting off, the close request asks for the close-button action, and a dispatched
    // close is taken exactly once.
    EXPECT_EQ(InputCloseRequest(game.run), ECloseAction::kPerformCloseButton);
    DispatchInputEvent(game.run, Ev(K::kClose));
    EXPECT_TRUE(InputTakeCloseButton(game.run));
    EXPECT_FALSE(InputTakeCloseButton(game.run));
}

TEST_F(Input, SynthesisedKeysArriveWithThePump) {
    // Synthesised key events wait until io_handle pumps them; the release of the out-of-range 300
    // raises no error.
    Run("keyboard_key_press(vk_space); keyboard_key_release(300)");
    EXPECT_EQ(Real("keyboard_check(vk_space)"), 0);
    Run("io_handle()");
    EXPECT_EQ(Real("keyboard_check(vk_space)"), 1);
    EXPECT_EQ(Real("keyboard_get_numlock()"), 0);
    // Turning numlock on sends a press and a release of 144, seen as released after the pump.
    Run("keyboard_set_numlock(1); io_handle()");
    EXPECT_EQ(Real("keyboard_get_numlock()"), 1);
    EXPECT_EQ(Real("keyboard_check_released(144)"), 1);
    Run("keyboard_set_numlock(0.7); io_handle()");  // already on: no key
    EXPECT_EQ(Real("keyboard_get_numlock()"), 1);
}

TEST_F(Input, WaitsEndWhenNoInputCanCome) {
    // Headless, both waits return at once and leave the last key and button at 0.
    Run("keyboard_wait(); mouse_wait()");  // headless: returns at once
    EXPECT_EQ(Real("keyboard_lastkey + mouse_lastbutton"), 0);
    RReplay replay;
    replay.events = {{0, Ev(K::kButtonDown, 1)}, {4, Ev(K::kKeyDown, 66)}, {9, Ev(K::kButtonDown, 2)}};
    InputStartReplay(game.run, &replay);
    // The pump delivers only step 0's click, making mouse_lastbutton 1.
    PumpInput(game.run);
    Run("mouse_lastbutton = 0");  // no effect: the wait still needs a new click
    EXPECT_EQ(Real("mouse_lastbutton"), 1);
    Run("mouse_wait()");  // the replay's next click, ahead of its step
    EXPECT_EQ(Real("mouse_lastbutton"), 2);
    // Reaching the step-9 click delivers the step-4 key on the way.
    EXPECT_EQ(Real("keyboard_lastkey"), 66);
    Run("keyboard_wait()");  // the replay has ended
    // keyboard_wait with no key left to come leaves keyboard_lastkey at 0.
    EXPECT_EQ(Real("keyboard_lastkey"), 0);
}

TEST_F(Input, Joysticks) {
    // Missing joysticks (headless) answer with the fallbacks.
    struct Case {
        const char* query;
        RValue missing;
    } fallbacks[] = {{"joystick_exists(1)", 0},        {"joystick_direction(1)", 101},
                     {"joystick_name(2)", RValue::Str("")}, {"joystick_axes(1)", 0},
                     {"joystick_check_button(1, 1)", 0}, {"joystick_xpos(1)", 0},
                     {"joystick_pov(1)", -1},           {"joystick_has_pov(1)", 0}};
    // Direction 101 is the keypad-5 code, the centre; keypad codes run from 96 to 105.
    for (const Case& c : fallbacks) EXPECT_EQ(Eval(c.query), c.missing) << c.query;

    // A replayed joystick: stick positions to keypad directions.
    RReplay replay;
    InputStartReplay(game.run, &replay);
    struct Stick {
        int32_t x, y;
        double direction;
    } sticks[] = {{0, 0, 101}, {-32768, -32768, 103}, {32767, 32767, 99}, {-12768, 0, 101},
                  {-12769, 11232, 100}, {11233, -12769, 105}};
    // The results fit offset positions v + 32768 counting as left or up below 20000 and as right
    // or down above 44000: -12769 gives 19999 and counts, -12768 gives 20000 and does not; 11233
    // gives 44001 and counts, 11232 gives 44000 and does not. The corners give keypad 7 and 3.
    for (const Stick& s : sticks) {
        DispatchInputEvent(game.run, Ev(K::kJoystickAxis, 1, 0, s.x));
        DispatchInputEvent(game.run, Ev(K::kJoystickAxis, 1, 1, s.y));
        EXPECT_EQ(Real("joystick_direction(1)"), s.direction) << s.x << "," << s.y;
    }
    EXPECT_EQ(Real("joystick_direction(2)"), 101);  // the second is missing
    DispatchInputEvent(game.run, Ev(K::kJoystickButtonDown, 7, 3));  // any id but 2 is the first
    EXPECT_EQ(Real("joystick_check_button(0, 3)"), 1);
    // Button 33 reads 0, and the replayed events have made joystick 1 exist.
    EXPECT_EQ(Real("joystick_check_button(1, 33)"), 0);
    EXPECT_EQ(Real("joystick_exists(1)"), 1);
    // The last y written was -12769, and 19999 / 32767 - 1 matches ypos as (v + 32768) / 32767 -
    // 1.
    EXPECT_EQ(Real("joystick_ypos(1)"), 19999 / 32767.0 - 1);
    EXPECT_EQ(Real("joystick_pov(1)"), -1);
}

TEST_F(Input, ReplayDeliversEventsByStepAndWaitMarker) {
    RReplay replay;
    std::string error;
    // Keys a, b and c read as 65, 66 and 67; the wait marker sits between b and c in step 2.
    ASSERT_TRUE(ParseReplay("0 key_down a\n2 key_down b\n2 wait\n2 key_down c\n3 key_up a\n", "r", replay, error)) << error;
    InputStartReplay(game.run, &replay);
    for (int step = 0; step < 2; ++step) {
        PumpInput(game.run);
        EXPECT_EQ(game.world.input.lastKey, 65);
        InputEndStep(game.run);
    }
    PumpInput(game.run);  // step 2: b, and the marker holds c back for the wait
    EXPECT_EQ(game.world.input.lastKey, 66);
    Run("keyboard_wait()");
    EXPECT_EQ(Real("keyboard_lastkey"), 67);
    // Step 3's key up of a is still ahead, so A still reads as held.
    EXPECT_EQ(Real("keyboard_check(ord(\"A\"))"), 1);  // step 3's key up is still ahead
}

TEST_F(Input, RecordingStampsEventsWithTheirStep) {
    RReplay recording;
    InputStartRecording(game.run, &recording);
    // vk_left is recorded when io_handle pumps it, at step 0.
    Run("keyboard_key_press(vk_left); io_handle()");
    InputEndStep(game.run);
    InputEndStep(game.run);
    Run("keyboard_key_press(ord(\"Q\")); keyboard_wait()");
    // Passing nullptr stops recording.
    InputStartRecording(game.run, nullptr);
    // Step 2's wait is recorded before the key it took, and keys are written by lower-case name.
    EXPECT_EQ(FormatReplay(recording), "0 key_down left\n2 wait\n2 key_down q\n");
    EXPECT_EQ(ReplayEventsAt(recording, 2), (std::vector<RInputEvent>{Ev(K::kWait), Ev(K::kKeyDown, 'Q')}));
}

TEST(Replay, RoundTrip) {
    RReplay r;
    // The largest 32-bit seed, text with quotes, backslash, newline, tab, a control byte and a
    // high byte, a negative fractional mouse y and the lowest axis value all must survive save and
    // load.
    r.seed = 4294967295u;
    r.hasSeed = true;
    RInputEvent text = Ev(K::kText);
    text.text = "say \"hi\"\\\n\t\x01\xff";
    RInputEvent move = Ev(K::kMouseMove);
    move.x = 120, move.y = -0.1;
    r.events = {{0, Ev(K::kKeyDown, 37)},          {0, Ev(K::kKeyUp, 5)},    {0, Ev(K::kKeyDown, 200)},
                {0, Ev(K::kKeyDown, '7')},         {1, text},                {3, move},
                {3, Ev(K::kButtonDown, 3)},        {4, Ev(K::kWheelUp)},     {4, Ev(K::kWheelDown)},
                {6, Ev(K::kJoystickAxis, 2, 5, -32768)}, {6, Ev(K::kJoystickButtonDown, 1, 32)},
                {6, Ev(K::kJoystickButtonUp, 1, 1)}, {7, Ev(K::kButtonUp, 1)}, {7, Ev(K::kWait)},
                {7, Ev(K::kClose)}};
    CScratchDir dir;
    ASSERT_TRUE(SaveReplay(dir.File("r.txt"), r));
    RReplay back;
    std::string error;
    ASSERT_TRUE(LoadReplay(dir.File("r.txt"), back, error)) << error;
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_TRUE(back.hasSeed);
    EXPECT_EQ(back.events, r.events);
    EXPECT_FALSE(LoadReplay(dir.File("missing.txt"), back, error));
    // The longest text, each byte escaped when written, still reads back (found by fuzzing:
    // a written line was longer than a line may be); a longer one is refused when read.
    RReplay longest;
    longest.events = {{0, Ev(K::kText)}};
    longest.events[0].second.text = std::string(kMaxReplayText, '\xff');
    // Each 0xFF byte is written escaped, several characters per byte, and the line still parses
    // back.
    ASSERT_TRUE(ParseReplay(FormatReplay(longest), "x", back, error)) << error;
    EXPECT_EQ(back.events, longest.events);
    EXPECT_FALSE(ParseReplay("0 text \"" + std::string(kMaxReplayText + 1, 'a') + "\"\n", "x", back, error));
    // The message gives the limit as 4096.
    EXPECT_EQ(error, "x:1: text longer than 4096 characters");
    // Every named key reads back as itself.
    for (int32_t vk = 0; vk < 256; ++vk) {
        // Keys without a name are skipped.
        if (ReplayKeyName(vk).empty()) continue;
        EXPECT_EQ(ReplayKeyFromName(ReplayKeyName(vk)), vk) << vk;
    }
}

TEST(Replay, ParseForms) {
    RReplay r;
    std::string error;
    // Comments, blank lines, spaces around fields and CRLF endings are accepted, and "#" inside
    // quotes stays text.
    ASSERT_TRUE(ParseReplay("# comment\n\n seed 12 \r\n0 key_down 65 # a\n0 key_up 05\n0 key_down 5\n"
                            "0 key_down return\n5 text \"a\\x41\\\"#\" # text\n",
                            "x", r, error))
        << error;
    EXPECT_EQ(r.seed, 12u);
    ASSERT_EQ(r.events.size(), 5u);
    // "65" and "05" read as numbers, a lone "5" reads as the character '5', which is 53, and
    // "return" as 13.
    const int32_t keys[] = {65, 5, '5', 13};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.events[i].second.a, keys[i]);
    EXPECT_EQ(r.events[4].first, 5);
    EXPECT_EQ(r.events[4].second.text, "aA\"#");
    // The first line parses and the second fails, and the replay keeps its five events.
    EXPECT_FALSE(ParseReplay("0 close\n0 kye\n", "x", r, error));
    EXPECT_EQ(r.events.size(), 5u);  // a failed parse leaves the replay as it was
}

TEST(Replay, ParseErrors) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"0 key_down a\n\n1 kye a\n", "replay.txt:3: unknown event 'kye'"},
        {"-1 close\n", "replay.txt:1: bad step '-1'"},
        {"x close\n", "replay.txt:1: bad step 'x'"},
        {"5\n", "replay.txt:1: missing event"},
        {"5 close\n4 close\n", "replay.txt:2: step 4 comes after step 5"},
        {"0 key_down\n", "replay.txt:1: 'key_down' takes 1 argument"},
        {"0 mouse_move 1\n", "replay.txt:1: 'mouse_move' takes 2 arguments"},
        {"0 wheel_up 1\n", "replay.txt:1: 'wheel_up' takes 0 arguments"},
        {"0 key_down kye\n", "replay.txt:1: bad key 'kye'"},
        {"0 key_down 256\n", "replay.txt:1: bad key '256'"},
        {"0 key_down \"a\"\n", "replay.txt:1: bad key 'a'"},
        {"0 text hello\n", "replay.txt:1: bad text, expected a quoted string: 'hello'"},
        {"0 text \"abc\n", "replay.txt:1: unterminated string"},
        {"0 text \"a\\q\"\n", "replay.txt:1: bad escape in string"},
        {"0 text \"a\\x4\"\n", "replay.txt:1: bad escape in string"},
        {"0 mouse_move 1 nan\n", "replay.txt:1: bad coordinate 'nan'"},
        {"0 button_down 4\n", "replay.txt:1: bad button '4'"},
        {"0 joystick_axis 3 0 0\n", "replay.txt:1: bad joystick '3'"},
        {"0 joystick_axis 1 6 0\n", "replay.txt:1: bad axis '6'"},
        {"0 joystick_axis 1 0 32768\n", "replay.txt:1: bad axis value '32768'"},
        {"0 joystick_button_down 1 0\n", "replay.txt:1: bad joystick button '0'"},
        {"seed -1\n", "replay.txt:1: bad seed line"},
        {"seed 1\nseed 2\n", "replay.txt:2: second seed"},
    };
    for (const Case& c : cases) {
        RReplay r;
        std::string error;
        EXPECT_FALSE(ParseReplay(c.text, "replay.txt", r, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(PlatformInput, KeyTranslation) {
    const std::pair<SDL_Keycode, int32_t> keys[] = {
        {SDLK_LEFT, 37},      {SDLK_a, 65},       {SDLK_z, 90},        {SDLK_0, 48},    {SDLK_F1, 112},
        {SDLK_F12, 123},      {SDLK_KP_0, 96},    {SDLK_KP_9, 105},    {SDLK_RETURN, 13}, {SDLK_ESCAPE, 27},
        {SDLK_SPACE, 32},     {SDLK_TAB, 9},      {SDLK_BACKSPACE, 8}, {SDLK_HOME, 36}, {SDLK_PAGEDOWN, 34},
        {SDLK_INSERT, 45},    {SDLK_DELETE, 46},  {SDLK_LSHIFT, 160},  {SDLK_RCTRL, 163}, {SDLK_RALT, 165},
        {SDLK_KP_DIVIDE, 111},
    };
    // Each pair must translate both ways.
    for (const auto& [sdl, vk] : keys) {
        EXPECT_EQ(Platform::VirtualKeyFromSdl(sdl), vk) << vk;
        EXPECT_EQ(Platform::SdlKeyFromVirtual(vk), sdl) << vk;
    }
    // An unmapped key gives 0, and the generic shift code 16 maps back to left shift.
    EXPECT_EQ(Platform::VirtualKeyFromSdl(SDLK_MUTE), 0);
    EXPECT_EQ(Platform::SdlKeyFromVirtual(16), SDLK_LSHIFT);
}

TEST(PlatformInput, EventsFromTheQueue) {
    // Starts only the SDL event queue, with no window.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    std::vector<RInputEvent> events;
    // Drains events already queued, so only those pushed below are compared.
    Platform::PollInput(events);  // whatever was there before
    events.clear();
    auto key = [](Uint32 type, SDL_Keycode k, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    key(SDL_KEYDOWN, SDLK_LSHIFT);
    key(SDL_KEYDOWN, SDLK_RSHIFT);
    key(SDL_KEYUP, SDLK_LSHIFT);
    key(SDL_KEYUP, SDLK_RSHIFT);
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_c, KMOD_LCTRL);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "\xc3\xa9\xe2\x82\xac");  // é and the euro sign
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -1;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    Platform::PollInput(events);
    // The subsystem is shut only after polling, so the pushed events are read first.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    auto text = [](const char* s) {
        RInputEvent t = Ev(K::kText);
        t.text = s;
        return t;
    };
    // Each shift down sends its own code, then the generic 16; left shift up sends only 160
    // because right is still held, and the last up sends 161 then 16. Backspace and Ctrl+C also
    // yield text "\b" and "\x03", and the UTF-8 é and euro sign become code page bytes 0xE9 and
    // 0x80.
    const std::vector<RInputEvent> expected = {
        Ev(K::kKeyDown, 160), Ev(K::kKeyDown, 16), Ev(K::kKeyDown, 161), Ev(K::kKeyDown, 16),
        Ev(K::kKeyUp, 160),   Ev(K::kKeyUp, 161),  Ev(K::kKeyUp, 16),    Ev(K::kKeyDown, 8),
        text("\b"),           Ev(K::kKeyDown, 67), text("\x03"),         text("\xe9\x80"),  // the code page of the fonts
        Ev(K::kButtonDown, 2), Ev(K::kWheelDown), Ev(K::kClose)};
    EXPECT_EQ(events, expected);
}

TEST(PlatformInput, ReplaySpeaksForTheWindowButItsCloseButton) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    RGame game;
    game.resources.settings.closeAsEsc = false;
    RReplay replay;
    replay.events = {{0, Ev(K::kKeyDown, 66)}};
    InputStartReplay(game.run, &replay);
    game.world.input.synthetic.push_back(Ev(K::kKeyDown, 67));  // the replay holds synthesised keys already
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&e);
    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    // With a replay running, the window's key and the already queued synthetic key are dropped and
    // only the replay's 66 applies, but the window's quit still raises the close button.
    PumpInput(game.run);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_TRUE(game.world.input.keyDown[66]);
    EXPECT_FALSE(game.world.input.keyDown[65]);
    EXPECT_FALSE(game.world.input.keyDown[67]);
    EXPECT_TRUE(InputTakeCloseButton(game.run));
}

}  // namespace
