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
    d.showGlobals = true;
    EXPECT_TRUE(ExecuteDebugCode(c, "global.level = 3;"));
    EXPECT_FALSE(ExecuteDebugCode(c, "global.level = ;"));
    UpdateDebug(c, d);
    EXPECT_NE(d.globalsText.find("score:              42\r\n"), std::string::npos) << d.globalsText;
    EXPECT_NE(d.globalsText.find("level:              3\r\n"), std::string::npos) << d.globalsText;
    EXPECT_NE(d.globalsText.find(std::string(32, '_')), std::string::npos);
    // Local variables by id or object name; a missing instance says so.
    ASSERT_TRUE(ShowLocalVariables(d, "100001"));
    EXPECT_EQ(d.locals[0].id, 100001);
    EXPECT_EQ(d.locals[0].caption, "Local Variables for 100001");
    UpdateDebug(c, d);
    EXPECT_EQ(d.locals[0].text, "NO SUCH INSTANCE EXISTS");
    ASSERT_TRUE(ShowLocalVariables(d, "obj_player"));
    EXPECT_EQ(d.locals[1].id, -1);
    EXPECT_EQ(d.locals[1].name, "obj_player");
    for (size_t i = 2; i < kMaxLocalWindows; ++i) ASSERT_TRUE(ShowLocalVariables(d, "x"));
    EXPECT_FALSE(ShowLocalVariables(d, "one too many"));
    d.locals[5].visible = false;
    EXPECT_TRUE(ShowLocalVariables(d, "reused"));
    EXPECT_EQ(d.locals[5].caption, "Local Variables for reused");
    d.showInstances = true;
    UpdateDebug(c, d);
    EXPECT_EQ(d.instancesText, "   Id     Object Name    Sprite Name\r\n" + std::string(36, '_') + "\r\n");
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
    DebugWindowStep(t.game.dialogsCalls, d);
    ASSERT_TRUE(d.window && d.window->IsOpen());
    EXPECT_EQ(d.watches[0].value, "4");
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
