// The debug window's content: value texts, variable lines, watches, the information
// windows' texts, local-variable windows and the run tools.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "dialogs/Debug_Main.h"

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
