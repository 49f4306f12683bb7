// The debug window's content: value texts, variable lines, watches, the information
// windows' texts, local-variable windows and the run tools.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "dialogs/Debug_Main.h"
#include "graphics/Graphics_Device.h"
#include "platform/Platform_Input.h"
#include "platform/Platform_Window.h"

TEST(Debug, ValueTextsAndLines) {
    const struct {
        RValue value;
        const char* text;
    } cases[] = {{RValue(3.0), "3"},       {RValue(2.5), "2.50"},     {RValue(0.125), "0.1250"},
                 {RValue(1.0 / 3), "0.3333333333"}, {RValue(-7.0), "-7"}, {RValue::Str("abc"), "abc"},
                 {RValue(123456.789), "123456.7890"}, {RValue(1e15 + 0.5), "1000000000000000.00"}};
    for (const auto& c : cases) EXPECT_EQ(FormatDebugValue(c.value), c.text);
    EXPECT_EQ(DebugVariableLine("x", "12"), "x:                  12\r\n");
    EXPECT_EQ(DebugVariableLine("a_very_long_variable_name", "1"), "a_very_long_variable_name:1\r\n");
    EXPECT_EQ(DebugVariableLine("s", std::string("a\0b", 3)), "s:                  ab\r\n");
}

TEST(Debug, WatchesWindowsAndTools) {
    RTestGame t;
    RDialogsCalls& c = t.game.dialogsCalls;
    RDebug& d = t.game.debug;
    d.enabled = true;
    t.game.world.score = 42;
    d.watches = {{"score + 1", ""}, {"1/", ""}, {"undefined_thing", ""}};
    UpdateDebug(c, d);
    EXPECT_EQ(d.watches[0].value, "43");
    EXPECT_EQ(d.watches[1].value, "COMPILE ERROR");
    EXPECT_EQ(d.watches[2].value, "ERROR");
    EXPECT_EQ(d.status[1], "0 inst");
    d.globals.visible = true;
    EXPECT_TRUE(ExecuteDebugCode(c, "global.level = 3;"));
    EXPECT_FALSE(ExecuteDebugCode(c, "global.level = ;"));
    UpdateDebug(c, d);
    EXPECT_NE(d.globals.text.find("score:              42\r\n"), std::string::npos) << d.globals.text;
    EXPECT_NE(d.globals.text.find("level:              3\r\n"), std::string::npos) << d.globals.text;
    EXPECT_NE(d.globals.text.find(std::string(32, '_')), std::string::npos);
    // Local variables by id or object name; a missing instance says so.
    ASSERT_TRUE(ShowLocalVariables(d, "100001"));
    EXPECT_EQ(d.locals[0].id, 100001);
    EXPECT_EQ(d.locals[0].info.caption, "Local Variables for 100001");
    UpdateDebug(c, d);
    EXPECT_EQ(d.locals[0].info.text, "NO SUCH INSTANCE EXISTS");
    ASSERT_TRUE(ShowLocalVariables(d, "obj_player"));
    EXPECT_EQ(d.locals[1].id, -1);
    EXPECT_EQ(d.locals[1].name, "obj_player");
    for (size_t i = 2; i < kMaxLocalWindows; ++i) ASSERT_TRUE(ShowLocalVariables(d, "x"));
    EXPECT_FALSE(ShowLocalVariables(d, "one too many"));
    d.locals[5].info.visible = false;
    EXPECT_TRUE(ShowLocalVariables(d, "reused"));
    EXPECT_EQ(d.locals[5].info.caption, "Local Variables for reused");
    d.instances.visible = true;
    UpdateDebug(c, d);
    EXPECT_EQ(d.instances.text, "   Id     Object Name    Sprite Name\r\n" + std::string(36, '_') + "\r\n");
}

TEST(Debug, MessagesKeptInDebugMode) {
    RTestGame t;
    std::vector<std::string> kept;
    t.game.libraryCalls.debugMessages = &kept;
    testing::internal::CaptureStdout();
    CallBuiltin(t.game.language, "show_debug_message", {RValue::Str("hello")});
    CallBuiltin(t.game.language, "show_debug_message", {RValue(2.5)});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n2.50\n");
    EXPECT_EQ(kept, (std::vector<std::string>{"hello", "2.50"}));
}

// A real: a whole number as an integer, any other with two decimals and no limit of
// significant digits (that limit is string()'s).
TEST(Debug, MessagesOfReals) {
    RTestGame t;
    std::vector<std::string> kept;
    t.game.libraryCalls.debugMessages = &kept;
    const std::pair<double, const char*> cases[] = {
        {3, "3"}, {-7, "-7"}, {2.5, "2.50"}, {1.0 / 3, "0.33"}, {1234567890.25, "1234567890.25"},
        {-98765432.1, "-98765432.10"}, {1e15 + 0.5, "1000000000000000.50"}, {1e20, "100000000000000000000"},
    };
    testing::internal::CaptureStdout();
    for (const auto& [value, text] : cases) CallBuiltin(t.game.language, "show_debug_message", {RValue(value)});
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(kept.size(), std::size(cases));
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], cases[i].second) << cases[i].first;
}

// With a display, the window opens beside the game after a step and draws; its input never
// reaches the game.
TEST(Debug, WindowBesideTheGame) {
    RTestGame t;
    std::string oldDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", ":kelvra-test", 1);
    struct RRestore {
        std::string old;
        ~RRestore() { old.empty() ? unsetenv("DISPLAY") : setenv("DISPLAY", old.c_str(), 1); }
    } restore{oldDisplay};
    if (!Platform::VideoStart(true)) GTEST_SKIP() << "no video here";
    RGraphics& g = t.game.graphics;
    g.display = true;
    g.window = std::make_unique<Platform::CWindow>();
    if (!g.window->Create("test", 160, 120, false) || !DeviceInitialise(g, 160, 120, false))
        GTEST_SKIP() << "no off-screen OpenGL here";
    RDebug& d = t.game.debug;
    d.enabled = true;
    d.watches = {{"2 + 2", ""}};
    d.globals.visible = true;  // an information window of its own
    DebugWindowStep(t.game.dialogsCalls, d);
    ASSERT_TRUE(d.window && d.window->IsOpen());
    EXPECT_EQ(d.watches[0].value, "4");
    ASSERT_TRUE(d.globals.window && d.globals.window->IsOpen());
    EXPECT_FALSE(d.instances.window);
    d.globals.visible = false;  // hidden: its window goes, its text stays
    DebugWindowStep(t.game.dialogsCalls, d);
    EXPECT_FALSE(d.globals.window->IsOpen());
    EXPECT_NE(d.globals.text.find("score:"), std::string::npos);
    // Paused with the game's end asked for: the step returns at once.
    d.paused = true;
    t.game.world.roomChangeRequest = -100;
    DebugWindowStep(t.game.dialogsCalls, d);
    std::vector<RInputEvent> input;
    Platform::PollInput(input);  // the game gets none of the tool window's events
    for (const RInputEvent& e : input) EXPECT_NE(e.kind, EInputEventKind::kClose);
    d.window->Close();
    EXPECT_FALSE(d.window->IsOpen());
}

// The window's actions: keys with their modifiers, the run controls as the game's state
// allows them, and the watch, speed, code and local-variable actions through their questions.
TEST(Debug, ActionsKeysAndQuestions) {
    const struct {
        int32_t vk;
        bool ctrl, alt;
        int32_t action;
    } keys[] = {{'R', true, true, kDebugRun},  {'S', true, true, kDebugStep}, {'S', true, false, kDebugSave},
                {115, false, true, kDebugStop}, {46, false, false, kDebugDelete}, {'C', true, false, kDebugClear},
                {'S', false, false, -1},        {'E', true, false, kDebugExecute}, {'R', true, false, -1}};
    for (const auto& k : keys) EXPECT_EQ(DebugActionOfKey(k.vk, k.ctrl, k.alt), k.action) << k.vk << k.ctrl << k.alt;
    EXPECT_STREQ(DebugAction(kDebugRestart).hint, "Restart the game");

    RTestGame t;
    RDialogsCalls& c = t.game.dialogsCalls;
    RDebug& d = t.game.debug;
    d.enabled = true;
    RWorld& w = t.game.world;
    // Run controls: nothing while the game does not run; Pause, then Run and Step while paused.
    w.running = false;
    for (int32_t a : {kDebugRun, kDebugPause, kDebugStep, kDebugRestart, kDebugStop}) EXPECT_FALSE(DebugActionEnabled(c, d, a));
    EXPECT_TRUE(DebugActionEnabled(c, d, kDebugAdd));
    w.running = true;
    EXPECT_FALSE(DebugActionEnabled(c, d, kDebugRun));
    PerformDebugAction(c, d, kDebugPause);
    EXPECT_TRUE(d.paused);
    EXPECT_TRUE(DebugActionEnabled(c, d, kDebugStep));
    PerformDebugAction(c, d, kDebugStep);
    EXPECT_TRUE(d.stepOnce);
    PerformDebugAction(c, d, kDebugRestart);
    EXPECT_EQ(w.roomChangeRequest, -200);
    EXPECT_FALSE(d.paused);
    w.roomChangeRequest = -1;

    const auto Answer = [&](int32_t action, const std::string& text) {
        PerformDebugAction(c, d, action);
        d.question.answer = text;
        AnswerDebugQuestion(c, d);
    };
    // Change with the empty last row selected adds; an empty answer adds nothing.
    w.score = 7;
    d.selectedWatch = 0;
    PerformDebugAction(c, d, kDebugChange);
    EXPECT_EQ(d.question.kind, EDebugAsk::kAddWatch);
    EXPECT_EQ(d.question.caption, "Provide an expression.");
    d.question.answer = "score * 2";
    AnswerDebugQuestion(c, d);
    Answer(kDebugAdd, "");
    ASSERT_EQ(d.watches.size(), 1u);
    EXPECT_EQ(d.watches[0].value, "14");
    d.selectedWatch = 0;
    Answer(kDebugChange, "score");
    EXPECT_EQ(d.watches[0].value, "7");
    d.selectedWatch = 1;  // the empty row: Delete does nothing
    PerformDebugAction(c, d, kDebugDelete);
    EXPECT_EQ(d.watches.size(), 1u);
    d.selectedWatch = 0;
    PerformDebugAction(c, d, kDebugDelete);
    EXPECT_TRUE(d.watches.empty());
    // Code: kept for the next time; a compile failure is told.
    Answer(kDebugExecute, "global.g = 5;");
    EXPECT_EQ(d.note, "");
    Answer(kDebugExecute, "global.g = ;");
    EXPECT_EQ(d.note, "COMPILE ERROR");
    PerformDebugAction(c, d, kDebugExecute);
    EXPECT_EQ(d.question.answer, "global.g = ;");
    d.question = {};
    // Local variables and the information windows.
    Answer(kDebugShowLocal, "100005");
    ASSERT_EQ(d.locals.size(), 1u);
    EXPECT_EQ(d.locals[0].info.caption, "Local Variables for 100005");
    EXPECT_EQ(d.locals[0].info.text, "NO SUCH INSTANCE EXISTS");
    d.messages = {"hello", "2.50"};
    PerformDebugAction(c, d, kDebugShowMessages);
    EXPECT_TRUE(d.messageInfo.visible);
    EXPECT_EQ(d.messageInfo.text, "hello\r\n\r\n2.50\r\n\r\n");
    EXPECT_EQ(d.status[2], "mouse id: ");
}

// Printing goes to the system's print command; without one it says so and prints nothing.
TEST(Debug, PrintingWithoutLp) {
    RTestGame t;
    const char* path = std::getenv("PATH");
    const std::string old = path ? path : "";
    CScratchDir empty;
    setenv("PATH", empty.Path().c_str(), 1);
    std::string error;
    EXPECT_FALSE(PrintDebugText(t.game.dialogsCalls, "text", error));
    setenv("PATH", old.c_str(), 1);
    EXPECT_NE(error.find("lp"), std::string::npos) << error;
}
